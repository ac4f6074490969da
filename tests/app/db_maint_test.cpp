// The database window's maintenance and batch-editing commands on the main
// database and its list: the refusals without a database or a selection, the
// check's lines in the log window, the match result as the new list, the
// transliteration question, and "Append" into the main window's game.
#include "app/db_maint.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/game_window.h"
#include "app/language.h"
#include "app/program_folder.h"
#include "app/settings.h"
#include "game/pdn_reader.h"
#include "game_window_fakes.h"
#include "temp_folder.h"

namespace veltra {
namespace {

using testing::FakeServices;
using testing::FakeView;
using testing::TempFolder;

class FakeDbView : public TDatabaseWindowView {
 public:
  TNullProgress progress;
  void RepaintList() override {}
  void SetCaption(const std::string&) override {}
  void CurrentChanged() override {}
  bool EditGameInformation(TGame&) override { return false; }
  bool AskGameRange(int32_t, int32_t&, int32_t&) override { return false; }
  bool AskListIndex(int32_t, int32_t&) override { return false; }
  void CloseWindow() override {}
  TProgress& Progress() override { return progress; }
};

class FakeLog : public TDBMaintLog {
 public:
  std::vector<std::string> lines;
  void AddLine(const std::string& line) override { lines.push_back(line); }
};

class DbMaintTest : public ::testing::Test {
 protected:
  DbMaintTest() : savedSettings_(Settings), savedFolder_(ProgramFolder) {
    ResetLanguage();
    ProgramFolder = folder.dir();
    Settings = DefaultSettings(ProgramFolder);
    game = std::make_unique<TGameWindow>(view, services);
    game->Resize(1000, 700);
    game->NewGame(0);
    dbw = std::make_unique<TDatabaseWindow>(dbView, services, db, list);
    dbw->SetGameWindow(game.get());
    commands = std::make_unique<TDBMaintenance>(*dbw, dbView, services, log);
  }
  ~DbMaintTest() override {
    commands.reset();
    dbw.reset();
    game.reset();
    CloseDatabase(db);
    Settings = savedSettings_;
    ProgramFolder = savedFolder_;
  }
  void fill(const std::vector<std::string>& games) {
    ASSERT_TRUE(CreateDatabase(folder.dir() + "m.vmd", db));
    for (size_t i = 0; i < games.size(); ++i) {
      TGame g;
      ClearGame(g, kRussian);
      ReadPdnGame({}, games[i], g, kRussian);
      g.WhiteName = "W" + std::to_string(i + 1);
      ASSERT_TRUE(WriteGame(g, 0, db, true));
    }
    dbw->Resize(300, 13);
    dbw->Reset();
  }

  TempFolder folder;
  FakeServices services;
  FakeView view;
  FakeDbView dbView;
  FakeLog log;
  TVeltraDB db;
  TGameList list;
  std::unique_ptr<TGameWindow> game;
  std::unique_ptr<TDatabaseWindow> dbw;
  std::unique_ptr<TDBMaintenance> commands;

 private:
  TSettings savedSettings_;
  std::string savedFolder_;
};

TEST_F(DbMaintTest, RefusalsWithoutADatabaseOrASelection) {
  commands->Check();
  EXPECT_FALSE(commands->CanNumberGames());
  EXPECT_EQ(services.shown, (std::vector<std::string>{"info: Database not opened.", "info: Database not opened."}));
  fill({"1. c3-d4 *"});
  services.shown.clear();
  EXPECT_FALSE(commands->CanNumberGames());
  EXPECT_EQ(services.shown, (std::vector<std::string>{"info: No games were selected!"}));
  services.yesNoAnswers = {false};
  EXPECT_FALSE(commands->Transliterate());
  EXPECT_EQ(services.shown.back(),
            "yesno: This will transliterate cyrillic names into latin.\rOperation cannot be undone! Continue?");
}

TEST_F(DbMaintTest, CheckWritesItsLinesAndMatchFillsTheList) {
  fill({"1. c3-d4 f6-g5 *", "1. a3-b4 *", "1. c3-d4 f6-g5 *", "1. c3-d4 f6-g5 *"});
  commands->Check();
  EXPECT_EQ(log.lines, (std::vector<std::string>{"Found 0 damaged games, 0 damaged headers."}));
  EXPECT_EQ(list.Length(), 4);
  commands->MatchGames(TMatchParams());
  ASSERT_EQ(list.Length(), 3);
  EXPECT_EQ(list[1].num, 1);
  EXPECT_EQ(list[3].num, 4);
  EXPECT_EQ(db.DBCurPos, 1);
  // A quick clean-up then leaves the two different games.
  commands->CleanUpQuick();
  EXPECT_EQ(db.DBSize, 2);
  EXPECT_EQ(list.Length(), 2);
}

TEST_F(DbMaintTest, RemovingCommentsOrVariationsSaysOkOnlyWhenItWorked) {
  fill({"1. c3-d4 {a} f6-g5 *", "1. a3-b4 (1. c3-d4) *"});
  list.SelectAll(true);
  commands->RemoveComments();
  EXPECT_EQ(services.shown, (std::vector<std::string>{"info: ok"}));
  // Game 2's moves lie beyond the file: the command stops there with an error.
  TGameHeader h;
  ASSERT_TRUE(ReadListHeader(2, h, db));
  h.Length = 1 << 30;
  ASSERT_TRUE(ReplaceRecord(db, 2, h));
  for (auto command : {&TDBMaintenance::RemoveComments, &TDBMaintenance::RemoveVariations}) {
    services.shown.clear();
    list.SelectAll(true);
    ((*commands).*command)();
    ASSERT_EQ(services.shown.size(), 1u);
    EXPECT_EQ(services.shown[0].rfind("error: game 2", 0), 0u) << services.shown[0];
  }
}

TEST_F(DbMaintTest, AppendAddsTheSelectedGamesToTheMainGame) {
  fill({"1. c3-d4 f6-g5 2. g3-h4 *", "1. c3-d4 f6-g5 2. b2-c3 *", "1. a3-b4 *"});
  ReadPdnGame({}, "1. c3-d4 f6-g5 *", game->Game(), kRussian);
  // As a search lists them: game 3 from its first move, game 2 from its second.
  list.Clear();
  list.Append(3, 1);
  list.Append(2, 2);
  list.SelectAll(true);
  commands->Append();
  // Game 2 adds 2. b2-c3 after f6-g5; game 3 starts from a position the main game never reaches.
  EXPECT_EQ(services.shown, (std::vector<std::string>{"info: Cannot Add"}));
  const auto kids = ChildLists(game->Game());
  ASSERT_EQ(kids[2].size(), 1u);
  EXPECT_EQ(game->Game().CommentsAft[static_cast<size_t>(kids[2][0])], "* W2 - ");
}

// "Build tree": a book of the database's games beside it, ".cbk" forced,
// with what it took said afterwards.
TEST_F(DbMaintTest, BuildTreeMakesABookOfTheGames) {
  fill({"1. c3-d4 f6-g5 *", "1. c3-d4 b6-a5 1-0", "1. a3-b4 f6-g5 0-1"});
  commands->BuildTree(folder.dir() + "club.txt", TBuildTreeOptions{});
  const std::string book = folder.dir() + "club.cbk";
  EXPECT_TRUE(std::filesystem::exists(book));
  ASSERT_EQ(services.shown.size(), 1u);
  EXPECT_EQ(services.shown[0], "info: " + book + ": 5 positions from 3 games.");
}

}  // namespace
}  // namespace veltra
