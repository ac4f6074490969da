#include <gtest/gtest.h>

#include <thread>

#include "engine/driver.h"
#include "engine/engine.h"
#include "engine/engine_file.h"
#include "engine/board/movegen64.h"
#include "engine/search/hash.h"
#include "engine/search/learn.h"
#include "engine/search/search.h"
#include "rules/notation.h"
#include "rules/position_text.h"

namespace veltra {
namespace {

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

class SearchTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(init64masks());
    AllocateMainHash(4);
  }
  void SetUp() override {
    SearchEvalFunc = materialOnly();
    SearchSettings = TSearchSettings();
    SearchSettings.Learning = false;
    SearchSettings.UseLearning = false;
    ClearHash(MainHash);
    StopSearch = 0;
    SearchStartTime = NowHundredths();
    SearchTimeLimit = 100000000;
  }

  static TSearchNode node(TypeOfGame t, const char* fen, uint8_t depth, uint8_t ply = 2) {
    TBoard board;
    TDColor side;
    std::string error;
    EXPECT_TRUE(ReadFenStrict(t, fen, board.b, side, &error)) << error;
    TSearchNode n;
    BoardToBit64(board, n.position, t);
    n.flip = side == black ? 1 : 0;
    n.depth = depth;
    n.ply = ply;
    n.variant = t;
    return n;
  }

  static TGame game(TypeOfGame t, const char* fen) {
    TGame g;
    ClearGame(g, t);
    TBoard board;
    TDColor side;
    EXPECT_TRUE(ReadFenStrict(t, fen, board.b, side, nullptr));
    PackBoard(board, g.StartBoard);
    g.Header.FirstMove = side;
    g.CurBoard = board;
    g.SideToMove = side;
    return g;
  }
};

TEST_F(SearchTest, NoMoveScoresPlyMinus2001) {
  TSearchNode n = node(kRussian, "W:Wa1:Bb2,c3.", 7, 4);
  AlphaBeta64(n);
  EXPECT_EQ(n.result, 4 - 2001);
}

TEST_F(SearchTest, FindsTheWinningCaptureAndMaterial) {
  // White takes the last black man: Black has no move at ply 3.
  TSearchNode n = node(kRussian, "W:WKa1:Bg7.", 7);
  AlphaBeta64(n);
  EXPECT_EQ(n.result, 2001 - 3);
  // A man against a king that must leave its corner along the long diagonal,
  // which White's king holds: a won position, found as such.
  n = node(kRussian, "W:WKa1,Kc1:BKh8.", 7);
  AlphaBeta64(n);
  EXPECT_GT(n.result, 1400);
  // Material only: a king up.
  n = node(kRussian, "W:WKa3,Kc1:BKd8.", 5);
  AlphaBeta64(n);
  EXPECT_GT(n.result, 250);
}

TEST_F(SearchTest, ShallowHashEntriesOnlyOrderMoves) {
  TSearchNode n = node(kRussian, "W:Wc3,e3:Bd6,f6.", 7);
  THashRec64 e;
  e.pos = n.position;
  e.minval = e.maxval = 777;
  e.depth = 5;  // the node needs 7 - 2 + 1 = 6
  StoreHash(MainHash, e);
  AlphaBeta64(n);
  EXPECT_NE(n.result, 777);
  ClearHash(MainHash);
  e.depth = 6;
  StoreHash(MainHash, e);
  TSearchNode again = node(kRussian, "W:Wc3,e3:Bd6,f6.", 7);
  AlphaBeta64(again);
  EXPECT_EQ(again.result, 777);
}

TEST_F(SearchTest, SingleMoveExtension) {
  // White has one move (a capture); with the extension codes at 1 ("always")
  // the node stores a result one ply deeper.
  const char* fen = "W:Wc3:Bd4,h8.";
  auto storedDepth = [&](int code) {
    for (int s = 0; s < kStages; ++s) {
      SearchEvalFunc.Param[s][kParExtensionSelf] = static_cast<int16_t>(code);
      SearchEvalFunc.Param[s][kParExtensionOpponent] = static_cast<int16_t>(code);
    }
    ClearHash(MainHash);
    TSearchNode n = node(kRussian, fen, 7, 3);
    const TBitBoard64 pos = n.position;
    AlphaBeta64(n);
    THashRec64 e;
    EXPECT_TRUE(ProbeHash(MainHash, pos, e));
    return static_cast<int>(e.depth);
  };
  EXPECT_EQ(storedDepth(0), 7 - 3 + 1);
  EXPECT_EQ(storedDepth(1), 8 - 3 + 1);
}

