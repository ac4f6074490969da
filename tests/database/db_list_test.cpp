// The game list of the database window: line texts, moves-list texts,
// selection rules, the caption, the panel's lines and scroll bar, keys and
// mouse presses.
#include "database/db_list.h"

#include <gtest/gtest.h>

#include "db_test_util.h"
#include "rules/notation.h"

namespace veltra {
namespace {

using dbtest::pdnGame;
using dbtest::TempDir;

TEST(ListTexts, DatesFlagsAndResults) {
  struct DateCase {
    uint16_t y;
    uint8_t m, d;
    const char* text;
  };
  for (const DateCase& c : std::vector<DateCase>{{2005, 3, 7, "2005.03.07"},
                                                 {2005, 0, 0, "2005"},
                                                 {2005, 0, 7, "2005.00.07"},
                                                 {5, 0, 0, "0005"},
                                                 {0, 0, 0, ""},
                                                 {0, 12, 0, "0000.12.00"}}) {
    EXPECT_EQ(DateText(TDateRec{c.d, c.m, c.y}), c.text) << c.text;
  }
  EXPECT_EQ(FlagsText(0), "");
  EXPECT_EQ(FlagsText(1 | 4 | 16), "pvc");
  EXPECT_EQ(FlagsText(1 | 2 | 4 | 8 | 16 | 32 | 128), "PVC");
  EXPECT_EQ(FlagsText(2 | 32), "PC");
}

class ListFixture : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(CreateDatabase(dir_.path("l.vmd"), db_)); }
  void TearDown() override { CloseDatabase(db_); }

  int32_t add(TGame g) {
    EXPECT_TRUE(WriteGame(g, 0, db_, true));
    db_.DBSize = IndexRecordCount(db_);
    return db_.DBSize;
  }

  TempDir dir_;
  TVeltraDB db_;
};

TEST_F(ListFixture, HeaderLine) {
  TGame g = pdnGame("1. c3-d4 f6-g5 2. g3-h4 *");
  g.WhiteName = "Ivanov";
  g.BlackName = "Petrov";
  g.Tournament = "Cup";
  g.Site = "Moscow";
  g.AnnotatorName = "Petrov";
  g.Header.Round = 3;
  g.Header.Date = TDateRec{7, 3, 2005};
  g.Header.Result = kResultDraw;
  g.Header.Flags = kHdrDeleted;
  add(g);
  g.Site.clear();
  g.AnnotatorName.clear();
  g.Header.Subround = 2;
  g.Header.Flags = 0;
  add(g);
  g.Header.Round = 0;
  g.Tournament = "Open, game 12; final";
  add(g);
  TGameHeader h;
  ASSERT_TRUE(ReadListHeader(1, h, db_));
  const TDBLine first = HeaderLine(db_, 1, h, 0);
  EXPECT_EQ(first.Number, "1");
  EXPECT_EQ(first.Names, "Ivanov - Petrov");
  EXPECT_EQ(first.Tournament, "Cup, Moscow [3] (Petrov)");
  EXPECT_EQ(first.Date, "2005.03.07");
  EXPECT_EQ(first.Result, "=");
  EXPECT_EQ(first.Length, "2");
  EXPECT_TRUE(first.Deleted);
  EXPECT_EQ(HeaderLine(db_, 1, h, 1).Result, "1-1");
  ASSERT_TRUE(ReadListHeader(2, h, db_));
  EXPECT_EQ(HeaderLine(db_, 2, h, 0).Tournament, "Cup [3.2]");
  EXPECT_FALSE(HeaderLine(db_, 2, h, 0).Deleted);
  ASSERT_TRUE(ReadListHeader(3, h, db_));
  EXPECT_EQ(HeaderLine(db_, 3, h, 0).Tournament, "Open, game xx; final");
}

