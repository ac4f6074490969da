// Opening book: file records, lookups, classes and order, the move choice,
// hand editing and damaged files.
#include "engine/book/book.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "rules/movegen.h"
#include "rules/notation.h"

namespace veltra {
namespace {

class BookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "veltra-book-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    NotationSettings = TNotationSettings{};
  }
  void TearDown() override {
    BookClose();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }

  // The position after the moves (texts), with the side to move.
  static TBoard after(const std::vector<std::string>& moves, TDColor& side) {
    TBoard b = StartBoard(kRussian);
    side = white;
    TMoveList list;
    for (const std::string& text : moves) {
      int count = 0;
      GenerateMoves(b, side, list, kRussian, count);
      const int k = FindMoveByText(text, list, count, kRussian);
      EXPECT_GT(k, 0) << text;
      MakeMove(list[k - 1], b, kRussian);
      side = Opponent(side);
    }
    return b;
  }
  // A record of the position after the moves, stored with the side to move as White.
  static TOpen record(const std::vector<std::string>& moves, uint16_t wh = 0, uint16_t bl = 0, uint16_t dr = 0,
                      int16_t eval = kBookNoEval, uint8_t sign = 0) {
    TDColor side;
    TBoard b = after(moves, side);
    if (side == black) TurnBoard(b.b, kRussian);
    TOpen r;
    PackBoard(b, r.position);
    r.wh = wh;
    r.bl = bl;
    r.dr = dr;
    r.eval = eval;
    r.sign = sign;
    return r;
  }
  std::string makeBook(std::vector<TOpen> records, const std::string& name = "b.cbk") {
    SortAndMergeBook(records);
    EXPECT_TRUE(WriteBookFile(path(name), records.data(), records.size()));
    return path(name);
  }
  static const TOpenMoveEntry* entry(const TOpenMoves& m, const std::string& move) {
    for (int i = 1; i <= m.Op_moves; ++i) {
      if (m.openmoves[i].move.rfind(move, 0) == 0) return &m.openmoves[i];
    }
    return nullptr;
  }
  static TOpenMoves lookupStart() {
    TOpenMoves m;
    BookLookup(kRussian, m, StartBoard(kRussian), white);
    return m;
  }

  std::string dir_;
};

TEST_F(BookTest, RecordLayoutIsLittleEndianFieldByField) {
  TOpen r;
  for (int i = 0; i < 24; ++i) r.position[i] = static_cast<uint8_t>(i + 1);
  r.wh = 0x0102;
  r.dr = 0x0304;
  r.bl = 0x0506;
  r.eval = -32000;
  r.sign = 7;
  r.pad = 0xEE;
  r.comm = 0x0A0B;
  std::array<uint8_t, kOpenBytes> bytes{};
  SerializeOpen(r, bytes);
  EXPECT_EQ(bytes[24], 0x02);
  EXPECT_EQ(bytes[25], 0x01);
  EXPECT_EQ(bytes[30], 0x00);  // -32000 = 0x8300
  EXPECT_EQ(bytes[31], 0x83);
  EXPECT_EQ(bytes[32], 7);
  EXPECT_EQ(bytes[33], 0);
  EXPECT_EQ(bytes[34], 0x0B);
  const TOpen back = DeserializeOpen(bytes);
  EXPECT_EQ(back.position, r.position);
  EXPECT_EQ(back.wh, r.wh);
  EXPECT_EQ(back.bl, r.bl);
  EXPECT_EQ(back.eval, -32000);
  EXPECT_EQ(back.comm, r.comm);
}

TEST_F(BookTest, WithoutBookMovesArePlainAndMarkedNoBook) {
  EXPECT_FALSE(BookIni(path("missing.cbk")));
  const TOpenMoves m = lookupStart();
  ASSERT_EQ(m.Op_moves, 7);
  EXPECT_EQ(m.openmoves[1].stat, kTextNoBook);
  for (int i = 1; i <= 7; ++i) {
    EXPECT_EQ(m.openmoves[i].col, kBookNotIn);
    EXPECT_EQ(m.openmoves[i].move.find('#'), std::string::npos);
  }
  std::mt19937 random(1);
  EXPECT_EQ(ChooseBookMove(m, 2, random), 0);
}

