// Static evaluation: material, kings and their roads, side balance,
// patterns, squeeze, compress and clamp; stages; breeding.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>

#include <initializer_list>
#include <random>
#include <utility>

#include "engine/board/movegen64_impl.h"
#include "engine/eval/eval.h"
#include "engine/eval/eval_impl.h"

namespace veltra {
namespace {

// A position from (internal square, cell code) pairs, W = the white pieces.
TBitBoard64 posOf(TypeOfGame t, std::initializer_list<std::pair<int, int>> pieces) {
  TBoard board;
  for (auto [sq, code] : pieces) board.b[sq - 1] = static_cast<int8_t>(code);
  TBitBoard64 pos;
  BoardToBit64(board, pos, t);
  return pos;
}

// A parameter set with the same scalar parameters in every stage.
TEvalFuncNew paramsOnly(std::initializer_list<std::pair<int, int>> params) {
  TEvalFuncNew ef;
  for (auto [index, value] : params) {
    for (int s = 0; s < kStages; ++s) ef.Param[s][index] = static_cast<int16_t>(value);
  }
  CompileEvalFunc(ef);
  return ef;
}

void addPattern(TEvalFuncNew& ef, uint64_t w, uint64_t b, uint64_t e, int value) {
  ef.Patt.push_back(TPattern{{w, b, e}, {value, value, value, value}});
  ef.Size = static_cast<int32_t>(ef.Patt.size());
}

class EvalTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(init64masks()); }
};

TEST_F(EvalTest, SideWithoutPiecesScoresPlyMinus2001) {
  const TEvalFuncNew ef = paramsOnly({{kParManValue, 100}, {kParSqueeze, 1}, {kParCompress, 10}});
  const TBitBoard64 pos = posOf(kRussian, {{20, -1}, {30, -2}});
  EXPECT_EQ(EvaluatePosition(pos, 7, 0, ef, kRussian), 7 - 2001);
  EXPECT_EQ(EvaluatePosition(pos, 0, 3, TEvalFuncNew{}, kInternational), -2001);
}

TEST_F(EvalTest, ManValueOnlyCountsMaterial) {
  const TEvalFuncNew ef = paramsOnly({{kParManValue, 100}});
  EXPECT_EQ(EvaluatePosition(posOf(kRussian, {{5, 1}, {6, 1}, {7, 1}, {25, -1}, {26, -1}}), 3, 0, ef, kRussian), 100);
  EXPECT_EQ(EvaluatePosition(posOf(kInternational, {{1, 1}, {40, -1}, {45, -1}}), 3, 2, ef, kInternational), -100);
}

// Kings: ((kings x P1) div 100) x P0, with the road terms of long kings.
TEST_F(EvalTest, KingsAndTheirRoads) {
  const TEvalFuncNew ef = paramsOnly({{kParManValue, 100},
                                      {kParKingValue, 250},
                                      {kParKingMainRoad, 7},
                                      {kParKingDoubleRoad, 3},
                                      {kParKingTripleRoad, 2}});
  struct Case {
    TypeOfGame t;
    std::initializer_list<std::pair<int, int>> pieces;
    int expected;
  };
  const Case cases[] = {
      // W king on square 1 (main road) against a man: 2*100 + 7 - 100.
      {kRussian, {{1, 2}, {30, -1}}, 200 + 7 - 100},
      // Short kings have no road terms.
      {kEnglish, {{1, 2}, {30, -1}}, 200 - 100},
      // Square 4 (row 0, slot 3) starts a double road, square 10 (row 2, slot 1) lies
      // on the main road, square 9 (row 2, slot 0) on a triple road; three kings =
      // (3*250/100)*100 = 700.
      {kRussian, {{4, 2}, {10, 2}, {9, 2}, {30, -1}}, 700 + 3 + 7 + 2 - 100},
      // The B king on the main road counts against W.
      {kRussian, {{5, 1}, {32, -2}}, 100 - (200 + 7)},
      // 10x10: square 1 is on the main road, square 5 (row 0, slot 4) on a double road.
      {kInternational, {{1, 2}, {5, 2}, {46, -1}}, 500 + 7 + 3 - 100},
      // The 10x8 board has no road terms.
      {kSpantsiretti, {{1, 2}, {40, -1}}, 200 - 100},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EvaluatePosition(posOf(c.t, c.pieces), 2, 0, ef, c.t), c.expected) << "variant " << int(c.t);
  }
}

