#include "ui/dialogs/import_text_dialog.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/qt_convert.h"

namespace veltra {

TImportTextDialog::TImportTextDialog(QWidget* parent) : QDialog(parent) {
  auto* column = new QVBoxLayout(this);
  text_ = new QPlainTextEdit(this);
  column->addWidget(text_);
  auto* row = new QHBoxLayout;
  row->addStretch();
  import_ = new QPushButton(this);
  import_->setDefault(true);
  connect(import_, &QPushButton::clicked, this, &QDialog::accept);
  row->addWidget(import_);
  column->addLayout(row);
  resize(480, 300);
  Recaption();
}

std::string TImportTextDialog::Text() const { return FromQt(text_->toPlainText()); }

void TImportTextDialog::Recaption() {
  setWindowTitle(LangQ(208));
  import_->setText(LangQ(209));
}

}  // namespace veltra
