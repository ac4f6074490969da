// Sorting the game list by header keys and writing the order into the index.
#include "database/db_sort.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "db_test_util.h"

namespace veltra {
namespace {

using dbtest::pdnGame;
using dbtest::TempDir;

struct GameRow {
  const char* white;
  const char* moves;  // sets the length
  uint16_t year;
  uint8_t month, day;
  int32_t round, subround;
  uint8_t result;
};

class SortFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CreateDatabase(dir_.path("sort.vmd"), db_));
    const char* one = "1. c3-d4 f6-g5 *";
    const char* two = "1. c3-d4 f6-g5 2. g3-h4 g7-f6 *";
    const char* three = "1. c3-d4 f6-g5 2. g3-h4 g7-f6 3. b2-c3 b6-a5 *";
    const std::vector<GameRow> rows = {
        {"zeta", two, 2001, 5, 1, 3, 0, 1},    {"Alpha", one, 1999, 1, 1, 2, 5, 2},
        {"alpha", three, 2001, 4, 30, 2, 0, 3}, {"\xC0nna", one, 2005, 0, 0, 1, 0, 0},
        {"Beta", two, 1999, 12, 31, 3, 1, 2},   {"beta", three, 1998, 1, 1, 0, 0, 1},
        {"Zeta", one, 2001, 5, 2, 0, 9, 4},
    };
    for (const GameRow& s : rows) {
      TGame g = pdnGame(s.moves);
      g.WhiteName = s.white;
      g.BlackName = "B";
      g.Header.Date = TDateRec{s.day, s.month, s.year};
      g.Header.Round = s.round;
      g.Header.Subround = s.subround;
      g.Header.Result = s.result;
      ASSERT_TRUE(WriteGame(g, 0, db_, true));
    }
    db_.DBSize = IndexRecordCount(db_);
    list_.Reset(db_.DBSize);
  }
  void TearDown() override { CloseDatabase(db_); }

  TGameHeader header(int32_t entry) {
    TGameHeader h;
    EXPECT_TRUE(ReadListHeader(list_[entry].num, h, db_));
    return h;
  }
  std::vector<std::string> whites() {
    std::vector<std::string> out;
    for (int32_t e = 1; e <= list_.Length(); ++e) out.push_back(PlayerName(db_, header(e).White.NameIndex));
    return out;
  }

  TempDir dir_;
  TVeltraDB db_;
  TGameList list_;
};

TEST_F(SortFixture, KeysInPriorityOrder) {
  // Length, then date: equal lengths in date order.
  ASSERT_TRUE(SortGameList(db_, list_, {kSortLength, kSortDate}).ok);
  for (int32_t e = 2; e <= list_.Length(); ++e) {
    const TGameHeader a = header(e - 1), b = header(e);
    ASSERT_LE(a.GameLength, b.GameLength);
    if (a.GameLength == b.GameLength) {
      const auto date = [](const TGameHeader& h) { return h.Date.Year * 1000000 + h.Date.Month * 1000 + h.Date.Day; };
      EXPECT_LE(date(a), date(b)) << e;
    }
  }
  // Names: A to Z lowered, then bytes above 127 after the Latin letters.
  ASSERT_TRUE(SortGameList(db_, list_, {kSortWhite, kSortRound}).ok);
  std::vector<std::string> w = whites();
  for (std::string& s : w) s[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(s[0])));
  EXPECT_EQ(w, (std::vector<std::string>{"alpha", "alpha", "beta", "beta", "zeta", "zeta", "\xC0nna"}));
  // Within equal names the round (Round * 1000 + Subround) decides.
  EXPECT_EQ(header(1).Round * 1000 + header(1).Subround, 2000);
  EXPECT_EQ(header(2).Round * 1000 + header(2).Subround, 2005);
  EXPECT_EQ(header(5).Round, 0);
  EXPECT_EQ(header(6).Round, 3);
  // Result alone.
  ASSERT_TRUE(SortGameList(db_, list_, {kSortResult}).ok);
  for (int32_t e = 2; e <= list_.Length(); ++e) EXPECT_LE(header(e - 1).Result, header(e).Result);
  // Selection flags travel with their entries.
  list_.Reset(db_.DBSize);
  list_.ToggleSelected(1);  // game 1, "zeta"
  ASSERT_TRUE(SortGameList(db_, list_, {kSortWhite, kSortDate}).ok);
  EXPECT_EQ(list_.SelectedCount(), 1);
  EXPECT_TRUE(list_[5].selected);
  EXPECT_EQ(list_[5].num, 1);
}

TEST_F(SortFixture, UnknownKeyIsReported) {
  // Keys equal up to the unknown one: comparisons reach it.
  const TSortResult r = SortGameList(db_, list_, {kSortLength, 0});
  EXPECT_TRUE(r.keyError);
  const std::array<std::string, kSortKeyCount + 1> texts = {"", "Tournament", "Round", "Date", "White", "Black",
                                                            "Site", "Annotator", "Result", "Length"};
  EXPECT_EQ(SortKeyFromText("Length", texts), kSortLength);
  EXPECT_EQ(SortKeyFromText("length", texts), 0);
}

TEST_F(SortFixture, SaveToDatabase) {
  TGame before;
  ASSERT_TRUE(ReadGame(db_, 3, false, before));  // "alpha", three moves
  ASSERT_TRUE(SortGameList(db_, list_, {kSortDate}).ok);
  const std::vector<TDBListRec> order = list_.Entries();
  // Not offered after a search that did not list every game.
  TGameList part;
  part.Append(1, 0);
  EXPECT_FALSE(SaveListOrder(db_, part));
  TGameHeader h;
  ASSERT_TRUE(ReadListHeader(1, h, db_));
  EXPECT_EQ(h.Date.Year, 2001);
  std::vector<int32_t> renumbered;
  ASSERT_TRUE(SaveListOrder(db_, list_, &renumbered)) << db_.LastError;
  EXPECT_FALSE(std::filesystem::exists(db_.DBNameIdx + ".new"));
  // The index holds the list's order; every game reads whole under its new number.
  EXPECT_EQ(IndexRecordCount(db_), 7);
  for (int32_t e = 1; e <= 7; ++e) {
    EXPECT_EQ(renumbered[static_cast<size_t>(order[static_cast<size_t>(e - 1)].num)], e);
    EXPECT_EQ(list_[e].num, e);
  }
  TGame after;
  ASSERT_TRUE(ReadGame(db_, renumbered[3], false, after));
  EXPECT_EQ(after.WhiteName, before.WhiteName);
  EXPECT_EQ(after.Header.Date.Year, 2001);
  EXPECT_EQ(after.Header.GameLength, before.Header.GameLength);
  EXPECT_EQ(after.Header.LastMove, before.Header.LastMove);
  ASSERT_TRUE(ReadListHeader(1, h, db_));
  EXPECT_EQ(h.Date.Year, 1998);
  // The database still takes writes, and reopens with the same order.
  TGame g = pdnGame("1. c3-d4 *");
  ASSERT_TRUE(WriteGame(g, 0, db_, true));
  const std::string path = db_.DBNameIdx;
  CloseDatabase(db_);
  ASSERT_TRUE(OpenDatabase(path, db_, false));
  EXPECT_EQ(db_.DBSize, 8);
  ASSERT_TRUE(ReadListHeader(1, h, db_));
  EXPECT_EQ(h.Date.Year, 1998);
}

}  // namespace
}  // namespace veltra
