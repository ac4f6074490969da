// The engine in the game window: the workers with the real engine, driven
// through the window's commands and its timer as the main window drives
// them. EngineThreadsTest also runs under ThreadSanitizer (scripts/test-tsan).
#include "app/analysis_thread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "app/engine_line.h"
#include "app/engine_setup.h"
#include "app/language.h"
#include "app/move_input.h"
#include "app/program_folder.h"
#include "app/settings.h"
#include "engine/board/bitboard.h"
#include "engine/book/book.h"
#include "engine/search/hash.h"
#include "engine/search/search.h"
#include "platform/child_process.h"
#include "game_window_fakes.h"
#include "rules/notation.h"
#include "rules/position_text.h"
#include "temp_folder.h"

namespace veltra {
namespace {

using testing::FakeServices;
using testing::FakeView;
using testing::TempFolder;

// A window with the engine workers plugged in, on a program folder of its
// own, the Russian engine read from the shipped parameter file; learning off.
class EngineWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(init64masks());
    AllocateMainHash(4);
  }

  EngineWindowTest()
      : savedSettings_(Settings), savedFolder_(ProgramFolder), savedVariant_(GameSettings.CurrentVariant),
        savedEngine_(VariantEngines[kRussian]), savedSearch_(SearchSettings), savedBook_(BookSettings) {
    ResetLanguage();
    ProgramFolder = folder.dir();
    Settings = DefaultSettings(ProgramFolder);
    Settings.Learning = false;
    Settings.UseLearning = false;
    Settings.Sound = true;
    ApplyEngineSettings(Settings);
    std::string name = "Russian.eng", error;
    EXPECT_EQ(ReadEngine(EnginePath(VELTRA_DATA_DIR, kRussian, name), VariantEngines[kRussian].EvalFunc, &error),
              EngineReadStatus::Read)
        << error;
    window = std::make_unique<TGameWindow>(view, services);
    window->Resize(1000, 700);
    window->RandomBelow = [](uint32_t) { return 0u; };
    window->SetEngine(&engine);
    window->NewGame(0);
  }
  ~EngineWindowTest() override {
    window->StopEngine();
    BookClose();
    Settings = savedSettings_;
    ProgramFolder = savedFolder_;
    GameSettings.CurrentVariant = savedVariant_;
    VariantEngines[kRussian] = savedEngine_;
    SearchSettings = savedSearch_;
    BookSettings = savedBook_;
  }

  TGame& game() { return window->Game(); }

