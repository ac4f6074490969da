// The database window's commands with the main window's games: loading (one
// game, the selected games, too many), replacing, saving as new, the main
// window's select, delete, next and previous, search refusals, and sorting
// that renumbers the games open in the main window.
#include "app/db_window.h"

#include <gtest/gtest.h>

#include "app/game_window.h"
#include "app/language.h"
#include "app/program_folder.h"
#include "app/settings.h"
#include "database/db_sort.h"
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
  int repaints = 0, closed = 0, currentChanges = 0;
  std::string caption;
  bool infoAnswer = true;
  std::string infoWhite;  // the white name the dialog puts in
  int32_t rangeFrom = 1, rangeTo = 1, listIndex = 1;
  TNullProgress progress;

  void RepaintList() override { ++repaints; }
  void SetCaption(const std::string& c) override { caption = c; }
  void CurrentChanged() override { ++currentChanges; }
  bool EditGameInformation(TGame& game) override {
    if (infoAnswer && !infoWhite.empty()) game.WhiteName = infoWhite;
    return infoAnswer;
  }
  bool AskGameRange(int32_t, int32_t& from, int32_t& to) override {
    from = rangeFrom;
    to = rangeTo;
    return true;
  }
  bool AskListIndex(int32_t, int32_t& index) override {
    index = listIndex;
    return true;
  }
  void CloseWindow() override { ++closed; }
  TProgress& Progress() override { return progress; }
};

TGame pdnGame(const std::string& moves, const std::string& white) {
  TGame g;
  ClearGame(g, kRussian);
  ReadPdnGame({}, moves, g, kRussian);
  g.WhiteName = white;
  return g;
}

class DbWindowTest : public ::testing::Test {
 protected:
  DbWindowTest() : savedSettings_(Settings), savedFolder_(ProgramFolder) {
    ResetLanguage();
    ProgramFolder = folder.dir();
    Settings = DefaultSettings(ProgramFolder);
    game = std::make_unique<TGameWindow>(view, services);
    game->Resize(1000, 700);
    game->NewGame(0);
    dbw = std::make_unique<TDatabaseWindow>(dbView, services, db, list);
    dbw->SetGameWindow(game.get());
    EXPECT_TRUE(CreateDatabase(folder.dir() + "w.vmd", db));
    for (int i = 1; i <= 10; ++i) {
      TGame g = pdnGame(i % 2 ? "1. c3-d4 f6-g5 2. g3-h4 *" : "1. a3-b4 b6-a5 *", "W" + std::to_string(i));
      EXPECT_TRUE(WriteGame(g, 0, db, true));
    }
    dbw->Resize(17 + 20 * 15, 13);
    dbw->Reset();
  }
  ~DbWindowTest() override {
    dbw.reset();
    game.reset();
    CloseDatabase(db);
    Settings = savedSettings_;
    ProgramFolder = savedFolder_;
  }

  TempFolder folder;
  FakeServices services;
  FakeView view;
  FakeDbView dbView;
  TVeltraDB db;
  TGameList list;
  std::unique_ptr<TGameWindow> game;
  std::unique_ptr<TDatabaseWindow> dbw;

 private:
  TSettings savedSettings_;
  std::string savedFolder_;
};

TEST_F(DbWindowTest, LoadTheCurrentGame) {
  EXPECT_EQ(list.Length(), 10);
  EXPECT_EQ(dbView.caption, " Database " + db.DBNameIdx + " (10)");
  db.DBCurPos = 3;
  dbw->Load(TLoadSource::EnterKey);
  EXPECT_EQ(game->Game().WhiteName, "W3");
  EXPECT_EQ(game->Game().DBGameNo, 3);
  EXPECT_EQ(game->Game().CurMovPos, 0);
  EXPECT_EQ(dbView.closed, 1);
  // A search hit is shown at its move; a selected entry marks the game.
  list.Clear();
  list.Append(5, 2);
  list.ToggleSelected(1);
  db.DBCurPos = 1;
  dbw->Load(TLoadSource::DoubleClick);
  EXPECT_EQ(game->Game().WhiteName, "W5");
  EXPECT_EQ(game->Game().CurMovPos, 2);
  EXPECT_TRUE(game->Game().Selected);
  // "Load in new" keeps the game shown before.
  const size_t games = game->OpenGames.size();
  db.DBCurPos = 1;
  dbw->LoadInNew();
  EXPECT_EQ(game->OpenGames.size(), games + 1);
  EXPECT_EQ(game->OpenGames[static_cast<size_t>(game->CurGame)].WhiteName, "W5");
}

