// Exercises from games: the combination test on a game's main line, the
// judgement of a searched position (a known shot is taken, a position where
// two moves win and a quiet one are not), the exercise game, and the
// training's right/wrong answers, score and repetition.
#include "app/exercises.h"

#include <gtest/gtest.h>

#include "app/codepage.h"
#include "app/engine_games.h"
#include "app/language.h"
#include "engine/board/bitboard.h"
#include "engine/engine_file.h"
#include "engine/search/hash.h"
#include "engine/search/search.h"
#include "game/pdn_reader.h"
#include "rules/notation.h"
#include "rules/position_text.h"

namespace veltra {
namespace {

// White to move: e3-d4! c5xe3 f2xd4xf6 wins a man; every other move loses
// one or gains nothing.
constexpr const char* kShot = "W:Wc3,e3,f2,g1:Ba7,b8,c5,e5";

std::string texts(const std::vector<TMove>& line) {
  std::string s;
  for (const TMove& m : line) s += (s.empty() ? "" : " ") + MoveToText(m, kRussian, kNotationFull, "x");
  return s;
}

TGame gameFrom(const char* fen, const std::string& moves) {
  TGame g;
  ClearGame(g, kRussian);
  ReadPdnGame({"[GameType \"25\"]", std::string("[FEN \"") + fen + "\"]", "[White \"Ann\"]", "[Black \"Bob\"]"}, moves, g,
              kRussian);
  return g;
}

class ExercisesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(init64masks());
    AllocateMainHash(4);
  }
  ExercisesTest() : saved_(SearchSettings) {
    SearchSettings.ThreadsCount = 1;
    SearchSettings.UseLearning = false;
    SearchSettings.Learning = false;
    TEngineParams p;
    std::string error;
    // Material only: a man 100, a king 250.
    EXPECT_TRUE(ParseEngineText("m\r\n.100 100 100 100\r\n.250 250 250 250\r\n", "m.eng", p.EvalFunc, &error)) << error;
    search = EngineFixedDepthSearch(EngineGameParams(p.EvalFunc));
  }
  ~ExercisesTest() override { SearchSettings = saved_; }

  TPositionAnalysis analyse(const char* fen, int depth = 9) {
    TGame g = gameFrom(fen, "*");
    GoToNode(g, 0);
    return search(g, depth);
  }

  TFixedDepthSearch search;

 private:
  TSearchSettings saved_;
};

TEST_F(ExercisesTest, AKnownShotIsTakenWithItsSolution) {
  const TPositionAnalysis a = analyse(kShot);
  TBoard b;
  TDColor side = white;
  FenToPosition(kRussian, kShot, b.b, side);
  ASSERT_EQ(JudgeExercise(b, side, kRussian, a, 100), TExerciseVerdict::Taken);
  EXPECT_EQ(texts(SolutionLine(b, side, kRussian, a.roots[0].line, 100)), "e3-d4 c5xe3 f2xf6");
  // The line goes on to where the gain is complete, not beyond.
  EXPECT_GT(a.roots[0].line.size(), 3u);
  // Asking for three men, it gains too little.
  EXPECT_EQ(JudgeExercise(b, side, kRussian, a, 300), TExerciseVerdict::NoGain);
}

TEST_F(ExercisesTest, QuietPositionsAndPlainCapturesAreNotTaken) {
  TBoard start = StartBoard(kRussian);
  TGame g;
  ClearGame(g, kRussian);
  PackBoard(start, g.StartBoard);
  GoToNode(g, 0);
  const TPositionAnalysis quiet = search(g, 7);
  ASSERT_GT(quiet.roots.size(), 1u);
  EXPECT_EQ(JudgeExercise(start, white, kRussian, quiet, 100), TExerciseVerdict::NoGain);
  // A loose man picked up: the capture alone gains and nothing takes back.
  const char* loose = "W:Wc3,h2:Bd4,h8";
  TBoard b;
  TDColor side = white;
  FenToPosition(kRussian, loose, b.b, side);
  TPositionAnalysis a = analyse(loose);
  ASSERT_EQ(a.roots.size(), 1u);  // the capture is compulsory
  EXPECT_EQ(JudgeExercise(b, side, kRussian, a, 100), TExerciseVerdict::OnlyMove);
  a.roots.push_back({a.roots[0].move, -100, {}});  // as if another move were there
  EXPECT_EQ(JudgeExercise(b, side, kRussian, a, 100), TExerciseVerdict::LoosePiece);
}

