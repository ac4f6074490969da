// The main window's game logic: the open games, the modes, the clock and
// levels, the 25 ms timer loop, new games and variant changes, the set-up
// mode, moves from presses and keys, navigation, the editing commands of
// the game panel, the clipboard commands, the Window menu and the layout.
//
// `TGameWindow` owns all of this state and decides every rule; the Qt main
// window implements `TGameWindowView` (it only draws what it is told and
// forwards input to the commands below) and the desktop services
// (`TUiServices`). Engine workers reach the window only through the request
// flags and `PostUiMessage`, which are safe from any thread; everything else
// runs on the user-interface thread. The engine itself is plugged in through
// `TEngineControl`; without one no engine moves or analyses, and Play mode is
// a board for two players with a clock.
//
// The window's commands ask for repaints through the request flags; `Tick`,
// which the window's timer calls every 25 ms, applies them in its fixed
// order.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "app/clock.h"
#include "app/game_analysis.h"
#include "app/manual_event.h"
#include "app/move_input.h"
#include "app/ponder.h"
#include "app/search_output.h"
#include "app/startup.h"
#include "engine/book/book.h"
#include "engine/driver.h"
#include "game/game.h"
#include "platform/ui_services.h"

namespace veltra {

class TGameWindow;

// ---- What the Qt window shows ------------------------------------------------

// The set-up mode's controls: "Done", "Clear", "Start position", "FEN",
// "To move:" with two radio buttons, and the "First move" number.
struct TSetupControls {
  bool Visible = false;
  std::string FirstRadio;   // side 0: text 58 "Black" in English and Pool (Pool
  std::string SecondRadio;  //   without PoolWhiteBottom), else text 57 "White"
  int Side = 0;             // the selected radio: 0 first (side 0), 1 second
  int FirstMove = 1;        // the "First move" number
};

// Enable and tick states of the main window's menus and buttons.
struct TMenuState {
  bool AnalysisMode = true;    // "Analysis/view mode" ticked, else "Play mode"
  int Level = 0;               // ticked level, index into kLevels
  int TimeControl = 0;         // ticked time control, index into kTimeControls or kSetTimeIndex
  TypeOfGame Variant = kRussian;  // ticked item of Game / Type
  bool TournamentMode = false;    // Play / "Tournament mode"
  bool BlindPlay = false;         // Play / "Blind play"
  bool ExtendedAnalysis = false;  // Coach / "Extended analysis"
  bool ExtendedAnalysisEnabled = true;  // only in Analysis/view mode
  bool AddOnClick = false;        // book grid: "Add on click"
  bool BoardReversed = false;     // View / Board / "Reversed"
  // Menus Game, Database, Play, Coach, Window and the tool bar; off in set-up mode.
  bool MenusEnabled = true;
  bool ReplaceGameEnabled = false;  // "Replace game" tool button: the game is modified
  bool ClockVisible = false;        // the clock label (Play mode)
  bool ReplayVisible = true;        // the replay button (Analysis/view mode)
  bool ReplayOn = false;            // the replay button shows "pause"
  // Navigation and replay buttons, STOP button, search label; hidden in set-up mode.
  bool NavigationVisible = true;
  bool ResultsGridVisible = false;  // the results grid: "Extended analysis" ticked, not in set-up
};

// One item of the Window menu.
struct TGamesMenuItem {
  enum Kind { New, Close, Separator, Game };
  Kind kind = Game;
  std::string Caption;  // 8-bit text
  int GameIndex = -1;   // Game: index in OpenGames
  bool Checked = false;  // the current game
};

// Where the window's parts go for a client size.
struct TLayout {
  int BoardSize = 300;         // side of the board picture, pixels
  int RightColumnWidth = 250;  // clock, search information, book grid, game panel
  int GamePanelTop = 62;       // Play mode 95, Analysis/view mode 62
  int GamePanelHeight = 0;     // client height - 315 (Play) or - 282
};

// The book grid and the book's texts for the current position.
struct TBookRow {
  std::string Move;   // column 0: the move with its book mark
  std::string Stats;  // column 1: "+wins-losses=draws"
  int Entry = 0;      // entry of the window's OpenMoves (1-based)
};
struct TBookView {
  std::string BookName;  // file name of the variant's open book; empty when none
  std::string Comment;   // the book's comment on the position
  std::vector<TBookRow> Rows;  // empty: the grid is hidden
};

// The "New move" dialog's answer.
struct TNewMoveDialogAnswer {
  TNewMoveAnswer Answer = TNewMoveAnswer::Cancel;
  int Selected = -1;  // Replace: the row selected in the list (0-based), -1 none
};

class TGameWindowView {
 public:
  virtual ~TGameWindowView() = default;
  // Draws the board from `board`; `lastMove` (may be null) is highlighted
  // when HighlightMove is on; no pieces under "Blind play".
  virtual void RepaintBoard(const TBoard& board, bool reversed, const TMove* lastMove) = 0;
  // Game panel: draw again from the laid-out lines / lay out the current
  // game again and draw / read the header of the current game again.
  virtual void ShowTree() = 0;
  virtual void BuildTree() = 0;
  virtual void ReadHeader() = 0;
  // The book grid, the book name and comment.
  virtual void ShowBookMoves(const TBookView& book) = 0;
  // The information panel's text (empty clears it).
  virtual void ShowInfoText(const std::string& text) = 0;
  // The STOP button: `text` (44 "STOP!" or 309 "Start!"), red while running, green otherwise.
  virtual void SetStopButton(const std::string& text, bool running) = 0;
  virtual void SetClockText(const std::string& text) = 0;
  // Status bar: panel 0 variant, 1 material and tempo, 2 draw indicator.
  virtual void SetStatusText(int panel, const std::string& text) = 0;
  // The "New move" dialog: the existing continuations in short notation,
  // buttons "New variation" (default), "Replace", "Cancel".
  virtual TNewMoveDialogAnswer AskNewMove(const std::vector<std::string>& continuations) = 0;
  virtual void ShowSetupControls(const TSetupControls& controls) = 0;
  virtual void UpdateMenus(const TMenuState& state) = 0;
  virtual void SetGamesMenu(const std::vector<TGamesMenuItem>& items) = 0;
  virtual void ApplyLayout(const TLayout& layout) = 0;
  // The search label and the results grid.
  virtual void ShowSearchInfo(const TSearchOutput& output) = 0;
  virtual void ClearSearchInfo() = 0;
};

// ---- The engine seam -----------------------------------------------------------

// What a started worker is to do.
struct TEngineJob {
  bool Analysis = false;  // Analysis/view mode: analyse without time limit until stopped
  uint8_t Level = 50;     // SearchLevel, or kAnalysisLevel when analysing
  TTimeBudget Budget;     // Play mode: the engine's time for this move
};

// The engine workers as the game window starts and stops them.
class TEngineControl {
 public:
  virtual ~TEngineControl() = default;
  // Starts a worker for the current game. `EngineIdle` is already reset;
  // the worker sets it as its last action. False when no worker started.
  virtual bool Start(TGameWindow& window, const TEngineJob& job) = 0;
  // Starts a whole-game analysis of the current game. `EngineIdle` is
  // already reset; the worker sets it as its last action. False when no
  // worker started.
  virtual bool StartGameAnalysis(TGameWindow& /*window*/, const TGameAnalysisOptions& /*options*/) { return false; }
  // Sets the search's stop request (does not wait).
  virtual void RequestStop() = 0;
  // Sets the stop flag of whole-game analysis, autoplay and matches.
  virtual void RequestBatchStop() = 0;
  // A whole-game analysis is running (navigation is refused meanwhile).
  virtual bool GameAnalysisRunning() const = 0;
  // Pondering (Play mode, the engine option "Ponder"): searches the current
  // position after `reply`, the move the engine expects, on the player's
  // time; `job` is what the engine's move search would get now. The search
  // leaves `EngineIdle` set, plays no move and shows nothing. False when no
  // ponder search started.
  virtual bool StartPonder(TGameWindow& /*window*/, const TMove& /*reply*/, const TEngineJob& /*job*/) { return false; }
  // The player made the expected reply: the ponder search goes on as the
  // engine's search for its move with `job`'s budget counted from now.
  // `EngineIdle` is already reset; the worker sets it as its last action.
  // False when the ponder search cannot take the job (it had failed to
  // start); the caller then stops it and starts a worker.
  virtual bool PonderHit(TGameWindow& /*window*/, const TEngineJob& /*job*/) { return false; }
  // Stops a ponder search that was not hit and waits for it.
  virtual void StopPonder() {}
};

// ---- The window ----------------------------------------------------------------

class TGameWindow {
 public:
  TGameWindow(TGameWindowView& view, TUiServices& services);
  ~TGameWindow();
  TGameWindow(const TGameWindow&) = delete;
  TGameWindow& operator=(const TGameWindow&) = delete;