TEST_F(DbWindowTest, LoadSelectedGamesAsVariations) {
  list.ToggleSelected(1);
  list.ToggleSelected(2);
  db.DBCurPos = 7;
  // A double click loads the current game alone.
  dbw->Load(TLoadSource::DoubleClick);
  EXPECT_EQ(game->Game().WhiteName, "W7");
  // The menu loads the first selected game with the others as variations.
  dbw->Load(TLoadSource::Menu);
  const TGame& g = game->Game();
  EXPECT_EQ(g.WhiteName, "W1");
  TMoveChildren kids;
  GetChildren(0, g, kids);
  EXPECT_EQ(kids.count, 2);  // c3-d4 and a3-b4
  // More than 500 selected games are refused.
  list.Reset(600);
  list.SelectAll(true);
  list.ToggleSelected(600);
  dbw->Load(TLoadSource::Menu);
  EXPECT_EQ(services.shown.back(), "info: Too large quantity 599");
  list.SelectRange(1, 98, false);
  dbw->Load(TLoadSource::Menu);
  EXPECT_EQ(services.shown.back(), "info: Too large quantity 501");
}

TEST_F(DbWindowTest, ModifiedGameIsOfferedForSaving) {
  game->Game().Modified = true;
  services.yesNoCancelAnswer = TAnswer::Cancel;
  db.DBCurPos = 2;
  dbw->Load(TLoadSource::EnterKey);
  EXPECT_EQ(services.shown.back(), "yesnocancel: Game not saved. Save?");
  EXPECT_NE(game->Game().WhiteName, "W2");
  services.yesNoCancelAnswer = TAnswer::No;
  dbw->Load(TLoadSource::EnterKey);
  EXPECT_EQ(game->Game().WhiteName, "W2");
}

TEST_F(DbWindowTest, ReplaceAndSaveAsNew) {
  TGame& g = game->Game();
  g = pdnGame("1. e3-f4 *", "Mine");
  db.DBCurPos = 4;
  services.yesNoAnswers = {false};
  dbw->Replace();
  EXPECT_EQ(services.shown.back(), "yesno: Replace game No 4 with the current one?");
  TGame stored;
  ASSERT_TRUE(ReadGame(db, 4, false, stored));
  EXPECT_EQ(stored.WhiteName, "W4");
  dbw->Replace();
  ASSERT_TRUE(ReadGame(db, 4, false, stored));
  EXPECT_EQ(stored.WhiteName, "Mine");
  // "Save game (as new)": the game information dialog, then a new game 11.
  dbView.infoWhite = "Saved";
  list.Clear();
  list.Append(3, 0);
  dbw->SaveAsNew();
  EXPECT_EQ(game->Game().DBGameNo, 11);
  EXPECT_FALSE(game->Game().Modified);
  EXPECT_EQ(list.Length(), 11);
  ASSERT_TRUE(ReadGame(db, 11, false, stored));
  EXPECT_EQ(stored.WhiteName, "Saved");
  dbView.infoAnswer = false;
  dbw->SaveAsNew();
  EXPECT_EQ(IndexRecordCount(db), 11);
}

TEST_F(DbWindowTest, MainWindowCommandsOnTheLoadedGame) {
  // Nothing loaded yet.
  dbw->SelectLoaded();
  EXPECT_EQ(services.shown.back(), "info: No game loaded from database.");
  dbw->DeleteLoaded();
  EXPECT_EQ(services.shown.back(), "info: No game loaded from database.");
  // Next and previous wrap around the list.
  db.DBCurPos = 10;
  dbw->LoadNext();
  EXPECT_EQ(game->Game().DBGameNo, 1);
  dbw->LoadPrevious();
  EXPECT_EQ(game->Game().DBGameNo, 10);
  // Delete flips the mark in the index and in the game.
  dbw->DeleteLoaded();
  TGameHeader h;
  ASSERT_TRUE(ReadListHeader(10, h, db));
  EXPECT_TRUE(h.Flags & kHdrDeleted);
  EXPECT_TRUE(game->Game().Header.Flags & kHdrDeleted);
  dbw->SelectLoaded();
  EXPECT_TRUE(list[10].selected);
  EXPECT_TRUE(game->Game().Selected);
  // A game of another database is not this database's game 10.
  game->Game().DBName = "other.vmm";
  dbw->DeleteLoaded();
  EXPECT_EQ(services.shown.back(), "info: No game loaded from database.");
  ASSERT_TRUE(ReadListHeader(10, h, db));
  EXPECT_TRUE(h.Flags & kHdrDeleted);
}