TEST(Exercises, OnlyOneMoveMayWin) {
  TBoard b;
  TDColor side = white;
  FenToPosition(kRussian, kShot, b.b, side);
  auto roots = [&](std::vector<int16_t> values) {
    TPositionAnalysis a;
    a.depth = 9;
    TMoveList list;
    int count = 0;
    GenerateMoves(b, side, list, kRussian, count);
    for (size_t i = 0; i < values.size(); ++i) a.roots.push_back({list[static_cast<int>(i) % count], values[i], {}});
    return a;
  };
  EXPECT_EQ(JudgeExercise(b, side, kRussian, roots({110, 105, -100}), 100), TExerciseVerdict::TwoWinners);
  EXPECT_EQ(JudgeExercise(b, side, kRussian, roots({110, 80, -100}), 100), TExerciseVerdict::TwoWinners);  // too close
  EXPECT_EQ(JudgeExercise(b, side, kRussian, roots({1990, 1980}), 100), TExerciseVerdict::TwoWinners);   // two wins
  EXPECT_EQ(JudgeExercise(b, side, kRussian, roots({110, 0, -100}), 100), TExerciseVerdict::Taken);
  EXPECT_EQ(JudgeExercise(b, side, kRussian, roots({110}), 100), TExerciseVerdict::OnlyMove);
}

TEST_F(ExercisesTest, GamesGiveOneExercisePerCombination) {
  // The shot as played, then quiet moves.
  TGame g = gameFrom(kShot, "1. e3-d4 c5xe3 2. f2xd4xf6 a7-b6 3. f6-g7 b6-c5 *");
  ASSERT_EQ(MainLineLength(g), 6);
  const std::vector<int32_t> candidates = CombinationCandidates(g, 100);
  ASSERT_FALSE(candidates.empty());
  EXPECT_EQ(candidates.front(), 0);  // the start position
  TExerciseStats stats;
  g.DBGameNo = 12;
  const std::vector<TGame> found = FindExercises(g, search, TExerciseOptions{}, "club", stats);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(stats.games, 1);
  EXPECT_EQ(stats.exercises, 1);
  const TGame& e = found[0];
  EXPECT_EQ(e.WhiteName, "Ann");
  EXPECT_EQ(e.CommentsAft[0], "From club game 12, move 1");
  EXPECT_EQ(MainLineLength(e), 3);
  EXPECT_EQ(e.StartBoard, g.StartBoard);

  // Another variant asked for: the game is not looked at.
  TExerciseStats none;
  TExerciseOptions italian;
  italian.Variant = kItalian;
  EXPECT_TRUE(FindExercises(g, search, italian, "club", none).empty());
  EXPECT_EQ(none.games, 0);
  // A game without captures has no candidates.
  EXPECT_TRUE(CombinationCandidates(gameFrom("W:Wc3:Bf6", "1. c3-d4 f6-e5 *"), 100).empty());
}

