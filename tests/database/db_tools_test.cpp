#include "database/db_tools.h"

#include <gtest/gtest.h>

#include "db_test_util.h"
#include "rules/movegen.h"

namespace veltra {
namespace {

class ToolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DBSettings = TDBSettings();
    ASSERT_TRUE(CreateDatabase(dir.path("club"), db));
  }
  void TearDown() override { CloseDatabase(db); }
  int32_t add(TGame g) {
    EXPECT_TRUE(WriteGame(g, 0, db, true)) << db.LastError;
    db.DBSize = IndexRecordCount(db);
    return db.DBSize;
  }
  TQuickGameHeader header(int32_t n) {
    TQuickGameHeader qh;
    EXPECT_TRUE(ReadHeader(n, qh, db));
    return qh;
  }
  std::vector<int32_t> listed() const {
    std::vector<int32_t> nums;
    for (int32_t e = 1; e <= list.Length(); ++e) nums.push_back(list[e].num);
    return nums;
  }
  bool deleted(int32_t n) { return (header(n).Header.Flags & kHdrDeleted) != 0; }

  dbtest::TempDir dir;
  TVeltraDB db;
  TGameList list;
  TNullProgress progress;
};

TEST_F(ToolsTest, SetHeadersWithPlaceholders) {
  for (int i = 0; i < 4; ++i) add(dbtest::namedGame("A", "B"));
  list.Reset(db.DBSize);
  THeadersSet set;
  set.setWhite = set.setTournament = set.setRound = set.setDate = true;
  set.white = "Player [$]";
  set.tournament = "Game [#] at [@], [$] [$]";
  set.round = 5;
  set.year = 1999;
  set.month = 7;
  // Entries 4, 2, 3 in this order: counted 1, 2, 3.
  const TBatchResult r = SetHeaders(db, list, {4, 2, 3}, set, progress);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.games, 3);
  EXPECT_EQ(header(4).WhiteName, "Player 1");
  EXPECT_EQ(header(2).WhiteName, "Player 2");
  EXPECT_EQ(header(3).WhiteName, "Player 3");
  EXPECT_EQ(header(1).WhiteName, "A");
  EXPECT_EQ(header(2).Tournament, "Game 2 at 2, 2 [$]");
  EXPECT_EQ(header(3).BlackName, "B");
  EXPECT_EQ(header(3).Header.Round, 5);
  EXPECT_EQ(header(3).Header.Date.Year, 1999);
  EXPECT_EQ(header(3).Header.Date.Month, 7);
  EXPECT_EQ(header(1).Header.Round, 0);
  // The new names were written once, at the end: the names file another
  // handle reads holds them, in canonical order (nothing left pending).
  EXPECT_FALSE(db.DBChanged);
  TVeltraDB other;
  ASSERT_TRUE(OpenDatabase(dir.path("club.vmd"), other, true));
  TQuickGameHeader qh;
  ASSERT_TRUE(ReadHeader(2, qh, other));
  EXPECT_EQ(qh.WhiteName, "Player 2");
  EXPECT_EQ(qh.Tournament, "Game 2 at 2, 2 [$]");
  CloseDatabase(other);
}

TEST_F(ToolsTest, NumberTheGames) {
  for (int i = 0; i < 5; ++i) add(dbtest::namedGame("A", "B"));
  struct Case {
    TNumberField field;
    int32_t start;
  };
  for (const Case c : {Case{TNumberField::Round, 7}, Case{TNumberField::Site, 1}, Case{TNumberField::Subround, 0}}) {
    const TBatchResult r = NumberGames(db, {2, 3, 4, 5}, c.field, c.start, progress);
    ASSERT_TRUE(r.ok) << r.error;
    for (int32_t n = 2; n <= 5; ++n) {
      const TQuickGameHeader qh = header(n);
      const int32_t v = c.start + n - 2;
      const std::string got = c.field == TNumberField::Round      ? std::to_string(qh.Header.Round)
                              : c.field == TNumberField::Subround ? std::to_string(qh.Header.Subround)
                                                                  : qh.Site;
      EXPECT_EQ(got, std::to_string(v)) << n;
    }
  }
  EXPECT_EQ(header(1).Header.Round, 0);
  EXPECT_EQ(header(5).Header.Round, 10);
  EXPECT_EQ(header(5).WhiteName, "A");
}

