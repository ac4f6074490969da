#include "ui/dialogs/new_move_dialog.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/qt_convert.h"

namespace veltra {

TNewMoveDialog::TNewMoveDialog(QWidget* parent) : QDialog(parent) {
  auto* column = new QVBoxLayout(this);
  list_ = new QListWidget(this);
  column->addWidget(list_);
  auto* row = new QHBoxLayout;
  newVariation_ = new QPushButton(this);
  replace_ = new QPushButton(this);
  cancel_ = new QPushButton(this);
  newVariation_->setDefault(true);
  row->addWidget(newVariation_);
  row->addWidget(replace_);
  row->addWidget(cancel_);
  column->addLayout(row);
  connect(newVariation_, &QPushButton::clicked, this, [this] { finish(TNewMoveAnswer::NewVariation); });
  connect(replace_, &QPushButton::clicked, this, [this] { finish(TNewMoveAnswer::Replace); });
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  connect(this, &QDialog::rejected, this, [this] { answer_ = {TNewMoveAnswer::Cancel, -1}; });
  Recaption();
}

void TNewMoveDialog::SetContinuations(const std::vector<std::string>& moves) {
  list_->clear();
  for (const std::string& m : moves) list_->addItem(ToQt(m));
  answer_ = {TNewMoveAnswer::Cancel, -1};
}

void TNewMoveDialog::finish(TNewMoveAnswer answer) {
  answer_ = {answer, answer == TNewMoveAnswer::Replace ? list_->currentRow() : -1};
  accept();
}

void TNewMoveDialog::Recaption() {
  setWindowTitle(LangQ(99));
  newVariation_->setText(LangQ(100));
  replace_->setText(LangQ(101));
  cancel_->setText(LangQ(84));
}

}  // namespace veltra
