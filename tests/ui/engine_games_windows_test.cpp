// The windows of the engine games and developer tools: the Engines
// Tournament dialog, the connection test window against a small TCP server
// on 127.0.0.1, and the endgame database generator window generating and
// being stopped.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <filesystem>

#include "../app/temp_folder.h"
#include "app/language.h"
#include "app/program_folder.h"
#include "database/db_access.h"
#include "engine/edb/edb.h"
#include "engine/edb/edbgen.h"
#include "ui/qt_convert.h"
#include "ui/dialogs/connection_window.h"
#include "ui/dialogs/edbgen_window.h"
#include "ui/dialogs/engines_tourn_dialog.h"
#include "ui/main_window.h"

namespace veltra {
namespace {

using testing::TempFolder;

TEST(EnginesTournDialogTest, DatabasesFieldsAndRefusal) {
  TempFolder folder;
  const std::string f = folder.dir();
  {
    TVeltraDB db;
    ASSERT_TRUE(CreateDatabase(f + "sort.vmd", db));
    for (int i = 0; i < 3; ++i) {
      TGame g;
      ClearGame(g, kRussian);
      g.CurBoard = StartBoard(kRussian);
      PackBoard(g.CurBoard, g.StartBoard);
      ASSERT_TRUE(WriteGame(g, 0, db, true));
    }
    CloseDatabase(db);
  }
  TEnginesTournDialog dialog;
  QStringList messages;
  QObject::connect(&dialog, &TEnginesTournDialog::Message, [&](const QString& text) { messages << text; });
  // OK without the databases is refused and the dialog stays.
  dialog.show();
  dialog.accept();
  EXPECT_EQ(messages, QStringList{QStringLiteral("Open databases!")});
  EXPECT_TRUE(dialog.isVisible());
  ASSERT_TRUE(dialog.OpenSortition(ToQt(f + "sort.vmd")));
  EXPECT_EQ(dialog.SortitionSize()->text(), QStringLiteral("3 positions"));
  EXPECT_EQ(dialog.GamesForMatch()->value(), 3);
  EXPECT_EQ(dialog.GamesForMatch()->maximum(), 3);
  dialog.accept();
  EXPECT_EQ(messages.size(), 2);
  // The games database is created when missing.
  ASSERT_TRUE(dialog.OpenGames(ToQt(f + "games.vmd")));
  EXPECT_TRUE(DatabaseExists(f + "games.vmd"));
  // White's time is copied to Black's; the Engines list sets Total functions.
  dialog.Minutes(0)->setValue(1);
  dialog.Seconds(0)->setValue(30);
  EXPECT_EQ(dialog.Minutes(1)->value(), 1);
  EXPECT_EQ(dialog.Seconds(1)->value(), 30);
  dialog.AddEngines({QStringLiteral("a.eng"), QStringLiteral("b.eng"), QStringLiteral("c.eng")});
  EXPECT_EQ(dialog.TotalFunctions()->value(), 3);
  const TEnginesTournamentOptions o = dialog.Options();
  EXPECT_EQ(o.Engines.size(), 3u);
  EXPECT_EQ(o.Games, 3);
  EXPECT_EQ(o.Rounds, 1);  // "Run next genetics functions" not ticked: one round
  EXPECT_EQ(o.Folder, FromQt(QFileInfo(ToQt(f + "games.vmd")).absolutePath()) + "/");
  EXPECT_EQ(dialog.Time().Minutes[1], 1);
  dialog.accept();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  CloseDatabase(*dialog.Sortition());
  CloseDatabase(*dialog.Games());
}

// Waits for `done` while Qt's events run; false after ten seconds.
bool waitFor(const std::function<bool()>& done) {
  for (int i = 0; i < 1000 && !done(); ++i) QTest::qWait(10);
  return done();
}

TEST(ConnectionWindowTest, TalksToALocalServerBothWays) {
  QTcpServer server;
  ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
  TConnectionWindow window;
  QStringList errors;
  window.ShowError = [&](const QString& text) { errors << text; };
  window.SetPort(server.serverPort());
  // "Send" before "Connect!" fails with the socket's error and sends nothing.
  window.Text()->setText(QStringLiteral("early"));
  QTest::mouseClick(window.SendButton(), Qt::LeftButton);
  EXPECT_EQ(errors.size(), 1);
  QTest::mouseClick(window.ConnectButton(), Qt::LeftButton);
  ASSERT_TRUE(server.waitForNewConnection(5000));
  QTcpSocket* peer = server.nextPendingConnection();
  ASSERT_TRUE(waitFor([&] { return window.Socket()->state() == QAbstractSocket::ConnectedState; }));
  // Authentication line: no line end.
  QByteArray got;
  QTest::mouseClick(window.AuthButton(), Qt::LeftButton);
  ASSERT_TRUE(waitFor([&] {
    got += peer->readAll();
    return got.size() >= 15;
  }));
  EXPECT_EQ(got, QByteArray("auth Edit1 test"));
  // Free text as 8-bit characters.
  got.clear();
  window.Text()->setText(QStringLiteral("move c3-d4"));
  QTest::mouseClick(window.SendButton(), Qt::LeftButton);
  ASSERT_TRUE(waitFor([&] {
    got += peer->readAll();
    return got.size() >= 10;
  }));
  EXPECT_EQ(got, QByteArray("move c3-d4"));
  // What the server sends shows as a line.
  peer->write("welcome");
  ASSERT_TRUE(waitFor([&] { return window.Received()->toPlainText().contains(QStringLiteral("welcome")); }));
  EXPECT_EQ(window.Received()->toPlainText(), QStringLiteral("welcome"));
  EXPECT_EQ(errors.size(), 1);
}

class EdbGeneratorWindowTest : public ::testing::Test {
 protected:
  EdbGeneratorWindowTest() : savedFolder_(ProgramFolder), savedPath_(EdbSettings.EDPath) {
    ProgramFolder = home.dir();
    EdbSettings.EDPath = home.dir() + "ED/";
  }
  ~EdbGeneratorWindowTest() override {
    ProgramFolder = savedFolder_;
    EdbSettings.EDPath = savedPath_;
  }
  // Runs the window's look at the run until it has ended.
  bool finish(TEDB1& window) {
    for (int i = 0; i < 6000 && (window.Model().Running() || window.StopButton()->isEnabled()); ++i) {
      window.Poll();
      QTest::qWait(10);
    }
    window.Poll();
    return !window.StopButton()->isEnabled();
  }
  // Files below ED whose name ends in ".tmp" (a file being written).
  int tempFiles() {
    int n = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(home.dir() + "ED"))
      n += e.path().extension() == ".tmp";
    return n;
  }
  TempFolder home;