  // Plugs in the engine workers (null: none).
  void SetEngine(TEngineControl* engine) { engine_ = engine; }
  // The engine's part of a variant change: learning data saved and loaded,
  // engine tables of the board, opening book (any hook may be empty).
  TEngineHooks EngineHooks;
  // Saves the game to the database (the "Game not saved. Save?" Yes); false
  // when it was not saved, after saying why: the game offered for saving
  // then stays. Empty: nothing is saved (a window without a database).
  std::function<bool(TGame&)> SaveGameHook;
  // Picks a number in 0..n-1 for the ballots (tests make it predictable).
  std::function<uint32_t(uint32_t n)> RandomBelow;

  // Open games and the one shown. A new game never moves the others, so a
  // reference to a game stays good while games are added.
  std::deque<TGame> OpenGames;
  int CurGame = 0;
  TGame& Game() { return OpenGames[CurGame]; }
  const TGame& Game() const { return OpenGames[CurGame]; }
  // One empty game of the current variant, the current one (start-up).
  void ResetOpenGames();

  // ---- Window state ----
  bool AnalysisMode = true;
  bool SetupMode = false;
  bool AnalysisPaused = true;
  TGameClock Clock;
  uint8_t SearchLevel = 50;
  bool BoardReversed = false;
  TClickRing ClickRing;
  std::string TypedMove;
  bool ReplayOn = false;
  // Menu items that act as settings.
  bool TournamentMode = false;
  bool BlindPlay = false;
  bool ExtendedAnalysis = false;
  bool AddOnClick = false;
  int LevelIndex = 0;        // ticked level
  int TimeControlIndex = 0;  // ticked time control
  TSetTime SetTimeFields;    // the Set time dialog's fields
  TSetupControls Setup;      // set-up mode controls
  TOpenMoves OpenMoves;      // book moves of the current position
  std::string DrawIndicator;  // status bar panel 2
  int RequestedBoardSize = 10000;  // the setting BoardSize; 10000: as large as fits
  TLayout Layout;

