// The tuner: quiet positions of games, the positions file, and the recovery
// of known values from results drawn from a known evaluation.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <random>

#include "engine/board/movegen64.h"
#include "engine/tune/tune.h"
#include "rules/movegen.h"

namespace veltra {
namespace {

class TuneTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(init64masks()); }
};

uint64_t bitOf32(int square) { return uint64_t{1} << SquareToBit32[square - 1]; }

TEST_F(TuneTest, QuietMeansNoCaptureForEitherSide) {
  // A W man on bit 0 can take the B man on bit 6 (landing on bit 12).
  const TBitBoard64 capture{uint64_t{1}, uint64_t{1} << 6, 0};
  EXPECT_FALSE(IsQuietPosition(capture, kRussian));
  TBitBoard64 opponentCaptures = capture;
  FlipBit64(opponentCaptures, kRussian);
  EXPECT_EQ(HasCapture64(opponentCaptures, kRussian), 0u);
  EXPECT_FALSE(IsQuietPosition(opponentCaptures, kRussian));
  EXPECT_TRUE(IsQuietPosition({bitOf32(1), bitOf32(32), 0}, kRussian));
}

TGame gameOfFirstMoves(int plies, uint8_t result) {
  TGame game;
  ClearGame(game, kRussian);
  PackBoard(StartBoard(kRussian), game.StartBoard);
  GoToNode(game, 0);
  TMoveListBuffer buffer;
  for (int i = 0; i < plies; ++i) {
    int count = 0;
    TBoard board = game.CurBoard;
    GenerateMoves(board, game.SideToMove, buffer.list(), kRussian, count);
    GoToNode(game, AddMove(game, buffer.list()[0], game.CurMovPos));
  }
  game.Header.Result = result;
  return game;
}

TEST_F(TuneTest, GamePositionsCarryTheResultOfTheSideToMove) {
  std::vector<TTunePosition> out;
  EXPECT_EQ(AddGamePositions(gameOfFirstMoves(6, kResultNone), kRussian, 1, 0, out), 0);
  ASSERT_GT(AddGamePositions(gameOfFirstMoves(6, kResultWhiteWins), kRussian, 7, 0, out), 1);
  // The start position first: White to move, White won.
  TBitBoard64 start;
  BoardToBit64(StartBoard(kRussian), start, kRussian);
  EXPECT_EQ(out[0].pos, start);
  EXPECT_EQ(out[0].result, 1.0f);
  EXPECT_EQ(out[0].game, 7u);
  for (const TTunePosition& p : out) EXPECT_TRUE(IsQuietPosition(p.pos, kRussian));
  // Black to move after the first ply: the position is turned and Black lost.
  TBoard afterOne = StartBoard(kRussian);
  const TGame game = gameOfFirstMoves(1, kResultWhiteWins);
  MakeMove(game.Moves[1], afterOne, kRussian);
  TBitBoard64 turned;
  BoardToBit64(afterOne, turned, kRussian);
  FlipBit64(turned, kRussian);
  EXPECT_EQ(out[1].pos, turned);
  EXPECT_EQ(out[1].result, 0.0f);
  // Skipped plies are left out.
  std::vector<TTunePosition> later;
  AddGamePositions(gameOfFirstMoves(6, kResultDraw), kRussian, 1, 2, later);
  ASSERT_FALSE(later.empty());
  ASSERT_LT(later.size(), out.size());
  for (size_t i = 0; i < later.size(); ++i) {
    EXPECT_EQ(later[i].pos, out[out.size() - later.size() + i].pos);
    EXPECT_EQ(later[i].result, 0.5f);
  }
}

