#include "ui/tour/export_tour.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QRadioButton>
#include <QThread>
#include <QTimer>
#include <deque>
#include <functional>

#include "app/settings.h"
#include "game/pdn_reader.h"
#include "ui/qt_convert.h"
#include "ui/db/db_form.h"
#include "ui/dialogs/upload_account_dialog.h"
#include "ui/main_window.h"

namespace veltra {

namespace {

// The sub-folder of the inputs: "Партии" ("Games"), named in Cyrillic.
constexpr const char* kInputFolder = "\xD0\x9F\xD0\xB0\xD1\x80\xD1\x82\xD0\xB8\xD0\xB8";

constexpr const char* kTourMoves =
    "1. c3-d4 {The most popular opening move.} f6-g5 (1... b6-a5 2. b2-c3 (2. d4-c5 d6:b4 3. a3:c5) "
    "2... a7-b6) (1... f6-e5 2. d4:f6 g7:e5) 2. g3-f4 {Attacking at once. [#] White threatens f4-e5.} g7-f6 "
    "3. b2-c3 h8-g7 4. c1-b2 b6-a5 5. f4-e5 d6:f4 6. f2-g3 {Forcing an exchange on the next move.} *";

// Answers the modal dialogs of the walk in the order they come up, saving
// a picture of each first. A dialog nobody expected is pictured and closed.
class DialogAnswers : public QObject {
 public:
  using Answer = std::function<void(QWidget*)>;
  DialogAnswers(const QString& folder, QStringList& written) : folder_(folder), written_(written) {
    timer_.setInterval(100);
    connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
    timer_.start();
  }
  void Expect(const QString& shot, Answer answer) { answers_.push_back({shot, std::move(answer)}); }
  bool AllAnswered() const { return answers_.empty(); }

 private:
  void tick() {
    QWidget* w = QApplication::activeModalWidget();
    if (!w) {
      last_ = nullptr;
      return;
    }
    // The progress window closes by itself; the database window is a window.
    if (w->inherits("veltra::TFImpCHB") || w->inherits("veltra::TDatabaseForm")) return;
    if (w == last_) {
      // A dialog that refused the answer (a file dialog still loading its
      // folder) is answered again.
      if (lastAnswer_ && ++waited_ % 15 == 0 && waited_ <= 75) lastAnswer_(w);
      return;
    }
    last_ = w;
    waited_ = 0;
    QString shot;
    Answer answer;
    if (answers_.empty()) {
      shot = QStringLiteral("unexpected-%1").arg(++unexpected_);
      answer = [](QWidget* d) {
        if (auto* dialog = qobject_cast<QDialog*>(d)) dialog->reject(); else d->close();
      };
    } else {
      shot = answers_.front().first;
      answer = std::move(answers_.front().second);
      answers_.pop_front();
    }
    if (!shot.isEmpty()) {
      const QString path = QDir(folder_).filePath(shot + QStringLiteral(".png"));
      if (w->grab().save(path)) written_ << path + QStringLiteral("  (") + w->windowTitle() + QStringLiteral(")");
    }
    lastAnswer_ = answer;
    answer(w);
  }

  QString folder_;
  QStringList& written_;
  QTimer timer_;
  std::deque<std::pair<QString, Answer>> answers_;
  QPointer<QWidget> last_;
  Answer lastAnswer_;
  int waited_ = 0;
  int unexpected_ = 0;
};

// A file dialog answered with `path`.
DialogAnswers::Answer chooseFile(const std::string& path) {
  return [path](QWidget* w) {
    auto* dialog = qobject_cast<QFileDialog*>(w);
    if (!dialog) return w->close(), void();
    const QFileInfo file(QtFromPath(path));
    dialog->setDirectory(file.absolutePath());
    dialog->selectFile(file.fileName());
    // The name typed, as a person would: selectFile alone may not reach the
    // name field of a folder still being read.
    if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) name->setText(file.fileName());
    static_cast<QDialog*>(dialog)->accept();  // QFileDialog::accept() takes the chosen name
  };
}

DialogAnswers::Answer accept() {
  return [](QWidget* w) {
    if (auto* dialog = qobject_cast<QDialog*>(w)) dialog->accept();
  };
}

// The HTML options with "Export to" set to `target` and the JavaScript page on or off.
DialogAnswers::Answer htmlOptions(const char* target, bool javaScript) {
  return [target, javaScript](QWidget* w) {
    for (QRadioButton* r : w->findChildren<QRadioButton*>())
      if (r->text() == QLatin1String(target)) r->click();
    for (QCheckBox* box : w->findChildren<QCheckBox*>())
      if (box->text() == QStringLiteral("JavaScript (active page)")) box->setChecked(javaScript);
    if (auto* dialog = qobject_cast<QDialog*>(w)) dialog->accept();
  };
}

void settle(int rounds = 8) {
  for (int i = 0; i < rounds; ++i) {
    QApplication::processEvents();
    QThread::msleep(30);
  }
}

}  // namespace

