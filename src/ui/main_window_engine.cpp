// The main window's engine commands: "Compute!", "Offer draw", the game
// analysis and option dialogs, the results grid's "Add variation", and the
// book grid (a left press on a move plays it, a right press opens the book's
// mark menu with "Add on click").
#include <QAction>
#include <QMenu>
#include <QTableWidget>

#include "app/engine_options.h"
#include "app/interface_options.h"
#include "engine/book/book.h"
#include "ui/qt_convert.h"
#include "ui/dialogs/engine_options_dialog.h"
#include "ui/dialogs/game_analysis_dialog.h"
#include "ui/dialogs/interface_dialog.h"
#include "ui/main_window.h"

namespace veltra {

void TMainWindow::buildEngineCommands() {
  connect(Action("compute"), &QAction::triggered, this, [this] { window_->Compute(); });
  connect(Action("offerDraw"), &QAction::triggered, this, [this] { window_->OfferDraw(); });
  connect(Action("gameAnalysis"), &QAction::triggered, this, [this] { showGameAnalysis(); });
  connect(Action("interface"), &QAction::triggered, this, [this] { showInterfaceOptions(); });
  connect(Action("engineSettings"), &QAction::triggered, this, [this] { showEngineOptions(); });
  connect(Action("addVariation"), &QAction::triggered, this, [this] {
    const int row = resultsGrid_->currentRow();
    if (row >= 0) window_->AddVariation(row);
  });
  connect(bookGrid_, &QTableWidget::cellClicked, this, [this](int row, int column) { onBookPressed(row, column); });
  bookGrid_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(bookGrid_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) { showBookMenu(pos); });
}

void TMainWindow::showGameAnalysis() {
  TGameAnalysisDialog dialog(this);
  dialog.SetVariant(window_->Game().Header.TypeOfGame);
  if (dialog.exec() != QDialog::Accepted) return;
  TGameAnalysisOptions options = dialog.Options();
  // With the value graph shown, every judged move keeps its value for it.
  options.noteValues = Action("valueGraph") && Action("valueGraph")->isChecked();
  window_->StartGameAnalysis(options);
}

void TMainWindow::showInterfaceOptions() {
  // The engine stops first: the notation and capture sign it writes its
  // lines with change under it otherwise.
  if (window_->EngineRunning()) window_->StopButton();
  window_->StopEngine();
  TInterfaceOptions options(*window_);
  options.LanguageChanged = [this] { ChangeLanguage(); };
  options.ResultStyleChanged = [this] { InitResults(*this); };
  options.Show();
  TInterfaceDialog dialog(options, this);
  dialog.BoardLookChanged = [this] { ApplyBoardSettings(); };
  dialog.Load();
  dialog.exec();
}

void TMainWindow::showEngineOptions() {
  // The engine stops first, as with the STOP button.
  if (window_->EngineRunning()) window_->StopButton();
  window_->StopEngine();
  TEngineOptions options;
  options.BookChanged = [this] {
    const TypeOfGame v = window_->Game().Header.TypeOfGame;
    if (IsValidVariant(v)) BookIni(Settings.Engines[v].Book);
    window_->OpeningMovesRequest = true;
  };
  options.Show();
  TEngineOptionsDialog dialog(options, this);
  dialog.Load();
  if (dialog.exec() != QDialog::Accepted) return;
  // The close writes the fields as the dialog showed them.
  engineOptions_ = {options.Threads, Settings.VeltraMemory, Settings.EDBMemory};
}

void TMainWindow::onBookPressed(int row, int column) {
  if (column != 0 || row < 0 || row >= static_cast<int>(bookEntries_.size())) return;
  window_->BookMoveClicked(bookEntries_[row]);
}

void TMainWindow::showBookMenu(const QPoint& pos) {
  QMenu menu(this);
  const int row = bookGrid_->rowAt(pos.y());
  if (row >= 0 && row < static_cast<int>(bookEntries_.size()) && bookGrid_->columnAt(pos.x()) == 0) {
    const int entry = bookEntries_[row];
    for (int i = 0; i < static_cast<int>(kBookMenu.size()); ++i) {
      QAction* item = menu.addAction(QString::fromLatin1(kBookMenu[i].Caption));
      connect(item, &QAction::triggered, this, [this, entry, i] { window_->BookMenu(entry, i); });
      if (i == 4) menu.addSeparator();  // the values, then the marks
    }
    menu.addSeparator();
  }
  if (QAction* addOnClick = Action("addOnClick")) menu.addAction(addOnClick);
  menu.exec(bookGrid_->viewport()->mapToGlobal(pos));
}

}  // namespace veltra
