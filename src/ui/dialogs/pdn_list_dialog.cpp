#include "ui/dialogs/pdn_list_dialog.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/language.h"
#include "ui/qt_convert.h"

namespace veltra {

TPdnListDialog::TPdnListDialog(const TPdnOpenFile& file, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("TPdnListDialog"));
  setWindowTitle(LangQ(324) + QStringLiteral(" - ") + QtFromPath(file.Path));
  auto* layout = new QVBoxLayout(this);
  QString summary = QString::number(file.Entries.size()) + QStringLiteral(" games");
  if (file.Capped) summary += QStringLiteral(" (the first ones; import the file into a database for all of them)");
  summary += QStringLiteral("; games without a GameType tag read as ") + LangQ(VariantNameEntry(file.Variant));
  layout->addWidget(new QLabel(summary, this));
  list_ = new QTableWidget(static_cast<int>(file.Entries.size()), 7, this);
  list_->setObjectName(QStringLiteral("pdnGames"));
  list_->setHorizontalHeaderLabels({QStringLiteral("#"), LangQ(57), LangQ(58), LangQ(76), LangQ(121), LangQ(122),
                                    LangQ(125)});
  list_->verticalHeader()->hide();
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->verticalHeader()->setDefaultSectionSize(list_->fontMetrics().height() + 4);
  for (int r = 0; r < static_cast<int>(file.Entries.size()); ++r) {
    const TPdnListEntry& e = file.Entries[static_cast<size_t>(r)];
    const QString cells[] = {QString::number(r + 1), ToQt(e.White), ToQt(e.Black), ToQt(e.Event), ToQt(e.Date),
                             ToQt(e.Result), QString::number(e.Moves)};
    for (int c = 0; c < 7; ++c) {
      auto* item = new QTableWidgetItem(cells[c]);
      // A game whose moves cannot all be read is shown in grey.
      if (!e.Readable) item->setForeground(palette().color(QPalette::Disabled, QPalette::Text));
      list_->setItem(r, c, item);
    }
  }
  list_->resizeColumnsToContents();
  list_->horizontalHeader()->setStretchLastSection(true);
  if (!file.Entries.empty()) list_->selectRow(0);
  layout->addWidget(list_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
  load_ = buttons->addButton(LangQ(109), QDialogButtonBox::AcceptRole);
  load_->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(list_, &QTableWidget::cellDoubleClicked, this, [this] { accept(); });
  layout->addWidget(buttons);
  resize(760, 480);
}

int TPdnListDialog::Chosen() const {
  const QModelIndexList rows = list_->selectionModel()->selectedRows();
  return rows.isEmpty() ? -1 : rows.front().row();
}

}  // namespace veltra