  void type(const std::string& text) {
    for (char c : text) window->KeyTyped(c);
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

  // Waits for the worker to end by itself, then one timer tick.
  void finish() {
    window->EngineIdle.Wait();
    window->Tick();
  }

  // The current game set to a Russian position given as FEN.
  void setPosition(const std::string& fen) {
    TGame& g = game();
    ClearGame(g, kRussian);
    TDColor side = white;
    FenToPosition(kRussian, fen, g.CurBoard.b, side);
    g.SideToMove = side;
    g.Header.FirstMove = side;
    PackBoard(g.CurBoard, g.StartBoard);
  }

  // A main line of `plies` moves, each the first legal move.
  void playFirstMoves(int plies) {
    for (int i = 0; i < plies; ++i) {
      TMoveList list;
      ASSERT_GT(LegalMoves(game().CurBoard, game().SideToMove, kRussian, list), 0);
      window->PlayUserMove(list[0]);
    }
  }

  std::string moveText(int32_t node) {
    return MoveToText(game().Moves[node], kRussian, kNotationFull, ":");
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
  TBookSettings savedBook_;
};

using EngineThreadsTest = EngineWindowTest;

TEST_F(EngineThreadsTest, PlayModeReplyReachesTheGameOnlyThroughTheTimer) {
  window->PlayMode();
  window->SetLevel(5);        // Level C
  window->SetTimeControl(5);  // 1 sec
  type("c3-d4");
  ASSERT_EQ(game().CurMovPos, 1);
  EXPECT_TRUE(window->EngineRunning());
  EXPECT_EQ(view.stopText, "STOP!");
  type("f6-g5");  // refused while the engine thinks
  window->EngineIdle.Wait();
  // The worker has ended, but the game is still the window's own: the move
  // waits for the timer.
  EXPECT_TRUE(window->EngineRunning());
  EXPECT_EQ(game().CurMovPos, 1);
  const int sounds = services.sounds;
  window->Tick();
  EXPECT_FALSE(window->EngineRunning());
  ASSERT_EQ(game().CurMovPos, 2);
  EXPECT_EQ(game().Moves[2].parent, 1);
  EXPECT_EQ(game().SideToMove, white);
  EXPECT_EQ(services.sounds, sounds + 1);
  EXPECT_EQ(view.stopText, "Start!");
  EXPECT_EQ(view.search.Label.rfind("Veltra 3.0 [", 0), 0u) << view.search.Label;
  EXPECT_FALSE(view.search.HasRows);  // no results grid in Play mode
  EXPECT_TRUE(window->Clock.ClockRunning);
  // The user's turn again.
  TMoveList list;
  ASSERT_GT(LegalMoves(game().CurBoard, white, kRussian, list), 0);
  window->PlayUserMove(list[0]);
  EXPECT_EQ(game().CurMovPos, 3);
  finish();
  EXPECT_EQ(game().CurMovPos, 4);
}

TEST_F(EngineThreadsTest, EngineMoveThatWinsEndsTheGame) {
  // White (the engine after "Compute!") takes Black's last piece.
  setPosition("W:Wc3:Bd4.");
  window->PlayMode();
  window->Compute();
  finish();
  EXPECT_EQ(moveText(game().CurMovPos), "c3:e5");
  EXPECT_EQ(game().Header.Result, kResultWhiteWins);
  EXPECT_FALSE(window->Clock.ClockRunning);
  EXPECT_EQ(services.shown.back(), "info: White win!");
  // A game that is over gets no further engine move.
  window->Compute();
  finish();
  EXPECT_EQ(game().Header.LastMove, 1);
}

TEST_F(EngineThreadsTest, EngineThatRunsOutOfTimeStopsAndDoesNotMove) {
  window->PlayMode();  // Grandmaster, 3 minutes
  window->Compute();
  EXPECT_TRUE(window->EngineRunning());
  services.now += 18001;
  window->Tick();
  EXPECT_EQ(game().Header.Result, kResultBlackOnTime);
  window->EngineIdle.Wait();
  window->Tick();
  EXPECT_EQ(game().Header.LastMove, 0);
  EXPECT_FALSE(window->EngineRunning());
  EXPECT_EQ(services.shown.back(), "info: Lost by time!");
}

TEST_F(EngineThreadsTest, BookMoveOrSearchByPiecesOnTheBoard) {
  // A book whose only position follows a3-b4, marked "!".
  TBoard after = StartBoard(kRussian);
  TMoveList list;
  const int count = LegalMoves(after, white, kRussian, list);
  const int k = FindMoveByText("a3-b4", list, count, kRussian);
  ASSERT_GT(k, 0);
  MakeMove(list[k - 1], after, kRussian);
  TOpen record;
  record.position = BookKey(after, black, kRussian);
  record.eval = kBookNoEval;
  record.sign = 2;
  const std::string path = folder.dir() + "Books/Russian.cbk";
  folder.write("Books/Russian.cbk", "");
  ASSERT_TRUE(WriteBookFile(path, &record, 1));
  ASSERT_TRUE(BookIni(path));
  VariantEngines[kRussian].UseBook = true;
  BookSettings.BookLevel = 0;

  const struct {
    int minDraughts;
    bool fromBook;
  } cases[] = {{12, true}, {24, true}, {25, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.minDraughts);
    BookSettings.BookMinDraughts = c.minDraughts;
    window->NewGame(0);
    window->PlayMode();
    window->SetLevel(5);
    {
      std::lock_guard<std::mutex> lock(EngineLock);
      SearchInfo.TotalMoves = 0;
    }
    window->Compute();
    finish();
    ASSERT_EQ(game().CurMovPos, 1);
    std::lock_guard<std::mutex> lock(EngineLock);
    if (c.fromBook) {
      EXPECT_EQ(moveText(1), "a3-b4");
      EXPECT_EQ(SearchInfo.TotalMoves, 0);  // no search ran
    } else {
      EXPECT_EQ(SearchInfo.TotalMoves, 7);
    }
  }
}

TEST_F(EngineThreadsTest, StopEndsTheInfiniteAnalysisWithinOneTick) {
  type("c3-d4");
  window->Compute();
  EXPECT_FALSE(window->AnalysisPaused);
  ASSERT_TRUE(tickUntil([&] { return view.searchInfos > 0 && view.search.HasRows; }));
  EXPECT_EQ(view.search.Rows.size(), 7u);
  window->StopButton();
  EXPECT_TRUE(window->AnalysisPaused);
  window->EngineIdle.Wait();
  window->Tick();
  EXPECT_EQ(view.stopText, "Start!");
  EXPECT_FALSE(window->EngineRunning());
  EXPECT_EQ(game().Header.LastMove, 1);  // analysis adds no move
  // Paused: a move does not start it again.
  type("f6-g5");
  EXPECT_FALSE(window->EngineRunning());
}

TEST_F(EngineThreadsTest, NavigationRestartsTheAnalysisOnTheNewPosition) {
  type("c3-d4");
  type("f6-g5");
  window->Compute();
  const auto searchingAt = [&](int32_t node) {
    return tickUntil([&] {
      std::lock_guard<std::mutex> lock(EngineLock);
      return SearchInfo.CurrentGamePos == node && !SearchInfo.Depth.empty();
    });
  };
  ASSERT_TRUE(searchingAt(2));
  window->Back();
  EXPECT_TRUE(window->EngineRunning());
  ASSERT_TRUE(searchingAt(1));
  window->First();
  ASSERT_TRUE(searchingAt(0));
  // "Extended analysis" starts it again with every root move valued.
  window->ToggleExtendedAnalysis();
  EXPECT_TRUE(SearchInfo.AnalyseAll);
  EXPECT_TRUE(window->EngineRunning());
  window->StopButton();
  window->EngineIdle.Wait();
  window->Tick();
  EXPECT_EQ(game().CurMovPos, 0);
  EXPECT_EQ(game().Header.LastMove, 2);
}

TEST_F(EngineThreadsTest, WholeGameAnalysisStoppedMidwayKeepsWhatItDid) {
  playFirstMoves(40);
  ASSERT_EQ(MainLineLength(game()), 40);
  std::vector<std::string> mainLine;
  for (int32_t n = 1; n <= 40; ++n) mainLine.push_back(moveText(n));
  TGameAnalysisOptions options;
  options.timePerPosition = 40;
  window->StartGameAnalysis(options);
  EXPECT_TRUE(window->GameAnalysisRunning());
  EXPECT_EQ(view.stopText, "STOP!");
  // Refused while the analysis owns the game.
  window->First();
  type("c3-d4");
  window->SetMoveMark(1);
  // The board follows the analysis backwards from the last move.
  ASSERT_TRUE(tickUntil([&] { return game().CurMovPos > 0 && game().CurMovPos < 37; }));
  window->StopButton();
  window->EngineIdle.Wait();
  window->Tick();
  EXPECT_FALSE(window->GameAnalysisRunning());
  EXPECT_FALSE(window->EngineRunning());
  EXPECT_EQ(view.stopText, "Start!");
  // The main line is the game's; what was analysed is marked and summed up.
  const TGame& g = game();
  for (int32_t n = 1; n <= 40; ++n) EXPECT_EQ(moveText(n), mainLine[n - 1]);
  EXPECT_NE(MoveMark(g.Moves[40]), 1);  // the refused "!!"
  const std::string& summary = g.CommentsBef[1];
  EXPECT_EQ(summary.rfind("Depth=", 0), 0u) << summary;
  EXPECT_NE(summary.find(", Time="), std::string::npos) << summary;
  EXPECT_EQ(g.CurMovPos, 0);
  // The window is the user's again.
  window->Last();
  EXPECT_EQ(game().CurMovPos, 40);
}

TEST_F(EngineThreadsTest, EngineWithoutParametersSaysSoAndLeavesTheWindowUsable) {
  VariantEngines[kRussian].EvalFunc = TEvalFuncNew();
  window->PlayMode();
  type("c3-d4");
  finish();
  EXPECT_EQ(services.shown.back().rfind("info: Veltra 3.0: no engine parameter file was read", 0), 0u)
      << services.shown.back();
  EXPECT_FALSE(window->EngineRunning());
  EXPECT_EQ(view.stopText, "Start!");
  EXPECT_EQ(game().CurMovPos, 1);
  type("f6-g5");  // the user may move for Black
  EXPECT_EQ(game().CurMovPos, 2);
}

// ---- Without a worker --------------------------------------------------------------

// Engine workers that count the searches they start.
struct CountingThreads : TEngineThreads {
  int starts = 0;
  bool Start(TGameWindow& window, const TEngineJob& job) override {
    ++starts;
    return TEngineThreads::Start(window, job);
  }
};

// The legal move of the current position that is not `other`.
TMove otherMove(const TGame& g, const TMove& other) {
  TMoveList list;
  const int count = LegalMoves(g.CurBoard, g.SideToMove, g.Header.TypeOfGame, list);
  for (int i = 0; i < count; ++i) {
    if (!SameMoveSquares(list[i], other)) return list[i];
  }
  return list[0];
}

// Pondering with the built-in engine: the expected reply continues the
// ponder search as the engine's move search (no new search starts); another
// reply stops it and the engine searches anew; a take-back stops it.
TEST_F(EngineThreadsTest, PonderHitContinuesTheSearchAndAMissSearchesAnew) {
  CountingThreads counting;
  window->SetEngine(&counting);
  Settings.Ponder = true;
  window->PlayMode();
  window->SetLevel(5);        // Level C
  window->SetTimeControl(5);  // 1 sec
  type("c3-d4");
  finish();
  ASSERT_EQ(game().CurMovPos, 2);
  ASSERT_EQ(counting.starts, 1);
  EXPECT_FALSE(window->EngineRunning());
  // The ponder search's progress is not shown.
  const std::string shown = view.search.Label;
  ASSERT_TRUE(tickUntil([] {
    std::lock_guard<std::mutex> lock(EngineLock);
    return SearchInfo.Updated;
  }));
  window->Tick();
  EXPECT_EQ(view.search.Label, shown);
  // The expected reply first, then another (where there is one), until both
  // were played.
  bool hit = false, miss = false;
  for (int round = 0; round < 10 && !(hit && miss); ++round) {
    ASSERT_TRUE(window->Ponder().Active()) << round;
    TMoveList list;
    const bool other = hit && LegalMoves(game().CurBoard, game().SideToMove, kRussian, list) > 1;
    const int starts = counting.starts;
    window->PlayUserMove(other ? otherMove(game(), window->Ponder().Reply()) : window->Ponder().Reply());
    const int32_t at = game().CurMovPos;
    EXPECT_FALSE(window->Ponder().Active());
    EXPECT_TRUE(window->EngineRunning());
    // A hit goes on with the ponder search; a miss starts a new one.
    EXPECT_EQ(counting.starts, starts + (other ? 1 : 0));
    finish();
    ASSERT_EQ(game().Moves[game().CurMovPos].parent, at);
    EXPECT_EQ(game().SideToMove, white);
    (other ? miss : hit) = true;
  }
  EXPECT_TRUE(hit && miss);
  // A take-back.
  if (window->Ponder().Active()) {
    const int32_t engineMove = game().Moves[game().Moves[game().CurMovPos].parent].parent;
    window->TakeBack();
    EXPECT_FALSE(window->Ponder().Active());
    EXPECT_EQ(game().CurMovPos, engineMove);
  }
  window->StopEngine();
  window->SetEngine(&engine);
}

// Pondering with an external engine (this program's own Hub engine): the
// window's second search is `go ponder`, and the expected reply answers it
// with `ponder-hit`.
TEST_F(EngineThreadsTest, ExternalEnginePondersThroughTheHubProtocol) {
#ifndef VELTRA_CLI
  GTEST_SKIP() << "veltra-cli is not built here";
#else
  const auto savedFactory = HubProcessFactory;
  const TEngineParams savedEngine = VariantEngines[kInternational];
  const TypeOfGame savedVariant = GameSettings.CurrentVariant;
  HubProcessFactory = [] { return MakePosixChildProcess(); };
  Settings.Engines[kInternational].Engine = 2;
  Settings.Engines[kInternational].HubCommand =
      std::string(VELTRA_CLI) + " --home " + folder.dir() + " hub --no-book --hash 4";
  Settings.Ponder = true;
  ApplyEngineSettings(Settings);
  CountingThreads counting;
  window->SetEngine(&counting);
  window->SetVariant(kInternational, false);
  window->PlayMode();
  window->SetTimeControl(5);  // 1 sec
  TMoveList list;
  ASSERT_GT(LegalMoves(game().CurBoard, game().SideToMove, kInternational, list), 0);
  window->PlayUserMove(list[0]);
  finish();
  ASSERT_EQ(game().CurMovPos, 2) << services.shown.size();
  ASSERT_TRUE(window->Ponder().Active());
  window->PlayUserMove(window->Ponder().Reply());
  const int32_t hit = game().CurMovPos;
  finish();
  EXPECT_EQ(counting.starts, 1);
  ASSERT_EQ(game().Moves[game().CurMovPos].parent, hit);
  EXPECT_EQ(game().SideToMove, white);
  window->StopEngine();
  window->SetEngine(&engine);
  HubProcessFactory = savedFactory;
  VariantEngines[kInternational] = savedEngine;
  GameSettings.CurrentVariant = savedVariant;
#endif
}

TEST(SearchOutputTest, LabelAndResultsRows) {
  ResetLanguage();
  TSearchInfo info;
  info.EngineType = "Veltra 3.0";
  info.EngineNm = "Russian 1";
  info.Depth = "11";
  info.DepthProgress = " (2/3)";
  info.Speed = "1234kN/s";
  info.Time = "3.05";
  info.Edb = "7 (2, 5MB)";
  info.Eval = {25, 25};
  info.PV = "1. c3-d4 f6-g5 ";
  info.TotalMoves = 3;
  info.CurrentMove = 2;
  info.Moves[0] = {"1. c3-d4 f6-g5 ", {25, 25}, {}, true};
  info.Moves[1] = {"1. c3-b4 ", {-32000, 25}, {}, false};
  info.Moves[2] = {"1. a3-b4 ", {-10, -10}, {}, false};
  const std::string head = "Veltra 3.0 [Russian 1]: Depth 11 (2/3), Speed=1234kN/s,  Time=3.05,  ";

  TSearchOutput out = BuildSearchOutput(info, true, 6);
  EXPECT_EQ(out.GridHeader, head + "EDB6=7 (2, 5MB)\n");
  EXPECT_EQ(out.Label, head + "EDB6=7 (2, 5MB)\n\n0.25 1. c3-d4 f6-g5 \n\n");
  ASSERT_TRUE(out.HasRows);
  ASSERT_EQ(out.Rows.size(), 3u);
  EXPECT_EQ(out.Rows[0].Mark, "");
  EXPECT_EQ(out.Rows[1].Mark, "*");
  EXPECT_EQ(out.Rows[1].Eval, "<0.25");
  EXPECT_EQ(out.Rows[2].Eval, "-0.10");
  EXPECT_EQ(out.Rows[2].Line, "1. a3-b4 ");
  EXPECT_TRUE(out.Rows[0].AsGoodAsFirst);

  out = BuildSearchOutput(info, false, 0);
  EXPECT_EQ(out.Label, head + "EDB n/a\n0.25 1. c3-d4 f6-g5 \n\n");
  EXPECT_FALSE(out.HasRows);
}

TEST_F(EngineWindowTest, CurrentPositionEvaluationIsFromTheSideToMove) {
  // White is a man up: good for White to move, bad for Black to move; the
  // mailbox engine's variants are evaluated too.
  for (const auto& [t, fen] : {std::pair<TypeOfGame, const char*>{kRussian, "W:Wb2,d2,f2,d4:Ba7,c7,e7."},
                                {kFrisian, "W:W31,32,33,34:B1,2,3."}}) {
    TBoard board;
    TDColor side = white;
    ASSERT_TRUE(ReadFenStrict(t, fen, board.b, side, nullptr));
    for (const TDColor mover : {white, black}) {
      const std::string text = CurrentPositionEvaluation(board, mover, t);
      ASSERT_EQ(text.rfind("Evaluation=", 0), 0u) << text;
      const double value = std::stod(text.substr(11));
      EXPECT_TRUE(mover == white ? value > 0 : value < 0) << VariantName(t) << " " << text;
    }
  }
}

TEST_F(EngineWindowTest, OfferDrawTakenOnlyWithFewPiecesALowValueAndLuck) {
  const struct {
    const char* fen;
    int16_t upper;  // upper bound of the last search's value
    uint32_t coin;
    bool play;
    bool accepted;
  } cases[] = {
      {"W:Wa1,c1,e1,g1:Bb8,d8,f8,h8.", 4, 1, true, true},
      {"W:Wa1,c1,e1,g1,a3:Bb8,d8,f8,h8.", 4, 1, true, false},  // 9 pieces
      {"W:Wa1,c1,e1,g1:Bb8,d8,f8,h8.", 5, 1, true, false},
      {"W:Wa1,c1,e1,g1:Bb8,d8,f8,h8.", 4, 0, true, false},
      {"W:Wa1,c1,e1,g1:Bb8,d8,f8,h8.", 4, 1, false, false},  // Analysis/view mode
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.fen) + " " + std::to_string(c.upper) + " " + std::to_string(c.coin));
    window->NewGame(0);
    setPosition(c.fen);
    if (c.play) {
      window->PlayMode();
    } else {
      window->Analysis_Mode();
    }
    {
      std::lock_guard<std::mutex> lock(EngineLock);
      SearchInfo.Eval = {-10, c.upper};
    }
    window->RandomBelow = [&](uint32_t) { return c.coin; };
    services.shown.clear();
    window->OfferDraw();
    EXPECT_EQ(game().Header.Result, c.accepted ? kResultDraw : kResultNone);
    EXPECT_EQ(services.shown, c.accepted ? std::vector<std::string>{"info: Draw"} : std::vector<std::string>{});
  }
}