TEST(ListTexts, MovesListText) {
  NotationSettings.Notation = kNotationFull;
  NotationSettings.TakeChar = ":";
  TGame g = pdnGame("1. c3-d4 f6-g5 2. g3-h4 g7-f6 *");
  // From the start: the comment before the first move, a blank, numbered moves.
  g.CommentsBef[0] = "c3>d4";
  EXPECT_EQ(MovesListText(g, -1), "c3>d4 1.c3-d4 f6-g5 2.g3-h4 g7-f6 ");
  EXPECT_EQ(MovesListText(g, 0), "c3>d4 1.c3-d4 f6-g5 2.g3-h4 g7-f6 ");
  // From a move of Black: its number with "...".
  EXPECT_EQ(MovesListText(g, 2), "1...f6-g5 2.g3-h4 g7-f6 ");
  EXPECT_EQ(MovesListText(g, 3), "2.g3-h4 g7-f6 ");
  // Black moving first and a numbering offset.
  TGame b = g;
  b.Header.FirstMove = black;
  EXPECT_EQ(MovesListText(b, 1), "1...c3-d4 2.f6-g5 g3-h4 3.g7-f6 ");
  b.Header.NumerationFrom = 20;
  EXPECT_EQ(MovesListText(b, 1), "11...c3-d4 12.f6-g5 g3-h4 13.g7-f6 ");
  // A long game stops once the text reaches 200 characters.
  TGame longGame;
  ClearGame(longGame, kRussian);
  TMove m{};
  m.mv[0] = static_cast<uint8_t>(SquareFromName("c3", kRussian));
  m.mv[1] = static_cast<uint8_t>(SquareFromName("d4", kRussian));
  for (int32_t i = 0, parent = 0; i < 100; ++i) parent = AppendMove(longGame, m, parent, true);
  const std::string text = MovesListText(longGame, 0);
  EXPECT_GE(text.size(), 200u);
  EXPECT_LT(text.size(), 200u + 12);
  EXPECT_EQ(text.substr(0, 24), " 1.c3-d4 c3-d4 2.c3-d4 c");
}

TEST(GameList, ResetSelectionAndRanges) {
  TGameList list;
  list.Reset(10);
  ASSERT_EQ(list.Length(), 10);
  EXPECT_EQ(list[7].num, 7);
  EXPECT_EQ(list[7].gotomove, -1);
  EXPECT_FALSE(list[7].selected);
  // Nothing selected: the current game alone; a current game outside the list: none.
  EXPECT_EQ(list.SelectedOrCurrent(4), std::vector<int32_t>{4});
  EXPECT_TRUE(list.SelectedOrCurrent(11).empty());
  list.ToggleSelected(9);
  list.ToggleSelected(2);
  EXPECT_EQ(list.SelectedOrCurrent(4), (std::vector<int32_t>{2, 9}));
  EXPECT_EQ(list.SelectedCount(), 2);
  list.ToggleSelected(2);
  list.ToggleSelected(0);  // no entry 0
  EXPECT_EQ(list.SelectedCount(), 1);
  // "+" and "-" select by game number, not by list position.
  list.Clear();
  for (int32_t n : {5, 3, 8, 1}) list.Append(n, 0);
  list.SelectRange(3, 5, true);
  EXPECT_EQ(list.SelectedOrCurrent(1), (std::vector<int32_t>{1, 2}));
  list.SelectRange(4, 4, false);
  list.SelectRange(1, 3, false);
  EXPECT_EQ(list.SelectedOrCurrent(1), std::vector<int32_t>{1});
  list.SelectAll(true);
  EXPECT_EQ(list.SelectedCount(), 4);
  list.SelectAll(false);
  EXPECT_EQ(list.SelectedCount(), 0);
  EXPECT_FALSE(list.HoldsAllGames(10));
}

