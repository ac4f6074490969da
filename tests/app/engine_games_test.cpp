// Engine-against-engine games: the texts of round files and crosstables,
// PlayEngineGame, the engine match and tournament on small databases at a
// low depth, and the window's workers (Autoplay, a match stopped midway).
// EngineGameThreadsTest also runs under ThreadSanitizer (scripts/test-tsan).
#include "app/engine_games.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "app/engine_game_threads.h"
#include "app/engine_setup.h"
#include "app/language.h"
#include "app/move_input.h"
#include "app/program_folder.h"
#include "app/result_rules.h"
#include "app/settings.h"
#include "engine/board/bitboard.h"
#include "engine/search/hash.h"
#include "engine/search/search.h"
#include "game_window_fakes.h"
#include "rules/notation.h"
#include "rules/position_text.h"
#include "temp_folder.h"

namespace veltra {
namespace {

using testing::FakeServices;
using testing::FakeView;
using testing::TempFolder;

// ---- Texts ------------------------------------------------------------------------

TEST(EngineGameTexts, RoundFileLinesAndScores) {
  // 5 positions, 10 games: 6 wins, 2 losses, 2 draws score 14 of 20.
  EXPECT_EQ(MatchFunctionLines(3, 6, 2, 2), "\nfunction 3\n+6-2=2\n14/20 =70%\n");
  EXPECT_EQ(MatchScoreText(6, 2, 2), "+6-2=2 (70%)");
  EXPECT_EQ(MatchScoreText(0, 0, 1), "+0-0=1 (50%)");
  EXPECT_EQ(MatchScoreText(0, 0, 0), "+0-0=0 (0%)");
  EXPECT_EQ(TournamentPairLine("a-1", "a-2", 1, 0, 1), "a-1 - a-2 +1-0=1   3/4 =75%");
  EXPECT_EQ(TournamentPairLine("x", "y", 0, 1, 2), "x - y +0-1=2   2/6 =33%");
  EXPECT_EQ(EngineClockText(18000), "00:03:00");
  EXPECT_EQ(EngineClockText(366199), "01:01:01");
  EXPECT_EQ(EngineClockText(-5), "00:00:00");
}

TEST(EngineGameTexts, CrosstableRows) {
  // Three sets: "*" on the row's own column, its two scores summed after " = ".
  EXPECT_EQ(CrosstableRow("pre-2", {3, 0, 1}, 1, 4), "         pre-2    3   *   1 = 4");
  // A name of 14 characters fills the 15 columns; a longer one pushes the
  // columns to the right, nothing is cut.
  EXPECT_EQ(CrosstableRow("abcdefghijklmn", {0, 12}, 0, 12), "abcdefghijklmn    *  12 = 12");
  EXPECT_EQ(CrosstableRow("abcdefghijklmnopq", {0, 12}, 0, 12), "abcdefghijklmnopq    *  12 = 12");
  EXPECT_EQ(CrosstableRow("n", {12345, 0}, 1, 12345), "             n 12345   * = 12345");
}

// ---- Games on small databases ------------------------------------------------------------

// A tiny parameter set: material only, the king worth `king` hundredths of a man.
std::string tinyEngine(const std::string& name, int king) {
  return name + "\r\n.100 100 100 100\r\n." + std::to_string(king) + " " + std::to_string(king) + " " +
         std::to_string(king) + " " + std::to_string(king) + "\r\n";
}

// Russian games of `moves` (each a list of moves in full notation) as a database.
void writeSortition(const std::string& path, const std::vector<std::vector<std::string>>& openings) {
  TVeltraDB db;
  ASSERT_TRUE(CreateDatabase(path, db));
  for (const auto& line : openings) {
    TGame g;
    ClearGame(g, kRussian);
    g.CurBoard = StartBoard(kRussian);
    PackBoard(g.CurBoard, g.StartBoard);
    GoToNode(g, 0);
    for (const std::string& text : line) {
      TMoveList list;
      const int count = LegalMoves(g.CurBoard, g.SideToMove, kRussian, list);
      int found = -1;
      for (int i = 0; i < count; ++i)
        if (MoveToText(list[i], kRussian, kNotationFull, ":") == text || MoveToText(list[i], kRussian, kNotationFull, "-") == text)
          found = i;
      ASSERT_GE(found, 0) << text;
      GoToNode(g, AddMove(g, list[found], g.CurMovPos));
    }
    g.WhiteName = "w";
    g.BlackName = "b";
    g.Header.Result = kResultDraw;  // a result of the source game is not the engine game's
    ASSERT_TRUE(WriteGame(g, 0, db, true)) << db.LastError;
  }
  ASSERT_TRUE(CloseDatabase(db));
}

class RecordingSink : public TEngineGamesSink {
 public:
  void GameChanged(const TGame& game, const TEngineClock&) override { ++changes; last = game; }
  void GameFinished(const TGame&) override { ++finished; }
  void Message(const std::string& text, bool toPanel) override { messages.push_back((toPanel ? "panel: " : "box: ") + text); }
  int changes = 0, finished = 0;
  TGame last;
  std::vector<std::string> messages;
};

class EngineGamesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(init64masks());
    AllocateMainHash(4);
  }
  EngineGamesTest() : savedSearch_(SearchSettings) {
    ResetLanguage();
    SearchSettings.ThreadsCount = 1;
    SearchSettings.UseLearning = false;
    SearchSettings.Learning = false;
    env.Shared = &shared;
    env.Sink = &sink;
    env.Level = 2;
    // Fixed depth: a per-move time that never ends a search.
    env.Clock.MovesPerControl = 1;
    env.Clock.BaseTime = {50000000, 50000000};
    env.Clock.Reset();
  }
  ~EngineGamesTest() override { SearchSettings = savedSearch_; }

