#include "engine/board/bitboard.h"

#include <gtest/gtest.h>

#include <random>

namespace veltra {
namespace {

class Bitboard : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(init64masks()); }
};

constexpr TypeOfGame kLaidOut[] = {kRussian, kEnglish,   kBrazilian, kPool,         kItalian, kInternational,
                                   kCzech,   kSpanish,   kFrisian,   kSpantsiretti, kThai};

TEST_F(Bitboard, SquareTablesAndMasks) {
  const std::array<uint8_t, 32> bits32 = {0,  1,  2,  3,  6,  7,  8,  9,  11, 12, 13, 14, 17, 18, 19, 20,
                                          22, 23, 24, 25, 28, 29, 30, 31, 33, 34, 35, 36, 39, 40, 41, 42};
  EXPECT_EQ(SquareToBit32, bits32);
  EXPECT_EQ(SquareToBit40[39], 43);
  EXPECT_EQ(SquareToBit50[40], 44);
  EXPECT_EQ(SquareToBit50[49], 54);
  for (int j = 0; j < 6; ++j) {
    EXPECT_EQ(BoardMask50 & BitMask64[11 * j + 5], 0u);
    EXPECT_EQ(BoardMask40 & BitMask64[11 * j + 5], 0u);
  }
  for (int j = 0; j < 4; ++j) {
    EXPECT_EQ(BoardMask32 & (BitMask64[11 * j + 4] | BitMask64[11 * j + 5] | BitMask64[11 * j + 10]), 0u);
  }
  EXPECT_EQ(HighestBit64(BoardMask32), 42);
  EXPECT_EQ(HighestBit64(BoardMask40), 43);
  EXPECT_EQ(HighestBit64(BoardMask50), 54);
  for (int s = 1; s <= 50; ++s) EXPECT_EQ(BitToSquare50[SquareToBit50[s - 1]], s);
  EXPECT_EQ(BitToSquare32[4], 0);
  EXPECT_EQ(BitToSquareOld[5], 5);
  EXPECT_EQ(BitToSquareOld[35], 32);
  EXPECT_EQ(BitToSquareOld[13], 0);
  for (int t = 1; t <= kVariantCount; ++t) {
    if (t == kCanadian) continue;
    const int n = VariantRules[t].SquareCount;
    EXPECT_EQ(VariantRules[t].AllSquares, n == 32 ? BoardMask32 : n == 40 ? BoardMask40 : BoardMask50) << t;
  }
}

TEST_F(Bitboard, BoardRoundTripsAndCanadianIsEmpty) {
  std::mt19937 rng(7);
  for (TypeOfGame t : kLaidOut) {
    for (int trial = 0; trial < 20; ++trial) {
      TBoard board;
      for (int i = 0; i < VariantRules[t].SquareCount; ++i) board.b[i] = static_cast<int8_t>(static_cast<int>(rng() % 5) - 2);
      TBitBoard64 pos;
      BoardToBit64(board, pos, t);
      EXPECT_EQ(pos.w & pos.b, 0u);
      EXPECT_EQ((pos.w | pos.b | pos.k) & ~VariantRules[t].AllSquares, 0u);
      TBrd back;
      Bit64toBoard(pos, back, t);
      EXPECT_EQ(back, board.b) << VariantName(t);
    }
  }
  TBoard canadian = StartBoard(kCanadian);
  canadian.b[0] = 2;
  TBitBoard64 pos{1, 2, 3};
  BoardToBit64(canadian, pos, kCanadian);
  EXPECT_EQ(pos, TBitBoard64{});
  TBrd back;
  back.fill(1);
  Bit64toBoard(TBitBoard64{~0ull, 0, 0}, back, kCanadian);
  EXPECT_EQ(back, EmptyPosition());
}

TEST_F(Bitboard, LegacyLayout) {
  TBitBoard64 pos{BitMask64[0] | BitMask64[35], BitMask64[14], BitMask64[35] | BitMask64[14]};
  TBrd b;
  Bit64oldtoBoard(pos, b);
  EXPECT_EQ(b[0], 1);
  EXPECT_EQ(b[31], 2);
  EXPECT_EQ(b[12], -2);  // bit 14 is square 13
  EXPECT_EQ(CountPieces(b).allPieces, 3);
}

// turn() of the rules: the four 16-bit quarters reversed through Reverse16
// and placed in reverse order, then shifted right.
uint64_t turnByTables(uint64_t x, int shift) {
  uint64_t r = 0;
  for (int q = 0; q < 4; ++q) r |= static_cast<uint64_t>(Reverse16[(x >> (16 * q)) & 0xFFFF]) << (16 * (3 - q));
  return r >> shift;
}

