// Building an opening book from a database: statistics, limits, extending
// and clearing an existing book, progress stages.
#include "database/book_build.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "db_test_util.h"
#include "rules/movegen.h"
#include "rules/notation.h"

namespace veltra {
namespace {

using dbtest::pdnGame;
using dbtest::TempDir;

class BookBuildTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NotationSettings = TNotationSettings{};
    ASSERT_TRUE(CreateDatabase(dir_.path("games"), db_));
    // 1. c3-d4 wins for White; 2. c3-d4 f6-e5 (with f6-g5 as a variation)
    // with exchange wins for Black; 3. e3-f4 is drawn; 4. has no result; 5. is deleted.
    add("1. c3-d4 f6-g5 2. g3-h4 g7-f6", "1-0");
    add("1. c3-d4 f6-e5 2. d4:f6 g7:e5", "0-1", "f6-g5");
    add("1. e3-f4 f6-g5", "1/2-1/2");
    add("1. c3-d4 b6-a5", "*");
    TGame deleted = pdnGame("1. a3-b4 b6-a5 2-0", kRussian);
    deleted.Header.Result = kResultWhiteWins;
    deleted.Header.Flags |= kHdrDeleted;
    ASSERT_TRUE(WriteGame(deleted, 0, db_, false));
  }
  void TearDown() override {
    BookClose();
    CloseDatabase(db_);
  }
  // A game; `variation` is an alternative to Black's first move.
  void add(const std::string& moves, const std::string& result, const std::string& variation = "") {
    TGame g = pdnGame(moves + " " + result, kRussian, {"[Result \"" + result + "\"]"});
    ASSERT_GT(HighestUsedNode(g), 0);
    if (!variation.empty()) {
      TBoard b = StartBoard(kRussian);
      MakeMove(g.Moves[1], b, kRussian);
      TMoveList list;
      int count = 0;
      GenerateMoves(b, black, list, kRussian, count);
      const int k = FindMoveByText(variation, list, count, kRussian);
      ASSERT_GT(k, 0);
      ASSERT_GT(AddMove(g, list[k - 1], 1), 0);
    }
    ASSERT_TRUE(WriteGame(g, 0, db_, false));
  }
  static TOpenMoves lookup(const std::vector<std::string>& moves) {
    TBoard b = StartBoard(kRussian);
    TDColor side = white;
    TMoveList list;
    for (const std::string& text : moves) {
      int count = 0;
      GenerateMoves(b, side, list, kRussian, count);
      const int k = FindMoveByText(text, list, count, kRussian);
      EXPECT_GT(k, 0) << text;
      MakeMove(list[k - 1], b, kRussian);
      side = Opponent(side);
    }
    TOpenMoves m;
    BookLookup(kRussian, m, b, side);
    return m;
  }
  static std::string stat(const TOpenMoves& m, const std::string& move) {
    for (int i = 1; i <= m.Op_moves; ++i) {
      if (m.openmoves[i].move.rfind(move, 0) == 0) return m.openmoves[i].col ? m.openmoves[i].stat : "none";
    }
    return "missing";
  }

  TempDir dir_;
  TVeltraDB db_;
};

TEST_F(BookBuildTest, StatisticsFromMainLinesAndPositionsFromVariations) {
  std::vector<std::string> stages;
  const std::string book = dir_.path("Russian.cbk");
  const TBookBuildResult r = BuildBook(db_, book, 255, 0, false, {}, [&](const std::string& s, int64_t, int64_t) {
    if (stages.empty() || stages.back() != s) stages.push_back(s);
  });
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(stages, (std::vector<std::string>{kTextBookCounting, kTextBookReading, kTextBookSorting,
                                              kTextBookMoving, kTextBookWriting}));
  EXPECT_EQ(r.games, 4);
  EXPECT_EQ(r.deleted, 1);
  EXPECT_EQ(r.positions, 4 + 5 + 2 + 2);
  EXPECT_TRUE(BookOpen);  // opened again after the build

  const TOpenMoves start = lookup({});
  EXPECT_EQ(stat(start, "c3-d4"), "+1-1=0");  // the unfinished game counts no result
  EXPECT_EQ(stat(start, "e3-f4"), "+0-0=1");
  EXPECT_EQ(stat(start, "a3-b4"), "none");    // only in the deleted game
  EXPECT_EQ(start.openmoves[1].freq + start.openmoves[2].freq + start.openmoves[3].freq, 100);

  const TOpenMoves reply = lookup({"c3-d4"});
  EXPECT_EQ(stat(reply, "f6-g5"), "+0-1=0");  // the variation adds the position, not a result
  EXPECT_EQ(stat(reply, "f6-e5"), "+1-0=0");
  EXPECT_EQ(stat(reply, "b6-a5"), "");        // in the book without games
  EXPECT_EQ(stat(lookup({"c3-d4", "f6-e5", "d4:f6"}), "g7:e5"), "+1-0=0");
}