TEST_F(ToolsTest, BatchRewritesKeepTheStoredTournament) {
  TGame g = dbtest::namedGame("A", "B");
  g.Tournament = "Open, game 12";
  add(g);
  ASSERT_TRUE(NumberGames(db, {1}, TNumberField::Round, 3, progress).ok);
  ASSERT_TRUE(EditGames(db, {1}, TGameEdit::RemoveComments, progress).ok);
  EXPECT_EQ(db.DBTourn.Entries(), (std::vector<std::string>{"Open, game 12"}));
  EXPECT_EQ(header(1).Header.TournamentIndex, 0);
}

TEST_F(ToolsTest, RemoveCommentsAndVariations) {
  TGame commented = dbtest::pdnGame("1. c3-d4 {a} f6-g5 (1... b6-a5 {in the variation} 2. d4-c5) 2. g3-h4 *");
  commented.CommentsAft[0] = "game";
  add(commented);
  TGame before;
  ASSERT_TRUE(ReadGame(db, 1, false, before));
  ASSERT_TRUE(EditGames(db, {1}, TGameEdit::RemoveComments, progress).ok);
  TGame g;
  ASSERT_TRUE(ReadGame(db, 1, false, g));
  EXPECT_EQ(g.CommentsAft[0], "game");
  for (int32_t i = 1; i <= g.Header.LastMove; ++i) EXPECT_TRUE(g.CommentsAft[i].empty() && g.CommentsBef[i].empty()) << i;
  EXPECT_EQ(g.Header.Flags & (4 | 8), 4);  // the variation is still there
  ASSERT_TRUE(EditGames(db, {1}, TGameEdit::RemoveVariations, progress).ok);
  ASSERT_TRUE(ReadGame(db, 1, false, g));
  EXPECT_EQ(g.Header.Flags & (4 | 8), 0);
  EXPECT_EQ(MainLineLength(g), 3);
}

TEST(ToolsText, Transliteration) {
  // "Щукин Ёж ёлка" in Windows-1251.
  EXPECT_EQ(TransliterateText("\xD9\xF3\xEA\xE8\xED \xA8\xE6 \xB8\xEB\xEA\xE0"), "Schukin Yozh yolka");
  EXPECT_EQ(TransliterateText("\xDA\xDC\xFA\xFC Latin 1-0"), "''''" " Latin 1-0");
  EXPECT_EQ(ExpandPlaceholders("[#]/[@]/[$]/[#]", 10, 3, 1), "10/3/1/[#]");
}

TEST_F(ToolsTest, TransliterateAndEditTables) {
  add(dbtest::namedGame("\xD9\xF3\xEA\xE8\xED", "Ivanov"));
  db.DBNames.Add("ivanov");  // an entry of another case
  db.DBChanged = true;
  ASSERT_TRUE(SaveDBNames(db));
  ASSERT_TRUE(TransliterateNames(db));
  EXPECT_EQ(header(1).WhiteName, "Schukin");
  int32_t renamed = 0;
  ASSERT_TRUE(EditPlayerTable(db, {{"Ivanov", "Ivanov A."}, {"Schukin", "Schukin"}}, &renamed));
  EXPECT_EQ(renamed, 1);
  EXPECT_EQ(header(1).BlackName, "Ivanov A.");
  EXPECT_EQ(SortedPlayerNames(db), (std::vector<std::string>{"", "Ivanov A.", "Schukin", "ivanov"}));
  // Written at once.
  TVeltraDB other;
  ASSERT_TRUE(OpenDatabase(dir.path("club"), other, false));
  EXPECT_EQ(other.DBNames[1], "Ivanov A.");
  CloseDatabase(other);
}