TEST_F(Bitboard, FlipTurnsTheBoard) {
  for (TypeOfGame t : kLaidOut) {
    TBitBoard64 start;
    BoardToBit64(StartBoard(t), start, t);
    TBitBoard64 pos = start;
    pos.k = pos.w & (pos.w >> 1);
    const TBitBoard64 before = pos;
    FlipBit64(pos, t);
    // The white men's squares turn into the black men's squares.
    EXPECT_EQ(TurnSet64(start.w, VariantRules[t].FlipShift), start.b) << VariantName(t);
    EXPECT_EQ(pos.w, start.w) << VariantName(t);
    EXPECT_EQ(pos.b, start.b) << VariantName(t);
    EXPECT_EQ(pos.k, turnByTables(before.k, VariantRules[t].FlipShift));
    FlipBit64(pos, t);
    EXPECT_EQ(pos, before);
  }
  TBitBoard64 one{BitMask64[0], 0, 0};
  FlipBit64(one, kRussian);
  EXPECT_EQ(one.b, BitMask64[42]);  // square 1 goes to square 32
  std::mt19937_64 rng(3);
  for (int i = 0; i < 1000; ++i) {
    const uint64_t x = rng() & BoardMask50;
    EXPECT_EQ(TurnSet64(x, 9), turnByTables(x, 9));
  }
}

TEST_F(Bitboard, PopCountAndHighestBit) {
  EXPECT_EQ(PopCount64(0), 0);
  EXPECT_EQ(HighestBit64(0), 0);
  std::mt19937_64 rng(5);
  for (int i = 0; i < 1000; ++i) {
    const uint64_t x = rng() >> (rng() % 64);
    int count = 0;
    for (int q = 0; q < 4; ++q) count += PopCount16[(x >> (16 * q)) & 0xFFFF];
    EXPECT_EQ(PopCount64(x), count);
    int high = 0;
    for (int q = 3; q >= 0; --q) {
      const unsigned part = (x >> (16 * q)) & 0xFFFF;
      if (part != 0) {
        high = HighBit16[part] + 16 * q;
        break;
      }
    }
    EXPECT_EQ(HighestBit64(x), high);
  }
  EXPECT_EQ(HighBit8[0x80], 7);
  EXPECT_EQ(PopCount8[0xFF], 8);
  EXPECT_EQ(Reverse8[1], 0x80u);
  EXPECT_EQ(Reverse16[0x0003], 0xC000);
}

TEST_F(Bitboard, BinomialTables) {
  EXPECT_EQ(CTable[31][7], 2629575);
  EXPECT_EQ(CTable[40][7], 0);
  EXPECT_EQ(CTable[49][6], 13983816);
  EXPECT_EQ(CTable[3][5], 0);
  EXPECT_EQ(CTable[5][5], 1);
  EXPECT_EQ(CntNum[7][50], 99884400u);
  EXPECT_EQ(CntNum[3][2], 0u);
  EXPECT_EQ(CntNum[0][0], 1u);
  for (int i = 0; i < 8; ++i) {
    for (int n = 0; n < (i == 7 ? 32 : 50); ++n) EXPECT_EQ(static_cast<int64_t>(CntNum[i][n]), CTable[n][i]) << n << ' ' << i;
  }
}

TEST_F(Bitboard, PromotionThresholds) {
  // A man one row before the last promotes by its origin; the last row is above the landing threshold.
  EXPECT_GT(BitMask64[SquareToBit32[24]], PromotionOriginThreshold(kRussian));
  EXPECT_LE(BitMask64[SquareToBit32[23]], PromotionOriginThreshold(kRussian));
  EXPECT_GT(BitMask64[SquareToBit40[30]], PromotionOriginThreshold(kSpantsiretti));
  EXPECT_LE(BitMask64[SquareToBit40[29]], PromotionOriginThreshold(kSpantsiretti));
  EXPECT_GT(BitMask64[SquareToBit50[40]], PromotionOriginThreshold(kInternational));
  EXPECT_LE(BitMask64[SquareToBit50[39]], PromotionOriginThreshold(kInternational));
  EXPECT_GT(BitMask64[SquareToBit32[28]], PromotionLandingThreshold(kRussian));
  EXPECT_LE(BitMask64[SquareToBit32[27]], PromotionLandingThreshold(kRussian));
  EXPECT_GT(BitMask64[SquareToBit40[35]], PromotionLandingThreshold(kSpantsiretti));
  EXPECT_LE(BitMask64[SquareToBit40[34]], PromotionLandingThreshold(kSpantsiretti));
  EXPECT_GT(BitMask64[SquareToBit50[45]], PromotionLandingThreshold(kInternational));
  EXPECT_LE(BitMask64[SquareToBit50[44]], PromotionLandingThreshold(kInternational));
}

}  // namespace
}  // namespace veltra