// The position after White's move has Black to move: the book holds it
// turned, and the lookup turns it the same way. From the other side, the
// position after Black's reply has White to move and is stored as it is.
TEST_F(BookTest, BlackToMoveIsFoundThroughTurning) {
  const std::string book = makeBook({record({"c3-d4"}, 1, 3, 0), record({"c3-d4", "f6-g5"}, 2, 0, 1)});
  ASSERT_TRUE(BookIni(book));
  EXPECT_EQ(BookRecordCount(), 2);
  const TOpenMoves m = lookupStart();
  const TOpenMoveEntry* e = entry(m, "c3-d4");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->stat, "+3-1=0");
  EXPECT_EQ(m.openmoves[1].move, "c3-d4#");

  TDColor side;
  const TBoard b = after({"c3-d4"}, side);
  ASSERT_EQ(side, black);
  EXPECT_GT(FindBookRecord(BookKey(b, side, kRussian)), 0);
  TOpenMoves m2;
  BookLookup(kRussian, m2, b, side);
  const TOpenMoveEntry* reply = entry(m2, "f6-g5");
  ASSERT_NE(reply, nullptr);
  EXPECT_EQ(reply->stat, "+0-2=1");
  EXPECT_EQ(reply->col, kBookBad);  // quality 17%
}

TEST_F(BookTest, StatisticsSignsAndClasses) {
  // Moving side's view: wins are the record's bl.
  const std::string book = makeBook({
      record({"c3-d4"}, 2, 6, 2),                      // 70%, 50% of games: good by statistics
      record({"c3-b4"}, 4, 1, 0),                      // 20%: bad by quality
      record({"e3-f4"}, 0, 0, 0, 80),                  // opponent +80: " -", bad
      record({"g3-f4"}, 0, 0, 0, 30),                  // " <", bad
      record({"g3-h4"}, 0, 0, 0, -75),                 // " +", good
      record({"a3-b4"}, 3, 2, 0, -30, 6),              // " >" good, then the mark "?" has no say
      record({"e3-d4"}, 0, 0, 0, kBookNoEval, 1),      // "!!": good
  });
  ASSERT_TRUE(BookIni(book));
  const TOpenMoves m = lookupStart();
  ASSERT_EQ(m.Op_moves, 7);
  struct Case {
    const char* move;
    const char* text;
    uint8_t col;
    int eval, freq, qual;
    const char* stat;
  };
  const Case cases[] = {
      {"c3-d4", "c3-d4#", kBookGood, 0, 50, 70, "+6-2=2"},    {"c3-b4", "c3-b4#", kBookBad, 0, 25, 20, "+1-4=0"},
      {"e3-f4", "e3-f4# -", kBookBad, -80, 0, 50, ""},         {"g3-f4", "g3-f4# <", kBookBad, -30, 0, 50, ""},
      {"g3-h4", "g3-h4# +", kBookGood, 75, 0, 50, ""},         {"a3-b4", "a3-b4? >", kBookGood, 30, 25, 40, "+2-3=0"},
      {"e3-d4", "e3-d4!!", kBookGood, 0, 0, 50, ""},
  };
  for (const Case& c : cases) {
    const TOpenMoveEntry* e = entry(m, c.move);
    ASSERT_NE(e, nullptr) << c.move;
    EXPECT_EQ(e->move, c.text) << c.move;
    EXPECT_EQ(e->col, c.col) << c.move;
    EXPECT_EQ(e->eval, c.eval) << c.move;
    EXPECT_EQ(e->freq, c.freq) << c.move;
    EXPECT_EQ(e->qual, c.qual) << c.move;
    EXPECT_EQ(e->stat, c.stat) << c.move;
  }
  // Good moves first, the higher evaluation first among them.
  EXPECT_EQ(m.openmoves[1].move, "g3-h4# +");
  EXPECT_EQ(m.openmoves[2].move, "a3-b4? >");
  EXPECT_EQ(m.openmoves[3].move, "e3-d4!!");  // the lower mark before c3-d4
  for (int i = 2; i <= 7; ++i) EXPECT_FALSE(BookMoveBefore(m.openmoves[i], m.openmoves[i - 1])) << i;
}