TEST_F(TuneTest, PositionLinesReadBack) {
  TTunePosition p;
  p.pos = {bitOf32(1) | bitOf32(10), bitOf32(30), bitOf32(30)};
  p.result = 0;
  p.game = 42;
  const std::string line = TunePositionLine(p, kRussian);
  TTunePosition q;
  std::string error;
  ASSERT_TRUE(ParseTunePositionLine(line, kRussian, q, &error)) << error;
  EXPECT_EQ(q.pos, p.pos);
  EXPECT_EQ(q.result, 0.0f);
  EXPECT_EQ(q.game, 42u);
  // Black to move: turned, and the result is Black's.
  ASSERT_TRUE(ParseTunePositionLine("3 1-0 B:Wa1:Bh8", kRussian, q, &error)) << error;
  EXPECT_EQ(q.result, 0.0f);
  EXPECT_EQ(q.pos, (TBitBoard64{bitOf32(1), bitOf32(32), 0}));
  EXPECT_FALSE(q.scored);
  // A teacher's score for the side to move, as written.
  p.scored = true;
  p.score = -137;
  ASSERT_TRUE(ParseTunePositionLine(TunePositionLine(p, kRussian), kRussian, q, &error)) << error;
  EXPECT_TRUE(q.scored);
  EXPECT_EQ(q.score, -137);
  ASSERT_TRUE(ParseTunePositionLine("3 1-0 B:Wa1:Bh8 25", kRussian, q, &error)) << error;
  EXPECT_EQ(q.score, 25);
  EXPECT_EQ(q.result, 0.0f);
  for (const char* bad : {"", "3 1-0", "x 1-0 W:Wa1:Bh8", "3 2-0 W:Wa1:Bh8", "3 1-0 W:Wz9:Bh8",
                          "3 1-0 W:Wa1:Bh8 32001", "3 1-0 W:Wa1:Bh8 99999999999", "3 1-0 W:Wa1:Bh8 1x"})
    EXPECT_FALSE(ParseTunePositionLine(bad, kRussian, q, &error)) << bad;
}

// A known evaluation: men of W on squares 13-16 are worth 25, on 5-8 -25 (the
// square values of a stage add up to 0, as in the start set), side balance
// -6; and the start set the tuner begins from (material only).
int knownSquareValue(int sq) { return sq >= 13 && sq <= 16 ? 25 : sq >= 5 && sq <= 8 ? -25 : 0; }

void knownEvaluation(TEvalFuncNew& truth, TEvalFuncNew& start) {
  const int shift = VariantRules[kRussian].FlipShift;
  for (TEvalFuncNew* ef : {&truth, &start})
    for (int s = 0; s < kStages; ++s) {
      ef->Param[s][kParManValue] = 100;
      ef->Param[s][kParKingValue] = 300;
    }
  for (int s = 0; s < kStages; ++s) truth.Param[s][kParSideBalance] = -6;
  for (int sq = 1; sq <= 32; ++sq) {
    const uint64_t m = bitOf32(sq);
    const int v = knownSquareValue(sq);
    if (v == 0) continue;
    truth.Patt.push_back({{m, 0, 0}, {v, v, v, v}});
    truth.Patt.push_back({{0, TurnSet64(m, shift), 0}, {-v, -v, -v, -v}});
  }
  truth.Size = static_cast<int32_t>(truth.Patt.size());
  CompileEvalFunc(truth);
  CompileEvalFunc(start);
}

// Random positions of men with the truth's score (p.score) and its win
// chance at scale k; `drawn` results are 0 or 1 drawn with that chance,
// otherwise the chance itself.
std::vector<TTunePosition> knownPositions(const TEvalFuncNew& truth, double k, bool drawn) {
  std::mt19937 rng(5);
  std::vector<int> squares;
  for (uint64_t rest = VariantRules[kRussian].AllSquares; rest; rest &= rest - 1) squares.push_back(std::countr_zero(rest));
  std::vector<TTunePosition> positions;
  for (uint32_t i = 0; i < 8000; ++i) {
    std::shuffle(squares.begin(), squares.end(), rng);
    const int nw = 3 + static_cast<int>(rng() % 8), nb = 3 + static_cast<int>(rng() % 8);
    TTunePosition p;
    for (int j = 0; j < nw + nb; ++j) (j < nw ? p.pos.w : p.pos.b) |= uint64_t{1} << squares[j];
    p.score = EvaluatePosition(p.pos, 0, StageOf(p.pos, truth), truth, kRussian);
    const double chance = 1 / (1 + std::exp(-k * p.score));
    p.result = drawn ? (std::uniform_real_distribution<double>(0, 1)(rng) < chance ? 1.0f : 0.0f)
                     : static_cast<float>(chance);
    p.game = i;
    positions.push_back(p);
  }
  return positions;
}

void expectKnownSquareValues(const TEvalFuncNew& tuned, int margin) {
  const int shift = VariantRules[kRussian].FlipShift;
  for (int sq = 1; sq <= 32; ++sq) {
    const int bit = SquareToBit32[sq - 1];
    EXPECT_NEAR(tuned.WhiteFields[0][bit], knownSquareValue(sq), margin) << "square " << sq;
    const int twinBit = std::countr_zero(TurnSet64(uint64_t{1} << bit, shift));
    EXPECT_EQ(tuned.BlackFields[0][twinBit], -tuned.WhiteFields[0][bit]);
  }
}