  TEngineParams tiny(const std::string& name, int king) {
    TEngineParams p;
    std::string error;
    EXPECT_TRUE(ParseEngineText(tinyEngine(name, king), name + ".eng", p.EvalFunc, &error)) << error;
    return EngineGameParams(p.EvalFunc);
  }

  TempFolder folder;
  TEngineShared shared;
  RecordingSink sink;
  TEngineGameEnv env;

 private:
  TSearchSettings savedSearch_;
};

TEST_F(EngineGamesTest, GameFromPositionWithoutMovesEndsAtOnce) {
  TGame g;
  ClearGame(g, kRussian);
  TDColor side = white;
  FenToPosition(kRussian, "W:Wa1:Bb2,c3.", g.CurBoard.b, side);  // White is blocked
  PackBoard(g.CurBoard, g.StartBoard);
  env.Clock.MovesPerControl = 0;
  env.Clock.BaseTime = {18000, 18000};
  env.Clock.Reset();
  const TEngineParams e = tiny("t", 250);
  const TEngineGameOutcome out = PlayEngineGame(g, e, e, false, env);
  EXPECT_EQ(out.Code, kBlackWon);
  EXPECT_EQ(g.Header.Result, kResultBlackWins);  // a side without moves: kept even without storing
  EXPECT_EQ(g.CommentsAft[0], "lost");
  EXPECT_EQ(g.CommentsBef[0], "00:03:00-00:03:00");
  EXPECT_EQ(sink.messages, std::vector<std::string>{"box: Black win!"});
}

TEST_F(EngineGamesTest, CountUpClocksNeverDecideAndMovesCarryTheirSearch) {
  // "10 sec" per move: the clocks count up from 0 and the rules end the game.
  TGame g;
  ClearGame(g, kRussian);
  TDColor side = white;
  FenToPosition(kRussian, "W:Wa1,c1,e1:Bh8,f8.", g.CurBoard.b, side);
  PackBoard(g.CurBoard, g.StartBoard);
  env.Clock.MovesPerControl = 1;
  env.Clock.BaseTime = {1000, 1000};
  env.Clock.Reset();
  const TEngineParams e = tiny("t", 250);
  const TEngineGameOutcome out = PlayEngineGame(g, e, e, true, env);
  EXPECT_FALSE(out.Stopped);
  ASSERT_GE(out.Code, kWhiteWon);
  ASSERT_LE(out.Code, kBlackWon);
  EXPECT_EQ(g.Header.Result, out.Code);  // stored with the match flag, never a time-out
  EXPECT_GT(g.Header.LastMove, 1);
  const auto kids = ChildLists(g);
  ASSERT_FALSE(kids[0].empty());
  EXPECT_EQ(g.CommentsBef[kids[0].front()].size(), std::string("00:00:00-00:00:00").size());
  // A searched move among several carries "value/depth - time".
  bool searched = false;
  for (const std::string& c : g.CommentsAft) searched = searched || (c.find('/') != std::string::npos && c.find(" - ") != std::string::npos);
  EXPECT_TRUE(searched);
  EXPECT_TRUE(sink.messages.empty());  // matches announce nothing
}