TEST_F(SearchTest, ConditionCodes) {
  TSearchNode n;
  n.ply = 4;
  n.depth = 9;
  struct Case {
    int code;
    bool holds;
  };
  const Case cases[] = {{0, false}, {1, true},  {2, false}, {4, true},   {6, true},  {10, true}, {14, false},
                        {17, true}, {21, false}, {22, false}, {26, false}, {29, true}, {30, false}, {35, true},
                        {-4, true}};
  for (const Case& c : cases) EXPECT_EQ(ConditionHolds(c.code, n), c.holds) << c.code;
}

// A search far too deep to finish is stopped from another thread once it is
// well under way: it ends, and the levels it was in return instead of
// finishing their moves and storing results made of stopped children.
TEST_F(SearchTest, StopRequestEndsEveryLevel) {
  TSearchNode n = node(kInternational, "W:W31,32,33,34,35,36,37,38,39,40:B11,12,13,14,15,16,17,18,19,20.", 60);
  const TBitBoard64 root = n.position;
  std::thread search([&n] { AlphaBeta64(n); });
  while (MainHash.Occupied.load() < 2000) std::this_thread::yield();
  StopSearch = 1;
  const int32_t atStop = MainHash.Occupied.load();
  search.join();
  // At most the one node that had passed its last check stores after the stop.
  EXPECT_LE(MainHash.Occupied.load() - atStop, 3);
  THashRec64 e;
  EXPECT_FALSE(ProbeHash(MainHash, root, e));
  StopSearch = 0;
}

// Steps 7 and 8: with their condition on and at least two plies left, a
// reduced search just below alpha (above beta) whose result falls outside
// the range of the side to move ends the node with that result.
TEST_F(SearchTest, ReducedProbesEndTheNodeOutsideTheirRange) {
  const struct {
    const char* what;
    int param;  // kParReductionAlpha or kParReductionBeta, set to "always"
    uint8_t ply, depthAhead;
    int16_t alpha, beta;
    int16_t result;
  } cases[] = {
      {"no probe: fails low at alpha", -1, 3, 2, 500, 600, 500},
      {"alpha probe, self range 100", kParReductionAlpha, 3, 2, 500, 600, 399},
      {"alpha probe, opponent range 200", kParReductionAlpha, 2, 2, 500, 600, 299},
      {"alpha probe needs two plies", kParReductionAlpha, 3, 1, 500, 600, 500},
      {"no probe: fails high at beta", -1, 3, 2, -600, -500, -500},
      {"beta probe, self range 400", kParReductionBeta, 3, 2, -600, -500, 0},
      {"beta probe, opponent range 600: no cut", kParReductionBeta, 2, 2, -600, -500, -500},
  };
  for (const auto& c : cases) {
    SearchEvalFunc = materialOnly();
    for (int s = 0; s < kStages; ++s) {
      auto& P = SearchEvalFunc.Param[s];
      if (c.param >= 0) P[c.param] = 1;
      P[kParRangeAlphaSelf] = 100;
      P[kParRangeAlphaOpponent] = 200;
      P[kParRangeBetaSelf] = 400;
      P[kParRangeBetaOpponent] = 600;
    }
    ClearHash(MainHash);
    // A quiet position worth 0 at every depth.
    TSearchNode n = node(kRussian, "W:Wa1,c1:Bf8,h8.", static_cast<uint8_t>(c.ply + c.depthAhead), c.ply);
    n.alpha = c.alpha;
    n.beta = c.beta;
    AlphaBeta64(n);
    EXPECT_EQ(n.result, c.result) << c.what;
  }
}

