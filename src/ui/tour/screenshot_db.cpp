// The database window's maintenance commands on a real collection: the
// public PDN collections (under the folder VELTRA_TOUR_PDN) merged into a
// new database, then every command of the maintenance and batch
// editing menus run on it in the database window, with a picture of the
// window after each and of every message it shows (answered Yes or OK).
// The backup archive is written into the pictures' folder, where
// scripts/screenshots tests it with unzip -t.
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "app/db_maint.h"
#include "app/program_folder.h"
#include "ui/db/db_form.h"
#include "ui/db/maint_dialogs.h"
#include "ui/main_window.h"
#include "ui/tour/screenshot_tour.h"

namespace veltra {

namespace {

namespace fs = std::filesystem;

// Pictures each message box as it comes up, then presses Yes (or OK).
class TMessageAnswers : public QObject {
 public:
  TMessageAnswers(const QString& folder, QStringList& written) : folder_(folder), written_(written) {
    timer_.setInterval(100);
    connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
    timer_.start();
  }
  // Pictures of the next messages are named after `step`.
  void SetStep(const QString& step) {
    step_ = step;
    count_ = 0;
  }

 private:
  void tick() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || box == last_) return;
    last_ = box;
    const QString path = QDir(folder_).filePath(QStringLiteral("%1-message%2.png").arg(step_).arg(++count_));
    if (box->grab().save(path)) written_ << path + QStringLiteral("  (") + box->text() + QStringLiteral(")");
    QAbstractButton* yes = box->button(QMessageBox::Yes);
    if (!yes) yes = box->button(QMessageBox::Ok);
    if (yes) {
      yes->click();
    } else {
      box->accept();
    }
  }

  QString folder_;
  QStringList& written_;
  QTimer timer_;
  QString step_;
  int count_ = 0;
  QPointer<QMessageBox> last_;
};

void settle() {
  for (int i = 0; i < 6; ++i) {
    QApplication::processEvents();
    QThread::msleep(30);
  }
}

}  // namespace