TEST_F(EngineGamesTest, TwoRoundTournamentOfThreeSets) {
  const std::string f = folder.dir();
  writeSortition(f + "sort.vmd", {{"c3-d4", "f6-g5"}, {"c3-b4", "b6-a5"}, {"e3-f4", "h6-g5"}});
  folder.write("a.eng", tinyEngine("alpha", 200));
  folder.write("b.eng", tinyEngine("beta", 250));
  folder.write("c.eng", tinyEngine("gamma", 300));
  TVeltraDB sortition, games;
  ASSERT_TRUE(OpenDatabase(f + "sort.vmd", sortition, false));
  ASSERT_TRUE(CreateDatabase(f + "games.vmd", games));
  TEnginesTournamentOptions o;
  o.Folder = f;
  o.Engines = {f + "a.eng", f + "b.eng", f + "c.eng"};
  o.Games = 3;
  o.Functions = 3;
  o.Best = 1;
  o.NamePrefix = "pre";
  o.Rounds = 2;
  o.Seed = 7;
  std::string base;
  ASSERT_TRUE(ParseEngineText(tinyEngine("base", 250), "base.eng", o.Base, nullptr));
  const TEnginesTournamentResult r = RunEnginesTournament(o, sortition, games, env);
  ASSERT_TRUE(r.Ok) << (sink.messages.empty() ? "" : sink.messages.back());
  // 2 rounds x 3 positions x 3 pairs x 2 games, every one stored.
  EXPECT_EQ(games.DBSize, 36);
  EXPECT_EQ(sink.finished, 36);
  TGame first;
  ASSERT_TRUE(ReadGame(games, 1, false, first));
  EXPECT_EQ(first.Tournament, "1/ 1 vs 2");
  EXPECT_EQ(first.WhiteName, "alpha");
  EXPECT_EQ(first.BlackName, "beta");
  EXPECT_EQ(first.Header.Round, 1);
  EXPECT_EQ(first.Header.Subround, 1);
  EXPECT_NE(first.Header.Result, kResultNone);
  TGame second;
  ASSERT_TRUE(ReadGame(games, 2, false, second));
  EXPECT_EQ(second.WhiteName, "beta");
  EXPECT_EQ(second.Header.Subround, 2);
  // Round 2 keeps the best and breeds the two others as pre-4 and pre-5.
  ASSERT_EQ(r.Field.size(), 3u);
  EXPECT_TRUE(std::filesystem::exists(f + "pre-4.eng"));
  EXPECT_TRUE(std::filesystem::exists(f + "pre-5.eng"));
  EXPECT_TRUE(std::filesystem::exists(f + "alpha.eng"));
  int points = 0;
  for (const TTournamentEntry& e : r.Field) points += e.Total;
  EXPECT_EQ(points, 36);  // 18 games of the last round, two points each
  EXPECT_GE(r.Field[0].Total, r.Field[1].Total);
  EXPECT_GE(r.Field[1].Total, r.Field[2].Total);
  const std::string round1 = folder.read("Round1.txt");
  EXPECT_NE(round1.find("alpha - beta +"), std::string::npos);
  EXPECT_NE(round1.find("Table after round 3, 2/3\n"), std::string::npos);
  EXPECT_NE(round1.find("\n1."), std::string::npos);
  const std::string tb = folder.read("Round2tb.txt");
  EXPECT_NE(tb.find("] Table after round 2, 2/3\n"), std::string::npos);
  EXPECT_NE(tb.find("   *   "), std::string::npos);
  CloseDatabase(sortition);
  CloseDatabase(games);
}