TEST_F(ToolsTest, MatchGamesGroupsInEveryMode) {
  const std::string line = "1. c3-d4 f6-g5 2. g3-h4 g7-f6 *";
  add(dbtest::namedGame("A", "B", line));                       // 1
  add(dbtest::namedGame("C", "D", "1. c3-d4 f6-g5 *"));         // 2: a prefix of 1
  add(dbtest::namedGame("A", "B", line));                       // 3: as 1
  add(dbtest::namedGame("E", "F", "1. c3-b4 f6-g5 *"));         // 4
  add(dbtest::namedGame("E", "F", line));                       // 5: as 1, other names
  struct Case {
    const char* what;
    TMatchParams params;
    std::vector<int32_t> list;
  };
  TMatchParams exact;
  TMatchParams slow;
  slow.fast = false;
  TMatchParams named;
  named.names = true;
  TMatchParams partial;
  partial.partialLength = true;
  partial.fast = false;
  TMatchParams partialFast = partial;
  partialFast.fast = true;
  TMatchParams namesOnly;
  namesOnly.moves = namesOnly.initialPosition = false;
  namesOnly.names = true;
  const Case cases[] = {
      {"moves, exact, fast", exact, {1, 3, 5}},
      {"moves, exact, slow", slow, {1, 3, 5}},
      {"moves and names", named, {1, 3}},
      {"partial length", partial, {1, 2, 3, 5}},
      {"partial length, fast", partialFast, {2, 1, 3, 5}},
      {"names alone", namesOnly, {1, 3, 4, 5}},
  };
  for (const Case& c : cases) {
    for (int32_t n = 1; n <= 5; ++n) {  // no marks to start with
      TQuickGameHeader qh = header(n);
      qh.Header.Flags &= static_cast<uint8_t>(~kHdrDeleted);
      ASSERT_TRUE(WriteHeader(n, qh, db));
    }
    const TMatchResult r = MatchGames(db, c.params, list, progress);
    ASSERT_TRUE(r.ok) << c.what << ": " << r.error;
    EXPECT_EQ(listed(), c.list) << c.what;
    // The first of each group stays, the others are marked.
    for (size_t i = 0; i < c.list.size(); ++i) {
      EXPECT_EQ(deleted(c.list[i]), i != 0 && !(std::string(c.what) == "names alone" && c.list[i] == 4))
          << c.what << " game " << c.list[i];
    }
  }
}

TEST_F(ToolsTest, MatchGamesWithoutCapturesAndStartPosition) {
  const std::string opening = "1. c3-d4 f6-e5 2. d4:f6 ";
  add(dbtest::pdnGame(opening + "g7:e5 *"));  // 1
  add(dbtest::pdnGame(opening + "e7:g5 *"));  // 2: another capture
  TGame setup = dbtest::pdnGame(opening + "g7:e5 *");
  setup.StartBoard[0] = static_cast<uint8_t>(setup.StartBoard[0] == 62 ? 63 : 62);  // another start position
  add(setup);                                    // 3
  TMatchParams p;
  ASSERT_TRUE(MatchGames(db, p, list, progress).ok);
  EXPECT_EQ(listed(), std::vector<int32_t>{});
  p.withoutCaptures = true;
  ASSERT_TRUE(MatchGames(db, p, list, progress).ok);
  EXPECT_EQ(listed(), (std::vector<int32_t>{1, 2}));
  p.initialPosition = false;
  ASSERT_TRUE(MatchGames(db, p, list, progress).ok);
  EXPECT_EQ(listed(), (std::vector<int32_t>{1, 2, 3}));
}

TEST_F(ToolsTest, TournamentsList) {
  auto game = [](const std::string& event, const std::string& site, uint16_t year) {
    TGame g = dbtest::namedGame("A", "B");
    g.Tournament = event;
    g.Site = site;
    g.Header.Date.Year = year;
    return g;
  };
  add(game("Cup", "Riga", 1990));
  add(game("Cup", "Riga", 1990));
  add(game("", "Riga", 1990));
  add(game("Cup", "Riga", 1991));
  add(game("Cup", "Riga", 1990));
  list.Reset(db.DBSize);
  std::vector<TTournList> all;
  ASSERT_TRUE(CountTournaments(db, list, all));
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].count, 3);
  EXPECT_EQ(all[2].year, 1991);
  EXPECT_EQ(TournamentRows(all, 0, false).size(), 3u);
  EXPECT_EQ(TournamentRows(all, 0, true).size(), 2u);
  const auto rows = TournamentRows(all, 1, false);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(TournamentSummary(TournamentRows(all, 0, true), "Tournaments", "games"), "Tournaments=2, games=4");
  std::string error;
  ASSERT_TRUE(SaveTournamentList(dir.path("list.csv"), TournamentRows(all, 0, false), error)) << error;
  EXPECT_EQ(dbtest::readBytes(dir.path("list.txt")), "1,Cup,Riga,1990,3\r\n2,,Riga,1990,1\r\n3,Cup,Riga,1991,1\r\n");
  EXPECT_EQ(TournamentListPath("out"), "out.txt");
}