TEST_F(EngineWindowTest, AddVariationAddsTheRowsLineUpToAMoveThatDoesNotFit) {
  type("c3-d4");
  TMoveList list;
  auto legal = [&](const TBoard& b, TDColor side, const char* text) {
    const int count = LegalMoves(b, side, kRussian, list);
    const int k = FindMoveByText(text, list, count, kRussian);
    EXPECT_GT(k, 0) << text;
    return list[k - 1];
  };
  TBoard b = game().CurBoard;
  const TMove m1 = legal(b, black, "f6-e5");
  MakeMove(m1, b, kRussian);
  const TMove m2 = legal(b, white, "d4:f6");
  {
    std::lock_guard<std::mutex> lock(EngineLock);
    SearchInfo.CurrentGamePos = 1;
    SearchInfo.TotalMoves = 2;
    SearchInfo.Moves[1].PV.Length = 3;
    SearchInfo.Moves[1].PV.Mvs[1] = m1;
    SearchInfo.Moves[1].PV.Mvs[2] = m2;
    SearchInfo.Moves[1].PV.Mvs[3] = m1;  // not a move of that position: the line ends before it
  }
  window->AddVariation(1);
  EXPECT_EQ(game().Header.LastMove, 3);
  EXPECT_EQ(game().Moves[2].parent, 1);
  EXPECT_EQ(moveText(3), "d4:f6");
  EXPECT_EQ(game().CurMovPos, 1);  // the position shown stays
  window->AddVariation(1);         // the same line again adds nothing
  EXPECT_EQ(game().Header.LastMove, 3);
  window->AddVariation(5);  // no such row
  EXPECT_EQ(game().Header.LastMove, 3);
}

