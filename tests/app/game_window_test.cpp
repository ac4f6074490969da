#include "app/game_window.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "app/language.h"
#include "app/program_folder.h"
#include "app/settings.h"
#include "database/db_access.h"
#include "game_window_fakes.h"
#include "rules/notation.h"
#include "rules/position_text.h"
#include "temp_folder.h"

namespace veltra {
namespace {

using testing::FakeServices;
using testing::FakeView;
using testing::TempFolder;

// A window on a program folder of its own, with the program's settings and
// texts restored afterwards.
class GameWindowTest : public ::testing::Test {
 protected:
  GameWindowTest()
      : savedSettings_(Settings), savedFolder_(ProgramFolder), savedVariant_(GameSettings.CurrentVariant),
        savedEngine_(VariantEngines[kRussian]) {
    ResetLanguage();
    VariantEngines[kRussian].EngineName = "Russian.eng";
    VariantEngines[kRussian].Engine = 1;
    ProgramFolder = folder.dir();
    Settings = DefaultSettings(ProgramFolder);
    Settings.Sound = true;
    window = std::make_unique<TGameWindow>(view, services);
    window->Resize(1000, 700);
    window->NewGame(0);
  }
  ~GameWindowTest() override {
    window.reset();
    Settings = savedSettings_;
    ProgramFolder = savedFolder_;
    GameSettings.CurrentVariant = savedVariant_;
    VariantEngines[kRussian] = savedEngine_;
  }

  TGame& game() { return window->Game(); }

  // The current game set to a position given as a FEN value.
  void setPosition(TypeOfGame t, const std::string& fen) {
    window->SetVariant(t, false);
    TGame& g = game();
    ClearGame(g, t);
    TDColor side = white;
    FenToPosition(t, fen, g.CurBoard.b, side);
    g.SideToMove = side;
    g.Header.FirstMove = side;
    g.CurMovPos = 0;
    PackBoard(g.CurBoard, g.StartBoard);
  }

  void type(const std::string& text) {
    for (char c : text) window->KeyTyped(c);
  }

  // The legal move of the current position written as `text`.
  TMove move(const std::string& text) {
    TMoveList list;
    const int count = LegalMoves(game().CurBoard, game().SideToMove, game().Header.TypeOfGame, list);
    const int found = FindMoveByText(text, list, count, game().Header.TypeOfGame);
    EXPECT_GT(found, 0) << text;
    return list[found > 0 ? found - 1 : 0];
  }

  std::string lastMoveText() {
    const TMove* m = window->LastMove();
    return m ? MoveToText(*m, game().Header.TypeOfGame, kNotationFull, "x") : std::string();
  }

  void ticks(int n) {
    for (int i = 0; i < n; ++i) window->Tick();
  }

  TempFolder folder;
  FakeView view;
  FakeServices services;
  std::unique_ptr<TGameWindow> window;

