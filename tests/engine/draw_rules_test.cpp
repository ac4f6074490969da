// The draw rules in the search: a line that returns to a position of the
// game, or that reaches the move limit, scores as a draw, so the side that
// is ahead makes progress instead of shuffling.
#include <gtest/gtest.h>

#include "engine/driver.h"
#include "engine/search/hash.h"
#include "engine/search/search.h"
#include "rules/movegen.h"
#include "rules/notation.h"
#include "rules/position_text.h"

namespace veltra {
namespace {

// White a king and a man against a lone king: a man ahead whatever White
// plays. c1-b2, the first move generated, and the black king's a7-b8 and
// back are safe shuffles.
constexpr const char* kAhead = "W:WKc1,h2:BKa7.";

TBoard boardOf(const char* fen) {
  TBoard board;
  TDColor side;
  EXPECT_TRUE(ReadFenStrict(kRussian, fen, board.b, side, nullptr));
  return board;
}

TMove moveFrom(const TBoard& board, TDColor side, const char* text) {
  TMoveListBuffer buffer;
  int count = 0;
  GenerateMoves(board, side, buffer.list(), kRussian, count);
  for (int i = 0; i < count; ++i) {
    if (MoveToText(buffer.list()[i], kRussian, 0, "x") == text) return buffer.list()[i];
  }
  ADD_FAILURE() << "no move " << text;
  return TMove();
}

class DrawRulesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(init64masks());
    AllocateMainHash(4);
  }
  void SetUp() override {
    for (int s = 0; s < kStages; ++s) {
      params_.EvalFunc.Param[s][kParManValue] = 100;
      params_.EvalFunc.Param[s][kParKingValue] = 300;
    }
    CompileEvalFunc(params_.EvalFunc);
    params_.Engine = 1;
    SearchEvalFunc = params_.EvalFunc;
    SearchSettings = TSearchSettings();
    SearchSettings.Learning = false;
    SearchSettings.UseLearning = false;
    ClearHash(MainHash);
    StopSearch = 0;
    SearchStartTime = NowHundredths();
    SearchTimeLimit = 100000000;
  }
  void TearDown() override { SearchSettings = TSearchSettings(); }

  // The engine's move in the game's current position.
  std::string engineMove(const TGame& game) {
    TMove best;
    SearchDriver(game, best, 7, true, params_, 100000, 100000);
    return MoveToText(best, kRussian, 0, "x");
  }

  TEngineParams params_;
};

TEST_F(DrawRulesTest, TheSideAheadDoesNotRepeatAPositionOfTheGame) {
  const TBoard start = boardOf(kAhead);
  TGame game;
  ClearGame(game, kRussian);
  PackBoard(start, game.StartBoard);
  game.Header.FirstMove = white;
  GoToNode(game, 0);
  // Nothing but material counts, so every safe move scores the same and the
  // first one generated is played.
  TMoveListBuffer buffer;
  int count = 0;
  GenerateMoves(start, white, buffer.list(), kRussian, count);
  ASSERT_EQ(MoveToText(buffer.list()[0], kRussian, 0, "x"), "c1-b2");
  EXPECT_EQ(engineMove(game), "c1-b2");
  // Both kings go and come back: c1-b2 now returns to a position the game
  // has seen, a draw the side a man ahead avoids.
  TDColor side = white;
  for (const char* text : {"c1-b2", "a7-b8", "b2-c1", "b8-a7"}) {
    const int32_t node = AddMove(game, moveFrom(game.CurBoard, side, text), game.CurMovPos);
    ASSERT_NE(node, 0) << text;
    GoToNode(game, node);
    side = Opponent(side);
  }
  ASSERT_TRUE(SameBoard(game.CurBoard, start));
  const std::string move = engineMove(game);
  EXPECT_NE(move, "c1-b2");
  EXPECT_GT(SearchInfo.Eval.min, 50);
  // Without the draw rules the search does not see the repetition.
  SearchSettings.DrawRules = false;
  EXPECT_EQ(engineMove(game), "c1-b2");
}

TEST_F(DrawRulesTest, KingMovesThatReachTheMoveLimitAreDraws) {
  const TBoard root = boardOf(kAhead);
  TSearchHistory history;
  BoardToBit64(root, history.pos[0], kRussian);
  history.count = 1;
  history.kingMoves = 39;
  history.moveLimit = 40;
  const int32_t excluded[2] = {0, 0};
  // The value of a White move for White, with and without the history.
  auto value = [&](const char* text, const TSearchHistory* h) {
    TBoard after = root;
    MakeMove(moveFrom(root, white, text), after, kRussian);
    ClearHash(MainHash);
    return -RootSearch(after, -2000, 2000, excluded, 1, 7, 2, kRussian, 1, h);
  };
  // The 40th king move in a row ends the game; a man move starts the count again.
  EXPECT_EQ(value("c1-d2", &history), 0);
  EXPECT_GT(value("c1-d2", nullptr), 50);
  EXPECT_GT(value("h2-g3", &history), 50);
  // Further from the limit, the line goes on.
  history.kingMoves = 30;
  EXPECT_GT(value("c1-d2", &history), 50);
}

}  // namespace
}  // namespace veltra
