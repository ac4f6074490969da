// The newer search beside the classic one: the classic search keeps its
// node count, a won position stays won at every depth while the table is
// kept between searches, a known win is found with its distance, the kept
// table makes a repeated search cheaper, and helper threads leave the choice
// of a forced position as it is.
#include <gtest/gtest.h>

#include "engine/driver.h"
#include "engine/engine_file.h"
#include "engine/search/hash.h"
#include "engine/search/search.h"
#include "rules/notation.h"
#include "rules/position_text.h"

namespace veltra {
namespace {

TEvalFuncNew materialOnly() {
  TEvalFuncNew ef;
  for (int s = 0; s < kStages; ++s) {
    ef.Param[s][kParManValue] = 100;
    ef.Param[s][kParKingValue] = 300;
  }
  CompileEvalFunc(ef);
  return ef;
}

class NewSearchTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(init64masks());
    AllocateMainHash(4);
  }
  void SetUp() override {
    SearchSettings = TSearchSettings();
    SearchSettings.Learning = false;
    SearchSettings.UseLearning = false;
    ClearHash(MainHash);
    params_.Engine = 1;
    params_.EvalFunc = materialOnly();
  }

  static TGame game(TypeOfGame t, const char* fen) {
    TGame g;
    ClearGame(g, t);
    TBoard board;
    TDColor side;
    EXPECT_TRUE(ReadFenStrict(t, fen, board.b, side, nullptr));
    PackBoard(board, g.StartBoard);
    g.Header.FirstMove = side;
    GoToNode(g, 0);
    return g;
  }

  // Searches to `depth`; the best move as text, the value in `eval`.
  std::string search(const TGame& g, int depth, TEval* eval = nullptr) {
    TMove best;
    SearchDriver(g, best, static_cast<uint8_t>(depth), true, params_, 100000000, 100000000);
    std::lock_guard<std::mutex> lock(EngineLock);
    if (eval != nullptr) *eval = SearchInfo.Eval;
    return MoveToText(best, g.Header.TypeOfGame, kNotationFull, "x");
  }

  TEngineParams params_;
};

TEST_F(NewSearchTest, ClassicSearchKeepsItsNodeCount) {
  // The classic search's count on the start position of Russian; a change of
  // this count is a change of the classic search.
  SearchSettings.Classic = true;
  SeedHashKeys(20261212);
  GenerateHashKeys(MainHash);
  NodeCounter = 0;
  EXPECT_EQ(search(game(kRussian, "W:Wa1,c1,e1,g1,b2,d2,f2,h2,a3,c3,e3,g3:Bb6,d6,f6,h6,a7,c7,e7,g7,b8,d8,f8,h8."), 9),
            "a3-b4");
  EXPECT_EQ(NodeCounter.load(), 18018u);
}

TEST_F(NewSearchTest, AWonPositionStaysWonAtEveryDepth) {
  // Two kings against a man: won. The table is kept from depth to depth, so
  // decided values come back from it at other plies than they were found at.
  const TGame g = game(kRussian, "W:WKa1,Kc1:Bh6.");
  int previous = 0;
  for (int depth = 5; depth <= 14; ++depth) {
    SCOPED_TRACE(depth);
    TEval eval;
    search(g, depth, &eval);
    EXPECT_GT(eval.min, 1400);
    EXPECT_EQ(eval.min, eval.max);
    // A win found deeper is never slower than the one found before.
    if (previous != 0) {
      EXPECT_GE(eval.min, previous);
    }
    if (eval.min > 1740) previous = eval.min;
  }
}

TEST_F(NewSearchTest, FindsKnownWinsWithTheirDistance) {
  const struct {
    TypeOfGame t;
    const char* fen;
    const char* best;
    const char* value;
  } cases[] = {
      // The shot c3-d4 takes both men: won in two moves.
      {kRussian, "W:Wa1,b2,c3,f2,g1:Bc5,e5.", "c3-d4", "x2"},
      {kInternational, "W:W46,41,37,43,49:B27,28.", "37-32", "x2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fen);
    for (const bool classic : {true, false}) {
      SearchSettings.Classic = classic;
      ClearHash(MainHash);
      TEval eval;
      EXPECT_EQ(search(game(c.t, c.fen), 11, &eval), c.best);
      EXPECT_EQ(EvalText(eval), c.value) << (classic ? "classic" : "newer");
    }
  }
}

TEST_F(NewSearchTest, KeptTableMakesTheSameSearchCheaper) {
  const TGame g = game(kInternational, "W:W31,32,33,34,35,36,37,38,39,40:B11,12,13,14,15,16,17,18,19,20.");
  NodeCounter = 0;
  const std::string first = search(g, 9);
  const uint64_t firstNodes = NodeCounter.exchange(0);
  EXPECT_EQ(search(g, 9), first);
  EXPECT_LT(NodeCounter.load() * 2, firstNodes);
  // The classic search clears the table before each search.
  SearchSettings.Classic = true;
  NodeCounter = 0;
  search(g, 9);
  const uint64_t classicNodes = NodeCounter.exchange(0);
  search(g, 9);
  EXPECT_EQ(NodeCounter.load(), classicNodes);
}

TEST_F(NewSearchTest, ThreadedSearchAgreesOnForcedPositions) {
  const struct {
    TypeOfGame t;
    const char* fen;
  } cases[] = {
      {kRussian, "W:Wa1,b2,c3,e3:Bc5,e5,g7,h8."},
      {kRussian, "W:Wa1,b2,c3,f2,g1:Bc5,e5."},
      {kEnglish, "B:B4,8,11,10:W19,18,25,29."},
      {kInternational, "W:W46,41,37,38:B27,28,19,14."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fen);
    SearchSettings.ThreadsCount = 1;
    ClearHash(MainHash);
    TEval single;
    const std::string alone = search(game(c.t, c.fen), 10, &single);
    SearchSettings.ThreadsCount = 3;
    ClearHash(MainHash);
    TEval threaded;
    EXPECT_EQ(search(game(c.t, c.fen), 10, &threaded), alone);
    // Each shot wins a man at least; helpers that went deeper may have
    // found more, so the values need not be equal.
    EXPECT_GE(single.min, 80);
    EXPECT_GE(threaded.min, 80);
  }
}

}  // namespace
}  // namespace veltra