TEST_F(EvalTest, SquareValuesAndEmptySquares) {
  TEvalFuncNew ef = paramsOnly({{kParManValue, 100}});
  const TBitBoard64 w14 = posOf(kRussian, {{14, 1}});
  const TBitBoard64 b19 = posOf(kRussian, {{19, -1}});
  addPattern(ef, w14.w, 0, 0, 12);  // a W man on 14
  addPattern(ef, 0, b19.b, 0, -9);  // a B man on 19
  addPattern(ef, 0, 0, w14.w, 4);   // square 14 empty
  CompileEvalFunc(ef);
  EXPECT_EQ(ef.RealSize, 0);
  EXPECT_EQ(EvaluatePosition(posOf(kRussian, {{14, 1}, {19, -1}}), 2, 1, ef, kRussian), 12 - 9);
  EXPECT_EQ(EvaluatePosition(posOf(kRussian, {{15, 1}, {19, -1}}), 2, 1, ef, kRussian), -9 + 4);
  // A king on the square is neither a man there nor an empty square.
  EXPECT_EQ(EvaluatePosition(posOf(kRussian, {{14, 2}, {20, -1}}), 2, 1, ef, kRussian), -100);
}

TEST_F(EvalTest, MultiSquarePatternsMatchMenOnly) {
  TEvalFuncNew ef = paramsOnly({{kParManValue, 100}});
  const TBitBoard64 shape = posOf(kRussian, {{1, 1}, {3, 1}, {30, -1}});
  const TBitBoard64 hole = posOf(kRussian, {{2, 1}});
  addPattern(ef, shape.w, shape.b, hole.w, 30);
  addPattern(ef, shape.w, 0, 0, 0);  // a zero pattern is not kept
  CompileEvalFunc(ef);
  ASSERT_EQ(ef.RealSize, 1);
  EXPECT_EQ(EvaluatePosition(posOf(kRussian, {{1, 1}, {3, 1}, {30, -1}}), 2, 0, ef, kRussian), 100 + 30);
  EXPECT_EQ(EvaluatePosition(posOf(kRussian, {{1, 1}, {2, 1}, {3, 1}, {30, -1}}), 2, 0, ef, kRussian), 200);
  EXPECT_EQ(EvaluatePosition(posOf(kRussian, {{1, 2}, {3, 1}, {30, -1}}), 2, 0, ef, kRussian), 0);
}

// The search evaluates with its own form of the parameter set (patterns that
// lie in one byte folded into the byte tables, the others tested two at a
// time); it must score every position as the evaluation does, also when a
// folded sum would leave the tables' range and nothing is folded.
template <TypeOfGame V>
void expectSearchFormAgrees(const TEvalFuncNew& ef, std::mt19937& rng) {
  const int squares = VariantRules[V].SquareCount;
  for (int n = 0; n < 400; ++n) {
    TBoard board;
    for (int sq = 0; sq < squares; ++sq) {
      static constexpr int8_t kCodes[] = {0, 0, 0, 1, 1, -1, -1, 2, -2};
      board.b[sq] = kCodes[rng() % 9];
    }
    TBitBoard64 pos;
    BoardToBit64(board, pos, V);
    for (uint8_t stage = 0; stage < kStages; ++stage) {
      ASSERT_EQ(ev::evaluate<V>(pos, 3, stage, ef, mg64::Traits<V>::kAll), EvaluatePosition(pos, 3, stage, ef, V))
          << "variant " << int{V} << " position " << n << " stage " << int{stage};
    }
  }
}

TEST_F(EvalTest, SearchFormScoresAsTheEvaluation) {
  std::mt19937 rng(7);
  TEvalFuncNew ef = paramsOnly({{kParManValue, 100}, {kParKingValue, 300}, {kParSideBalance, -3}});
  auto bits = [&](uint64_t within, int count) {
    uint64_t set = 0;
    while (PopCount64(set) < count) set |= uint64_t{1} << (rng() % 64) & within;
    return set;
  };
  for (int i = 0; i < 40; ++i) addPattern(ef, uint64_t{1} << (rng() % 55), 0, 0, static_cast<int>(rng() % 21) - 10);
  for (int m = 0; m < 7; ++m) {
    const uint64_t byte = uint64_t{0xFF} << (8 * m);
    addPattern(ef, bits(byte, 2), 0, 0, 7 + m);  // one kind in one byte: folded
    addPattern(ef, 0, bits(byte, 3), 0, -5 - m);
    addPattern(ef, 0, 0, bits(byte, 2), 3);
    addPattern(ef, bits(byte, 1), bits(byte, 1), 0, 4);  // two kinds: tested
  }
  for (int i = 0; i < 9; ++i) addPattern(ef, bits(~uint64_t{0}, 2), bits(~uint64_t{0}, 1), bits(~uint64_t{0}, i % 2), 6);
  CompileEvalFunc(ef);
  ASSERT_LT(2 * ef.SearchPatt.size(), ef.RealPatt.size() - 10);  // 21 of them folded
  expectSearchFormAgrees<kRussian>(ef, rng);
  expectSearchFormAgrees<kInternational>(ef, rng);
  expectSearchFormAgrees<kSpantsiretti>(ef, rng);
  // A folded value that leaves the 16-bit tables: nothing is folded.
  addPattern(ef, 0x3, 0, 0, 40000);
  CompileEvalFunc(ef);
  ASSERT_TRUE(ef.ws == ef.w && ef.bs == ef.b && ef.cs == ef.c);
  expectSearchFormAgrees<kRussian>(ef, rng);
  expectSearchFormAgrees<kInternational>(ef, rng);
}