  // ---- Requests served by the timer loop (any thread sets them) ----
  enum : uint32_t { kTreeShow = 1u << 0, kTreeBuild = 1u << 4, kTreeHeader = 1u << 8 };
  std::atomic<uint8_t> RepaintRequest{0};  // 1 repaint, 2 full redraw
  std::atomic<uint32_t> TreeRequest{0};
  std::atomic<bool> OpeningMovesRequest{false};
  std::atomic<bool> EngineFinished{false};
  // Signalled while no engine worker runs.
  TManualResetEvent EngineIdle{true};
  // Shows `text` in the information panel (toPanel) or a message box, from
  // the next tick. Safe from any thread.
  void PostUiMessage(const std::string& text, bool toPanel);
  // Asks for the game panel duties of `bits` (kTreeShow, kTreeBuild, kTreeHeader).
  void RequestTree(uint32_t bits) { TreeRequest.fetch_or(bits); }

  // ---- Timer loop ----
  // The 25 ms tick: replay, the forced move waiting after a user move, board
  // repaint, game panel, book moves, STOP button, Play-mode clock, posted
  // message, search output. Each duty traps its own failure.
  void Tick();

  // ---- Modes, levels, time ----
  void PlayMode();      // Time / "Play mode"
  void Analysis_Mode();  // Time / "Analysis/view mode"
  void SetLevel(int index);
  void SetTimeControl(int index);       // fixed items
  void SetCustomTime(const TSetTime& fields);  // "Set time" dialog confirmed
  void ToggleTournamentMode();
  void ToggleBlindPlay();
  void ToggleExtendedAnalysis();  // only in Analysis/view mode
  void ToggleAddOnClick();
  void ToggleReversed();          // View / Board / "Reversed"