TEST_F(EngineWindowTest, BookGridClickAndMarkMenu) {
  const std::string path = folder.dir() + "Books/Russian.cbk";
  folder.write("Books/Russian.cbk", "");
  ASSERT_TRUE(BookIni(path));
  window->SetEngine(nullptr);  // the clicked move starts no engine
  window->Tick();
  ASSERT_EQ(view.book.Rows.size(), 7u);
  auto entryOf = [&](const std::string& text) {
    for (const TBookRow& r : view.book.Rows) {
      if (r.Move.rfind(text, 0) == 0) return r.Entry;
    }
    return 0;
  };
  // Without "Add on click" the book stays as it is.
  window->BookMoveClicked(entryOf("c3-d4"));
  EXPECT_EQ(game().CurMovPos, 1);
  EXPECT_EQ(BookRecordCount(), 0);
  window->Back();
  // A click while the grid still shows another position does nothing.
  window->BookMoveClicked(1);
  EXPECT_EQ(game().CurMovPos, 0);
  window->Tick();
  window->ToggleAddOnClick();
  window->BookMoveClicked(entryOf("a3-b4"));
  EXPECT_EQ(game().CurMovPos, 2);
  EXPECT_EQ(BookRecordCount(), 1);
  window->Back();
  window->Tick();
  // The mark menu on the move now in the book: "!", then the value " -".
  window->BookMenu(entryOf("a3-b4"), 6);
  window->Tick();
  EXPECT_EQ(view.book.Rows[0].Move, "a3-b4!");
  window->BookMenu(entryOf("a3-b4"), 1);
  window->Tick();
  EXPECT_EQ(view.book.Rows[0].Move, "a3-b4! -");
  EXPECT_EQ(BookRecordCount(), 1);
}

}  // namespace
}  // namespace veltra