// Step 9.1: a node with more than three plies left checks the clock; step
// 10: the hash entry's best move is searched first, so among equal moves
// it stays the best.
TEST_F(SearchTest, TimeCheckAndHashMoveFirst) {
  SearchTimeLimit = -1;  // the time is up at the first check
  TSearchNode n = node(kRussian, "W:Wa1,c1:Bf8,h8.", 5);
  AlphaBeta64(n);
  EXPECT_EQ(StopSearch.load(), 0) << "three plies left: no check";
  n = node(kRussian, "W:Wa1,c1:Bf8,h8.", 6);
  AlphaBeta64(n);
  EXPECT_EQ(StopSearch.load(), 1);
  StopSearch = 0;
  SearchTimeLimit = 100000000;

  // a1-b2, c1-b2 and c1-d2 are worth the same.
  for (uint8_t hashMove : {0, 3, 2}) {
    ClearHash(MainHash);
    n = node(kRussian, "W:Wa1,c1:Bf8,h8.", 4);
    THashRec64 e;
    e.pos = n.position;
    e.minval = -2000;
    e.maxval = 2000;
    e.depth = 1;  // too shallow for a cut: ordering only
    e.bestmove = hashMove;
    e.bestmove2 = hashMove == 3 ? 2 : 0;
    if (hashMove != 0) StoreHash(MainHash, e);
    AlphaBeta64(n);
    ASSERT_TRUE(ProbeHash(MainHash, n.position, e));
    EXPECT_EQ(e.bestmove, hashMove == 0 ? 1 : hashMove);
  }
}

// Kings everywhere: captures follow captures past the depth limit and no
// node has plies to spare for the ordering pass's clock reading. The time
// limit ends the search all the same.
TEST_F(SearchTest, TimeLimitEndsLongCaptureChains) {
  TSearchNode n = node(kInternational,
                       "W:WK1,K3,K5,K12,K14,K21,K23,K25,K32,K34,K41,K43,K45,K47,K49,K28,K30"
                       ":BK2,K4,K6,K7,K8,K9,K10,K11,K13,K15,K16,K17,K18,K19,K20,K22,K24,K26,K27,K29,K31,K33,K35,K36,K37.",
                       5);
  SearchTimeLimit = -1;  // the time is up at the first reading
  AlphaBeta64(n);
  EXPECT_EQ(StopSearch.load(), 1);
}

// Step 14: a result of a deep node (depth above 14) with more than ten
// pieces and no capture goes to the learning table when learning is on.
TEST_F(SearchTest, DeepResultsTeachTheLearningTable) {
  ASSERT_TRUE(LearnHash.Allocate(kMinHashSize));
  const char* start = "W:Wa1,c1,e1,g1,b2,d2,f2,h2,a3,c3,e3,g3:Bb6,d6,f6,h6,a7,c7,e7,g7,b8,d8,f8,h8.";
  const char* ten = "W:Wa1,c1,e1,g1,b2:Bd8,f8,h8,a7,c7.";
  for (const char* fen : {start, ten}) {
    for (bool learning : {false, true}) {
      SearchSettings.Learning = learning;
      ClearHash(MainHash);
      ClearHash(LearnHash);
      // Exact results for every child, so that only this node is searched.
      TSearchNode n = node(kRussian, fen, 16);
      MoveList64 moves;
      int count = 0;
      GenerateMoves64(n.position, moves, count, kRussian);
      for (int i = 0; i < count; ++i) {
        THashRec64 child;
        child.pos = moves[i];
        FlipBit64(child.pos, kRussian);
        child.minval = child.maxval = static_cast<int16_t>(-10 * i);
        child.depth = 255;
        StoreHash(MainHash, child);
      }
      AlphaBeta64(n);
      EXPECT_EQ(n.result, 10 * (count - 1)) << fen;
      THashRec64 e;
      const bool learned = ProbeHash(LearnHash, n.position, e);
      EXPECT_EQ(learned, learning && fen == start) << fen << " learning " << learning;
      if (learned) {
        EXPECT_EQ(e.depth, 15);
      }
    }
  }
  SearchSettings.Learning = false;
}

