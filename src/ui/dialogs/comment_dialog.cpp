#include "ui/dialogs/comment_dialog.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/qt_convert.h"
#include "ui/dialogs/dialog_util.h"

namespace veltra {

TCommentDialog::TCommentDialog(QWidget* parent) : QDialog(parent) {
  auto* column = new QVBoxLayout(this);
  beforeLabel_ = new QLabel(this);
  before_ = new QPlainTextEdit(this);
  afterLabel_ = new QLabel(this);
  after_ = new QPlainTextEdit(this);
  diagram_ = new QToolButton(this);
  diagram_->setText(QStringLiteral("[#]"));
  connect(diagram_, &QToolButton::clicked, this, [this] {
    after_->moveCursor(QTextCursor::End);
    after_->insertPlainText(QStringLiteral("[#]"));
  });
  column->addWidget(beforeLabel_);
  column->addWidget(before_);
  auto* afterRow = new QHBoxLayout;
  afterRow->addWidget(afterLabel_);
  afterRow->addStretch();
  afterRow->addWidget(diagram_);
  column->addLayout(afterRow);
  column->addWidget(after_);
  buttons_ = OkCancelButtons(this);
  column->addWidget(buttons_);
  resize(420, 320);
  Recaption();
}

void TCommentDialog::SetTexts(const std::string& before, const std::string& after) {
  before_->setPlainText(ToQt(before));
  after_->setPlainText(ToQt(after));
  after_->setFocus();
}

std::string TCommentDialog::Before() const { return FromQt(before_->toPlainText()); }

std::string TCommentDialog::After() const { return FromQt(after_->toPlainText()); }

void TCommentDialog::Recaption() {
  setWindowTitle(LangQ(89));
  beforeLabel_->setText(LangQ(70));
  afterLabel_->setText(LangQ(214));
  diagram_->setToolTip(LangQ(159));
  RecaptionOkCancel(buttons_);
}

}  // namespace veltra