// Patterns on a few neighbouring squares are looked up in tables by the
// search: every configuration of a set of squares (as the pattern families of
// the tuner come), and sets of up to eight squares that overlap, with a few
// patterns each, merged into one table. The scores stay those of testing
// every pattern. Squares off the board of one variant, kings on a square
// (the table's patterns then tested one by one), patterns given twice, a
// pattern that asks for two things of one square and sums beyond 32 bits
// included.
TEST_F(EvalTest, PatternTablesScoreAsTheEvaluation) {
  std::mt19937 rng(11);
  TEvalFuncNew ef = paramsOnly({{kParManValue, 100}, {kParKingValue, 300}});
  auto value = [&] { return static_cast<int32_t>(rng() % 201) - 100; };
  for (int g = 0; g < 40; ++g) {
    const uint64_t within = g % 2 ? VariantRules[kRussian].AllSquares : VariantRules[kInternational].AllSquares;
    const int n = 2 + g % 5;
    uint64_t squares = 0;
    while (PopCount64(squares) < n) squares |= (uint64_t{1} << (rng() % 64)) & within;
    std::vector<int> bits;
    for (uint64_t rest = squares; rest; rest &= rest - 1) bits.push_back(std::countr_zero(rest));
    int configs = 1;
    for (int i = 0; i < n; ++i) configs *= 3;
    for (int c = 0; c < configs; ++c) {
      TBitBoard64 b{};
      for (int i = 0, code = c; i < n; ++i, code /= 3) {
        const uint64_t bit = uint64_t{1} << bits[i];
        (code % 3 == 1 ? b.w : code % 3 == 2 ? b.b : b.k) |= bit;
      }
      ef.Patt.push_back({b, {value(), value(), value(), value()}});
      if (c % 7 == 3) ef.Patt.push_back({b, {value(), value(), value(), value()}});  // given twice
    }
    ef.Patt.push_back({{uint64_t{1} << bits[0], uint64_t{1} << bits[0], 0}, {9, 9, 9, 9}});  // never matches
  }
  ef.Patt.push_back({{0, 0, 0x3}, {INT32_MAX, 5, 5, 5}});
  ef.Patt.push_back({{0x1, 0, 0x2}, {INT32_MAX, 5, 5, 5}});
  ef.Patt.push_back({{0x3, 0, 0}, {INT32_MAX, 5, 5, 5}});
  ef.Patt.push_back({{0x2, 0x1, 0}, {INT32_MAX, 5, 5, 5}});
  ef.Size = static_cast<int32_t>(ef.Patt.size());
  CompileEvalFunc(ef);
  ASSERT_TRUE(ef.SearchPatt.empty());
  ASSERT_EQ(ef.SearchTablePatt.size(), ef.RealPatt.size());
  expectSearchFormAgrees<kRussian>(ef, rng);
  expectSearchFormAgrees<kInternational>(ef, rng);
  expectSearchFormAgrees<kSpantsiretti>(ef, rng);

  TEvalFuncNew near = paramsOnly({{kParManValue, 100}, {kParKingValue, 300}});
  for (int g = 0; g < 60; ++g) {
    const uint64_t within = g % 2 ? VariantRules[kRussian].AllSquares : VariantRules[kInternational].AllSquares;
    const uint64_t window = within & (uint64_t{0xFFFFF} << (rng() % 30));
    const int n = std::min(2 + g % 7, PopCount64(window));
    uint64_t squares = 0;
    while (PopCount64(squares) < n) squares |= (uint64_t{1} << (rng() % 64)) & window;
    for (int k = 1 + static_cast<int>(rng() % 4); k > 0; --k) {
      TBitBoard64 b{};
      for (uint64_t rest = squares; rest; rest &= rest - 1) {
        const uint64_t bit = rest & -rest;
        (rng() % 3 == 0 ? b.w : rng() % 2 ? b.b : b.k) |= bit;
      }
      near.Patt.push_back({b, {value(), value(), value(), value()}});
    }
  }
  near.Size = static_cast<int32_t>(near.Patt.size());
  CompileEvalFunc(near);
  ASSERT_GT(near.SearchTablePatt.size(), near.RealPatt.size() / 2);
  expectSearchFormAgrees<kRussian>(near, rng);
  expectSearchFormAgrees<kInternational>(near, rng);
  // The tables' index summed from the digits of each byte, as on processors
  // without a fast bit extraction.
  ef.SearchTablesExtract = near.SearchTablesExtract = false;
  expectSearchFormAgrees<kInternational>(ef, rng);
  expectSearchFormAgrees<kRussian>(near, rng);
  expectSearchFormAgrees<kInternational>(near, rng);
}