TEST_F(BookTest, MarkedMoveSortsBeforeUnmarkedOfSameClassAndEvaluation) {
  // c3-b4 is good by its statistics, e3-f4 by its "!" mark; both evaluate 0.
  const std::string book = makeBook({record({"c3-b4"}, 0, 9, 1), record({"e3-f4"}, 0, 0, 0, kBookNoEval, 2)});
  ASSERT_TRUE(BookIni(book));
  const TOpenMoves m = lookupStart();
  EXPECT_EQ(m.openmoves[1].move, "e3-f4!");
  EXPECT_EQ(m.openmoves[2].move, "c3-b4#");
  EXPECT_EQ(m.openmoves[1].col, kBookGood);
  EXPECT_EQ(m.openmoves[2].col, kBookGood);
  EXPECT_GT(m.openmoves[2].freq + m.openmoves[2].qual, m.openmoves[1].freq + m.openmoves[1].qual);
}

TEST_F(BookTest, CandidatesByLevel) {
  auto moves = [](std::initializer_list<uint8_t> cols) {
    TOpenMoves m;
    m.Op_moves = static_cast<uint8_t>(cols.size());
    int i = 1;
    for (uint8_t c : cols) m.openmoves[i++].col = c;
    return m;
  };
  struct Case {
    std::initializer_list<uint8_t> cols;
    int best, good, normal;
  };
  const Case cases[] = {
      {{3, 3, 2, 1, 0}, 1, 2, 3},
      {{2, 2, 1}, 1, 1, 2},
      {{1, 0, 0}, 0, 0, 0},  // a bad first entry: the engine searches
      {{0, 0}, 0, 0, 0},
  };
  std::mt19937 random(7);
  for (const Case& c : cases) {
    const TOpenMoves m = moves(c.cols);
    EXPECT_EQ(BookCandidates(m, 0), c.best);
    EXPECT_EQ(BookCandidates(m, 1), c.good);
    EXPECT_EQ(BookCandidates(m, 2), c.normal);
    for (int level = 0; level <= 2; ++level) {
      const int k = ChooseBookMove(m, level, random);
      EXPECT_GE(k, BookCandidates(m, level) > 0 ? 1 : 0);
      EXPECT_LE(k, BookCandidates(m, level));
    }
  }
}

TEST_F(BookTest, LevelZeroWithBadFirstEntrySearches) {
  const std::string book = makeBook({record({"c3-d4"}, 0, 0, 0, 100)});
  ASSERT_TRUE(BookIni(book));
  const TOpenMoves m = lookupStart();
  EXPECT_EQ(m.openmoves[1].col, kBookBad);
  std::mt19937 random(3);
  EXPECT_EQ(ChooseBookMove(m, 0, random), 0);
  EXPECT_EQ(ChooseBookMove(m, 2, random), 0);
}

TEST_F(BookTest, BookAppliesWhileYoungAndRich) {
  BookSettings = TBookSettings{};
  const TBoard start = StartBoard(kRussian);
  EXPECT_FALSE(BookApplies(true, false, start, 1));  // no book open
  ASSERT_TRUE(BookIni(makeBook({record({"c3-d4"})})));
  EXPECT_TRUE(BookApplies(true, false, start, 31));
  EXPECT_FALSE(BookApplies(true, false, start, 32));
  EXPECT_FALSE(BookApplies(false, false, start, 1));
  EXPECT_FALSE(BookApplies(true, true, start, 1));
  TBoard few = start;
  for (int sq = 1; sq <= 20; ++sq) few.b[sq - 1] = 0;
  EXPECT_TRUE(BookApplies(true, false, few, 1));  // 12 black men left
  few.b[31] = 0;
  EXPECT_FALSE(BookApplies(true, false, few, 1));
}

TEST_F(BookTest, MergeCapsCountersAndKeepsMarksAndEvaluation) {
  TOpen a = record({"c3-d4"}, 40000, 40000, 40000, kBookNoEval, 2);
  TOpen b = a;
  b.eval = 55;
  b.sign = 6;
  b.comm = 3;
  TOpen other = record({"e3-f4"}, 1, 2, 3);
  std::vector<TOpen> v{a, other, b};
  EXPECT_EQ(SortAndMergeBook(v), 2u);
  const TOpen& merged = v[0].position == a.position ? v[0] : v[1];
  EXPECT_EQ(merged.wh, 65500);
  EXPECT_EQ(merged.dr, 65500);
  EXPECT_EQ(merged.bl, 65500);
  EXPECT_EQ(merged.sign, 6);
  EXPECT_EQ(merged.comm, 3);
  EXPECT_EQ(merged.eval, 55);  // the known evaluation survives a new record without one
  EXPECT_TRUE(PositionBefore(v[0].position, v[1].position));
}

