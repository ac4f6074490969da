#include "ui/db/sort_dialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QListWidget>
#include <QPushButton>

#include "database/db_sort.h"
#include "ui/qt_convert.h"
#include "ui/dialogs/dialog_util.h"

namespace veltra {

TSortDialog::TSortDialog(bool saveAllowed, QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Sort games"));
  auto* grid = new QGridLayout(this);
  keys_ = new QListWidget(this);
  for (int key = 1; key <= kSortKeyCount; ++key) {
    auto* item = new QListWidgetItem(LangQ(kSortKeyTexts[static_cast<size_t>(key)]), keys_);
    item->setData(Qt::UserRole, key);
  }
  keys_->setCurrentRow(0);
  auto* up = new QPushButton(LangQ(296), this);
  auto* down = new QPushButton(LangQ(297), this);
  connect(up, &QPushButton::clicked, this, [this] { MoveKey(-1); });
  connect(down, &QPushButton::clicked, this, [this] { MoveKey(1); });
  save_ = new QCheckBox(LangQ(295), this);
  save_->setChecked(false);
  save_->setEnabled(saveAllowed);
  grid->addWidget(keys_, 0, 0, 3, 1);
  grid->addWidget(up, 0, 1);
  grid->addWidget(down, 1, 1);
  grid->addWidget(save_, 3, 0, 1, 2);
  grid->addWidget(OkCancelButtons(this), 4, 0, 1, 2);
}

void TSortDialog::MoveKey(int step) {
  const int row = keys_->currentRow();
  const int to = row + step;
  if (row < 0 || to < 0 || to >= keys_->count()) return;
  QListWidgetItem* item = keys_->takeItem(row);
  keys_->insertItem(to, item);
  keys_->setCurrentRow(to);
}

std::vector<int> TSortDialog::Keys() const {
  std::vector<int> keys;
  for (int i = 0; i < keys_->count(); ++i) keys.push_back(keys_->item(i)->data(Qt::UserRole).toInt());
  return keys;
}

bool TSortDialog::SaveToDatabase() const { return save_->isEnabled() && save_->isChecked(); }

}  // namespace veltra
