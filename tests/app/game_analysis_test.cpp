// Whole-game analysis with a scripted search: the marks and notes a move
// earns, the order of the positions, the sides, the engine's lines, the
// summary and stopping.
#include "app/game_analysis.h"

#include <gtest/gtest.h>

#include <map>

#include "app/language.h"
#include "game/pdn_reader.h"
#include "rules/notation.h"

namespace veltra {
namespace {

// What the scripted search answers in the position after `ply` moves.
struct Script {
  int depth = 9;
  std::vector<std::pair<std::string, int16_t>> roots;  // move text and value, best first
  std::vector<std::string> line;                       // the best move's line after the move
};

int plyOf(const TGame& game) {
  int ply = 0;
  for (int32_t n = game.CurMovPos; n != 0; n = game.Moves[n].parent) ++ply;
  return ply;
}

TMove moveByText(const TBoard& board, TDColor side, const std::string& text) {
  TMoveList list;
  int count = 0;
  GenerateMoves(board, side, list, kRussian, count);
  const int k = FindMoveByText(text, list, count, kRussian);
  EXPECT_GT(k, 0) << text;
  return k > 0 ? list[k - 1] : TMove();
}

// A search that answers from the scripts and records the plies it was asked.
TPositionSearch scripted(const std::map<int, Script>& scripts, std::vector<int>* asked = nullptr) {
  return [scripts, asked](const TGame& game, int64_t, int64_t) {
    const int ply = plyOf(game);
    if (asked) asked->push_back(ply);
    TPositionAnalysis a;
    const auto it = scripts.find(ply);
    if (it == scripts.end()) return a;
    a.depth = it->second.depth;
    for (const auto& [text, value] : it->second.roots) {
      TAnalysedRoot r;
      r.move = moveByText(game.CurBoard, game.SideToMove, text);
      r.eval = value;
      r.line.push_back(r.move);
      a.roots.push_back(r);
    }
    TBoard board = game.CurBoard;
    TDColor side = game.SideToMove;
    MakeMove(a.roots[0].move, board, kRussian);
    side = Opponent(side);
    for (const std::string& text : it->second.line) {
      a.roots[0].line.push_back(moveByText(board, side, text));
      MakeMove(a.roots[0].line.back(), board, kRussian);
      side = Opponent(side);
    }
    return a;
  };
}

TGame russianGame(const std::string& moves) {
  TGame g;
  ClearGame(g, kRussian);
  ReadPdnGame({"[GameType \"25\"]"}, moves, g, kRussian);
  return g;
}

std::vector<std::string> childTexts(const TGame& g, int32_t node) {
  TMoveChildren c;
  GetChildren(node, g, c);
  std::vector<std::string> out;
  for (int i = 1; i <= c.count; ++i) out.push_back(MoveToText(g.Moves[c.idx[i]], kRussian, kNotationFull, "-"));
  return out;
}

TEST(GameAnalysis, MarksAndNotesOfAMove) {
  struct Case {
    const char* name;
    int depth;
    std::vector<std::pair<std::string, int16_t>> roots;  // the game's move is c3-d4
    int mark;                                             // expected move mark of c3-d4
    std::string comment;                                  // expected comment after it
    bool engineMoveAdded;
  };
  const Case cases[] = {
      {"best by more than 50", 9, {{"c3-d4", 60}, {"e3-f4", 9}}, 2, "", false},
      {"best by 50 only", 9, {{"c3-d4", 60}, {"e3-f4", 10}}, 0, "", false},
      {"best but losing", 9, {{"c3-d4", -10}, {"e3-f4", -80}}, 0, "", false},
      {"best of a single move", 9, {{"c3-d4", 60}}, 0, "", false},
      {"20 worse", 9, {{"e3-f4", 20}, {"c3-d4", 0}}, 0, "", false},
      {"21 worse", 9, {{"e3-f4", 21}, {"c3-d4", 0}}, 0, "0.00/9 ", true},
      {"50 worse", 9, {{"e3-f4", 50}, {"c3-d4", 0}}, 0, "0.00/9 ", true},
      {"51 worse", 9, {{"e3-f4", 51}, {"g3-h4", 30}, {"c3-d4", 0}}, 5, "0.00/9 ", true},
      {"a shallow search judges nothing", 7, {{"e3-f4", 300}, {"c3-d4", 0}}, 0, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TGame g = russianGame("1. c3-d4 *");
    TGameAnalysisOptions options;
    const TGameAnalysisResult r = AnalyseGame(g, options, scripted({{0, Script{c.depth, c.roots, {}}}}));
    EXPECT_EQ(MoveMark(g.Moves[1]), c.mark);
    EXPECT_EQ(g.CommentsAft[1], c.comment);
    EXPECT_EQ(childTexts(g, 0).size(), c.engineMoveAdded ? 2u : 1u);
    EXPECT_EQ(r.positions, c.depth > 7 ? 1 : 0);
  }
}

TEST(GameAnalysis, WeakerMoveGetsTheEngineMoveAndItsLine) {
  TGame g = russianGame("1. c3-d4 f6-g5 2. g3-h4 *");
  const std::map<int, Script> scripts = {
      {2, Script{10, {{"b2-c3", 40}, {"g3-h4", -30}}, {"g5-f4", "e3xg5"}}},
  };
  TGameAnalysisOptions options;
  const TGameAnalysisResult r = AnalyseGame(g, options, scripted(scripts));
  EXPECT_EQ(r.positions, 1);
  const int32_t h4 = 3;
  EXPECT_EQ(MoveMark(g.Moves[h4]), 5);
  EXPECT_EQ(g.CommentsAft[h4], "-0.30/10 ");
  // The engine's move beside the game's, with its value and the rest of its line.
  ASSERT_EQ(childTexts(g, 2), (std::vector<std::string>{"g3-h4", "b2-c3"}));
  TMoveChildren c;
  GetChildren(2, g, c);
  const int32_t engineMove = c.idx[2];
  EXPECT_EQ(g.CommentsAft[engineMove], "0.40");
  EXPECT_EQ(childTexts(g, engineMove), (std::vector<std::string>{"g5-f4"}));
  EXPECT_EQ(g.CurMovPos, 0);

  TGame plain = russianGame("1. c3-d4 f6-g5 2. g3-h4 *");
  options.insertVariations = false;
  AnalyseGame(plain, options, scripted(scripts));
  GetChildren(2, plain, c);
  ASSERT_EQ(c.count, 2);
  EXPECT_TRUE(childTexts(plain, c.idx[2]).empty());
}

TEST(GameAnalysis, FromTheLastMoveBackForTheChosenSides) {
  const std::string moves = "1. c3-d4 f6-g5 2. g3-h4 g7-f6 *";
  std::vector<int> asked;
  TGame g = russianGame(moves);
  TGameAnalysisOptions options;
  AnalyseGame(g, options, scripted({}, &asked));
  EXPECT_EQ(asked, (std::vector<int>{3, 2, 1, 0}));

  asked.clear();
  g = russianGame(moves);
  options.secondSide = false;
  AnalyseGame(g, options, scripted({}, &asked));
  EXPECT_EQ(asked, (std::vector<int>{2, 0}));
  // One side only: twice the time per position (5 minutes over 4 moves).
  EXPECT_EQ(AnalysisTimePerPosition(g, options), 2 * 30000 / 4);
}

TEST(GameAnalysis, SummaryBeforeTheFirstMoveAndStopping) {
  ResetLanguage();
  TGame g = russianGame("1. c3-d4 f6-g5 2. g3-h4 g7-f6 *");
  const std::map<int, Script> scripts = {{3, Script{8, {{"g7-f6", 0}}, {}}}, {2, Script{12, {{"g3-h4", 0}}, {}}}};
  std::atomic<bool> stop{false};
  int searched = 0;
  const TGameAnalysisResult r =
      AnalyseGame(g, TGameAnalysisOptions(), scripted(scripts), &stop, [&](const TGame&, int32_t, const TPositionAnalysis* a) {
        if (a && ++searched == 2) stop = true;  // STOP during the second position
      });
  EXPECT_EQ(searched, 2);
  EXPECT_EQ(r.positions, 1);  // the stopped search is not counted
  EXPECT_EQ(r.depthTotal, 8);
  EXPECT_EQ(g.CommentsBef[1].rfind("Depth=8.0, Time=", 0), 0u) << g.CommentsBef[1];
  EXPECT_EQ(g.CommentsBef[1].substr(g.CommentsBef[1].size() - 4), " sec");
}

}  // namespace
}  // namespace veltra
