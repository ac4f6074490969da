// The main window's engine-game commands and developer windows: Coach /
// "Autoplay", the developer menu's "Engines Match" and "Engines Tourn", the
// endgame database generator window and the connection test window.
#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>

#include "app/engine_game_threads.h"
#include "app/language.h"
#include "app/program_folder.h"
#include "app/settings.h"
#include "ui/qt_convert.h"
#include "ui/dialogs/connection_window.h"
#include "ui/dialogs/edbgen_window.h"
#include "ui/dialogs/engines_tourn_dialog.h"
#include "ui/dialogs/set_time_dialog.h"
#include "ui/main_window.h"

namespace veltra {

// Wires the Coach command "autoplay", the developer menu's match and tournament commands, and the
// two developer windows. It needs the menus built first: Action finds each action by object name,
// and tempMenu_ must already exist.
void TMainWindow::buildGameCommands() {
  connect(Action("autoplay"), &QAction::triggered, this, [this] { autoplay(); });
  connect(Action("enginesMatch"), &QAction::triggered, this, [this] { enginesMatch(); });
  connect(Action("enginesTourn"), &QAction::triggered, this, [this] { enginesTournament(); });
  // The connection window's item of the Options menu is built hidden and
  // disabled; the developer menu reaches the window.
  if (QAction* internet = Action("internetServer")) {
    internet->setEnabled(false);
    internet->setVisible(false);
  }
  // Text 35 is the same language text as the hidden Options item, and addAction records it, so
  // this entry follows language changes too.
  connect(addAction(tempMenu_, "connectionWindow", 35), &QAction::triggered, this, [this] { showConnectionWindow(); });
  connect(addLiteralAction(tempMenu_, "edbGenerator", QStringLiteral("Endgame databases (EDB1)")), &QAction::triggered,
          this, [this] { showEdbGenerator(); });
}

// Asks for the engine games' time control. On OK the dialog's fields become the window's custom
// time, and UpdateMenus moves the Time menu's tick to match. On cancel it returns false, so the
// caller can undo PrepareEngineGames.
bool TMainWindow::askEngineGameTime() {
  TSetTimeDialog dialog(this);
  dialog.SetFields(window_->SetTimeFields, window_->Game().Header.TypeOfGame);
  if (dialog.exec() != QDialog::Accepted) return false;
  window_->SetCustomTime(dialog.Fields());
  UpdateMenus(window_->MenuState());
  return true;
}

// Undoes PrepareEngineGames when a series does not start, then runs the logic's Tick at once
// instead of waiting for the next timer tick.
void TMainWindow::engineGamesNotStarted() {
  window_->EngineGamesNotStarted();
  window_->Tick();
}

void TMainWindow::autoplay() {
  window_->PrepareEngineGames();
  // StartAutoplay is tried only after the time is accepted; a cancel or a failed start both end in
  // engineGamesNotStarted.
  if (!askEngineGameTime() || !StartAutoplay(*window_, *engine_)) engineGamesNotStarted();
}

void TMainWindow::enginesMatch() {
  window_->PrepareEngineGames();
  if (!askEngineGameTime()) return engineGamesNotStarted();
  const QString filter = QStringLiteral("Veltra Moranthe Database (*.VMD *.vmd)");
  const QString bases = QtFromPath(ProgramFolder + "Bases");
  services_->ShowInformation("Open database with Sortition positions");
  // A cancelled dialog gives an empty path, which leaves sortition null and ends the command
  // below.
  const QString sortitionPath = QFileDialog::getOpenFileName(this, QStringLiteral("Save To Database"), bases, filter);
  std::shared_ptr<TVeltraDB> sortition =
      sortitionPath.isEmpty() ? nullptr : OpenEngineGamesDatabase(PathFromQt(sortitionPath), false);
  if (!sortition) return engineGamesNotStarted();
  services_->ShowInformation("DB contains " + std::to_string(sortition->DBSize) + " positions");
  services_->ShowInformation("Open database to SaveGames");
  // The games database is picked with a save dialog that asks no overwrite question, so an
  // existing file can be chosen to receive the games.
  const QString gamesPath = QFileDialog::getSaveFileName(this, QStringLiteral("Save To Database"), bases, filter,
                                                         nullptr, QFileDialog::DontConfirmOverwrite);
  std::shared_ptr<TVeltraDB> games = gamesPath.isEmpty() ? nullptr : OpenEngineGamesDatabase(PathFromQt(gamesPath), true);
  // The sortition database is already open at this point, so it is closed before giving up.
  if (!games) {
    veltra::CloseDatabase(*sortition);
    return engineGamesNotStarted();
  }
  TEnginesMatchThread::Input in;
  const TypeOfGame t = window_->Game().Header.TypeOfGame;
  in.Options.Variant = t;
  in.Options.Base = VariantEngines[t].EvalFunc;
  // The folder is the games file's absolute directory with a slash added; for example
  // /data/Bases/out.vmd gives "/data/Bases/".
  in.Options.Folder = PathFromQt(QFileInfo(gamesPath).absolutePath()) + "/";
  in.Sortition = sortition;
  in.Games = games;
  if (!StartEnginesMatch(*window_, *engine_, std::move(in))) engineGamesNotStarted();
}

void TMainWindow::enginesTournament() {
  window_->PrepareEngineGames();
  TEnginesTournDialog dialog(this);
  // The dialog's messages go through services_, so a recording service in tests sees them as well.
  connect(&dialog, &TEnginesTournDialog::Message, this, [this](const QString& text) {
    services_->ShowInformation(FromQt(text));
  });
  if (dialog.exec() != QDialog::Accepted) return engineGamesNotStarted();
  // OK sets the time control as the Set time dialog does.
  window_->SetCustomTime(dialog.Time());
  UpdateMenus(window_->MenuState());
  TEnginestOURNThread::Input in;
  const TypeOfGame t = window_->Game().Header.TypeOfGame;
  in.Options = dialog.Options();
  // Variant and Base replace whatever the dialog's options held, so the tournament always uses the
  // current game's variant and its evaluation function.
  in.Options.Variant = t;
  in.Options.Base = VariantEngines[t].EvalFunc;
  in.Sortition = dialog.Sortition();
  in.Games = dialog.Games();
  if (!StartEnginesTournament(*window_, *engine_, std::move(in))) engineGamesNotStarted();
}

void TMainWindow::showConnectionWindow() {
  // The QPointer turns null once the window is destroyed, so a new one is built only then;
  // otherwise the existing window is shown and brought to the front.
  if (!connection_) connection_ = new TConnectionWindow(this);
  connection_->show();
  connection_->raise();
}

void TMainWindow::showEdbGenerator() {
  if (!edbGenerator_) edbGenerator_ = new TEDB1(this);
  edbGenerator_->show();
  edbGenerator_->raise();
}

}  // namespace veltra