  // ---- Engine ----
  // A worker runs, or its result waits for the next tick.
  bool EngineRunning() const { return !EngineIdle.IsSet() || resultPending_.load(); }
  // A whole-game analysis runs, or its last result waits for the next tick:
  // the game is then the worker's, and navigation, board input and the game
  // panel's editing commands are refused.
  bool GameAnalysisRunning() const {
    return analysedPending_.load() || (engine_ != nullptr && engine_->GameAnalysisRunning());
  }
  void StartEngine();
  // The engine's thinking on the player's time (Play mode, the option "Ponder").
  const TPonder& Ponder() const { return ponder_; }
  // Stops the worker, waits for it and applies what it handed over.
  void StopEngine();
  void StopButton();  // the STOP button
  void Compute();     // Play / "Compute!"
  void OfferDraw();   // Play / "Offer draw"
  // Coach / "Game analysis ", its dialog confirmed: the engine analyses
  // every position of the game (a game without moves is left alone).
  void StartGameAnalysis(const TGameAnalysisOptions& options);
  // Results grid pop-up "Add variation": the line of root move `row`
  // (0-based) is added as a line below the position the search started
  // from, move by move, up to the first move that cannot be added.
  void AddVariation(int row);
  // The end-of-game rules at the current move of the current game; returns
  // 0 (goes on), 1, 2 or 3. `edb`: consult the endgame databases; `announce`:
  // post "Draw" for a draw by rule; `store`: keep the result in the game.
  int CheckResult(bool edb, bool announce, bool store);

  // ---- Results of the engine workers (any thread) ----
  // A worker never changes the window's games: it works on copies and hands
  // its result over here. The next tick applies it on this thread (so does
  // StopEngine once the worker has ended), so the board, the game panel and
  // every command only see a game that this thread changes.
  // The end of an engine job started at node `from` of open game
  // `gameIndex`: in Play mode with the engine's move (added when the game
  // still stands at `from`), then the end-of-game rules. `reply` is the
  // player's move the engine expects, which it may ponder on.
  void PostEngineResult(int gameIndex, int32_t from, const std::optional<TMove>& move,
                        const std::optional<TMove>& reply = std::nullopt);
  // A whole-game analysis so far: the worker's copy of the game (moves,
  // comments, marks and the position it analyses).
  void PostAnalysedGame(int gameIndex, const TGame& game);
  // An engine game so far (Autoplay, match, tournament): the worker's whole
  // game, which replaces open game `gameIndex`, and its clocks.
  void PostEngineGame(int gameIndex, const TGame& game, const std::array<int32_t, 2>& clocks);
  // Before Autoplay, a match or a tournament starts: the engine stops, the
  // window goes to Play mode and the STOP button shows "STOP!". The window's
  // own clock stays off: the engine games keep their clocks and hand them
  // over with each move.
  void PrepareEngineGames();
  // The engine games did not start after all (a dialog cancelled): the STOP
  // button back, and Analysis/view mode again when the window was in it.
  void EngineGamesNotStarted();

  // ---- Book grid ----
  // A left click on the move of entry `entry` (1-based, of OpenMoves): played
  // like a user move; with "Add on click" a move that is not in the book is
  // entered into it first.
  void BookMoveClicked(int entry);
  // The book grid's mark menu on entry `entry`: item of kBookMenu.
  void BookMenu(int entry, int item);

  // ---- Games ----
  // The current game may be replaced: unless it is modified (and
  // SaveGameChanges on), or the user answers "Game not saved. Save?" with No,
  // or with Yes and the save works. False on Cancel and on a failed save.
  bool MayReplaceGame();
  // kind 0 plain start, 1 "2-move" ballot, 2 "Full" ballot. A modified game
  // is offered for saving first; one that could not be saved stays.
  void NewGame(int kind);
  void SetVariant(TypeOfGame v, bool keepGame);
  // Game information dialog confirmed: the game is modified, header re-read.
  void GameInfoConfirmed();
  // The current game was written to the database: header and menus again
  // (the "Replace game" button goes off with the modified mark).
  void GameSaved();

