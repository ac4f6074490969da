#include "ui/db/db_maint_hooks.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <ctime>
#include <filesystem>
#include <memory>

#include "app/db_maint.h"
#include "app/language.h"
#include "app/program_folder.h"
#include "app/settings.h"
#include "ui/qt_convert.h"
#include "ui/db/db_form.h"
#include "ui/db/db_panel.h"
#include "ui/db/maint_dialogs.h"

namespace veltra {

namespace {

// Owns the commands and the check's list window for the form's lifetime.
class TMaintHooks : public QObject {
 public:
  explicit TMaintHooks(TDatabaseForm& form)
      : QObject(&form), form_(form), log_(new TDBLogList(&form)),
        commands_(form.Logic(), form, form.Services(), *log_) {}

  void Attach();
  TDBMaintenance& Commands() { return commands_; }

 private:
  void connectAction(const char* name, std::function<void()> run) {
    QAction* a = form_.Action(name);
    if (!a) return;
    a->setEnabled(true);
    connect(a, &QAction::triggered, this, [this, run] {
      run();
      form_.Panel()->Sync();
    });
  }
  std::string databaseFolder() const {
    std::error_code ec;
    const std::string folder = Settings.DefEbDir;
    return !folder.empty() && std::filesystem::is_directory(folder, ec) ? folder : ProgramFolder + "Bases";
  }
  void copy();
  void merge();
  void backup();
  void editTables();
  void setHeaders();
  void matchGames();
  void numberGames();
  void tournaments();
  void buildTree();

  TDatabaseForm& form_;
  TDBLogList* log_;
  TDBMaintenance commands_;
};

void TMaintHooks::Attach() {
  TDBMaintenance& c = commands_;
  connectAction("copy", [this] { copy(); });
  connectAction("mergeDatabases", [this] { merge(); });
  connectAction("checkDatabase", [&c] { c.Check(); });
  connectAction("repairHeaders", [&c] { c.RepairHeaders(); });
  connectAction("cleanUpQuick", [&c] { c.CleanUpQuick(); });
  connectAction("cleanUpFull", [&c] { c.CleanUpFull(); });
  connectAction("deletePhysically", [&c] { c.DeletePhysically(); });
  connectAction("backupDatabase", [this] { backup(); });
  connectAction("editTables", [this] { editTables(); });
  connectAction("transliterate", [&c] { c.Transliterate(); });
  connectAction("removeComments", [&c] { c.RemoveComments(); });
  connectAction("removeVariations", [&c] { c.RemoveVariations(); });
  connectAction("numberGames", [this] { numberGames(); });
  connectAction("setHeaders", [this] { setHeaders(); });
  connectAction("matchGames", [this] { matchGames(); });
  connectAction("tournamentsList", [this] { tournaments(); });
  connectAction("append", [&c] { c.Append(); });
  connectAction("buildTree", [this] { buildTree(); });
}

void TMaintHooks::buildTree() {
  if (!commands_.Ready()) return;
  TBuildTreeDialog dialog(&form_);
  if (dialog.exec() != QDialog::Accepted) return;
  const std::string book = Settings.Engines[GameSettings.CurrentVariant].Book;
  const QString path = QFileDialog::getSaveFileName(&form_, LangQ(118), QtFromPath(book),
                                                    QStringLiteral("Veltra Moranthe Book/Tree (*.cbk *.CBK)"), nullptr,
                                                    QFileDialog::DontConfirmOverwrite);
  if (path.isEmpty()) return;
  form_.setEnabled(false);
  commands_.BuildTree(PathFromQt(path), dialog.Options());
  form_.setEnabled(true);
}

void TMaintHooks::copy() {
  if (!commands_.Ready()) return;
  const QString path = QFileDialog::getSaveFileName(&form_, LangQ(102), QtFromPath(databaseFolder()),
                                                    QStringLiteral("Veltra Moranthe Database (*.vmd *.VMD)"), nullptr,
                                                    QFileDialog::DontConfirmOverwrite);
  if (!path.isEmpty()) commands_.Copy(PathFromQt(path));
}

void TMaintHooks::merge() {
  if (!commands_.Ready()) return;
  const QStringList files = QFileDialog::getOpenFileNames(
      &form_, LangQ(170), QtFromPath(databaseFolder()), QStringLiteral("All supported databases (*.vmd *.VMD *.pdn *.PDN)"));
  std::vector<std::string> paths;
  for (const QString& f : files) paths.push_back(PathFromQt(f));
  if (!paths.empty()) commands_.Merge(paths, GameSettings.CurrentVariant);
}

void TMaintHooks::backup() {
  if (!commands_.Ready()) return;
  const std::string folder = ProgramFolder + "Backup";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const std::string proposed = folder + "/" + commands_.BackupProposal(local);
  const QString path = QFileDialog::getSaveFileName(&form_, LangQ(102), QtFromPath(proposed),
                                                    QStringLiteral("Zip Archive (*.zip *.ZIP)"));
  if (!path.isEmpty()) commands_.Backup(PathFromQt(path));
}

void TMaintHooks::editTables() {
  if (!commands_.Ready()) return;
  TEditTables dialog(commands_, form_.Logic().Db(), &form_);
  dialog.exec();
}

void TMaintHooks::setHeaders() {
  if (!commands_.Ready()) return;
  std::vector<std::string> results;
  for (int code = 0; code < 6; ++code) results.emplace_back(ResultText(code, Settings.ResType));
  THeadersEdit dialog(form_.Logic().Db(), results, &form_);
  if (dialog.exec() == QDialog::Accepted) commands_.SetHeaders(dialog.Fields());
}

void TMaintHooks::matchGames() {
  if (!commands_.Ready()) return;
  TFMatchPar dialog(&form_);
  if (dialog.exec() != QDialog::Accepted) return;
  form_.setEnabled(false);
  commands_.MatchGames(dialog.Params());
  form_.setEnabled(true);
}

void TMaintHooks::numberGames() {
  if (!commands_.CanNumberGames()) return;
  TNumberGames dialog(&form_);
  if (dialog.exec() == QDialog::Accepted) commands_.NumberGames(dialog.Start(), dialog.Field());
}

void TMaintHooks::tournaments() {
  if (!commands_.Ready()) return;
  TListForm dialog(commands_, &form_);
  dialog.exec();
}

}  // namespace

TDBMaintenance& AttachMaintenanceCommands(TDatabaseForm& form) {
  auto* hooks = new TMaintHooks(form);
  hooks->Attach();
  return hooks->Commands();
}

}  // namespace veltra