TEST_F(DbWindowTest, DeleteMarksAndSave) {
  auto marked = [&](int32_t n) {
    TGameHeader h;
    EXPECT_TRUE(ReadListHeader(n, h, db));
    return (h.Flags & kHdrDeleted) != 0;
  };
  // The first selected game decides: unmarked, so all get the mark.
  uint8_t flags = 0;
  ASSERT_TRUE(FlipDeletionMark(db, 5, flags));
  list.ToggleSelected(4);
  list.ToggleSelected(5);
  dbw->DeleteGames();
  EXPECT_TRUE(marked(4) && marked(5));
  dbw->DeleteGames();
  EXPECT_FALSE(marked(4) || marked(5));
  // Without a selection the current game's mark flips.
  list.SelectAll(false);
  db.DBCurPos = 6;
  dbw->DeleteGames();
  EXPECT_TRUE(marked(6));
  // "Save": a game of this database replaces itself; a new game is saved as new.
  db.DBCurPos = 2;
  dbw->Load(TLoadSource::EnterKey);
  game->Game().WhiteName = "Changed";
  ASSERT_TRUE(dbw->SaveGame(game->Game()));
  EXPECT_EQ(IndexRecordCount(db), 10);
  TGame stored;
  ASSERT_TRUE(ReadGame(db, 2, false, stored));
  EXPECT_EQ(stored.WhiteName, "Changed");
  game->NewGame(0);
  dbView.infoWhite = "Fresh";
  ASSERT_TRUE(dbw->SaveGame(game->Game()));
  EXPECT_EQ(game->Game().DBGameNo, 11);
}

TEST_F(DbWindowTest, PanelKeysAndCaption) {
  db.DBCurPos = 10;
  dbw->InsertKey();  // the last entry: selected, stays current
  EXPECT_EQ(db.DBCurPos, 10);
  EXPECT_TRUE(list[10].selected);
  EXPECT_EQ(dbView.caption, " Database " + db.DBNameIdx + " (1/10)");
  db.DBCurPos = 2;
  dbw->DeleteKey();
  EXPECT_EQ(db.DBCurPos, 3);
  TGameHeader h;
  ASSERT_TRUE(ReadListHeader(2, h, db));
  EXPECT_TRUE(h.Flags & kHdrDeleted);
  EXPECT_TRUE(dbw->Panel.Lines[1].Deleted);
  dbView.rangeFrom = 4;
  dbView.rangeTo = 6;
  dbw->SelectRange(true);
  EXPECT_EQ(list.SelectedCount(), 4);
  dbw->SelectAll(false);
  EXPECT_EQ(list.SelectedCount(), 0);
  // No database: commands say so.
  CloseDatabase(db);
  dbw->EditHeader();
  EXPECT_EQ(services.shown.back(), "info: Database not opened.");
}

TEST_F(DbWindowTest, SearchAndSort) {
  dbsearch::TSearchInfo s;
  s.yearstart = 2000;
  s.yearend = 1990;
  EXPECT_FALSE(dbw->Search(s));
  EXPECT_EQ(list.Length(), 10);
  s = dbsearch::TSearchInfo{};
  s.name[0] = "W1";  // typed in capitals: matches W1 and W10
  EXPECT_TRUE(dbw->Search(s));
  EXPECT_EQ(list.Length(), 2);
  EXPECT_EQ(dbView.caption, " Database " + db.DBNameIdx + " (found 2)");
  EXPECT_FALSE(dbw->SaveToDatabaseAllowed());
  dbw->Reset();
  EXPECT_TRUE(dbw->SaveToDatabaseAllowed());
  // Sorting by white name with saving renumbers the game open in the main window.
  db.DBCurPos = 2;
  dbw->Load(TLoadSource::EnterKey);  // W2
  dbw->Sort({kSortWhite}, true);
  EXPECT_EQ(game->Game().DBGameNo, 3);  // W1, W10, W2, ...
  TGame g;
  ASSERT_TRUE(ReadGame(db, 3, false, g));
  EXPECT_EQ(g.WhiteName, "W2");
}

}  // namespace
}  // namespace veltra