// Side balance: a side whose pieces pile up on one half pays P[11] per piece
// of difference (or once when one more is on its left half); the term of B
// counts the other way, so the score of a turned position is the negated one.
TEST_F(EvalTest, SideBalanceIsSymmetric) {
  const TEvalFuncNew ef = paramsOnly({{kParManValue, 100}, {kParSideBalance, -5}});
  // W: squares 1, 5, 9 lie in slots 0-1, 2 in slots 0-1 too: four on half A.
  const TBitBoard64 pos = posOf(kRussian, {{1, 1}, {5, 1}, {9, 1}, {2, 1}, {29, -1}, {32, -1}, {31, -1}, {30, -1}});
  TEvalTerms terms;
  EXPECT_EQ(EvaluatePositionTerms(pos, 2, 0, ef, kRussian, terms), 4 * -5);
  EXPECT_EQ(terms.balanceW, -20);
  EXPECT_EQ(terms.balanceB, 0);
  TBitBoard64 turned = pos;
  FlipBit64(turned, kRussian);
  EXPECT_EQ(EvaluatePosition(turned, 2, 0, ef, kRussian), 20);
  // One more piece on the left half: the single term.
  EXPECT_EQ(EvaluatePosition(posOf(kRussian, {{1, 1}, {30, -1}, {31, -1}}), 2, 0, ef, kRussian), -100 - 5);
}

TEST_F(EvalTest, ExtendedSideBalanceOnlyInInternational) {
  const TEvalFuncNew ef = paramsOnly({{kParManValue, 100}, {kParSideBalanceExtended, -4}});
  // Squares 1, 2, 6, 7 are slots 0-1 of rows 0 and 1: four on half A.
  const TBitBoard64 pos = posOf(kInternational, {{1, 1}, {2, 1}, {6, 1}, {7, 1}, {46, -1}, {47, -1}, {49, -1}, {50, -1}});
  EXPECT_EQ(EvaluatePosition(pos, 2, 0, ef, kInternational), -16);
  const TBitBoard64 spants = posOf(kSpantsiretti, {{1, 1}, {2, 1}, {6, 1}, {7, 1}, {36, -1}, {37, -1}, {39, -1}, {40, -1}});
  EXPECT_EQ(EvaluatePosition(spants, 2, 0, ef, kSpantsiretti), 0);
}

TEST_F(EvalTest, SqueezeCompressAndClamp) {
  {
    // W king and man against a man: f = 200 + 100 - 100 = 200 with P1 = 200;
    // avg = (100 + 100 + 200) / 3 = 133; f = 200 * 100 / 133 = 150.
    const TEvalFuncNew ef = paramsOnly({{kParManValue, 100}, {kParKingValue, 200}, {kParSqueeze, 1}});
    EXPECT_EQ(EvaluatePosition(posOf(kEnglish, {{1, 2}, {5, 1}, {30, -1}}), 2, 0, ef, kEnglish), 150);
  }
  {
    // Compress to multiples of 10: 57 -> 50, -57 -> -50.
    TEvalFuncNew ef = paramsOnly({{kParCompress, 10}});
    const TBitBoard64 w14 = posOf(kRussian, {{14, 1}});
    const TBitBoard64 b19 = posOf(kRussian, {{19, -1}});
    addPattern(ef, w14.w, 0, 0, 57);
    addPattern(ef, 0, b19.b, 0, -57);
    CompileEvalFunc(ef);
    EXPECT_EQ(EvaluatePosition(posOf(kRussian, {{14, 1}, {20, -1}}), 2, 0, ef, kRussian), 50);
    EXPECT_EQ(EvaluatePosition(posOf(kRussian, {{13, 1}, {19, -1}}), 2, 0, ef, kRussian), -50);
  }
  {
    const TEvalFuncNew ef = paramsOnly({{kParManValue, 500}});
    EXPECT_EQ(EvaluatePosition(posOf(kRussian, {{1, 1}, {2, 1}, {3, 1}, {4, 1}}), 2, 0, ef, kRussian), 1300);
    EXPECT_EQ(EvaluatePosition(posOf(kRussian, {{1, 1}, {29, -1}, {30, -1}, {31, -1}, {32, -1}}), 2, 0, ef, kRussian),
              -1300);
  }
}