TEST_F(BookTest, HandEditingInsertsInSortedPlaceAndUpdatesInPlace) {
  const std::string book = makeBook({record({"c3-d4"}, 5, 5, 5), record({"c3-b4"}, 1, 1, 1), record({"e3-f4"})});
  ASSERT_TRUE(BookIni(book));
  const TOpen fresh = record({"g3-h4"});
  ASSERT_EQ(FindBookRecord(fresh.position), 0);
  std::string error;
  ASSERT_TRUE(SetBookEval(fresh.position, kBookEvalMinus, &error)) << error;
  ASSERT_TRUE(SetBookSign(record({"c3-d4"}).position, 2, &error)) << error;
  ASSERT_TRUE(SetBookSign(fresh.position, 4, &error)) << error;

  std::vector<TOpen> all;
  ASSERT_TRUE(ReadBookFile(book, all));
  ASSERT_EQ(all.size(), 4u);
  for (size_t i = 1; i < all.size(); ++i) EXPECT_TRUE(PositionBefore(all[i - 1].position, all[i].position));
  EXPECT_EQ(BookRecordCount(), 4);
  TOpen r;
  ASSERT_TRUE(ReadBookRecord(FindBookRecord(fresh.position), r));
  EXPECT_EQ(r.eval, 200);
  EXPECT_EQ(r.sign, 4);
  EXPECT_EQ(r.wh + r.bl + r.dr + r.comm, 0);
  ASSERT_TRUE(ReadBookRecord(FindBookRecord(record({"c3-d4"}).position), r));
  EXPECT_EQ(r.sign, 2);
  EXPECT_EQ(r.wh, 5);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 1);  // no new file left behind

  // The lookup shows the edits: " -" makes the move bad; mark 4 shows nothing.
  const TOpenMoves m = lookupStart();
  EXPECT_EQ(entry(m, "g3-h4")->move, "g3-h4 -");
  EXPECT_EQ(entry(m, "c3-d4")->move, "c3-d4!");

  BookClose();
  EXPECT_FALSE(SetBookEval(fresh.position, 0, &error));
}

// A writer that dies in the middle leaves the old book whole.
TEST_F(BookTest, DyingRewriteLeavesTheOldBook) {
  const std::string book = makeBook({record({"c3-d4"}, 1, 2, 3)});
  const auto oldSize = std::filesystem::file_size(book);
  std::vector<TOpen> big(20000, record({"e3-f4"}));
  for (size_t i = 0; i < big.size(); ++i) big[i].position[23] = static_cast<uint8_t>(i);
  EXPECT_EXIT(
      {
        BookWriteHook = [](int64_t written) {
          if (written > 100000) ::_exit(3);
        };
        WriteBookFile(book, big.data(), big.size());
        ::_exit(0);
      },
      ::testing::ExitedWithCode(3), "");
  EXPECT_EQ(std::filesystem::file_size(book), oldSize);
  ASSERT_TRUE(BookIni(book));
  EXPECT_EQ(entry(lookupStart(), "c3-d4")->stat, "+2-1=3");
}

TEST_F(BookTest, TornFileOpensWithWholeRecords) {
  const std::string book = makeBook({record({"c3-d4"}, 1, 2, 3), record({"e3-f4"}, 4, 5, 6)});
  std::ofstream(book, std::ios::binary | std::ios::app) << "torn-record";
  ASSERT_TRUE(BookIni(book));
  EXPECT_EQ(BookRecordCount(), 2);
  EXPECT_NE(BookMessage.find("not a multiple of 36"), std::string::npos) << BookMessage;
  EXPECT_EQ(entry(lookupStart(), "e3-f4")->stat, "+5-4=6");

  std::ofstream(path("short.cbk"), std::ios::binary) << "abc";
  ASSERT_TRUE(BookIni(path("short.cbk")));
  EXPECT_EQ(BookRecordCount(), 0);
  EXPECT_EQ(lookupStart().Op_moves, 7);
}