QStringList RunExportTour(TMainWindow& w, const QString& folder) {
  QStringList written;
  const std::string root = PathFromQt(QDir(folder).absolutePath()) + "/";
  const std::string in = root + kInputFolder + "/", out = root + "out/";
  QDir().mkpath(QtFromPath(out));
  const QString shots = QtFromPath(root + "shots");
  QDir().mkpath(shots);
  auto shot = [&](QWidget& widget, const char* name) {
    settle();
    const QString path = QDir(shots).filePath(QString::fromLatin1(name) + ".png");
    if (widget.grab().save(path)) written << path;
  };
  DialogAnswers answers(shots, written);
  const std::string ftpHost = qEnvironmentVariable("VELTRA_TOUR_FTP").toStdString();
  const std::string ftpUser = qEnvironmentVariable("VELTRA_TOUR_FTP_USER").toStdString();
  const std::string ftpPass = qEnvironmentVariable("VELTRA_TOUR_FTP_PASS").toStdString();
  Settings.Ftp = TFtpSettings();
  Settings.Ftp.Site = ftpHost;
  Settings.Ftp.User = ftpUser;
  Settings.Ftp.Pass = ftpPass;
  Settings.Ftp.Folder = "www";
  Settings.Ftp.FileName = "club.htm";
  Settings.Ftp.WebFolder = "http://127.0.0.1/www";

  // The main window with a game of variations, comments and a diagram comment.
  w.resize(1100, 760);
  TGameWindow& game = w.Window();
  game.SetVariant(kRussian, false);
  game.NewGame(0);
  ReadPdnGame({"[Event \"Club championship\"]", "[Site \"Riga\"]", "[Date \"2024.05.07\"]", "[White \"Ivanov\"]",
               "[Black \"Petrov\"]", "[GameType \"25\"]"},
              kTourMoves, game.Game(), kRussian);
  game.Game().Modified = false;
  game.Last();
  shot(w, "e01-main-window");

  // Coach / "Export game": *.PDN, *.RTF, *.HTM.
  QList<QAction*> exportItems = w.Action("exportGame")->menu()->actions();
  answers.Expect(QStringLiteral("e02-save-pdn"), chooseFile(out + "game.pdn"));
  exportItems[0]->trigger();
  answers.Expect(QStringLiteral("e03-save-rtf"), chooseFile(out + "game.rtf"));
  exportItems[1]->trigger();
  answers.Expect(QStringLiteral("e04-html-options"), htmlOptions("Local folder", true));
  answers.Expect(QStringLiteral("e05-save-html"), chooseFile(out + "game.htm"));
  exportItems[2]->trigger();
  // Coach / "Export diagram" / "*.GIF" and "Export main line to *.GIF".
  answers.Expect(QStringLiteral("e06-diagram-size"), accept());
  answers.Expect(QStringLiteral("e07-save-gif"), chooseFile(out + "position.gif"));
  w.Action("diagramGif")->trigger();
  answers.Expect(QString(), accept());
  answers.Expect(QString(), chooseFile(out + "line.gif"));
  w.Action("exportGif")->trigger();

  // The database window: Import TXT, Import PDN, the database opened again.
  w.Action("goToDatabase")->trigger();
  auto* form = w.findChild<TDatabaseForm*>();
  if (!form) return written;
  answers.Expect(QStringLiteral("e10-import-txt"), chooseFile(in + "games.txt"));
  answers.Expect(QStringLiteral("e11-import-txt-done"), accept());
  form->Action("importTxt")->trigger();
  answers.Expect(QStringLiteral("e12-import-pdn"), chooseFile(in + "games.txt.pdn"));
  form->Action("importPdn")->trigger();
  shot(*form, "e13-database-window");
  form->Action("closeDatabase")->trigger();
  answers.Expect(QStringLiteral("e14-open-database"), chooseFile(in + "games.txt.vmd"));
  form->Action("openDatabase")->trigger();
  form->Action("selectAll")->trigger();
  shot(*form, "e15-database-selected");

  // The selection as PDN, RTF, a framed site, a plain page, uploaded by FTP
  // and to the upload service (its account asked for first).
  answers.Expect(QStringLiteral("e16-save-selection-pdn"), chooseFile(out + "selection.pdn"));
  form->Action("exportPdn")->trigger();
  answers.Expect(QString(), chooseFile(out + "selection.rtf"));
  form->Action("exportRtf")->trigger();
  answers.Expect(QString(), htmlOptions("Local folder", true));
  answers.Expect(QString(), chooseFile(out + "site.htm"));
  form->Action("exportHtml")->trigger();
  answers.Expect(QString(), htmlOptions("Local folder", false));
  answers.Expect(QString(), chooseFile(out + "plain.htm"));
  form->Action("exportHtml")->trigger();
  answers.Expect(QStringLiteral("e17-html-options-ftp"), htmlOptions("FTP", true));
  form->Action("exportHtml")->trigger();
  answers.Expect(QStringLiteral("e18-html-options-service"), htmlOptions("Morvenhall", true));
  answers.Expect(QStringLiteral("e19-upload-account"), [&](QWidget* d) {
    auto* dialog = qobject_cast<TUploadAccountDialog*>(d);
    if (!dialog) return d->close(), void();
    dialog->HostEdit()->setText(QString::fromStdString(ftpHost));
    dialog->UserEdit()->setText(QString::fromStdString(ftpUser));
    dialog->PasswordEdit()->setText(QString::fromStdString(ftpPass));
    dialog->AddressEdit()->setText(QStringLiteral("http://127.0.0.1/files/"));
    dialog->accept();
  });
  form->Action("exportHtml")->trigger();
  // Options / "Upload account" shows the account now set.
  answers.Expect(QStringLiteral("e20-upload-account-options"), [](QWidget* d) {
    if (auto* dialog = qobject_cast<QDialog*>(d)) dialog->reject();
  });
  w.Action("uploadAccount")->trigger();
  settle();
  if (!answers.AllAnswered()) written << QStringLiteral("NOT ANSWERED: some expected dialogs never came up");
  written << QStringLiteral("clipboard: ") + QApplication::clipboard()->text();
  return written;
}

}  // namespace veltra