  // ---- Set-up mode ----
  void EnterSetup(bool clearBoard);  // "Clear position" / "Edit current position"
  void SetupClear();
  void SetupStartPosition();
  void SetupPasteFen();  // the "FEN" button
  void SetupDone(int sideRadio, int firstMove);
  // "Paste FEN From Clipboard" outside set-up mode: a FEN (or "Posizione")
  // tag on the clipboard becomes the start position of a new game, as if it
  // had been pasted in set-up mode and confirmed with "Done"; other text
  // changes nothing.
  void PasteFenFromClipboard();

  // ---- Board and keys ----
  // A press on a playable square (internal number) with button 0 left, 1
  // right, 2 middle.
  void BoardPress(int square, int button);
  // A typed character: printable ones build TypedMove, '\b' removes the last
  // one, '=' toggles the position mark "=" of the current move.
  void KeyTyped(char c);
  // Board input is taken now.
  bool InputAllowed() const;
  // The piece picked up by the presses so far and its targets (nothing while
  // input is refused or in set-up mode).
  TInputMarks InputMarks() const;
  // Escape: the typed text and the picked-up piece dropped.
  void ClearInput();
  // Play / "Take back" (Play mode): the player's last move goes, and the
  // engine's reply to it when there is one; an engine still thinking is
  // stopped first. The moves leave the game, and a result with them.
  void TakeBack();
  // Plays a legal move of the current position as the user's move.
  void PlayUserMove(const TMove& move);
  // Adds `move` under `parent`; returns its node or 0 when nothing was added.
  // Not silent: an existing other continuation brings up the "New move" dialog.
  int32_t AddMoveToGame(TGame& game, const TMove& move, int32_t parent, bool silent);

  // ---- Navigation ----
  bool NavigationAllowed() const;
  void GoToMove(int32_t index, bool stop);
  void First();
  void Back();
  void Forward();
  void Last();
  void Wheel(int steps);  // > 0 up (back), < 0 down (forward)
  void ToggleReplay();
  void ClickMove(int32_t index);  // a press on a move in the game panel

  // ---- Game panel menu ----
  void SetMoveMark(int value);      // 0..6
  void SetPositionMark(int value);  // 0..7
  void ToggleAddX();                // Edit / "Add x"
  void SetMoveComments(const std::string& before, const std::string& after);  // "Comment move"
  void DeleteLineAfterMove();
  void PromoteLine();
  void AddDiagram();
  void MarkAsViewingStart();
  // "Remove comments" / "Remove variations" on the current game: every move
  // comment (the game comment stays) / every side line; a position shown in
  // a side line moves to where that line leaves the main line.
  void RemoveComments();
  void RemoveVariations();
  void SetExtraShort(bool show);  // "Show in" / "Do not show in extra short notation"

  // ---- Clipboard ----
  void CopyFen();       // "Clipboard (FEN)"
  void CopyNotation();  // "Clipboard (notation)"
  void CopyText();      // "Clipboard (text)"

  // ---- Window menu ----
  void BuildGamesMenu();
  void GamesMenuNew();
  void GamesMenuClose();
  void GamesMenuChoose(int gameIndex);

  // ---- Layout ----
  // A resize of the client area; false (refused) below 630 x 460.
  bool Resize(int clientWidth, int clientHeight);
  // Applies the layout; `requested` other than 0 replaces the board size.
  TLayout ApplyLayout(int requested);
  enum class TBoardSizeItem { Small, Average, Large };
  void SetBoardSize(TBoardSizeItem item);  // View / Board
  // The layout arithmetic for a client size and a requested board size.
  static TLayout ComputeLayout(int clientWidth, int clientHeight, int requested, bool analysisMode);
  static constexpr int kMinClientWidth = 630;
  static constexpr int kMinClientHeight = 460;

  // ---- Texts and states for the view ----
  // Status bar panels and menus again, and the Window menu (after a language change).
  void LanguageChanged();
  TMenuState MenuState() const;
  // The move that led to the current position, or null at the start.
  const TMove* LastMove() const;
  // Help / "Help": Docs/<language>.htm, or Docs/NoLang.htm when missing.
  void ShowHelp();

 private:
  // A forced reply waiting to be played by the timer.
  struct PendingMove {
    bool active = false;
    int game = 0;
    int32_t from = 0;  // the CurMovPos it follows
    int ticks = 0;     // ticks left before it is played
  };
  static constexpr int kReplayTicks = 50;  // replay steps every 1.25 s
  static constexpr int kMinBoardSize = 300;