 private:
  TSettings savedSettings_;
  std::string savedFolder_;
  TypeOfGame savedVariant_;
  TEngineParams savedEngine_;
};

// ---- Clock and timer loop ----------------------------------------------------

TEST_F(GameWindowTest, ClockRunningOutLosesOnTimeWithMessageBoxOrPanelText) {
  for (bool messageBox : {true, false}) {
    SCOPED_TRACE(messageBox);
    Settings.TimeoutMessages = messageBox;
    window->NewGame(0);
    window->PlayMode();
    services.shown.clear();
    view.info.clear();
    services.now = 1000;
    window->StartEngine();  // no engine: the clock of side 0 runs
    services.now = 1000 + 17999;
    window->Tick();
    EXPECT_EQ(view.clock, "0:00:00 0:03:00");
    EXPECT_EQ(game().Header.Result, kResultNone);
    services.now = 1000 + 18001;
    window->Tick();
    EXPECT_EQ(game().Header.Result, kResultBlackOnTime);
    EXPECT_FALSE(window->Clock.ClockRunning);
    EXPECT_EQ(view.clock, "0:00:00 0:03:00");
    if (messageBox) {
      EXPECT_EQ(services.shown, std::vector<std::string>{"info: Lost by time!"});
    } else {
      EXPECT_TRUE(services.shown.empty());
      EXPECT_EQ(view.info, "Lost by time!");
    }
  }
}

TEST_F(GameWindowTest, FailingDutyShowsItsTextAndTheTickGoesOnWithoutReentry) {
  int nestedTicks = 0;
  services.onMessageBox = [&] {
    // The message box's own event loop delivers the next timer tick.
    window->RepaintRequest = 1;
    window->Tick();
    ++nestedTicks;
  };
  view.throwOnRepaint = true;
  window->RepaintRequest = 1;
  window->PostUiMessage("later", true);
  window->Tick();
  EXPECT_EQ(services.shown, std::vector<std::string>{"error: Exception in Clock Module - Repaint Board!"});
  EXPECT_EQ(nestedTicks, 1);
  EXPECT_EQ(view.repaints, 1);                  // the nested tick did nothing
  EXPECT_EQ(view.info, "later");                // a later duty of the same tick ran
  services.onMessageBox = nullptr;
  view.throwOnRepaint = false;
  window->Tick();  // the request the nested tick left is served now
  EXPECT_EQ(view.repaints, 2);
}

// ---- End of game ----------------------------------------------------------------

TEST_F(GameWindowTest, RepetitionShowsDrawInAnalysisAndEndsThePlayedGame) {
  for (bool play : {false, true}) {
    SCOPED_TRACE(play);
    setPosition(kRussian, "W:WKc1:BKf8");
    if (play) {
      window->PlayMode();
    } else {
      window->Analysis_Mode();
    }
    services.shown.clear();
    for (int round = 0; round < 2; ++round) {
      EXPECT_EQ(view.status[2], "");
      for (const char* m : {"c1-d2", "f8-g7", "d2-c1", "g7-f8"}) type(m);
    }
    // The start position with White to move, for the third time.
    ASSERT_EQ(game().CurMovPos, 8);
    window->Tick();
    if (play) {
      EXPECT_EQ(game().Header.Result, kResultDraw);
      EXPECT_EQ(services.shown, std::vector<std::string>{"info: Draw"});
    } else {
      EXPECT_EQ(view.status[2], "Draw");
      EXPECT_EQ(game().Header.Result, kResultNone);
      EXPECT_TRUE(services.shown.empty());
    }
    window->Back();
    EXPECT_EQ(view.status[2], "");
  }
}

TEST_F(GameWindowTest, SideWithoutMoveLosesInPlayModeWithTheVariantsColourNames) {
  const struct {
    TypeOfGame t;
    const char* text;
  } cases[] = {{kRussian, "info: Black win!"}, {kEnglish, "info: White win!"}};
  for (const auto& c : cases) {
    setPosition(c.t, c.t == kEnglish ? "B:B4:W8,11" : "W:Wa1:Bb2,c3");
    window->PlayMode();
    services.shown.clear();
    window->Clock.ClockRunning = true;
    EXPECT_EQ(window->CheckResult(false, false, false), 3);
    EXPECT_EQ(game().Header.Result, kResultBlackWins);  // stored even without the store flag
    EXPECT_FALSE(window->Clock.ClockRunning);
    window->Tick();
    EXPECT_EQ(services.shown, std::vector<std::string>{c.text});
    // In Analysis/view mode nothing is decided.
    game().Header.Result = kResultNone;
    window->Analysis_Mode();
    EXPECT_EQ(window->CheckResult(false, true, true), 0);
  }
}

// ---- Board presses and typed moves ----------------------------------------------------

TEST_F(GameWindowTest, PressesPlayTheMoveTheyDetermine) {
  window->BoardPress(10, 0);  // c3 has two moves
  EXPECT_EQ(game().CurMovPos, 0);
  window->BoardPress(14, 0);  // d4: only c3 goes there
  EXPECT_EQ(lastMoveText(), "c3-d4");
  EXPECT_EQ(services.sounds, 1);
  EXPECT_EQ(game().SideToMove, black);

  // Two captures from c3 over d4 to e5, then on to g7 or to c7.
  setPosition(kRussian, "W:Wc3:Bd4,f6,d6");
  for (int sq : {10, 19}) window->BoardPress(sq, 0);
  EXPECT_EQ(game().CurMovPos, 0);
  window->BoardPress(28, 0);
  EXPECT_EQ(lastMoveText(), "c3xg7");

  // A piece with a single move; an empty square only one move reaches.
  setPosition(kRussian, "W:Wa1,h2:Bh8");
  window->BoardPress(1, 0);
  EXPECT_EQ(lastMoveText(), "a1-b2");
  setPosition(kRussian, "W:Wa1,h2:Bh8");
  window->BoardPress(12, 0);  // g3
  EXPECT_EQ(lastMoveText(), "h2-g3");
}

// A press on a piece picks it up: it and the squares it can go to are
// marked; a press elsewhere or Escape drops it.
TEST_F(GameWindowTest, PickedUpPieceAndItsTargetsAreMarked) {
  constexpr int c3 = 10, b4 = 13, d4 = 14, a1 = 1;
  EXPECT_EQ(window->InputMarks().Selected, 0);
  window->BoardPress(c3, 0);
  TInputMarks marks = window->InputMarks();
  EXPECT_EQ(marks.Selected, c3);
  EXPECT_EQ(std::set<int>(marks.Targets.begin(), marks.Targets.end()), (std::set<int>{b4, d4}));
  EXPECT_GE(window->RepaintRequest.load(), 1);
  window->BoardPress(a1, 0);  // a piece without a move: nothing picked up
  EXPECT_EQ(window->InputMarks().Selected, 0);
  window->BoardPress(c3, 0);
  type("zz");
  window->ClearInput();
  EXPECT_EQ(window->InputMarks().Selected, 0);
  EXPECT_TRUE(window->TypedMove.empty());
  EXPECT_EQ(view.info, "");
  window->BoardPress(c3, 0);
  window->BoardPress(d4, 0);
  EXPECT_EQ(lastMoveText(), "c3-d4");
  EXPECT_EQ(window->InputMarks().Selected, 0);
}

// Play / "Take back": the player's move and the reply to it leave the game.
TEST_F(GameWindowTest, TakeBackInPlayMode) {
  window->TakeBack();  // Analysis/view mode: nothing
  window->PlayMode();
  type("c3-d4");
  // A reply by the engine, as its worker hands it over.
  window->PostEngineResult(window->CurGame, game().CurMovPos, move("f6-g5"));
  window->Tick();
  ASSERT_EQ(game().CurMovPos, 2);
  window->TakeBack();
  EXPECT_EQ(game().CurMovPos, 0);
  EXPECT_EQ(MainLineLength(game()), 0);
  EXPECT_EQ(game().CurBoard.b, StartPosition(kRussian));
  // Without a reply (a board for two players) one move goes.
  type("c3-d4");
  type("f6-g5");
  window->TakeBack();
  EXPECT_EQ(game().CurMovPos, 1);
  EXPECT_EQ(MainLineLength(game()), 1);
  EXPECT_EQ(game().Header.Result, kResultNone);
}

TEST_F(GameWindowTest, TypedMovesInAlgebraicAndNumericVariants) {
  const struct {
    TypeOfGame t;
    const char* fen;
    const char* typed;
    const char* played;
  } cases[] = {
      {kRussian, "", "c3-d4", "c3-d4"},
      {kRussian, "", "C3D4", "c3-d4"},
      {kEnglish, "", "9-13", "09-13"},
      {kEnglish, "", "09-13", "09-13"},
      {kEnglish, "", "0913", "09-13"},
      {kInternational, "W:W32:B28", "32x23", "32x23"},
      {kInternational, "W:W32:B28", "32X23", "32x23"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    if (*c.fen) {
      setPosition(c.t, c.fen);
    } else {
      window->SetVariant(c.t, false);
      window->NewGame(0);
    }
    type(c.typed);
    EXPECT_EQ(lastMoveText(), c.played);
    EXPECT_EQ(window->TypedMove, "");
    EXPECT_EQ(view.info, "");
  }
}

TEST_F(GameWindowTest, TypedPrefixWaitsAndLongTextIsBounded) {
  type("c3-d");
  EXPECT_EQ(game().CurMovPos, 0);
  EXPECT_EQ(view.info, "c3-d");
  type("5\b4");
  EXPECT_EQ(lastMoveText(), "c3-d4");

  type(std::string(10000, 'z'));
  EXPECT_EQ(window->TypedMove.size(), kMaxTypedMove);
  EXPECT_EQ(game().CurMovPos, 1);
  window->KeyTyped('\n');  // not printable: ignored
  EXPECT_EQ(window->TypedMove.size(), kMaxTypedMove);
}

TEST_F(GameWindowTest, ForcedRepliesFollowAfterTwoHundredMillisecondsInAnalysis) {
  setPosition(kRussian, "W:Wc3,d2,e1:Be5");
  window->Analysis_Mode();
  type("c3-d4");
  ASSERT_EQ(game().CurMovPos, 1);
  ticks(7);
  EXPECT_EQ(game().CurMovPos, 1);  // 175 ms: not yet
  window->Tick();
  EXPECT_EQ(lastMoveText(), "e5xc3");
  ticks(8);
  EXPECT_EQ(lastMoveText(), "d2xb4");
  ticks(16);
  EXPECT_EQ(game().CurMovPos, 3);  // Black has no move left

  // The user steps back meanwhile: the waiting reply is dropped.
  setPosition(kRussian, "W:Wc3,d2,e1:Be5");
  type("c3-d4");
  window->Back();
  ticks(10);
  EXPECT_EQ(game().CurMovPos, 0);
}

// ---- Adding moves to the tree -------------------------------------------------------------

TEST_F(GameWindowTest, ExistingContinuationAndTheNewMoveDialog) {
  type("c3-d4");
  window->First();
  type("c3-d4");  // the same move again: no question, nothing added
  EXPECT_EQ(game().CurMovPos, 1);
  EXPECT_EQ(game().Header.LastMove, 1);
  EXPECT_TRUE(view.newMoveQuestions.empty());

  const struct {
    TNewMoveAnswer answer;
    int selected;
    bool added;
    int children;  // continuations of the start position afterwards
    bool newIsMain;
  } cases[] = {
      {TNewMoveAnswer::NewVariation, -1, true, 2, false},
      {TNewMoveAnswer::Replace, 0, true, 1, true},
      {TNewMoveAnswer::Cancel, -1, false, 1, false},
  };
  for (const auto& c : cases) {
    window->NewGame(0);
    type("c3-d4");
    window->First();
    view.newMoveQuestions.clear();
    view.newMoveAnswer = {c.answer, c.selected};
    type("a3-b4");
    ASSERT_EQ(view.newMoveQuestions.size(), 1u);
    EXPECT_EQ(view.newMoveQuestions[0], std::vector<std::string>{"cd4"});
    EXPECT_EQ(lastMoveText(), c.added ? "a3-b4" : "");
    TMoveChildren kids;
    GetChildren(0, game(), kids);
    EXPECT_EQ(kids.count, c.children);
    if (c.added) {
      EXPECT_EQ(game().Moves[game().CurMovPos].main != 0, c.newIsMain);
    }
  }

  // Engine lines are added without a question, as side lines.
  window->NewGame(0);
  type("c3-d4");
  view.newMoveQuestions.clear();
  const int32_t node = window->AddMoveToGame(game(), move("h6-g5"), 0, true);
  EXPECT_GT(node, 0);
  EXPECT_EQ(game().Moves[node].main, 0);
  EXPECT_TRUE(view.newMoveQuestions.empty());
}

TEST_F(GameWindowTest, FullMoveTreeRefusesTheMoveWithItsText) {
  TGame& g = game();
  TMove m = move("c3-d4");
  for (int32_t parent = 0; AppendMove(g, m, parent, true) != 0; ++parent) {
  }
  ASSERT_EQ(static_cast<int>(g.Moves.size()), kMaxGameMoves);
  const int32_t last = g.Header.LastMove;
  g.CurMovPos = last;
  services.shown.clear();
  EXPECT_EQ(window->AddMoveToGame(g, m, last, false), 0);
  EXPECT_EQ(g.Header.LastMove, last);
  window->Tick();
  EXPECT_EQ(services.shown, std::vector<std::string>{"info: Error: no free place"});
  // The user's move goes nowhere.
  services.shown.clear();
  window->PlayUserMove(m);
  EXPECT_EQ(g.CurMovPos, last);
  window->Tick();
  EXPECT_EQ(services.shown, std::vector<std::string>{"info: Error: no free place"});
}

TEST_F(GameWindowTest, PromoteAndDeleteLineFromDeepInAVariation) {
  type("c3-d4");
  type("b6-a5");
  window->Back();
  type("h6-g5");  // a side line at Black's first move
  type("g3-h4");
  const int32_t deep = game().CurMovPos;
  const int32_t sideLine = game().Moves[deep].parent;
  game().Modified = false;
  window->TreeRequest = 0;
  window->PromoteLine();
  TMoveChildren kids;
  GetChildren(1, game(), kids);
  ASSERT_EQ(kids.count, 2);
  EXPECT_EQ(kids.idx[1], sideLine);  // promoted at the branching point
  EXPECT_TRUE(game().Modified);
  EXPECT_NE(window->TreeRequest.load() & TGameWindow::kTreeBuild, 0u);

  window->DeleteLineAfterMove();
  EXPECT_EQ(game().CurMovPos, sideLine);
  GetChildren(sideLine, game(), kids);
  EXPECT_EQ(kids.count, 0);
}

TEST_F(GameWindowTest, MarksAndCommentsOfTheCurrentMove) {
  window->SetMoveMark(2);  // at the start position: no move to mark
  EXPECT_FALSE(game().Modified);
  type("c3-d4");
  window->SetMoveMark(2);
  window->ToggleAddX();
  EXPECT_EQ(game().Moves[1].comm, 2 + 16 * 6);
  window->KeyTyped('=');
  EXPECT_EQ(PositionMark(game().Moves[1]), 3);
  window->KeyTyped('=');
  EXPECT_EQ(PositionMark(game().Moves[1]), 0);
  window->SetMoveComments("before\r\n", "after\n");
  EXPECT_EQ(game().CommentsBef[1], "before");
  EXPECT_EQ(game().CommentsAft[1], "after");
}

// The game panel's "Remove comments" and "Remove variations" on the game shown.
TEST_F(GameWindowTest, RemoveCommentsAndVariationsOfTheCurrentGame) {
  type("c3-d4f6-g5");
  window->Back();
  view.newMoveAnswer = {TNewMoveAnswer::NewVariation, -1};
  type("b6-a5");  // a side line after c3-d4
  ASSERT_EQ(game().CurMovPos, 3);
  game().CommentsBef[0] = "the game";
  window->SetMoveComments("", "a side line");
  game().Modified = false;
  window->RemoveComments();
  EXPECT_EQ(game().CommentsAft[3], "");
  EXPECT_EQ(game().CommentsBef[0], "the game");
  EXPECT_TRUE(game().Modified);
  window->RemoveVariations();
  EXPECT_EQ(game().CurMovPos, 1);  // the side line left the main line after c3-d4
  EXPECT_EQ(game().Header.LastMove, 2);
  EXPECT_EQ(MainLineLength(game()), 2);
}

// ---- Set-up mode ------------------------------------------------------------------

TEST_F(GameWindowTest, SetupEditsSquaresAndDoneSetsSideAndFirstMove) {
  window->EnterSetup(true);
  ASSERT_TRUE(window->SetupMode);
  EXPECT_TRUE(view.setup.Visible);
  EXPECT_EQ(view.setup.FirstRadio, "White");
  EXPECT_FALSE(view.menus.MenusEnabled);
  EXPECT_EQ(game().CurBoard.b, EmptyPosition());
  window->BoardPress(14, 0);
  window->BoardPress(14, 0);  // white king
  window->BoardPress(1, 1);   // right: black man skipped on the first row
  window->BoardPress(30, 0);  // white man skipped on the last row
  window->BoardPress(22, 0);
  window->BoardPress(22, 1);
  window->BoardPress(22, 1);  // black man
  EXPECT_EQ(view.status[1], " 2+0 vs 1+1  (-2)");
  window->SetupDone(1, 5);
  EXPECT_FALSE(window->SetupMode);
  EXPECT_FALSE(view.setup.Visible);
  EXPECT_TRUE(view.menus.MenusEnabled);
  const TGame& g = game();
  EXPECT_EQ(g.Header.FirstMove, black);
  EXPECT_EQ(g.SideToMove, black);
  EXPECT_EQ(g.Header.NumerationFrom, 8);
  EXPECT_EQ(g.Header.LastMove, 0);
  EXPECT_TRUE(g.Modified);
  TBrd start{};
  UnpackBoard(g.StartBoard, start);
  EXPECT_EQ(start[13], 2);
  EXPECT_EQ(start[0], -2);
  EXPECT_EQ(start[29], 2);
  EXPECT_EQ(start[21], -1);

  // English names side 0 Black; a modified game can cancel the set-up.
  window->SetVariant(kEnglish, false);
  window->EnterSetup(false);
  EXPECT_EQ(view.setup.FirstRadio, "Black");
  EXPECT_EQ(view.setup.SecondRadio, "White");
  window->SetupDone(0, 1);
  services.yesNoCancelAnswer = TAnswer::Cancel;
  window->EnterSetup(true);
  EXPECT_FALSE(window->SetupMode);
}

TEST_F(GameWindowTest, FenPasteTakesOnlyFenTagsAndSurvivesHostileText) {
  window->EnterSetup(false);
  const TBrd before = game().CurBoard.b;
  const std::string hostile[] = {
      "",
      "hello",
      "[FEN]",
      "[Event \"W:W21,22:B1.\"]",
      std::string(200000, '['),
  };
  for (const std::string& clip : hostile) {
    services.clipboard = clip;
    window->SetupPasteFen();
    EXPECT_EQ(game().CurBoard.b, before) << clip.substr(0, 40);
  }
  const std::string garbled[] = {
      "[FEN \"",
      "[FEN \"B:W99999999999999999999,K,KK,,:B:W:::\"]",
      "[FEN \"W:WK0,K-5,33,1e9,a9,z1:B" + std::string(5000, ',') + "\"]",
      "[Posizione \"B:W" + std::string(100000, '1') + "\"]",
      std::string("[FEN \"W:W\0\xff\xfe:B\"]", 16),
  };
  for (const std::string& clip : garbled) {
    services.clipboard = clip;
    window->SetupPasteFen();
    for (int sq = 0; sq < kMaxSquares; ++sq) {
      const int code = game().CurBoard.b[sq];
      EXPECT_TRUE(code >= -2 && code <= 2) << clip.substr(0, 40);
      if (sq >= 32) {
        EXPECT_EQ(code, 0);
      }
    }
  }
  services.clipboard = "[FEN \"B:Wa1,c3:Bh8.\"]";
  window->SetupPasteFen();
  EXPECT_EQ(game().CurBoard.b[0], 1);
  EXPECT_EQ(game().CurBoard.b[9], 1);
  EXPECT_EQ(game().CurBoard.b[31], -1);
  EXPECT_EQ(view.setup.Side, 1);
}

TEST_F(GameWindowTest, FenPasteOutsideSetupStartsAGameFromThePosition) {
  window->KeyTyped('c');
  for (char c : std::string("3-d4")) window->KeyTyped(c);
  ASSERT_EQ(game().Header.LastMove, 1);
  game().Modified = false;
  services.clipboard = "no position here";
  window->PasteFenFromClipboard();
  EXPECT_EQ(game().Header.LastMove, 1);
  services.clipboard = "[FEN \"B:Wa1,c3:Bh8.\"]";
  window->PasteFenFromClipboard();
  EXPECT_FALSE(window->SetupMode);
  const TGame& g = game();
  EXPECT_EQ(g.Header.LastMove, 0);
  EXPECT_EQ(g.SideToMove, black);
  EXPECT_EQ(g.Header.FirstMove, black);
  TBrd start{};
  UnpackBoard(g.StartBoard, start);
  EXPECT_EQ(start[0], 1);
  EXPECT_EQ(start[9], 1);
  EXPECT_EQ(start[31], -1);
  EXPECT_EQ(start[12], 0);
}

// ---- New games and variants -------------------------------------------------------------

TEST_F(GameWindowTest, BallotIsARandomGameOfTheBallotDatabaseAtItsEnd) {
  {
    TVeltraDB db;
    folder.write("Ballots/readme.txt", "");
    ASSERT_TRUE(CreateDatabase(folder.dir() + "Ballots/2move.vmd", db));
    for (const char* line : {"c3-d4 f6-g5", "a3-b4 b6-a5"}) {
      window->NewGame(0);
      std::string text = line;
      type(text.substr(0, 5));
      type(text.substr(6));
      TGame g = game();
      ASSERT_TRUE(WriteGame(g, 0, db, true));
    }
    CloseDatabase(db);
  }
  window->RandomBelow = [](uint32_t n) { return n - 1; };
  game().Modified = false;
  services.shown.clear();
  window->NewGame(1);
  EXPECT_TRUE(services.shown.empty());
  EXPECT_EQ(game().CurMovPos, 2);
  EXPECT_EQ(lastMoveText(), "b6-a5");
  EXPECT_EQ(game().DBGameNo, 0);
  EXPECT_EQ(game().Header.TypeOfGame, kRussian);
  EXPECT_FALSE(game().Modified);
  EXPECT_EQ(game().BlackName, "Veltra 3.0 [Russian.eng]");
  EXPECT_EQ(game().Tournament, "New Game 3 min");

  // A missing ballot database, and a variant without "Full" ballots.
  for (TypeOfGame t : {kRussian, kCzech}) {
    window->SetVariant(t, false);
    services.shown.clear();
    window->NewGame(2);
    EXPECT_EQ(services.shown, std::vector<std::string>{"info: Not found Ballots database"});
    EXPECT_EQ(game().CurMovPos, 0);
    EXPECT_EQ(game().CurBoard.b, StartPosition(t));
  }
}

TEST_F(GameWindowTest, VariantChangeNewGameOnAnotherBoardAndRemovalQuestion) {
  std::vector<std::string> calls;
  window->EngineHooks.SaveLearning = [&](TypeOfGame v, const std::string& path) {
    calls.push_back("save " + std::to_string(v) + " " + path.substr(folder.dir().size()));
  };
  window->EngineHooks.LoadHashBase = [&](TypeOfGame v) { calls.push_back("load " + std::to_string(v)); };
  window->EngineHooks.PrepareVariant = [&](TypeOfGame v) { calls.push_back("tables " + std::to_string(v)); };
  window->EngineHooks.OpenBook = [&](TypeOfGame v, const std::string&) { calls.push_back("book " + std::to_string(v)); };

  // Russian to International: another board, a new game (after the save question).
  type("c3-d4");
  services.yesNoAnswers = {false};
  window->SetVariant(kInternational, false);
  EXPECT_EQ(calls, (std::vector<std::string>{"save 1 Learn/Export/Russian.lrn", "load 6", "tables 6", "book 6"}));
  EXPECT_EQ(game().Header.TypeOfGame, kInternational);
  EXPECT_EQ(game().Header.LastMove, 0);
  EXPECT_EQ(game().CurBoard.b, StartPosition(kInternational));
  EXPECT_EQ(Settings.TypeOfGame, kInternational);
  EXPECT_EQ(view.status[0], " International");
  EXPECT_EQ(view.menus.Variant, kInternational);

  // Russian to Pool: the same board, the game stays; moves Pool does not
  // allow are removed when the user agrees.
  for (bool remove : {false, true}) {
    window->SetVariant(kRussian, false);
    window->NewGame(0);
    type("c3-d4");
    TMove bogus = move("f6-g5");
    bogus.mv[1] = 3;  // f6 to e1: no move of any variant
    AppendMove(game(), bogus, 1, false);
    game().CurMovPos = game().Header.LastMove;
    services.shown.clear();
    services.yesNoAnswers = {remove};
    window->SetVariant(kPool, true);
    EXPECT_EQ(services.shown, std::vector<std::string>{"yesno: The Game contains wrong/damaged moves. Remove?"});
    EXPECT_EQ(game().Header.TypeOfGame, kPool);
    EXPECT_EQ(game().Header.LastMove, remove ? 1 : 2);
    EXPECT_EQ(game().CurMovPos, remove ? 1 : 2);
  }
  services.shown.clear();
  window->SetVariant(kRussian, true);
  EXPECT_TRUE(services.shown.empty());  // c3-d4 is good in Russian
  EXPECT_EQ(game().Header.LastMove, 1);
}

// "Yes" to "Game not saved. Save?" with a save that fails (no database, a
// write error) keeps the game on every path that would replace it.
TEST_F(GameWindowTest, AGameThatCouldNotBeSavedIsKept) {
  int saves = 0;
  window->SaveGameHook = [&](TGame&) {
    ++saves;
    services.ShowInformation("Database not opened.");
    return false;
  };
  services.yesNoCancelAnswer = TAnswer::Yes;
  const std::vector<std::pair<const char*, std::function<void()>>> paths = {
      {"new game", [&] { window->NewGame(0); }},
      {"clear position", [&] { window->EnterSetup(true); }},
      {"edit current position", [&] { window->EnterSetup(false); }},
      {"variant on another board", [&] { window->SetVariant(kInternational, false); }},
      {"window close", [&] { window->GamesMenuClose(); }},
  };
  window->GamesMenuNew();  // two open games, so that Close closes one
  type("c3-d4");
  for (const auto& [name, act] : paths) {
    game().Modified = true;
    const int before = saves;
    const int current = window->CurGame;
    services.shown.clear();
    act();
    EXPECT_EQ(saves, before + 1) << name;
    EXPECT_EQ(services.shown.back(), "info: Database not opened.") << name;
    EXPECT_EQ(window->CurGame, current) << name;
    EXPECT_FALSE(game().Closed) << name;
    EXPECT_FALSE(window->SetupMode) << name;
    EXPECT_EQ(game().Header.TypeOfGame, kRussian) << name;
    EXPECT_EQ(Settings.TypeOfGame, kRussian) << name;
    EXPECT_EQ(view.status[0], " Russian") << name;
    EXPECT_EQ(game().Header.LastMove, 1) << name;
    EXPECT_TRUE(game().Modified) << name;
  }
  // A save that works lets the game go.
  window->SaveGameHook = [&](TGame& g) {
    g.Modified = false;
    return true;
  };
  window->NewGame(0);
  EXPECT_EQ(game().Header.LastMove, 0);
}

// A press on "[#]" or on a comment (move index 0) goes to the start position.
TEST_F(GameWindowTest, PressOnTheStartMarkGoesToTheStart) {
  type("c3-d4");
  ASSERT_EQ(game().CurMovPos, 1);
  window->ClickMove(0);
  EXPECT_EQ(game().CurMovPos, 0);
  EXPECT_EQ(game().CurBoard.b, StartPosition(kRussian));
  window->ClickMove(-1);  // no item hit: nothing happens
  EXPECT_EQ(game().CurMovPos, 0);
}

// Nothing of the position before stays on show: the search output after
// set-up and a variant change, the book grid after a move in Play mode, an
// empty header after set-up, Play mode after cancelled engine games.
TEST_F(GameWindowTest, NoStaleInformationAfterChanges) {
  view.searchClears = 0;
  window->SetVariant(kPool, false);
  EXPECT_EQ(view.searchClears, 1);
  window->SetVariant(kRussian, false);
  window->EnterSetup(false);
  EXPECT_EQ(view.searchClears, 3);
  window->SetupDone(0, 1);
  EXPECT_EQ(game().WhiteName, "Player");
  EXPECT_FALSE(game().BlackName.empty());
  EXPECT_FALSE(game().Tournament.empty());

  window->NewGame(0);
  window->PlayMode();
  window->OpeningMovesRequest = false;
  type("c3-d4");
  EXPECT_TRUE(window->OpeningMovesRequest.load());

  window->Analysis_Mode();
  window->PrepareEngineGames();
  EXPECT_FALSE(window->AnalysisMode);
  window->EngineGamesNotStarted();
  EXPECT_TRUE(window->AnalysisMode);
  EXPECT_FALSE(view.menus.ClockVisible);
  window->PlayMode();
  window->PrepareEngineGames();
  window->EngineGamesNotStarted();
  EXPECT_FALSE(window->AnalysisMode);  // Play mode before: Play mode after
}

TEST_F(GameWindowTest, ComputeBeforeTheFirstMoveGivesTheEngineSideZero) {
  struct FakeEngine : TEngineControl {
    TGameWindow* window = nullptr;
    std::vector<TEngineJob> jobs;
    bool Start(TGameWindow& w, const TEngineJob& job) override {
      window = &w;
      jobs.push_back(job);
      return true;
    }
    void RequestStop() override { window->EngineIdle.Set(); }  // the worker ends
    void RequestBatchStop() override {}
    bool GameAnalysisRunning() const override { return false; }
  } engine;
  window->SetEngine(&engine);
  window->PlayMode();
  window->Clock.Clock = {18000, 12000};
  const std::string white = game().WhiteName, black = game().BlackName;
  window->Compute();
  EXPECT_EQ(game().WhiteName, black);
  EXPECT_EQ(game().BlackName, white);
  EXPECT_EQ(window->Clock.Clock[0], 12000);
  EXPECT_TRUE(window->BoardReversed);
  ASSERT_EQ(engine.jobs.size(), 1u);
  EXPECT_FALSE(engine.jobs[0].Analysis);
  EXPECT_EQ(engine.jobs[0].Level, 50);
  EXPECT_EQ(engine.jobs[0].Budget.Target, 12000 / 15);
  EXPECT_EQ(view.stopText, "STOP!");
  EXPECT_TRUE(view.stopRunning);
  // The engine is thinking: the user's presses and keys are refused.
  EXPECT_TRUE(window->EngineRunning());
  window->BoardPress(10, 0);
  type("c3-d4");
  EXPECT_EQ(game().CurMovPos, 0);
  // The worker ends; the timer turns the button back.
  window->EngineIdle.Set();
  window->EngineFinished = true;
  window->Tick();
  EXPECT_EQ(view.stopText, "Start!");
  window->SetEngine(nullptr);
}

// The pondering record: which reply is a hit, and that a record ends with
// any answer.
TEST_F(GameWindowTest, PonderRecordKnowsTheHitFromEveryOtherMove) {
  TPonder ponder;
  type("c3-d4");
  const TMove reply = move("f6-g5");
  EXPECT_FALSE(ponder.Begin(false, true, 0, game(), reply));  // option off
  EXPECT_FALSE(ponder.Begin(true, false, 0, game(), reply));  // Analysis/view mode
  EXPECT_FALSE(ponder.Begin(true, true, 0, game(), std::nullopt));  // no expected reply
  EXPECT_FALSE(ponder.Active());
  const struct {
    const char* played;
    int gameIndex;
    TPonder::Outcome outcome;
  } cases[] = {
      {"f6-g5", 0, TPonder::Outcome::kHit},
      {"f6-e5", 0, TPonder::Outcome::kMiss},
      {"f6-g5", 1, TPonder::Outcome::kMiss},  // the same move in another game
      {"", 0, TPonder::Outcome::kMiss},       // no move: the position where pondering began
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(ponder.Begin(true, true, 0, game(), reply));
    EXPECT_EQ(ponder.Node(), game().CurMovPos);
    TGame after = game();
    if (*c.played) {
      type(c.played);
      after = game();
      window->Back();
    }
    EXPECT_EQ(ponder.PlayerMoved(c.gameIndex, after), c.outcome) << c.played;
    EXPECT_FALSE(ponder.Active());
    EXPECT_EQ(ponder.PlayerMoved(0, after), TPonder::Outcome::kNone);
  }
}

// Pondering as the window drives it, with an engine that records what it is
// asked: after its move the engine ponders on the reply it expects; that
// reply continues the search, any other move, a take-back, a new game or a
// mode change stops it; with the option off it never ponders.
TEST_F(GameWindowTest, PonderStartsAfterTheEngineMoveAndEndsWithTheNextPlayerMove) {
  struct FakeEngine : TEngineControl {
    TGameWindow* window = nullptr;
    std::vector<TEngineJob> jobs, ponderJobs, hits;
    std::vector<TMove> replies;
    bool pondering = false;
    int stops = 0;
    bool Start(TGameWindow& w, const TEngineJob& job) override {
      EXPECT_FALSE(pondering);  // one search at a time
      window = &w;
      jobs.push_back(job);
      return true;
    }
    void RequestStop() override { window->EngineIdle.Set(); }
    void RequestBatchStop() override {}
    bool GameAnalysisRunning() const override { return false; }
    bool StartPonder(TGameWindow&, const TMove& reply, const TEngineJob& job) override {
      EXPECT_FALSE(pondering);
      replies.push_back(reply);
      ponderJobs.push_back(job);
      pondering = true;
      return true;
    }
    bool PonderHit(TGameWindow&, const TEngineJob& job) override {
      EXPECT_TRUE(pondering);
      hits.push_back(job);
      pondering = false;
      return true;
    }
    void StopPonder() override {
      stops += pondering;
      pondering = false;
    }
  } engine;
  window->SetEngine(&engine);
  Settings.Ponder = true;
  window->PlayMode();
  window->SetTimeControl(0);  // 3 minutes each
  // The engine's move, handed over as a worker hands it, with the reply it expects.
  const auto engineMoves = [&](const std::string& text, const std::string& expected) {
    const int32_t from = game().CurMovPos;
    const TMove m = move(text);
    TGame after = game();
    MakeMove(m, after.CurBoard, after.Header.TypeOfGame);
    TMoveList list;
    const int count = LegalMoves(after.CurBoard, Opponent(game().SideToMove), after.Header.TypeOfGame, list);
    const int found = FindMoveByText(expected, list, count, after.Header.TypeOfGame);
    ASSERT_GT(found, 0) << expected;
    window->PostEngineResult(window->CurGame, from, m, list[found - 1]);
    window->EngineIdle.Set();
    window->EngineFinished = true;
    window->Tick();
  };

  type("c3-d4");
  ASSERT_EQ(engine.jobs.size(), 1u);
  engineMoves("f6-g5", "g3-f4");
  ASSERT_EQ(engine.replies.size(), 1u);
  EXPECT_EQ(MoveToText(engine.replies[0], kRussian, kNotationFull, ":"), "g3-f4");
  EXPECT_EQ(engine.ponderJobs[0].Budget.Target, 18000 / 15);  // the engine's (Black's) clock
  EXPECT_FALSE(window->EngineRunning());  // the player may move, navigate, ...
  EXPECT_EQ(view.stopText, "Start!");
  // The player thinks for 20 seconds on his own clock, then plays the expected
  // move: the search goes on with the engine's budget, its clock from now.
  services.now += 2000;
  window->Tick();
  EXPECT_EQ(window->Clock.Clock[0], 18000 - 2000);
  type("g3-f4");
  ASSERT_EQ(engine.hits.size(), 1u);
  EXPECT_EQ(engine.jobs.size(), 1u);  // no new search
  EXPECT_FALSE(engine.hits[0].Analysis);
  EXPECT_EQ(engine.hits[0].Budget.Target, 18000 / 15);
  EXPECT_EQ(window->Clock.LastTick, services.now);
  EXPECT_TRUE(window->EngineRunning());
  EXPECT_EQ(view.stopText, "STOP!");
  EXPECT_FALSE(window->Ponder().Active());

  // A miss: the ponder search stops and the engine searches anew.
  engineMoves("g5-h4", "f4-e5");
  ASSERT_TRUE(window->Ponder().Active());
  type("b2-c3");
  EXPECT_EQ(engine.stops, 1);
  EXPECT_EQ(engine.jobs.size(), 2u);
  EXPECT_EQ(engine.hits.size(), 1u);

  // Take-back, a new game and Analysis/view mode each stop it.
  const std::vector<std::function<void()>> enders = {
      [&] { window->TakeBack(); }, [&] { window->NewGame(0); }, [&] { window->Analysis_Mode(); }};
  for (size_t i = 0; i < enders.size(); ++i) {
    window->PlayMode();
    window->NewGame(0);
    type("c3-d4");
    engineMoves("f6-g5", "g3-f4");
    ASSERT_TRUE(window->Ponder().Active()) << i;
    enders[i]();
    EXPECT_EQ(engine.stops, static_cast<int>(2 + i)) << i;
    EXPECT_FALSE(window->Ponder().Active());
  }

  // The option off: the engine never ponders.
  Settings.Ponder = false;
  window->PlayMode();
  window->NewGame(0);
  type("c3-d4");
  const size_t replies = engine.replies.size();
  engineMoves("f6-g5", "g3-f4");
  EXPECT_EQ(engine.replies.size(), replies);
  EXPECT_FALSE(window->Ponder().Active());
  window->SetEngine(nullptr);
}

// ---- Window menu and layout -------------------------------------------------------------

TEST_F(GameWindowTest, WindowMenuCloseOfTheOnlyGameStartsANewOne) {
  type("c3-d4");
  services.yesNoAnswers = {false};
  window->GamesMenuClose();
  EXPECT_EQ(window->OpenGames.size(), 1u);
  EXPECT_EQ(game().Header.LastMove, 0);
  EXPECT_FALSE(game().Closed);

  window->GamesMenuNew();
  ASSERT_EQ(window->OpenGames.size(), 2u);
  EXPECT_EQ(window->CurGame, 1);
  ASSERT_EQ(view.gamesMenu.size(), 5u);
  EXPECT_EQ(view.gamesMenu[0].Caption, "New");
  EXPECT_EQ(view.gamesMenu[1].Caption, "Close");
  EXPECT_TRUE(view.gamesMenu[4].Checked);
  window->GamesMenuClose();
  EXPECT_TRUE(window->OpenGames[1].Closed);
  EXPECT_EQ(window->CurGame, 0);
  ASSERT_EQ(view.gamesMenu.size(), 4u);
  EXPECT_EQ(view.gamesMenu[3].GameIndex, 0);
  EXPECT_TRUE(view.gamesMenu[3].Checked);
}

TEST_F(GameWindowTest, LayoutKeepsTheBoardBetweenItsLimits) {
  const struct {
    int w, h, requested;
    bool analysis;
    TLayout expected;
  } cases[] = {
      {1000, 700, 10000, true, {550, 435, 62, 418}},
      {1000, 700, 400, false, {400, 585, 95, 385}},
      {630, 460, 10000, true, {310, 305, 62, 178}},
      {630, 460, 0, true, {300, 315, 62, 178}},   // a damaged setting: the smallest board
      {400, 300, 10000, true, {300, 250, 62, 18}},
  };
  for (const auto& c : cases) {
    const TLayout l = TGameWindow::ComputeLayout(c.w, c.h, c.requested, c.analysis);
    EXPECT_EQ(l.BoardSize, c.expected.BoardSize) << c.w << "x" << c.h;
    EXPECT_EQ(l.RightColumnWidth, c.expected.RightColumnWidth) << c.w << "x" << c.h;
    EXPECT_EQ(l.GamePanelTop, c.expected.GamePanelTop);
    EXPECT_EQ(l.GamePanelHeight, c.expected.GamePanelHeight);
  }
  EXPECT_FALSE(window->Resize(629, 700));
  EXPECT_FALSE(window->Resize(800, 459));
  ASSERT_TRUE(window->Resize(1920, 1080));
  window->SetBoardSize(TGameWindow::TBoardSizeItem::Average);
  EXPECT_EQ(view.layout.BoardSize, (910 + 300) / 2);
  window->SetBoardSize(TGameWindow::TBoardSizeItem::Large);
  EXPECT_EQ(view.layout.BoardSize, 930);
  // The requested size outlives a smaller window.
  ASSERT_TRUE(window->Resize(700, 500));
  ASSERT_TRUE(window->Resize(1920, 1080));
  EXPECT_EQ(view.layout.BoardSize, 930);
}

}  // namespace
}  // namespace veltra