QStringList RunDatabaseScreenshots(TMainWindow& w, const QString& folder) {
  QStringList written;
  const char* pdn = std::getenv("VELTRA_TOUR_PDN");
  if (!pdn || !fs::is_directory(pdn)) return written;
  TMessageAnswers answers(folder, written);
  TDatabaseForm form(nullptr, &w);
  form.resize(1000, 640);
  TVeltraDB& db = form.Logic().Db();
  const std::string path = ProgramFolder + "collection.vmd";
  if (!CreateDatabase(path, db)) return written;
  form.Logic().Reset();
  form.show();
  TDBLogList log(&w);
  TDBMaintenance commands(form.Logic(), form, form.Services(), log);
  auto shot = [&](const char* name) {
    settle();
    form.Logic().ShowNewList();
    form.RepaintList();
    settle();
    const QString file = QDir(folder).filePath(QString::fromLatin1(name) + QStringLiteral(".png"));
    if (form.grab().save(file)) written << file;
  };
  auto select = [&](int32_t from, int32_t to) {
    TGameList& list = form.Logic().List();
    form.Logic().SelectAll(false);
    for (int32_t e = from; e <= std::min(to, list.Length()); ++e) list.SetSelected(e, true);
    form.RepaintList();
  };

  // 1. "Merge databases": the collections, each with its variant (the Czech
  // championship lies among the Russian files).
  const std::pair<const char*, TypeOfGame> files[] = {{"russian/ussr1947.pdn", kRussian},
                                                      {"russian/mrcd2006.pdn", kCzech},
                                                      {"english/tinsley.pdn", kEnglish},
                                                      {"english/inferno.pdn", kEnglish},
                                                      {"english/Tricks traps and shots.pdn", kEnglish},
                                                      {"english/11_man_english.pdn", kEnglish},
                                                      {"international/wiersma.pdn", kInternational},
                                                      {"international/DUTCH96H.pdn", kInternational},
                                                      {"international/nk ronde 01.pdn", kInternational},
                                                      {"italian/Campionato Assoluto 2005.pdn", kItalian},
                                                      {"brazilian/pydraughts_random_brazilian.pdn", kBrazilian}};
  answers.SetStep(QStringLiteral("m01-merge"));
  for (const auto& [file, variant] : files) {
    if (fs::exists(fs::path(pdn) / file)) commands.Merge({(fs::path(pdn) / file).string()}, variant);
  }
  shot("m01-merge");
  // 2. "Check database", with its log.
  answers.SetStep(QStringLiteral("m02-check"));
  log.show();
  commands.Check();
  shot("m02-check");
  log.grab().save(QDir(folder).filePath(QStringLiteral("m02-check-log.png")));
  log.hide();
  // 3. "Repair database headers".
  answers.SetStep(QStringLiteral("m03-repair"));
  commands.RepairHeaders();
  shot("m03-repair");
  // 4. "Match games" (Fast), then the copies it marked removed by "Quick".
  answers.SetStep(QStringLiteral("m04-match"));
  commands.MatchGames(TMatchParams{});
  shot("m04-match");
  answers.SetStep(QStringLiteral("m05-quick"));
  commands.CleanUpQuick();
  shot("m05-quick");
  // 5. "Set" with placeholders and "Number the games" on a selection.
  answers.SetStep(QStringLiteral("m06-set"));
  select(1, 5);
  THeadersSet set;
  set.setSite = true;
  set.site = "Archive [#], [$] of 5";
  commands.SetHeaders(set);
  shot("m06-set");
  answers.SetStep(QStringLiteral("m07-number"));
  select(1, 5);
  if (commands.CanNumberGames()) commands.NumberGames(1, TNumberField::Round);
  shot("m07-number");
  // 6. "Remove comments", "Remove variations" on the selection.
  answers.SetStep(QStringLiteral("m08-remove"));
  select(1, 20);
  commands.RemoveComments();
  commands.RemoveVariations();
  shot("m08-remove");
  // 7. "Transliterate names" and "Edit tables".
  answers.SetStep(QStringLiteral("m09-transliterate"));
  commands.Transliterate();
  shot("m09-transliterate");
  answers.SetStep(QStringLiteral("m10-tables"));
  TEditTables tables(commands, db, &w);
  tables.LoadNames();
  tables.show();
  settle();
  tables.grab().save(QDir(folder).filePath(QStringLiteral("m10-tables-dialog.png")));
  tables.hide();
  // 8. "Make tournaments list".
  TListForm list(commands, &w);
  list.Create();
  list.show();
  settle();
  list.grab().save(QDir(folder).filePath(QStringLiteral("m11-tournaments.png")));
  list.hide();
  // 9. "Delete" toggled on two games; "Delete selected games (physically)"
  // on two others.
  answers.SetStep(QStringLiteral("m12-delete"));
  select(3, 4);
  form.Logic().DeleteGames();
  shot("m12-delete");
  answers.SetStep(QStringLiteral("m12-delete-physically"));
  select(5, 6);
  commands.DeletePhysically();
  shot("m12-delete-physically");
  // 10. "Copy" of a selection into a new database.
  answers.SetStep(QStringLiteral("m13-copy"));
  select(1, 10);
  TVeltraDB target;
  if (CreateDatabase(ProgramFolder + "copy.vmd", target)) CloseDatabase(target);
  commands.Copy(ProgramFolder + "copy.vmd");
  shot("m13-copy");
  // 11. "Full" clean-up.
  answers.SetStep(QStringLiteral("m14-full"));
  commands.CleanUpFull();
  shot("m14-full");
  // 12. "Backup database" into the pictures' folder.
  answers.SetStep(QStringLiteral("m15-backup"));
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  commands.Backup(QDir(folder).filePath(QString::fromStdString(commands.BackupProposal(local))).toStdString());
  shot("m15-backup");
  form.hide();
  CloseDatabase(db);
  return written;
}

}  // namespace veltra
