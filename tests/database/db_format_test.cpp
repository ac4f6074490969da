#include "database/db_format.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "db_test_util.h"
#include "rules/movegen.h"
#include "rules/notation.h"

namespace veltra {
namespace {

// A Russian game whose main line is `plies` quiet moves (squares 9 -> 13).
TGame chainGame(int plies) {
  TGame g;
  ClearGame(g, kRussian);
  g.StartBoard = StandardStartPacked(kRussian);
  for (int i = 1; i <= plies; ++i) {
    TMove m;
    m.parent = i - 1;
    m.main = 1;
    m.mv[0] = 9;
    m.mv[1] = 13;
    g.Moves.push_back(m);
  }
  g.CommentsBef.resize(g.Moves.size());
  g.CommentsAft.resize(g.Moves.size());
  g.Header.LastMove = plies;
  return g;
}

std::vector<uint8_t> encode(const TGame& g) {
  std::vector<uint8_t> out;
  EXPECT_TRUE(EncodeGameBlock(g, out));
  return out;
}

TGame decodeAs(const std::vector<uint8_t>& block, int32_t lastMove, bool legacy = false, TypeOfGame t = kRussian) {
  TGame g;
  ClearGame(g, t);
  g.Header.LastMove = lastMove;
  EXPECT_TRUE(DecodeGameBlock(block.data(), block.size(), g, legacy));
  return g;
}

TEST(GameBlock, OneMoveGameFromTheStandardStart) {
  TGame g = chainGame(1);
  // start flag 0, empty game comment, item: main + short parent + lt 0 in
  // the flags (128 + 16 + 8), parent 0, notation flags 0, squares 9 13.
  EXPECT_EQ(encode(g), (std::vector<uint8_t>{0, 0, 0, 152, 0, 0, 9, 13}));
}

TEST(GameBlock, ParentAndCaptureCountSizes) {
  struct Case {
    int32_t parent;
    uint8_t lt;
    uint8_t itemFlags;
    size_t itemBytes;  // flags + parent + [lt] + notation flags + squares
  };
  const Case cases[] = {
      {255, 0, 16 + 8, 1 + 1 + 1 + 2},
      {256, 0, 8, 1 + 4 + 1 + 2},
      {0, 7, 16 + 8 + 7, 1 + 1 + 1 + 15},
      {0, 8, 16, 1 + 1 + 1 + 1 + 17},
  };
  for (const Case& c : cases) {
    TGame g = chainGame(300);
    TMove& m = g.Moves[1];
    m.main = 0;
    m.parent = c.parent;
    m.lt = c.lt;
    for (int k = 0; k < m.SquaresUsed(); ++k) m.mv[k] = static_cast<uint8_t>(k + 1);
    g.Header.LastMove = 1;
    const std::vector<uint8_t> block = encode(g);
    ASSERT_EQ(block.size(), 3 + c.itemBytes) << c.parent << " " << int(c.lt);
    EXPECT_EQ(block[3], c.itemFlags);
    if (c.parent == 256) {
      EXPECT_EQ((std::vector<uint8_t>(block.begin() + 4, block.begin() + 8)), (std::vector<uint8_t>{0, 0, 1, 0}));
    }
    if (c.lt == 8) {
      EXPECT_EQ(block[5], 8);
    }
    g.Header.LastMove = 300;
    const TGame back = decodeAs(encode(g), 300);
    EXPECT_EQ(back.Moves[1].parent, c.parent);
    EXPECT_EQ(back.Moves[1].lt, c.lt);
    EXPECT_EQ(back.Moves[1].mv, m.mv);
  }
}

TEST(GameBlock, FreeMovesAndAnnotationsAreStored) {
  TGame g = chainGame(3);
  g.Moves[2].free = 1;
  g.Moves[3].parent = 1;
  g.Moves[3].comm = 0x21;
  g.Moves[3].flags = kFlagOnlyToDest;
  g.CommentsBef[3] = "before";
  g.CommentsAft[3] = "after";
  g.CommentsAft[0] = "game comment";
  const std::vector<uint8_t> block = encode(g);
  // Item 2: free, main, no annotation.
  const size_t item2 = 3 + 12 + 5;
  EXPECT_EQ(block[item2], 128 + 64 + 16 + 8);
  // Item 3: annotation data, comm big-endian, then both comments.
  const size_t item3 = item2 + 5;
  EXPECT_EQ(block[item3], 128 + 32 + 16 + 8);
  EXPECT_EQ(block[item3 + 1], 0x00);
  EXPECT_EQ(block[item3 + 2], 0x21);
  const TGame back = decodeAs(block, 3);
  EXPECT_EQ(back.CommentsAft[0], "game comment");
  EXPECT_EQ(back.Moves[2].free, 1);
  EXPECT_EQ(back.Moves[3].comm, 0x21);
  EXPECT_EQ(back.Moves[3].flags, kFlagOnlyToDest);
  EXPECT_EQ(back.CommentsBef[3], "before");
  EXPECT_EQ(back.CommentsAft[3], "after");
  EXPECT_EQ(back.StartBoard, StandardStartPacked(kRussian));
}

TEST(GameBlock, GameFromPdnRoundTrips) {
  TGame g = dbtest::pdnGame(
      "{opening} 1. c3-d4 {a} f6-g5 2. g3-h4 ( 2. b2-c3 g7-f6 {side} ) 2... g7-f6 $1 3. b2-c3 *");
  TBoard setup;
  setup.b = StartPosition(kRussian);
  setup.b[8] = 0;
  setup.b[13] = 1;
  PackBoard(setup, g.StartBoard);
  g.Header.LastMove = std::max<int32_t>(g.Header.LastMove, 1);
  const TGame back = decodeAs(encode(g), g.Header.LastMove);
  EXPECT_EQ(back.StartBoard, g.StartBoard);
  for (int32_t i = 0; i <= g.Header.LastMove; ++i) {
    EXPECT_EQ(back.Moves[i].parent, g.Moves[i].parent) << i;
    EXPECT_EQ(back.Moves[i].mv, g.Moves[i].mv) << i;
    EXPECT_EQ(back.Moves[i].comm, g.Moves[i].comm) << i;
    EXPECT_EQ(back.CommentsAft[i], g.CommentsAft[i]) << i;
    if (i > 0) {
      EXPECT_EQ(back.CommentsBef[i], g.CommentsBef[i]) << i;
    }
  }
}

TEST(GameBlock, DamagedBlocksAreRefusedWithoutReadingPastThem) {
  TGame g = dbtest::pdnGame("{c} 1. c3-d4 {a} f6-g5 2. g3-h4 ( 2. b2-c3 g7-f6 ) g7-f6 *");
  const std::vector<uint8_t> block = encode(g);
  for (size_t len = 0; len < block.size(); ++len) {
    // A copy of exactly len bytes, so that a read past it is caught by the
    // address sanitizer of the fuzz build.
    std::vector<uint8_t> cut(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(len));
    TGame out;
    ClearGame(out, kRussian);
    out.Header.LastMove = g.Header.LastMove;
    EXPECT_FALSE(DecodeGameBlock(cut.data(), cut.size(), out, false)) << len;
  }
  struct Bad {
    const char* what;
    int32_t lastMove;
    std::vector<uint8_t> bytes;
  };
  const std::vector<Bad> bad = {
      {"LastMove of two billion", 2000000000, block},
      {"negative LastMove", -1, block},
      {"capture of 26 pieces", 1, {0, 0, 0, 16, 0, 26, 0}},
      {"comment longer than the block", 0, {0, 0xFF, 0xFF, 'a'}},
  };
  for (const Bad& b : bad) {
    TGame out;
    ClearGame(out, kRussian);
    out.Header.LastMove = b.lastMove;
    EXPECT_FALSE(DecodeGameBlock(b.bytes.data(), b.bytes.size(), out, false)) << b.what;
    EXPECT_LT(out.Moves.size(), 100000u) << b.what;
  }
}

// A move naming a square off the board or a parent outside the tree keeps
// the game readable: the move is shown "ERR" and playing it changes nothing,
// and the moves around it read as stored.
TEST(GameBlock, DamagedMovesAreShownAsErrors) {
  const struct {
    const char* what;
    uint8_t parent, from;
  } cases[] = {{"square beyond the board", 1, 33}, {"parent beyond the tree", 7, 22}, {"its own parent", 2, 22}};
  for (const auto& c : cases) {
    // Move 1 c3-d4 (10 -> 14), move 2 damaged, move 3 f6-g5 (22 -> 18) after move 1.
    const std::vector<uint8_t> block = {0, 0, 0, 128 + 16 + 8, 0, 0, 10, 14, 128 + 16 + 8, c.parent, 0,
                                        c.from, 18, 128 + 16 + 8, 1, 0, 22, 18};
    TGame g;
    ClearGame(g, kRussian);
    g.Header.LastMove = 3;
    ASSERT_TRUE(DecodeGameBlock(block.data(), block.size(), g, false)) << c.what;
    EXPECT_EQ(MoveToText(g.Moves[2], kRussian, kNotationFull, "x"), "ERR") << c.what;
    const auto kids = ChildLists(g);
    auto hasChild = [&](int32_t parent, int32_t child) {
      const auto& list = kids[static_cast<size_t>(parent)];
      return std::find(list.begin(), list.end(), child) != list.end();
    };
    EXPECT_EQ(kids[0].front(), 1) << c.what;
    EXPECT_TRUE(hasChild(1, 3)) << c.what;
    // The damaged move is in the tree, and playing it leaves the position.
    EXPECT_TRUE(hasChild(g.Moves[2].parent, 2)) << c.what;
    TBoard b = StartBoard(kRussian);
    MakeMove(g.Moves[2], b, kRussian);
    EXPECT_EQ(b.b, StartBoard(kRussian).b) << c.what;
  }
}

TEST(GameBlock, LegacyBlockDifferences) {
  // Start flag 1 and 17 packed bytes (8x8 board), no game comment, one
  // move with a two-byte parent and no flags byte.
  TBoard setup;
  setup.b = StartPosition(kRussian);
  setup.b[0] = 0;
  TPackedBoard old{};
  PackBoardOld(setup, old);
  std::vector<uint8_t> block = {1};
  block.insert(block.end(), old.begin(), old.end());
  block.insert(block.end(), {128 + 8, 0x00, 0x00, 9, 13});
  const TGame g = decodeAs(block, 1, true);
  TPackedBoardNew expected{};
  PackBoard(setup, expected);
  EXPECT_EQ(g.StartBoard, expected);
  EXPECT_TRUE(g.CommentsAft[0].empty());
  EXPECT_EQ(g.Moves[1].parent, 0);
  EXPECT_EQ(g.Moves[1].flags, 0);
  EXPECT_EQ(g.Moves[1].mv[0], 9);
  EXPECT_EQ(g.Moves[1].mv[1], 13);
  // A 72-square board keeps the 24-byte packing in the legacy format too.
  std::vector<uint8_t> canadian = {1};
  const TPackedBoardNew& start = StandardStartPacked(kCanadian);
  canadian.insert(canadian.end(), start.begin(), start.end());
  EXPECT_EQ(decodeAs(canadian, 0, true, kCanadian).StartBoard, start);
}

TEST(LegacyHeader, FieldsWidenIntoTheHeader) {
  std::array<uint8_t, kLegacyHeaderBytes> r{};
  auto put16 = [&](int at, int v) {
    r[at] = static_cast<uint8_t>(v);
    r[at + 1] = static_cast<uint8_t>(v >> 8);
  };
  put16(0, 300);
  r[2] = 3;
  put16(4, 2400);
  r[6] = 7;
  put16(8, 301);
  put16(16, 5);
  put16(18, 6);
  put16(20, 7);
  r[22] = 4;
  r[23] = 2;
  r[24] = 31;
  r[25] = 12;
  put16(26, 1999);
  r[28] = 128 + 4;
  put16(30, 17);
  r[32] = 1;
  r[33] = 6;
  r[34] = 2;
  r[35] = 3;
  put16(36, 500);
  r[38] = 40;
  put16(40, 0x1234);
  put16(44, 99);
  put16(48, 77);
  r[50] = 9;
  const TGameHeader h = LegacyToHeader(r);
  EXPECT_EQ(h.White.NameIndex, 300);
  EXPECT_EQ(h.White.Title, 3);
  EXPECT_EQ(h.White.Rating, 2400);
  EXPECT_EQ(h.White.Country, 7);
  EXPECT_EQ(h.Black.NameIndex, 301);
  EXPECT_EQ(h.AnnotatorIndex, 5);
  EXPECT_EQ(h.TournamentIndex, 6);
  EXPECT_EQ(h.SiteIndex, 7);
  EXPECT_EQ(h.Round, 4);
  EXPECT_EQ(h.Subround, 2);
  EXPECT_EQ(h.Date.Day, 31);
  EXPECT_EQ(h.Date.Month, 12);
  EXPECT_EQ(h.Date.Year, 1999);
  EXPECT_EQ(h.Flags, 132);
  EXPECT_EQ(h.ShowFrom, 17);
  EXPECT_EQ(h.FirstMove, 1);
  EXPECT_EQ(h.TypeOfGame, 6);
  EXPECT_EQ(h.Result, 2);
  EXPECT_EQ(h.NumerationFrom, 3);
  EXPECT_EQ(h.LastMove, 500);
  EXPECT_EQ(h.GameLength, 40);
  EXPECT_EQ(h.Offset, 0x1234);
  EXPECT_EQ(h.Length, 99);
  EXPECT_EQ(h.Opening, 77);
  EXPECT_EQ(h.Medals, 9);
  EXPECT_EQ(h.Crc, 0);
}

TEST(DerivedFields, CommentThresholds) {
  struct Case {
    std::vector<std::string> comments;  // after moves 1, 2, ...
    uint8_t flags;
  };
  const Case cases[] = {
      {{}, 0},
      {{std::string(300, 'a')}, kHdrFewComments},
      {{std::string(301, 'a')}, kHdrManyComments},
      {{"a", "b", "c", "d", "e"}, kHdrFewComments},
      {{"a", "b", "c", "d", "e", "f"}, kHdrManyComments},
  };
  for (const Case& c : cases) {
    TGame g = chainGame(8);
    for (size_t i = 0; i < c.comments.size(); ++i) g.CommentsAft[i + 1] = c.comments[i];
    g.CommentsAft[0] = std::string(1000, 'g');  // the game comment does not count
    g.Header.Flags = 64 + 128;
    ComputeDerivedFields(g);
    EXPECT_EQ(g.Header.Flags, c.flags | kHdrDeleted) << c.comments.size();
  }
  // A mark counts as an item; a free move's comment does not.
  TGame g = chainGame(3);
  g.Moves[1].comm = 2;
  g.Moves[3].free = 1;
  g.CommentsAft[3] = "x";
  ComputeDerivedFields(g);
  EXPECT_EQ(g.Header.Flags, kHdrFewComments);
}

TEST(DerivedFields, StartPositionVariationsAndLength) {
  TGame g = chainGame(600);
  ComputeDerivedFields(g);
  EXPECT_EQ(g.Header.GameLength, 255);
  EXPECT_EQ(g.Header.Flags, 0);

  g = chainGame(3);
  g.Moves[2].main = 0;  // still the only child: main line, marked again
  TMove side = g.Moves[2];
  side.main = 0;
  side.mv[0] = 10;
  g.Moves.push_back(side);  // a second child of move 1
  g.CommentsBef.resize(g.Moves.size());
  g.CommentsAft.resize(g.Moves.size());
  g.Header.LastMove = 4;
  g.Header.ShowFrom = 4;
  ComputeDerivedFields(g);
  EXPECT_EQ(g.Header.GameLength, 2);
  EXPECT_EQ(g.Moves[2].main, 1);
  EXPECT_EQ(g.Header.Flags, kHdrFewVariations);
  EXPECT_EQ(g.Header.ShowFrom, 4);
  g.Moves[4].free = 1;
  ComputeDerivedFields(g);
  EXPECT_EQ(g.Header.ShowFrom, 0);

  TBoard b;
  b.b = StartPosition(kRussian);
  std::swap(b.b[8], b.b[12]);  // 12 against 12 in another arrangement
  PackBoard(b, g.StartBoard);
  ComputeDerivedFields(g);
  EXPECT_EQ(g.Header.Flags & 3, kHdrFullPiecesSetup);
  b.b[12] = 0;  // 11 against 12
  PackBoard(b, g.StartBoard);
  ComputeDerivedFields(g);
  EXPECT_EQ(g.Header.Flags & 3, kHdrOtherSetup);
}

TEST(DatabaseNames, BaseName) {
  EXPECT_EQ(DatabaseBaseName("a/b.c/Name.vmd"), "a/b.c/Name");
  EXPECT_EQ(DatabaseBaseName("a/b.c/Name"), "a/b.c/Name");
  EXPECT_EQ(DatabaseBaseName("C:\\x.y\\Name.VMN"), "C:\\x.y\\Name");
  EXPECT_EQ(DatabaseBaseName("Name.tar.vmm"), "Name.tar");
}

}  // namespace
}  // namespace veltra