// Values a hostile file may hold: the arithmetic wraps and stays in range.
TEST_F(EvalTest, ExtremeParametersStayInRange) {
  TEvalFuncNew ef = paramsOnly({{kParManValue, -32768}, {kParKingValue, 32767}, {kParSqueeze, 1}, {kParCompress, -1}});
  const TBitBoard64 all = posOf(kRussian, {{1, 2}, {2, 2}, {3, 1}, {30, -2}});
  addPattern(ef, all.w & ~all.k, 0, 0, INT32_MAX);
  addPattern(ef, all.w & ~all.k, 0, 0x2, INT32_MAX);
  CompileEvalFunc(ef);
  const int v = EvaluatePosition(all, 2, 0, ef, kRussian);
  EXPECT_GE(v, -1300);
  EXPECT_LE(v, 1300);
}

TEST_F(EvalTest, StageFollowsPieceCount) {
  TEvalFuncNew ef;
  ef.Param[0][kParStageMinCount] = 20;
  ef.Param[1][kParStageMinCount] = 12;
  ef.Param[2][kParStageMinCount] = 6;
  const TBitBoard64 start = posOf(kRussian, {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 1},
                                             {9, 1}, {10, 1}, {11, 1}, {12, 1}, {21, -1}, {22, -1}, {23, -1},
                                             {24, -1}, {25, -1}, {26, -1}, {27, -1}, {28, -1}, {29, -1}, {30, -1},
                                             {31, -1}, {32, -1}});
  EXPECT_EQ(StageOf(start, ef), 0);
  TBitBoard64 twelve = start;
  twelve.w &= 0x3F;  // squares 1..4 stay: 4 + 12 = 16 pieces
  EXPECT_EQ(StageOf(twelve, ef), 1);
  EXPECT_EQ(StageOf(posOf(kRussian, {{1, 1}, {2, 1}, {3, 2}, {30, -1}, {31, -1}, {32, -2}}), ef), 2);
  EXPECT_EQ(StageOf(posOf(kRussian, {{1, 1}, {32, -2}}), ef), 3);
}

TEST_F(EvalTest, BreedingMixesParentsAndKeepsStageOrder) {
  TEvalFuncNew a = paramsOnly({{kParManValue, 100}, {kParSideBalance, -4}});
  TEvalFuncNew b = paramsOnly({{kParManValue, 120}, {kParSideBalance, 6}});
  for (auto* ef : {&a, &b}) {
    ef->Param[0][9] = 20, ef->Param[1][9] = 14, ef->Param[2][9] = 8, ef->Param[3][9] = 2;
  }
  addPattern(a, 0x3, 0, 0, 10);
  addPattern(a, 0x5, 0, 0, 20);
  addPattern(b, 0x5, 0, 0, 40);
  addPattern(b, 0x9, 0, 0, 30);
  std::mt19937 rng(12345);
  for (int round = 0; round < 200; ++round) {
    TEvalFuncNew child;
    CrossEvalFuncs(a, b, child, false, false, 4, rng);
    ASSERT_EQ(child.Size, 3);  // the union, shared patterns once
    EXPECT_EQ(child.Patt[0].value[0], 10);
    EXPECT_TRUE(child.Patt[1].value[0] == 20 || child.Patt[1].value[0] == 40 || child.Patt[1].value[0] == 30);
    EXPECT_EQ(child.Patt[2].value[0], 30);  // only in B
    for (int s = 0; s < kStages; ++s) {
      const int mv = child.Param[s][kParManValue];
      EXPECT_TRUE(mv == 100 || mv == 120 || mv == 110);
      const int sb = child.Param[s][kParSideBalance];
      EXPECT_TRUE(sb == -4 || sb == 6 || sb == 1);
    }
    // With mutation, parameter 9 keeps the stages in falling order.
    CrossEvalFuncs(a, b, child, true, true, static_cast<uint8_t>(round % 5), rng);
    for (int s = 1; s < kStages; ++s) EXPECT_LT(child.Param[s][9], child.Param[s - 1][9]);
    EXPECT_EQ(child.RealSize, 3);
  }
}

}  // namespace
}  // namespace veltra