  TypeOfGame currentVariant() const;
  void initGame(TGame& game);
  void runDuty(const char* failureText, const std::function<void()>& duty);
  void replayDuty();
  void forcedMoveDuty();
  void openingMovesDuty();
  void playModeDuty();
  void threadMessageDuty();
  void timeLost(int side);
  // NewGame, with or without the save question for the game replaced.
  void newGame(int kind, bool askSave);
  // Saves through SaveGameHook (when there is one); false when not saved.
  bool saveGame(TGame& game);
  void loadBallot(int kind);
  void writeNewGameHeader(TGame& game);
  void stopForGameChange();
  void showGame(int gameIndex);
  void showSetupControls();
  void setupEdited();
  void applyMove(int32_t node, bool rebuildTree);
  void afterUserMove();
  void navigated();
  bool editAllowed() const;
  void edited();
  void togglePositionMark(int value);
  // Board, game panel, book moves, status bar and menus of the game shown.
  void showAllAgain();
  void updateDrawIndicator();
  void updateStatusBar();
  void updateMenus();

  TGameWindowView& view_;
  TUiServices& services_;
  TEngineControl* engine_ = nullptr;
  bool inTick_ = false;
  bool analysisBeforeEngineGames_ = false;  // the mode PrepareEngineGames left
  int32_t lastUserMove_ = 0;                // node of the player's latest move (Take back)
  TPonder ponder_;                          // the engine's search on the player's time
  bool ponderAllowed_ = true;               // false while StopEngine applies a result
  // Starts pondering after the engine's move when the option asks for it.
  void startPonder(const std::optional<TMove>& reply);
  // Stops a ponder search that runs (take-back, new game, mode change, ...).
  void stopPonder();
  // The job of the engine's search for the side to move now.
  TEngineJob engineJob() const;
  int replayCounter_ = 0;
  PendingMove pending_;
  int clientWidth_ = kMinClientWidth;
  int clientHeight_ = kMinClientHeight;
  std::string lastClockText_;
  std::mt19937 random_;
  // PostUiMessage's slot.
  std::mutex messageLock_;
  std::string messageText_;
  bool messageToPanel_ = false;
  bool messagePending_ = false;
  // What the engine workers handed over, applied by applyEngineResults.
  struct EngineResult {
    int game = 0;
    int32_t from = 0;
    std::optional<TMove> move;
    std::optional<TMove> reply;
  };
  void applyEngineResults();
  void applyEngineResult(const EngineResult& result);
  void applyAnalysedGame(int gameIndex, TGame& analysed, bool whole, const std::array<int32_t, 2>& clocks);
  std::mutex resultLock_;
  std::optional<EngineResult> engineResult_;
  int analysedIndex_ = 0;
  std::optional<TGame> analysedGame_;
  bool analysedWhole_ = false;               // PostEngineGame: the whole game
  std::array<int32_t, 2> analysedClocks_{};  //   and its clocks
  std::atomic<bool> resultPending_{false};
  std::atomic<bool> analysedPending_{false};
};

// The book grid's mark menu (hand editing of the position after a book
// move): the evaluation items set the position's value, the others its mark.
struct TBookMenuItem {
  const char* Caption;
  bool Eval;      // true: value item; false: mark item
  int16_t Value;  // the value for the moving side's convention, or the mark
};
inline constexpr std::array<TBookMenuItem, 12> kBookMenu{{
    {"+", true, kBookEvalPlus},
    {"-", true, kBookEvalMinus},
    {"<", true, kBookEvalSlightMinus},
    {">", true, kBookEvalSlightPlus},
    {"=", true, kBookEvalEqual},
    {"!!", false, 1},
    {"!", false, 2},
    {"!?", false, 3},
    {"?!", false, 5},
    {"?", false, 6},
    {"??", false, 7},
    {"", false, 4},  // no mark
}};

// Ballot database file names of a variant (empty when the variant has none):
// kind 1 "2-move", kind 2 "Full".
std::string BallotFile(TypeOfGame v, int kind);

// The Window menu's caption of a game: White - Black (Tournament) year.
std::string GamesMenuCaption(const TGame& game);

}  // namespace veltra