TEST_F(ListFixture, CaptionAndDeletionMark) {
  for (int i = 0; i < 3; ++i) add(pdnGame("1. c3-d4 f6-g5 *"));
  TGameList list;
  list.Reset(3);
  EXPECT_EQ(DatabaseCaption(db_, list, "Database", "found "), " Database " + db_.DBNameIdx + " (3)");
  list.Clear();
  list.Append(2, 0);
  list.ToggleSelected(1);
  EXPECT_EQ(DatabaseCaption(db_, list, "Database", "found "), " Database " + db_.DBNameIdx + " (found 1/1)");
  uint8_t flags = 0;
  ASSERT_TRUE(FlipDeletionMark(db_, 2, flags));
  EXPECT_EQ(flags & kHdrDeleted, kHdrDeleted);
  TGameHeader h;
  ASSERT_TRUE(ReadListHeader(2, h, db_));
  EXPECT_EQ(h.Flags & kHdrDeleted, kHdrDeleted);
  ASSERT_TRUE(FlipDeletionMark(db_, 2, flags));
  ASSERT_TRUE(ReadListHeader(2, h, db_));
  EXPECT_EQ(h.Flags & kHdrDeleted, 0);
  EXPECT_FALSE(FlipDeletionMark(db_, 4, flags));
  CloseDatabase(db_);
  EXPECT_EQ(DatabaseCaption(db_, list, "Database", "found "), "");
  EXPECT_FALSE(FlipDeletionMark(db_, 1, flags));
}

TEST(ListView, ParamsScrollAndLines) {
  constexpr int h = 13;  // text height
  auto panelOf = [](int lines) { return 17 + lines * (h + 2); };
  TDBListView v;
  // 10 games in a panel of 8 lines: the scroll bar pages 9 of 10.
  v.SetParams(panelOf(8), h, 10);
  EXPECT_EQ(v.ListSize, 8);
  EXPECT_TRUE(v.ScrollEnabled);
  EXPECT_EQ(v.PageSize, 9);
  EXPECT_EQ(v.Maximum, 10);
  EXPECT_EQ(v.LargeChange, 8);
  EXPECT_EQ(v.MaxPosition(), 2);
  // 20 lines for 10 games: no scroll bar, 10 lines.
  v.SetParams(panelOf(20), h, 10);
  EXPECT_EQ(v.ListSize, 10);
  EXPECT_FALSE(v.ScrollEnabled);
  // Never more than 100 lines; a panel too small for one line shows none.
  v.SetParams(panelOf(300), h, 1000000);
  EXPECT_EQ(v.ListSize, kMaxListLines);
  v.SetParams(10, h, 1000);
  EXPECT_EQ(v.ListSize, 0);
  // Pixel rows to list indexes.
  v.SetParams(panelOf(8), h, 10);
  v.SetPosition(2);
  EXPECT_EQ(v.GetLine(kListTop, h), 3);
  EXPECT_EQ(v.GetLine(kListTop + 2 * (h + 2) + 1, h), 5);
  EXPECT_EQ(v.GetLine(5, h), 0);
  v.SetParams(panelOf(20), h, 10);
  EXPECT_EQ(v.GetLine(kListTop + 15 * (h + 2), h), 16);  // below the list: not an entry
  // Column borders.
  v.SetColumnWidths(kDefaultColumnWidths);
  EXPECT_EQ(v.ColumnStart[1], 55);
  EXPECT_EQ(v.ColumnStart[3], 55 + 309 + 309);
  EXPECT_EQ(v.ColumnStart[7], 55 + 309 + 309 + 100 + 40 + 30 + 60);
}