TEST_F(SearchTest, ParallelSiblingsAgreeOnAClearWin) {
  SearchSettings.ThreadsCount = 2;
  ThreadStartCounter = 0;
  TSearchNode n = node(kRussian, "W:Wc3,e3,g3,a1:Bb6,d6,f8.", 13);
  AlphaBeta64(n);
  EXPECT_GT(ThreadStartCounter.load(), 0u);
  EXPECT_GT(n.result, 50);
}

TEST_F(SearchTest, DriverSearchesASingleMoveOnlyToDepthFive) {
  TEngineParams params;
  params.EvalFunc = SearchEvalFunc;
  const TGame g = game(kRussian, "W:Wc3:Bd4,h8.");
  TMove best;
  SearchDriver(g, best, 49, false, params, 100000, 100000);
  EXPECT_EQ(SearchInfo.Depth, "5");
  EXPECT_EQ(MoveToText(best, kRussian, 0, "x"), "c3xe5");
}

TEST_F(SearchTest, DriverAnalyseAllGivesExactValues) {
  TEngineParams params;
  params.EvalFunc = SearchEvalFunc;
  // Four moves keep the extra man, e3-f4 gives one away.
  const TGame g = game(kRussian, "W:Wa1,c1,e3:Bg5,h8.");
  SearchInfo.AnalyseAll = true;
  TMove best;
  SearchDriver(g, best, 9, true, params, 100000, 100000);
  SearchInfo.AnalyseAll = false;
  ASSERT_GT(SearchInfo.TotalMoves, 1);
  for (int i = 0; i < SearchInfo.TotalMoves; ++i) {
    EXPECT_EQ(SearchInfo.Moves[i].Eval.min, SearchInfo.Moves[i].Eval.max) << i;
    if (i > 0) {
      EXPECT_LE(SearchInfo.Moves[i].Eval.min, SearchInfo.Moves[i - 1].Eval.min);
    }
  }
  EXPECT_EQ(SearchInfo.Eval.min, SearchInfo.Moves[0].Eval.min);
  EXPECT_EQ(SearchInfo.PV.rfind("1.", 0), 0u);
  // The moves as good as the first are marked, the others not.
  int marked = 0;
  for (int i = 0; i < SearchInfo.TotalMoves; ++i) {
    const bool asGood = SearchInfo.Moves[i].Eval.min >= SearchInfo.Moves[0].Eval.min;
    EXPECT_EQ(SearchInfo.Moves[i].AsGoodAsFirst, asGood) << i;
    marked += asGood;
  }
  EXPECT_GT(marked, 1);
  EXPECT_LT(marked, SearchInfo.TotalMoves);
  // Without exact values only the first and its equals are marked; a move
  // that failed low on the null window is not.
  SearchDriver(g, best, 9, true, params, 100000, 100000);
  EXPECT_TRUE(SearchInfo.Moves[0].AsGoodAsFirst);
  for (int i = 1; i < SearchInfo.TotalMoves; ++i) {
    if (SearchInfo.Moves[i].Eval.min == -kUnknownValue) {
      EXPECT_FALSE(SearchInfo.Moves[i].AsGoodAsFirst) << i;
    }
  }
}