TEST_F(BookBuildTest, ABookTakesTheGamesOfItsVariantOnly) {
  // Brazilian and Pool games share the 8x8 board and notation with Russian.
  for (const TypeOfGame t : {kBrazilian, kPool}) {
    TGame g = pdnGame("1. c3-d4 f6-g5 1-0", t, {"[Result \"1-0\"]"});
    ASSERT_EQ(g.Header.TypeOfGame, t);
    ASSERT_TRUE(WriteGame(g, 0, db_, false));
  }
  const std::string book = dir_.path("Russian.cbk");
  const TBookBuildResult r = BuildBook(db_, book, 255, 0, false, {}, nullptr, kRussian);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.games, 4);
  EXPECT_EQ(r.otherVariant, 2);
  EXPECT_EQ(stat(lookup({}), "c3-d4"), "+1-1=0");

  ASSERT_TRUE(BuildBook(db_, dir_.path("Pool.cbk"), 255, 0, false, {}, nullptr, kPool).ok);
  BookIni(dir_.path("Pool.cbk"));
  EXPECT_EQ(stat(lookup({}), "c3-d4"), "+1-0=0");
}

TEST_F(BookBuildTest, MovesAndPiecesLimitThePositions) {
  const std::string book = dir_.path("b.cbk");
  TBookBuildResult r = BuildBook(db_, book, 1, 0, false);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.positions, 2 + 3 + 2 + 2);
  EXPECT_EQ(stat(lookup({"c3-d4", "f6-e5"}), "d4:f6"), "none");

  std::filesystem::remove(book);
  r = BuildBook(db_, book, 255, 24, false);  // the capture takes the game below 24 pieces
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.positions, 4 + 3 + 2 + 2);
  EXPECT_EQ(r.records, BookRecordCount());
}

TEST_F(BookBuildTest, ExtendingAddsAndClearingRestartsTheCounters) {
  const std::string book = dir_.path("b.cbk");
  ASSERT_TRUE(BuildBook(db_, book, 255, 0, false).ok);
  const TPackedBoardNew afterC3d4 = [] {
    TBoard b = StartBoard(kRussian);
    TMoveList list;
    int count = 0;
    GenerateMoves(b, white, list, kRussian, count);
    MakeMove(list[FindMoveByText("c3-d4", list, count, kRussian) - 1], b, kRussian);
    return BookKey(b, black, kRussian);
  }();
  ASSERT_TRUE(SetBookEval(afterC3d4, kBookEvalPlus));
  ASSERT_TRUE(SetBookSign(afterC3d4, 2));

  TBookBuildResult r = BuildBook(db_, book, 255, 0, false, {1});
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.games, 1);
  TOpenMoves start = lookup({});
  EXPECT_EQ(stat(start, "c3-d4"), "+2-1=0");
  EXPECT_EQ(stat(start, "e3-f4"), "+0-0=1");
  // The hand-set evaluation and mark stay.
  EXPECT_EQ(start.openmoves[1].move, "c3-d4! +");

  r = BuildBook(db_, book, 255, 0, true, {3});
  ASSERT_TRUE(r.ok) << r.error;
  start = lookup({});
  EXPECT_EQ(stat(start, "c3-d4"), "");
  EXPECT_EQ(stat(start, "e3-f4"), "+0-0=1");
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(book).parent_path())) {
    EXPECT_EQ(entry.path().string().find("b.cbk."), std::string::npos) << entry.path();  // no new file left behind
  }
}

TEST_F(BookBuildTest, TornBookKeepsItsWholeRecordsAndSaysSo) {
  const std::string book = dir_.path("b.cbk");
  ASSERT_TRUE(BuildBook(db_, book, 255, 0, false, {3}).ok);
  dbtest::writeBytes(book, dbtest::readBytes(book) + "xyz");
  const TBookBuildResult r = BuildBook(db_, book, 255, 0, false, {3});
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_NE(r.warning.find("not a multiple of 36"), std::string::npos) << r.warning;
  EXPECT_EQ(stat(lookup({}), "e3-f4"), "+0-0=2");
  EXPECT_EQ(std::filesystem::file_size(book) % kOpenBytes, 0u);
}

// A file in the book's place that is no book is not taken as old records.
TEST_F(BookBuildTest, AFileThatIsNoBookIsNotExtended) {
  const std::string book = dir_.path("b.cbk");
  const std::string text(36 * 10, 'x');
  dbtest::writeBytes(book, text);
  const TBookBuildResult r = BuildBook(db_, book, 255, 0, false);
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.error.find("not a book"), std::string::npos) << r.error;
  EXPECT_EQ(dbtest::readBytes(book), text);
}

TEST_F(BookBuildTest, FailsCleanlyWithoutDatabaseAndKeepsTheOldBook) {
  const std::string book = dir_.path("b.cbk");
  ASSERT_TRUE(BuildBook(db_, book, 255, 0, false).ok);
  const auto size = std::filesystem::file_size(book);
  TVeltraDB closed;
  const TBookBuildResult r = BuildBook(closed, book, 255, 0, false);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, DBSettings.DatabaseNotOpenedText);
  EXPECT_EQ(std::filesystem::file_size(book), size);
  EXPECT_EQ(BookPath(), book);  // the open book stays open

  // Building another book keeps the open one open.
  ASSERT_TRUE(BuildBook(db_, dir_.path("other.cbk"), 255, 0, false).ok);
  EXPECT_EQ(BookPath(), book);
  // A folder in the book's place cannot be written over.
  std::filesystem::create_directory(dir_.path("dir.cbk"));
  EXPECT_FALSE(BuildBook(db_, dir_.path("dir.cbk"), 255, 0, false).ok);
}

}  // namespace
}  // namespace veltra