// The source line of an exercise reads back from the comment the maker
// writes, whatever the source's name, and is said in the user's language;
// another comment is shown as it is.
TEST(Exercises, SourceLineReadsBackInTheUsersLanguage) {
  for (const TExerciseSource& s : {TExerciseSource{"club", 12, 17}, TExerciseSource{"a game 5, move 3", 1, 40},
                                   TExerciseSource{"%2 odd, move", 123456, 1}}) {
    const std::string comment = ExerciseSourceComment(s);
    EXPECT_EQ(ParseExerciseSource(comment), s) << comment;
  }
  EXPECT_EQ(ExerciseSourceComment({"club", 12, 17}), "From club game 12, move 17");
  for (const char* other : {"", "A nice shot", "From club, move 17", "From club game 12, move", "From  game 1, move 2",
                            "From club game x, move 17", "From club game 12, move 17 (2)"})
    EXPECT_FALSE(ParseExerciseSource(other)) << other;

  ResetLanguage();
  EXPECT_EQ(ExerciseSourceLine("From club game 12, move 17"), "From club game 12, move 17");
  EXPECT_EQ(ExerciseSourceLine("A nice shot"), "A nice shot");
  ASSERT_TRUE(ReadLanguageFile(VELTRA_DATA_DIR "Languages/Russian.txt"));
  // The texts are 8-bit, in the code page of the Russian file.
  auto utf8 = [](const std::string& text) { return CodePageToUtf8(text, kDefaultCodePage); };
  EXPECT_EQ(utf8(ExerciseSourceLine("From club game 12, move 17")), "Из club, партия 12, ход 17");
  EXPECT_EQ(utf8(ExerciseSourceLine("From %2 odd game 3, move 9")), "Из %2 odd, партия 3, ход 9");
  EXPECT_EQ(ExerciseSourceLine("A nice shot"), "A nice shot");
  ResetLanguage();
}

TEST(ExerciseTrainer, RightWrongScoreAndRepeats) {
  // Four exercises, each the shot (solution three moves long).
  std::vector<TGame> set;
  for (int i = 0; i < 4; ++i) {
    TGame g = gameFrom(kShot, "1. e3-d4 c5xe3 2. f2xd4xf6 *");
    g.DBGameNo = i + 1;
    set.push_back(g);
  }
  TExerciseTrainer t(set);
  auto move = [&](const std::string& text) {
    TMoveList list;
    int count = 0;
    GenerateMoves(t.Board(), t.SideToMove(), list, kRussian, count);
    const int k = FindMoveByText(text, list, count, kRussian);
    EXPECT_GT(k, 0) << text;
    return list[k - 1];
  };
  // Exercise 0 solved: the defence is played after the first move.
  ASSERT_EQ(t.Current(), 0);
  EXPECT_EQ(t.Play(move("e3-d4")), TExerciseTrainer::TAnswer::Right);
  EXPECT_EQ(t.Played().size(), 2u);
  EXPECT_EQ(t.SideToMove(), white);
  EXPECT_EQ(t.Play(move("f2xd4xf6")), TExerciseTrainer::TAnswer::Solved);
  EXPECT_EQ(t.FirstTry(), 1);
  t.Next();
  // Exercise 1 missed: it comes back after three others.
  ASSERT_EQ(t.Current(), 1);
  EXPECT_EQ(t.Play(move("c3-b4")), TExerciseTrainer::TAnswer::Wrong);
  EXPECT_EQ(t.Play(move("e3-d4")), TExerciseTrainer::TAnswer::NoExercise);  // the attempt is over
  t.Next();
  std::vector<int> order;
  for (int guard = 0; guard < 10 && !t.Done(); ++guard) {
    order.push_back(t.Current());
    t.Play(move("e3-d4"));
    EXPECT_EQ(t.Play(move("f2xd4xf6")), TExerciseTrainer::TAnswer::Solved);
    t.Next();
  }
  EXPECT_EQ(order, (std::vector<int>{2, 3, 1}));
  EXPECT_EQ(t.Attempted(), 4);
  EXPECT_EQ(t.FirstTry(), 3);  // the repeated one does not count as first try
  EXPECT_EQ(t.Solved(), 4);
}

TEST(ExerciseTrainer, LeavingAnExerciseBringsItBack) {
  std::vector<TGame> set(5, gameFrom(kShot, "1. e3-d4 c5xe3 2. f2xd4xf6 *"));
  TExerciseTrainer t(set);
  t.Next();  // skipped unsolved
  std::vector<int> order;
  while (!t.Done() && order.size() < 10) {
    order.push_back(t.Current());
    if (t.Current() == 0) break;
    t.Next();
  }
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 0}));
}

}  // namespace
}  // namespace veltra