// Results drawn from a known evaluation: the tuner finds its values again.
TEST_F(TuneTest, RecoversTheValuesOfAKnownEvaluation) {
  TEvalFuncNew truth, start;
  knownEvaluation(truth, start);
  const double k = 0.012;
  const std::vector<TTunePosition> positions = knownPositions(truth, k, false);
  TTuneOptions options;
  options.iterations = 400;
  options.prior = 0;  // exact results: nothing to pull against
  options.learningRate = 0.3;
  TEvalFuncNew tuned = start;
  const TTuneReport r = TuneEvalFunc(tuned, kRussian, positions, options);
  EXPECT_NEAR(r.k, k, 0.003);
  EXPECT_LT(r.heldOutAfter, r.heldOutBefore / 20);
  EXPECT_NEAR(tuned.Param[0][kParSideBalance], -6, 1);
  EXPECT_EQ(tuned.Param[0][kParKingValue], 300);  // no kings: nothing to change it
  expectKnownSquareValues(tuned, 1);
}

// Won or lost games say little about a square value; the teacher's exact
// scores carry it whole, so the blend with them finds the values that the
// results alone miss.
TEST_F(TuneTest, TeacherScoresStandInForNoisyResults) {
  TEvalFuncNew truth, start;
  knownEvaluation(truth, start);
  std::vector<TTunePosition> positions = knownPositions(truth, 0.012, true);
  TTuneOptions options;
  options.iterations = 400;
  options.prior = 0;
  options.learningRate = 0.3;
  TEvalFuncNew fromResults = start;
  TuneEvalFunc(fromResults, kRussian, positions, options);
  for (TTunePosition& p : positions) p.scored = true;
  options.teacher = 1;
  TEvalFuncNew fromTeacher = start;
  TuneEvalFunc(fromTeacher, kRussian, positions, options);
  expectKnownSquareValues(fromTeacher, 2);
  int missed = 0;
  for (int sq = 1; sq <= 32; ++sq)
    missed += std::abs(fromResults.WhiteFields[0][SquareToBit32[sq - 1]] - knownSquareValue(sq)) > 2;
  EXPECT_GT(missed, 0);
}

// A king worth 1.4 men, which parameter 1 cannot give with the man value
// 100 (a king is then worth whole men): written as the unit, the man value
// is the king's and the men's square values are lower by the difference.
TEST_F(TuneTest, KingUnitFitsAKingBetweenWholeMen) {
  TEvalFuncNew truth, start;
  knownEvaluation(truth, start);
  for (int s = 0; s < kStages; ++s) {
    start.Param[s][kParKingValue] = 100;  // a king worth a man
    truth.Param[s][kParManValue] = 140;
    truth.Param[s][kParKingValue] = 100;
  }
  const int shift = VariantRules[kRussian].FlipShift;
  for (int sq = 1; sq <= 32; ++sq) {
    const uint64_t m = bitOf32(sq);
    const int v = knownSquareValue(sq) - 40;
    truth.Patt.push_back({{m, 0, 0}, {v, v, v, v}});
    truth.Patt.push_back({{0, TurnSet64(m, shift), 0}, {-v, -v, -v, -v}});
  }
  truth.Size = static_cast<int32_t>(truth.Patt.size());
  CompileEvalFunc(truth);
  CompileEvalFunc(start);
  // Positions with kings: a man of each side on the square of a king.
  std::vector<TTunePosition> positions = knownPositions(truth, 0.012, false);
  std::mt19937 rng(3);
  for (TTunePosition& p : positions) {
    p.pos.k = (p.pos.w & (0 - p.pos.w)) * (rng() % 2) | (p.pos.b & (0 - p.pos.b)) * (rng() % 3 == 0);
    const double e = EvaluatePosition(p.pos, 0, StageOf(p.pos, truth), truth, kRussian);
    p.result = static_cast<float>(1 / (1 + std::exp(-0.012 * e)));
  }
  TTuneOptions options;
  options.iterations = 400;
  options.prior = 0;
  options.learningRate = 0.3;
  options.kingUnit = true;
  TEvalFuncNew tuned = start;
  TuneEvalFunc(tuned, kRussian, positions, options);
  EXPECT_NEAR(tuned.Param[0][kParManValue], 140, 5);
  EXPECT_EQ(tuned.Param[0][kParKingValue], 100);
  for (int sq = 1; sq <= 32; ++sq) {
    const int bit = SquareToBit32[sq - 1];
    EXPECT_NEAR(tuned.WhiteFields[0][bit] + tuned.Param[0][kParManValue], 100 + knownSquareValue(sq), 2) << sq;
  }
}

}  // namespace
}  // namespace veltra