// The line shown starts with the move chosen, the value shown is that
// move's, whatever depth the driver is asked for (its first iteration, depth
// 5, searches every root move with the full window).
TEST_F(SearchTest, PrincipalVariationStartsWithTheChosenMove) {
  const struct {
    TypeOfGame t;
    const char* fen;
  } positions[] = {
      {kRussian, "W:Wa1,c1,e1,g1,b2,d2,f2,h2,a3,c3,e3,g3:Bb6,d6,f6,h6,a7,c7,e7,g7,b8,d8,f8,h8."},
      {kRussian, "B:Wa1,c1,e1,b2,d2,f2,c3,e3,g3,b4,f4,h4:Bb6,d6,f6,h6,a7,c7,e7,g7,b8,d8,f8,c5."},
      {kInternational, "W:W31,32,33,34,35,36,37,38,39,40,41,42,43,44,45,46,47,48,49,50:B1,2,3,4,5,6,7,8,9,10,11,"
                       "12,13,14,15,16,17,18,19,20."},
      {kInternational, "W:W27,28,31,32,33,34,36,37,38,39,40,42,43,44,45,47,48:B3,4,6,7,8,9,11,12,13,14,15,16,17,"
                       "19,22,24,25."},
  };
  for (const auto& p : positions) {
    TEngineParams params;
    std::string name = std::string(VariantName(p.t)) + ".eng", error;
    ASSERT_EQ(ReadEngine(EnginePath(VELTRA_DATA_DIR, p.t, name), params.EvalFunc, &error), EngineReadStatus::Read)
        << error;
    const TGame g = game(p.t, p.fen);
    for (int depth = 1; depth <= 9; ++depth) {
      TMove best;
      SearchDriver(g, best, static_cast<uint8_t>(depth), true, params, 100000, 100000);
      const std::string first = MoveNumberPrefix(g.SideToMove == white ? 1 : 2, true) +
                                MoveToText(best, p.t, NotationSettings.Notation, NotationSettings.TakeChar) + " ";
      EXPECT_EQ(SearchInfo.PV.rfind(first, 0), 0u) << p.fen << " depth " << depth << ": " << SearchInfo.PV;
      EXPECT_EQ(SearchInfo.Moves[0].PV.Mvs[1].mv, best.mv) << p.fen << " depth " << depth;
      EXPECT_EQ(SearchInfo.Eval.min, SearchInfo.Moves[0].Eval.min) << p.fen << " depth " << depth;
    }
  }
}

TEST_F(SearchTest, StoppingTheEngineKeepsALegalBestMove) {
  TEngineParams params;
  params.EvalFunc = SearchEvalFunc;
  const TGame g = game(kInternational, "W:W31,32,33,34,35,36,37,38,39,40:B11,12,13,14,15,16,17,18,19,20.");
  TEngine engine;
  engine.Go(g, params, 99, true, 100000000, 100000000);
  // Wait until the first iterations are published, then stop.
  bool deepEnough = false;
  while (!deepEnough) {
    TEngine::PollInfo([&](const TSearchInfo& info) { deepEnough = !info.Depth.empty() && std::stoi(info.Depth) >= 7; });
    std::this_thread::yield();
  }
  engine.Stop();
  EXPECT_FALSE(engine.Running());
  TMoveList list;
  int count = 0;
  GenerateMoves(g.CurBoard, white, list, kInternational, count);
  const TMove best = engine.BestMove();
  bool legal = false;
  for (int i = 0; i < count; ++i) legal = legal || (list[i].mv == best.mv && list[i].lt == best.lt);
  EXPECT_TRUE(legal);
}

TEST_F(SearchTest, MailboxEngineServesCanadian) {
  TEngineParams params;
  params.Engine = 0;
  TGame g;
  ClearGame(g, kCanadian);
  g.CurBoard = StartBoard(kCanadian);
  PackBoard(g.CurBoard, g.StartBoard);
  TMove best;
  SearchDriver(g, best, 5, true, params, 100000, 100000);
  EXPECT_TRUE(ValidMove(best, kCanadian));
  EXPECT_EQ(SearchInfo.TotalMoves, 11);
}

TEST_F(SearchTest, PrincipalVariationEndsAtARepetition) {
  // Two lone kings in opposite corners shuffle: the PV returns to a position
  // already in it and ends with "=".
  TEngineParams params;
  params.EvalFunc = SearchEvalFunc;
  const TGame g = game(kRussian, "W:WKg1:BKb8.");
  TMove best;
  SearchDriver(g, best, 11, true, params, 100000, 100000);
  ASSERT_FALSE(SearchInfo.PV.empty());
  EXPECT_EQ(SearchInfo.PV.back(), '=') << SearchInfo.PV;
}

TEST_F(SearchTest, MoveNumberPrefixes) {
  EXPECT_EQ(MoveNumberPrefix(1, true), "1.");
  EXPECT_EQ(MoveNumberPrefix(2, true), "1...");
  EXPECT_EQ(MoveNumberPrefix(2, false), "");
  EXPECT_EQ(MoveNumberPrefix(23, false), "12.");
}

}  // namespace
}  // namespace veltra