// A file that is not a book is refused with a message naming it and the
// first record that is no book record; no book is then open.
TEST_F(BookTest, FilesThatAreNoBooksAreRefused) {
  std::mt19937 random(11);
  std::string noise(36 * 300, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  std::string pdn;
  while (pdn.size() < 36 * 20) pdn += "[Event \"Moscow\"]\r\n[White \"Ivanov\"]\r\n\r\n1. c3-d4 f6-g5 *\r\n";
  auto bytesOf = [](std::vector<TOpen> records) {
    std::string bytes;
    for (const TOpen& r : records) {
      std::array<uint8_t, kOpenBytes> b{};
      SerializeOpen(r, b);
      bytes.append(reinterpret_cast<const char*>(b.data()), b.size());
    }
    return bytes;
  };
  TOpen over = record({"c3-d4"}), marked = record({"c3-d4"});
  over.dr = 65501;
  marked.sign = 9;
  std::vector<TOpen> sorted = {record({}), record({"c3-d4"})};
  SortAndMergeBook(sorted);
  const struct {
    const char* what;
    std::string bytes;
    const char* fault;
  } cases[] = {
      {"random bytes", noise, "record 1 has"},
      {"a PDN file", pdn, "record 1 has a mark"},
      {"unsorted", bytesOf({sorted[1], sorted[0]}), "record 2 has positions out of order"},
      {"a counter above 65500", bytesOf({over}), "record 1 has a game count"},
      {"a mark 9", bytesOf({record({}), marked}), "record 2 has a mark 9"},
      {"zero bytes", std::string(1024, '\0'), "record 1 has a position without a piece of the side to move"},
  };
  for (const auto& c : cases) {
    std::ofstream(path("x.cbk"), std::ios::binary | std::ios::trunc) << c.bytes;
    EXPECT_FALSE(BookIni(path("x.cbk"))) << c.what;
    EXPECT_FALSE(BookOpen) << c.what;
    EXPECT_NE(BookMessage.find(path("x.cbk") + ": not a book: " + c.fault), std::string::npos)
        << c.what << ": " << BookMessage;
    std::vector<TOpen> read;
    std::string error;
    EXPECT_FALSE(ReadBookFile(path("x.cbk"), read, nullptr, &error)) << c.what;
    EXPECT_NE(error.find("not a book"), std::string::npos) << c.what;
    EXPECT_EQ(lookupStart().openmoves[1].stat, kTextNoBook) << c.what;
  }
  // The records of a book in order open.
  std::ofstream(path("x.cbk"), std::ios::binary | std::ios::trunc) << bytesOf(sorted);
  EXPECT_TRUE(BookIni(path("x.cbk"))) << BookMessage;
}

// The comment file is read up to the lines a record can name (65,536) and
// each line up to 4 KiB, whatever the file holds.
TEST_F(BookTest, CommentFileIsReadWithinBounds) {
  const std::string book = makeBook({record({})});
  {
    std::ofstream cbn(path("b.cbn"), std::ios::binary);
    cbn << std::string(10000, 'a') << "\n";
    cbn << std::string(200000, '\n');
  }
  ASSERT_TRUE(BookIni(book));
  EXPECT_EQ(BookComments.size(), kMaxBookComments);
  EXPECT_EQ(BookComments[0].size(), kMaxBookCommentBytes);
  EXPECT_NE(BookMessage.find("only the first 65536 comment lines"), std::string::npos) << BookMessage;
  EXPECT_NE(BookMessage.find("cut at 4096 bytes"), std::string::npos) << BookMessage;
}

TEST_F(BookTest, PositionCommentsFromTheCbnFile) {
  TOpen start;
  PackBoard(StartBoard(kRussian), start.position);
  start.comm = 2;
  TOpen beyond = record({"c3-d4", "f6-g5"});
  beyond.comm = 9;
  const std::string book = makeBook({start, beyond});
  std::ofstream(path("b.cbn"), std::ios::binary) << "zero\r\none\r\nThe start\r\n";
  ASSERT_TRUE(BookIni(book));
  EXPECT_EQ(BookComments.size(), 3u);
  EXPECT_EQ(lookupStart().openposcomm, "The start");

  TDColor side;
  const TBoard b = after({"c3-d4", "f6-g5"}, side);
  TOpenMoves m;
  BookLookup(kRussian, m, b, side);
  EXPECT_EQ(m.openposcomm, kTextCbnMissing);

  // Names that differ only in case are found.
  ASSERT_TRUE(BookIni(path("B.CBK")));
  EXPECT_EQ(BookRecordCount(), 2);
  EXPECT_EQ(lookupStart().openposcomm, "The start");

  std::filesystem::remove(path("b.cbn"));
  ASSERT_TRUE(BookIni(book));
  ASSERT_EQ(BookComments.size(), 1u);
  EXPECT_EQ(lookupStart().openposcomm, kTextCbnMissing);
}

}  // namespace
}  // namespace veltra