TEST(ToolsAppend, AddsTheMainLineWhereThePositionOccurs) {
  TGame target = dbtest::pdnGame("1. c3-d4 f6-g5 2. g3-h4 *");
  TGame other = dbtest::pdnGame("1. c3-d4 f6-g5 2. b2-c3 g7-f6 *");
  other.WhiteName = "Ivanov";
  other.BlackName = "Petrov";
  other.Tournament = "Cup";
  other.Header.Date.Year = 1999;
  other.Header.Result = 2;
  other.Header.ShowFrom = 2;  // from the position after f6-g5
  ASSERT_TRUE(AppendGame(target, other));
  // 2. b2-c3 became a variation of 2. g3-h4, g7-f6 follows it.
  EXPECT_EQ(MainLineLength(target), 3);
  const auto kids = ChildLists(target);
  ASSERT_EQ(kids[2].size(), 2u);
  const int32_t b2c3 = kids[2][1];
  ASSERT_EQ(kids[static_cast<size_t>(b2c3)].size(), 1u);
  const int32_t last = kids[static_cast<size_t>(b2c3)][0];
  EXPECT_EQ(target.CommentsAft[static_cast<size_t>(last)], "= Ivanov - Petrov, Cup, 1999");
  // Appending it again adds no move, only the note.
  ASSERT_TRUE(AppendGame(target, other));
  EXPECT_EQ(HighestUsedNode(target), last);
  // A game of a position that never occurs.
  TGame stranger = dbtest::pdnGame("1. a3-b4 *");
  stranger.Header.ShowFrom = 1;
  EXPECT_FALSE(AppendGame(target, stranger));
}

TEST(ToolsAppend, PositionFoundReversed) {
  TGame target = dbtest::pdnGame("1. c3-d4 f6-g5 *");
  // The position after 1. c3-d4 with the colours exchanged and the board
  // turned: the same play seen from the other side, White to move.
  TBoard after = GameStartBoard(target);
  MakeMove(target.Moves[1], after, kRussian);
  TBrd turned = after.b;
  TurnBoard(turned, kRussian);
  TGame other;
  ClearGame(other, kRussian);
  TBoard start;
  start.b = turned;
  PackBoard(start, other.StartBoard);
  TMoveListBuffer moves;
  int count = 0;
  GenerateMoves(start, white, moves.list(), kRussian, count);
  ASSERT_GT(count, 0);
  // A move that, turned, is not the f6-g5 the target has already.
  TMove m = moves.list()[0];
  for (int i = 0; i < count; ++i) {
    TMove t = moves.list()[static_cast<size_t>(i)];
    TurnMove(t, kRussian);
    if (t.mv[0] != target.Moves[2].mv[0] || t.mv[1] != target.Moves[2].mv[1]) m = moves.list()[static_cast<size_t>(i)];
  }
  ASSERT_NE(AddMove(other, m, 0), 0);
  other.WhiteName = "W";
  other.BlackName = "B";
  ASSERT_TRUE(AppendGame(target, other));
  const auto kids = ChildLists(target);
  ASSERT_EQ(kids[1].size(), 2u);  // f6-g5 and the turned move
  const TMove& added = target.Moves[static_cast<size_t>(kids[1][1])];
  TurnMove(m, kRussian);
  EXPECT_EQ(added.mv[0], m.mv[0]);
  EXPECT_EQ(added.mv[1], m.mv[1]);
  EXPECT_EQ(target.CommentsAft[static_cast<size_t>(kids[1][1])], "* W - B [Reversed]");
}

}  // namespace
}  // namespace veltra