TEST(ListView, KeysAndMouse) {
  constexpr int h = 10;
  TDBListView v;
  TGameList list;
  list.Reset(100);
  v.SetParams(17 + 10 * (h + 2), h, 100);  // 10 lines, page size 11
  int32_t cur = 1;
  // Down leaves the page at entry 11 and scrolls by one line.
  for (int i = 0; i < 10; ++i) v.Navigate(TListKey::Down, cur, 100);
  EXPECT_EQ(cur, 11);
  EXPECT_EQ(v.Position, 1);
  // Page Down moves both by page size - 1.
  v.Navigate(TListKey::PageDown, cur, 100);
  EXPECT_EQ(cur, 21);
  EXPECT_EQ(v.Position, 11);
  v.Navigate(TListKey::End, cur, 100);
  EXPECT_EQ(cur, 100);
  EXPECT_EQ(v.Position, 90);
  v.Navigate(TListKey::PageDown, cur, 100);
  EXPECT_EQ(cur, 100);
  v.Navigate(TListKey::Home, cur, 100);
  EXPECT_EQ(cur, 1);
  EXPECT_EQ(v.Position, 0);
  v.Navigate(TListKey::Up, cur, 100);
  EXPECT_EQ(cur, 1);
  // "To game #": the entry on the page's last line.
  v.ScrollTo(50, cur, 100);
  EXPECT_EQ(cur, 50);
  EXPECT_EQ(v.Position, 40);
  v.ScrollTo(3, cur, 100);
  EXPECT_EQ(v.Position, 0);
  v.ScrollTo(101, cur, 100);
  EXPECT_EQ(cur, 3);
  // Wheel: page size - 1 lines a notch.
  v.Wheel(2);
  EXPECT_EQ(v.Position, 20);
  v.Wheel(-5);
  EXPECT_EQ(v.Position, 0);
  // Insert on the last entry: toggled, and Down keeps it current.
  cur = 100;
  list.ToggleSelected(cur);
  v.Navigate(TListKey::Down, cur, 100);
  EXPECT_EQ(cur, 100);
  EXPECT_TRUE(list[100].selected);
  // The right button selects without loading, a second press deselects.
  cur = 1;
  EXPECT_FALSE(v.Press(5, TListButton::Right, 1000, list, cur));
  EXPECT_TRUE(list[5].selected);
  EXPECT_EQ(cur, 5);
  EXPECT_FALSE(v.Press(5, TListButton::Right, 2000, list, cur));
  EXPECT_FALSE(list[5].selected);
  // A left press on the current line soon after the previous press loads.
  EXPECT_FALSE(v.Press(7, TListButton::Left, 3000, list, cur));
  EXPECT_TRUE(v.Press(7, TListButton::Left, 3029, list, cur));
  EXPECT_FALSE(v.Press(7, TListButton::Left, 3100, list, cur));
  // A press on another line first makes it current; beyond the list nothing.
  EXPECT_FALSE(v.Press(8, TListButton::Left, 3110, list, cur));
  EXPECT_EQ(cur, 8);
  EXPECT_FALSE(v.Press(101, TListButton::Right, 3200, list, cur));
  EXPECT_EQ(cur, 8);
}

TEST_F(ListFixture, ReadGamesFillsTheVisibleLines) {
  for (int i = 0; i < 30; ++i) {
    TGame g = pdnGame("1. c3-d4 f6-g5 *");
    g.WhiteName = "W" + std::to_string(i + 1);
    add(g);
  }
  TGameList list;
  list.Reset(db_.DBSize);
  TDBListView v;
  v.SetParams(17 + 10 * 12, 10, list.Length());
  v.SetPosition(20);
  v.ReadGames(db_, list, 0);
  EXPECT_EQ(v.ShowFrom, 20);
  EXPECT_EQ(v.Lines[0].Number, "21");
  EXPECT_EQ(v.Lines[0].Names, "W21 - ");
  EXPECT_EQ(v.Lines[9].Number, "30");
  EXPECT_EQ(v.Lines[10].Number, "");
  // Moves-list mode puts the moves into the tournament column.
  v.MovesList = true;
  v.ReadGames(db_, list, 0);
  EXPECT_EQ(v.Lines[0].Tournament, " 1.c3-d4 f6-g5 ");
}

}  // namespace
}  // namespace veltra