TEST_F(EngineGamesTest, MatchRoundWritesScoresAndBredFiles) {
  const std::string f = folder.dir();
  writeSortition(f + "sort.vmd", {{"c3-d4", "f6-g5"}});
  folder.write("1.eng", tinyEngine("one", 300));
  TVeltraDB sortition, games;
  ASSERT_TRUE(OpenDatabase(f + "sort.vmd", sortition, false));
  ASSERT_TRUE(CreateDatabase(f + "games.vmd", games));
  TEnginesMatchOptions o;
  o.Folder = f;
  o.Rounds = 1;
  o.Seed = 3;
  ASSERT_TRUE(ParseEngineText(tinyEngine("base", 250), "base.eng", o.Base, nullptr));
  ASSERT_TRUE(RunEnginesMatch(o, sortition, games, env));
  EXPECT_EQ(games.DBSize, 20);  // ten sets, two games each
  TGame g;
  ASSERT_TRUE(ReadGame(games, 1, false, g));
  EXPECT_EQ(g.WhiteName, "one");
  EXPECT_EQ(g.BlackName, "base");
  EXPECT_EQ(g.Tournament, "1");
  const std::string round = folder.read("Round1.txt");
  for (int i = 1; i <= 10; ++i) EXPECT_NE(round.find("function " + std::to_string(i) + "\n"), std::string::npos) << i;
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(f))
    if (entry.path().filename().string().find("#1_") != std::string::npos) ++files;
  EXPECT_EQ(files, 10);
  CloseDatabase(sortition);
  CloseDatabase(games);
}

TEST_F(EngineGamesTest, BadInputEndsWithAMessage) {
  const std::string f = folder.dir();
  writeSortition(f + "sort.vmd", {{"c3-d4"}});
  folder.write("bad.eng", "bad\r\n.x y\r\n");
  TVeltraDB sortition, games;
  ASSERT_TRUE(OpenDatabase(f + "sort.vmd", sortition, false));
  ASSERT_TRUE(CreateDatabase(f + "games.vmd", games));
  TEnginesTournamentOptions o;
  o.Folder = f;
  o.Functions = 2;
  o.Engines = {f + "bad.eng"};
  EXPECT_FALSE(RunEnginesTournament(o, sortition, games, env).Ok);
  ASSERT_FALSE(sink.messages.empty());
  EXPECT_NE(sink.messages.back().find("bad.eng"), std::string::npos) << sink.messages.back();
  // A round file that cannot be written.
  o.Engines.clear();
  o.Folder = f + "missing/";
  EXPECT_FALSE(RunEnginesTournament(o, sortition, games, env).Ok);
  EXPECT_EQ(sink.messages.back(), "box: Cannot write " + f + "missing/Round1.txt");
  TEnginesMatchOptions m;
  m.Folder = f + "missing/";
  EXPECT_FALSE(RunEnginesMatch(m, sortition, games, env));
  // An empty sortition database.
  TVeltraDB empty;
  ASSERT_TRUE(CreateDatabase(f + "empty.vmd", empty));
  o.Folder = f;
  EXPECT_FALSE(RunEnginesTournament(o, empty, games, env).Ok);
  EXPECT_EQ(games.DBSize, 0);
  CloseDatabase(empty);
  CloseDatabase(sortition);
  CloseDatabase(games);
}

// ---- The window's workers -------------------------------------------------------------------

class EngineGameThreadsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(init64masks());
    AllocateMainHash(4);
  }
  EngineGameThreadsTest()
      : savedSettings_(Settings), savedFolder_(ProgramFolder), savedVariant_(GameSettings.CurrentVariant),
        savedEngine_(VariantEngines[kRussian]), savedSearch_(SearchSettings) {
    ResetLanguage();
    ProgramFolder = folder.dir();
    Settings = DefaultSettings(ProgramFolder);
    Settings.Learning = false;
    Settings.UseLearning = false;
    ApplyEngineSettings(Settings);
    VariantEngines[kRussian].UseBook = false;
    EXPECT_TRUE(ParseEngineText(tinyEngine("tiny", 250), "tiny.eng", VariantEngines[kRussian].EvalFunc, nullptr));
    window = std::make_unique<TGameWindow>(view, services);
    window->Resize(1000, 700);
    window->RandomBelow = [](uint32_t) { return 0u; };
    window->SetEngine(&engine);
    window->NewGame(0);
    window->SetLevel(5);        // Level C
    window->SetTimeControl(8);  // 10 sec per move
  }
  ~EngineGameThreadsTest() override {
    window->StopEngine();
    Settings = savedSettings_;
    ProgramFolder = savedFolder_;
    GameSettings.CurrentVariant = savedVariant_;
    VariantEngines[kRussian] = savedEngine_;
    SearchSettings = savedSearch_;
  }

  // Runs the window's timer until `done` holds; false after a minute.
  bool tickUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      window->Tick();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }

  TempFolder folder;
  FakeView view;
  FakeServices services;
  std::unique_ptr<TGameWindow> window;
  TEngineThreads engine;  // destroyed before the window

 private:
  TSettings savedSettings_;
  std::string savedFolder_;
  TypeOfGame savedVariant_;
  TEngineParams savedEngine_;
  TSearchSettings savedSearch_;
};

TEST_F(EngineGameThreadsTest, AutoplayPlaysTheGameOutInTheWindow) {
  TGame& g = window->Game();
  TDColor side = white;
  FenToPosition(kRussian, "W:Wa1,c1:Bh8.", g.CurBoard.b, side);
  PackBoard(g.CurBoard, g.StartBoard);
  window->PrepareEngineGames();
  EXPECT_FALSE(window->AnalysisMode);
  EXPECT_EQ(view.stopText, "STOP!");
  ASSERT_TRUE(StartAutoplay(*window, engine));
  EXPECT_TRUE(window->GameAnalysisRunning());  // the game is the worker's
  window->EngineIdle.Wait();
  window->Tick();
  EXPECT_FALSE(window->EngineRunning());
  EXPECT_FALSE(window->GameAnalysisRunning());
  EXPECT_EQ(view.stopText, "Start!");
  const TGame& played = window->Game();
  ASSERT_GT(played.Header.LastMove, 0);
  const std::string& last = played.CommentsAft[played.CurMovPos];
  EXPECT_TRUE(last == "won" || last == "draw" || last == "lost") << last;
  EXPECT_EQ(window->Clock.ClockRunning, false);
}

TEST_F(EngineGameThreadsTest, StopEndsAMatchBetweenMoves) {
  const std::string f = folder.dir();
  writeSortition(f + "sort.vmd", {{"c3-d4", "f6-g5"}, {"c3-b4"}});
  TEnginesMatchThread::Input in;
  in.Sortition = std::make_shared<TVeltraDB>();
  in.Games = std::make_shared<TVeltraDB>();
  ASSERT_TRUE(OpenDatabase(f + "sort.vmd", *in.Sortition, false));
  ASSERT_TRUE(CreateDatabase(f + "games.vmd", *in.Games));
  in.Options.Folder = f;
  in.Options.Base = VariantEngines[kRussian].EvalFunc;
  in.Options.Seed = 5;  // Rounds 0: the match runs until stopped
  window->PrepareEngineGames();
  ASSERT_TRUE(StartEnginesMatch(*window, engine, std::move(in)));
  // The window shows the match game as it is played.
  ASSERT_TRUE(tickUntil([&] { return window->Game().Header.LastMove > 4; }));
  window->StopButton();
  ASSERT_TRUE(tickUntil([&] { return !window->EngineRunning(); }));
  window->Tick();
  EXPECT_TRUE(window->EngineIdle.IsSet());
  EXPECT_EQ(view.stopText, "Start!");
  EXPECT_TRUE(std::filesystem::exists(f + "Round1.txt"));
  // The worker closed the games database; what it stored reads back.
  TVeltraDB games;
  ASSERT_TRUE(OpenDatabase(f + "games.vmd", games, false));
  EXPECT_LT(games.DBSize, 20);
  CloseDatabase(games);
}

}  // namespace
}  // namespace veltra
