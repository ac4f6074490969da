// Tactical shots the engine must find at a small depth, on every board size.
//
// Each position is the same two-for-one shot drawn on the board at hand: a
// man steps between two opposing men, one of them must take it, and the man
// behind takes back two (White: a1, b2, c3, e3 against c5, e5 in 8x8 terms;
// a1 and e3 keep the taking man from running on). In the "decided" cases the
// two men are all the other side has, so the shot wins the game at once.
#include <gtest/gtest.h>

#include "engine/driver.h"
#include "engine/search/hash.h"
#include "engine/search/search.h"
#include "rules/notation.h"
#include "rules/position_text.h"

namespace veltra {
namespace {

struct Shot {
  const char* name;
  TypeOfGame t;
  uint8_t engine;  // 1 bitboard, 0 mailbox
  const char* fen;
  const char* best;
  bool decided;  // the shot wins the game, else a man
};

const Shot kShots[] = {
    {"RussianManUp", kRussian, 1, "W:Wa1,b2,c3,e3:Bc5,e5,g7,h8.", "c3-d4", false},
    {"RussianWins", kRussian, 1, "W:Wa1,b2,c3,f2,g1:Bc5,e5.", "c3-d4", true},
    // English: the side that moves first stands on 1-12 and moves down.
    {"EnglishManUp", kEnglish, 1, "B:B4,8,11,10:W19,18,25,29.", "11-15", false},
    {"InternationalManUp", kInternational, 1, "W:W46,41,37,38:B27,28,19,14.", "37-32", false},
    {"InternationalWins", kInternational, 1, "W:W46,41,37,43,49:B27,28.", "37-32", true},
    {"SpantsirettiManUp", kSpantsiretti, 1, "W:Wa1,b2,c3,e3:Bc5,e5,g7,h8.", "c3-d4", false},
    {"CanadianManUp", kCanadian, 0, "W:W67,61,56,57:B44,45,34,28.", "56-50", false},
    {"CanadianWins", kCanadian, 0, "W:W67,61,56,63,70:B44,45.", "56-50", true},
};

// A parameter set with material only: a man 100, a king 300.
TEvalFuncNew materialOnly() {
  TEvalFuncNew ef;
  for (int s = 0; s < kStages; ++s) {
    ef.Param[s][kParManValue] = 100;
    ef.Param[s][kParKingValue] = 300;
  }
  CompileEvalFunc(ef);
  return ef;
}

class TacticsTest : public ::testing::TestWithParam<Shot> {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(init64masks());
    AllocateMainHash(4);
  }
};

TEST_P(TacticsTest, FindsTheShot) {
  const Shot& s = GetParam();
  TGame game;
  ClearGame(game, s.t);
  TBoard board;
  TDColor side;
  std::string error;
  ASSERT_TRUE(ReadFenStrict(s.t, s.fen, board.b, side, &error)) << error;
  PackBoard(board, game.StartBoard);
  game.Header.FirstMove = side;
  GoToNode(game, 0);

  // Both searches of the bitboard engine (the newer one where it serves).
  for (const bool classic : {true, false}) {
    SCOPED_TRACE(classic ? "classic search" : "newer search");
    SearchSettings = TSearchSettings();
    SearchSettings.Learning = false;
    SearchSettings.UseLearning = false;
    SearchSettings.Classic = classic;
    ClearHash(MainHash);
    TEngineParams params;
    params.Engine = s.engine;
    params.EvalFunc = materialOnly();
    TMove best;
    SearchDriver(game, best, 7, true, params, 100000, 100000);

    EXPECT_EQ(MoveToText(best, s.t, kNotationFull, "x"), s.best);
    std::lock_guard<std::mutex> lock(EngineLock);
    if (s.decided) {
      EXPECT_GT(SearchInfo.Eval.min, 1400) << "a won game";
    } else {
      EXPECT_GE(SearchInfo.Eval.min, 80) << "a man more";
      EXPECT_LT(SearchInfo.Eval.max, 1400);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Shots, TacticsTest, ::testing::ValuesIn(kShots),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace veltra