 private:
  std::string savedFolder_, savedPath_;
};

TEST_F(EdbGeneratorWindowTest, GeneratesStopsAndGoesOn) {
  TEDB1 window;
  QStringList errors;
  window.ShowError = [&](const QString& text) { errors << text; };
  EXPECT_EQ(window.Game()->currentIndex(), 1);
  window.Game()->setCurrentIndex(0);  // the empty item selects Russian
  EXPECT_EQ(window.Game()->currentIndex(), 1);
  window.Count()->setValue(3);
  // Stopped at once: nothing half-written stays.
  QTest::mouseClick(window.GenerateFull(), Qt::LeftButton);
  EXPECT_FALSE(window.GenerateFull()->isEnabled());
  EXPECT_TRUE(window.StopButton()->isEnabled());
  QTest::mouseClick(window.StopButton(), Qt::LeftButton);
  ASSERT_TRUE(finish(window));
  EXPECT_TRUE(window.GenerateFull()->isEnabled());
  EXPECT_EQ(tempFiles(), 0);
  EXPECT_TRUE(errors.isEmpty());  // a stop is no error
  // A new run finishes the databases; the log is in the window and its file.
  QTest::mouseClick(window.GenerateFull(), Qt::LeftButton);
  ASSERT_TRUE(finish(window));
  const QString memo = window.Memo()->toPlainText();
  EXPECT_TRUE(memo.startsWith(QStringLiteral("EDB=2"))) << FromQt(memo.left(200));
  EXPECT_TRUE(memo.contains(QStringLiteral("EDB=3")));
  EXPECT_TRUE(memo.contains(QStringLiteral("Max=")));
  EXPECT_TRUE(std::filesystem::exists(window.Model().LogPath()));
  EXPECT_TRUE(errors.isEmpty()) << FromQt(errors.join(' '));
  const TEdbCheckResult check = CheckEdbFiles(kRussian, 2, 3, kEdbWdl, {});
  EXPECT_GT(check.databases, 0);
  EXPECT_EQ(check.missing, 0);
  EXPECT_EQ(check.wrong, 0);
  ResetEdb();
  // Partial generation of nothing (no piece on one side) does not start.
  window.W()->setValue(1);
  window.B()->setValue(0);
  QTest::mouseClick(window.GeneratePart(), Qt::LeftButton);
  EXPECT_TRUE(window.GeneratePart()->isEnabled());
  EXPECT_EQ(errors, QStringList{QString::fromLatin1(kEdbGenPartNeedsPieces)});  // and says why
}

TEST_F(EdbGeneratorWindowTest, VariantWithoutDatabasesReportsAndCreatesNoFolder) {
  TEDB1 window;
  QStringList errors;
  window.ShowError = [&](const QString& text) { errors << text; };
  window.Game()->setCurrentIndex(9);  // Frisian
  QTest::mouseClick(window.GenerateFull(), Qt::LeftButton);
  ASSERT_TRUE(finish(window));
  EXPECT_EQ(errors.size(), 1);
  EXPECT_FALSE(std::filesystem::exists(home.dir() + "ED/Frisian"));
}

TEST(EngineGamesCommandsTest, MainWindowReachesTheCommandsAndWindows) {
  TempFolder home;
  const std::string savedFolder = ProgramFolder;
  ProgramFolder = home.dir();
  ResetLanguage();
  {
    TMainWindow window;
    window.SetCloseSequence(false);
    for (const char* name : {"autoplay", "enginesMatch", "enginesTourn", "connectionWindow", "edbGenerator"}) {
      QAction* action = window.Action(name);
      ASSERT_NE(action, nullptr) << name;
      EXPECT_TRUE(action->isEnabled()) << name;
    }
    for (const char* name : {"enginesMatch", "enginesTourn", "connectionWindow", "edbGenerator"})
      EXPECT_TRUE(window.TempMenu()->actions().contains(window.Action(name))) << name;
    // Options / "Connect to Internet game server" is built hidden and disabled.
    EXPECT_FALSE(window.Action("internetServer")->isVisible());
    EXPECT_FALSE(window.Action("internetServer")->isEnabled());
    window.Action("edbGenerator")->trigger();
    EXPECT_NE(window.findChild<TEDB1*>(), nullptr);
  }
  ProgramFolder = savedFolder;
}

}  // namespace
}  // namespace veltra
