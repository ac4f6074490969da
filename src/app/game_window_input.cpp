// The game window: the set-up mode, moves from presses and keys, adding moves
// to the game, navigation, the game panel's editing commands and the
// clipboard commands.
#include <algorithm>

#include "app/files.h"
#include "app/game_window.h"
#include "app/language.h"
#include "app/result_rules.h"
#include "app/settings.h"
#include "rules/notation.h"
#include "rules/position_text.h"

namespace veltra {
namespace {

// Clipboard text longer than this is no position and is ignored unread.
constexpr size_t kMaxClipboardFen = 64 * 1024;
// Ticks of 25 ms before a forced reply is played: 200 ms.
constexpr int kForcedMoveTicks = 8;

bool inUse(const TGame& g, int32_t node) {
  return node >= 0 && node < static_cast<int32_t>(g.Moves.size()) && (node == 0 || !g.Moves[node].free);
}

void dropTrailingLineBreak(std::string& text) {
  if (!text.empty() && text.back() == '\n') text.pop_back();
  if (!text.empty() && text.back() == '\r') text.pop_back();
}

}  // namespace

// ---- Set-up mode -------------------------------------------------------------

void TGameWindow::showSetupControls() {
  const TypeOfGame t = Game().Header.TypeOfGame;
  // The first radio button is side 0, which English and Pool (unless Pool is
  // shown with White at the bottom) call Black.
  const bool blackFirst = t == kEnglish || (t == kPool && !Settings.PoolWhiteBottom);
  Setup.FirstRadio = Lang(blackFirst ? 58 : 57);
  Setup.SecondRadio = Lang(blackFirst ? 57 : 58);
  Setup.Visible = SetupMode;
  view_.ShowSetupControls(Setup);
}

void TGameWindow::EnterSetup(bool clearBoard) {
  if (SetupMode) return;
  StopEngine();
  pending_.active = false;
  ReplayOn = false;
  // The game's moves go: an unsaved game is offered for saving first.
  if (!MayReplaceGame()) return;
  TGame& g = Game();
  TBoard board = g.CurBoard;
  TDColor side = g.SideToMove;
  if (clearBoard) {
    board = TBoard();
    side = white;
  }
  board.nmpiece = {0, 0};
  board.nmcount = {0, 0};
  ClearGame(g, currentVariant());
  g.CurBoard = board;
  g.SideToMove = side;
  g.CurMovPos = 0;
  PackBoard(g.CurBoard, g.StartBoard);
  SetupMode = true;
  view_.ClearSearchInfo();
  Setup.Side = side == white ? 0 : 1;
  Setup.FirstMove = 1;
  ClickRing.Clear();
  showSetupControls();
  RepaintRequest = 2;
  RequestTree(kTreeShow | kTreeBuild | kTreeHeader);
  updateStatusBar();
  updateMenus();
}

void TGameWindow::setupEdited() {
  RepaintRequest = 2;
  updateStatusBar();
}

void TGameWindow::SetupClear() {
  if (!SetupMode) return;
  Game().CurBoard.b = EmptyPosition();
  setupEdited();
}

void TGameWindow::SetupStartPosition() {
  if (!SetupMode) return;
  Game().CurBoard.b = StartPosition(Game().Header.TypeOfGame);
  setupEdited();
}

void TGameWindow::SetupPasteFen() {
  if (!SetupMode) return;
  const std::string clip = services_.ClipboardText();
  if (clip.size() > kMaxClipboardFen) return;
  TGame& g = Game();
  TBrd b{};
  TDColor side = white;
  if (!PasteFen(clip, g.Header.TypeOfGame, b, side)) return;
  g.CurBoard.b = b;
  g.SideToMove = side;
  Setup.Side = side == white ? 0 : 1;
  showSetupControls();
  setupEdited();
}

void TGameWindow::PasteFenFromClipboard() {
  if (SetupMode) {
    SetupPasteFen();
    return;
  }
  const std::string clip = services_.ClipboardText();
  if (clip.size() > kMaxClipboardFen) return;
  TBrd b{};
  TDColor side = white;
  if (!PasteFen(clip, Game().Header.TypeOfGame, b, side)) return;
  EnterSetup(false);  // stops the engine and offers to save the game
  if (!SetupMode) return;
  Game().CurBoard.b = b;
  SetupDone(side == white ? 0 : 1, 1);
}

void TGameWindow::SetupDone(int sideRadio, int firstMove) {
  if (!SetupMode) return;
  TGame& g = Game();
  SetupMode = false;
  Setup.Side = sideRadio == 1 ? 1 : 0;
  // The numbering offset is one byte: at most move 128.
  Setup.FirstMove = std::clamp(firstMove, 1, 128);
  showSetupControls();
  const TDColor side = Setup.Side == 0 ? white : black;
  g.Header.FirstMove = side;
  g.SideToMove = side;
  g.Header.NumerationFrom = static_cast<uint8_t>(2 * Setup.FirstMove - 2);
  g.Closed = false;
  g.Selected = false;
  g.CurBoard.nmpiece = {0, 0};
  g.CurBoard.nmcount = {0, 0};
  PackBoard(g.CurBoard, g.StartBoard);
  // A move tree of the new start position.
  g.Moves.assign(1, TMove());
  g.CommentsBef.assign(1, std::string());
  g.CommentsAft.assign(1, std::string());
  g.Header.LastMove = 0;
  g.Header.ShowFrom = 0;
  g.CurMovPos = 0;
  g.Modified = true;
  // A new game from the position: the players and event of a new game.
  writeNewGameHeader(g);
  showAllAgain();
}

// ---- Board and keys ---------------------------------------------------------------

// In Analysis/view mode a move restarts the analysis; a whole-game analysis
// owns the game until it ends.
bool TGameWindow::InputAllowed() const {
  return !SetupMode && (AnalysisMode ? !GameAnalysisRunning() : !EngineRunning());
}

void TGameWindow::BoardPress(int square, int button) {
  TGame& g = Game();
  const TypeOfGame t = g.Header.TypeOfGame;
  if (!IsValidVariant(t) || square < 1 || square > Rules(t).SquareCount) return;
  if (SetupMode) {
    int8_t& cell = g.CurBoard.b[square - 1];
    cell = NextSetupPiece(cell, square, button, t);
    setupEdited();
    return;
  }
  if (!InputAllowed()) return;
  ClickRing.Push(static_cast<uint8_t>(square));
  TMoveList list;
  const int count = LegalMoves(g.CurBoard, g.SideToMove, t, list);
  const int chosen = ResolveClickRing(ClickRing, list, count);
  // The picked-up piece and its targets are drawn again.
  RepaintRequest = std::max<uint8_t>(RepaintRequest.load(), 1);
  if (chosen < 0) return;
  ClickRing.Clear();
  PlayUserMove(list[chosen]);
}

TInputMarks TGameWindow::InputMarks() const {
  if (!InputAllowed()) return {};
  const TGame& g = Game();
  if (!IsValidVariant(g.Header.TypeOfGame)) return {};
  TMoveList list;
  const int count = LegalMoves(g.CurBoard, g.SideToMove, g.Header.TypeOfGame, list);
  return InputMarksFor(ClickRing, list, count);
}

void TGameWindow::ClearInput() {
  TypedMove.clear();
  ClickRing.Clear();
  view_.ShowInfoText(std::string());
  RepaintRequest = std::max<uint8_t>(RepaintRequest.load(), 1);
}

void TGameWindow::TakeBack() {
  if (SetupMode || AnalysisMode || GameAnalysisRunning()) return;
  if (engine_ && EngineRunning()) engine_->RequestStop();
  StopEngine();
  pending_.active = false;
  TGame& g = Game();
  if (g.CurMovPos <= 0 || !inUse(g, g.CurMovPos)) return;
  // The engine's reply goes with the player's move it answered.
  int32_t node = g.CurMovPos;
  if (node != lastUserMove_ && inUse(g, lastUserMove_) && lastUserMove_ > 0 && g.Moves[node].parent == lastUserMove_)
    node = lastUserMove_;
  g.CurMovPos = node;
  veltra::DeleteLineAfterMove(g);
  lastUserMove_ = 0;
  g.Header.Result = kResultNone;
  ClickRing.Clear();
  TypedMove.clear();
  edited();
  updateDrawIndicator();
  updateStatusBar();
  RepaintRequest = 1;
  OpeningMovesRequest = true;
}

void TGameWindow::KeyTyped(char c) {
  if (SetupMode) return;
  if (c == '=') {
    togglePositionMark(3);
    return;
  }
  if (!InputAllowed()) return;
  const auto code = static_cast<unsigned char>(c);
  if (c == '\b') {
    if (!TypedMove.empty()) TypedMove.pop_back();
  } else if (code >= 32 && code != 127) {
    if (TypedMove.size() >= kMaxTypedMove) return;
    TypedMove += c;
  } else {
    return;
  }
  view_.ShowInfoText(TypedMove);
  if (TypedMove.empty()) return;
  TGame& g = Game();
  TMoveList list;
  const int count = LegalMoves(g.CurBoard, g.SideToMove, g.Header.TypeOfGame, list);
  const int found = FindMoveByText(LowerAscii(TypedMove), list, count, g.Header.TypeOfGame);
  if (found <= 0) return;
  TypedMove.clear();
  view_.ShowInfoText(std::string());
  PlayUserMove(list[found - 1]);
}

void TGameWindow::PlayUserMove(const TMove& move) {
  TGame& g = Game();
  // 1. Into the tree below the current move.
  const int32_t node = AddMoveToGame(g, move, g.CurMovPos, false);
  if (node == 0) return;
  lastUserMove_ = node;
  // 2. Onto the board.
  applyMove(node, true);
  updateMenus();
  afterUserMove();
}

void TGameWindow::applyMove(int32_t node, bool rebuildTree) {
  TGame& g = Game();
  g.CurMovPos = node;
  MakeMove(g.Moves[node], g.CurBoard, g.Header.TypeOfGame);  // also the Frisian king counters
  g.SideToMove = Opponent(g.SideToMove);
  if (Settings.Sound) services_.PlayMoveSound();
  RepaintRequest = 1;
  RequestTree(rebuildTree ? kTreeBuild | kTreeShow : kTreeShow);
  updateDrawIndicator();
  updateStatusBar();
}

void TGameWindow::afterUserMove() {
  TGame& g = Game();
  // 3. A single legal reply follows by itself in Analysis/view mode, 200 ms
  // later: the timer plays it, so the window stays responsive meanwhile. A
  // draw by rule ends the chain (forced moves can go round in a cycle).
  TMoveList list;
  const int count = LegalMoves(g.CurBoard, g.SideToMove, g.Header.TypeOfGame, list);
  if (count == 1 && AnalysisMode && Settings.AutoCapture && !DrawRuleHolds(g)) {
    pending_ = {true, CurGame, g.CurMovPos, kForcedMoveTicks};
    OpeningMovesRequest = true;
    return;
  }
  // 4. Draw indicator while the analysis is paused, else the engine.
  if (AnalysisMode && AnalysisPaused) {
    updateDrawIndicator();
  } else {
    StartEngine();
  }
  // 5. The book grid of the new position, also in Play mode (where the
  // grid would otherwise show the position before the move until the
  // engine's reply).
  OpeningMovesRequest = true;
}

void TGameWindow::forcedMoveDuty() {
  if (!pending_.active) return;
  const TGame& g = Game();
  if (pending_.game != CurGame || pending_.from != g.CurMovPos || !AnalysisMode || SetupMode) {
    pending_.active = false;
    return;
  }
  if (--pending_.ticks > 0) return;
  pending_.active = false;
  TMoveList list;
  if (LegalMoves(g.CurBoard, g.SideToMove, g.Header.TypeOfGame, list) == 1) PlayUserMove(list[0]);
}

int32_t TGameWindow::AddMoveToGame(TGame& game, const TMove& move, int32_t parent, bool silent) {
  // A full move tree is reported by the game library through the window's
  // message slot (text 54), so a worker's call reaches the user as well.
  TNewMoveQuestion ask;
  if (!silent) {
    ask = [this](const TGame& g, int32_t, const TMoveChildren& kids) {
      std::vector<std::string> texts;
      for (int j = 1; j <= kids.count; ++j) {
        texts.push_back(MoveToText(g.Moves[kids.idx[j]], g.Header.TypeOfGame, kNotationShort, NotationSettings.TakeChar));
      }
      const TNewMoveDialogAnswer a = view_.AskNewMove(texts);
      TNewMoveChoice choice;
      choice.answer = a.Answer;
      if (a.Answer == TNewMoveAnswer::Replace && a.Selected >= 0 && a.Selected < kids.count) {
        choice.replaced = kids.idx[a.Selected + 1];
      }
      return choice;
    };
  }
  return AddMove(game, move, parent, ask);
}

// ---- Navigation ------------------------------------------------------------------------

bool TGameWindow::NavigationAllowed() const {
  if (SetupMode) return false;
  if (!EngineRunning()) return true;
  return AnalysisMode && !GameAnalysisRunning();
}

void TGameWindow::navigated() {
  OpeningMovesRequest = true;
  if (AnalysisMode && !AnalysisPaused) StartEngine();
}

void TGameWindow::GoToMove(int32_t index, bool stop) {
  if (!NavigationAllowed()) return;
  TGame& g = Game();
  if (!inUse(g, index)) return;
  if (stop && engine_ && EngineRunning()) engine_->RequestStop();
  GoToNode(g, index);
  updateDrawIndicator();
  updateStatusBar();
  RepaintRequest = 1;
  RequestTree(kTreeShow);
  navigated();
}

void TGameWindow::First() { GoToMove(0, true); }

void TGameWindow::Back() {
  const TGame& g = Game();
  if (g.CurMovPos > 0 && inUse(g, g.CurMovPos)) GoToMove(g.Moves[g.CurMovPos].parent, true);
}

void TGameWindow::Forward() {
  if (!NavigationAllowed()) return;
  TGame& g = Game();
  TMoveChildren kids;
  GetChildren(g.CurMovPos, g, kids);
  if (kids.count == 0) {
    ReplayOn = false;
    updateMenus();
    return;
  }
  if (engine_ && EngineRunning()) engine_->RequestStop();
  applyMove(kids.idx[1], false);
  navigated();
}

void TGameWindow::Last() {
  if (!NavigationAllowed()) return;
  const TGame& g = Game();
  TMoveChildren kids;
  int32_t node = 0;
  for (size_t steps = 0; steps < g.Moves.size(); ++steps) {
    GetChildren(node, g, kids);
    if (kids.count == 0) break;
    node = kids.idx[1];
  }
  GoToMove(node, true);
}

void TGameWindow::Wheel(int steps) {
  // A wheel turn is a few steps; a flood of them is cut short.
  const int n = std::min(std::abs(steps), 64);
  for (int i = 0; i < n; ++i) {
    if (steps > 0) {
      Back();
    } else {
      Forward();
    }
  }
}

void TGameWindow::ToggleReplay() {
  if (SetupMode) return;
  ReplayOn = !ReplayOn;
  replayCounter_ = 0;
  updateMenus();
}

void TGameWindow::ClickMove(int32_t index) {
  // Index 0 is the start position: the "[#]" mark and the comments.
  if (index >= 0) GoToMove(index, true);
}

// ---- Book grid -----------------------------------------------------------------------

namespace {

// The legal move of a book grid entry and the book's key of the position it
// leads to; false when the entry is not one of the position's moves.
bool bookEntryMove(const TGame& g, const TOpenMoves& open, int entry, TMove& move, TPackedBoardNew& key) {
  if (entry < 1 || entry > open.Op_moves) return false;
  const TypeOfGame t = g.Header.TypeOfGame;
  TMoveList list;
  const int count = LegalMoves(g.CurBoard, g.SideToMove, t, list);
  const int num = open.openmoves[entry].num;
  if (num >= count) return false;
  move = list[num];
  TBoard after = g.CurBoard;
  MakeMove(move, after, t);
  key = BookKey(after, Opponent(g.SideToMove), t);
  return true;
}

}  // namespace

void TGameWindow::BookMoveClicked(int entry) {
  // While the grid waits to be refreshed it shows another position's moves.
  if (!InputAllowed() || OpeningMovesRequest.load()) return;
  TMove move;
  TPackedBoardNew key{};
  if (!bookEntryMove(Game(), OpenMoves, entry, move, key)) return;
  if (AddOnClick && OpenMoves.openmoves[entry].col == kBookNotIn) {
    std::string error;
    if (!SetBookEval(key, kBookEvalEqual, &error)) services_.ShowError(error);
  }
  PlayUserMove(move);
}

void TGameWindow::BookMenu(int entry, int item) {
  if (item < 0 || item >= static_cast<int>(kBookMenu.size()) || OpeningMovesRequest.load()) return;
  TMove move;
  TPackedBoardNew key{};
  if (!bookEntryMove(Game(), OpenMoves, entry, move, key)) return;
  const TBookMenuItem& m = kBookMenu[item];
  std::string error;
  const bool done = m.Eval ? SetBookEval(key, m.Value, &error) : SetBookSign(key, static_cast<uint8_t>(m.Value), &error);
  if (!done) services_.ShowError(error);
  OpeningMovesRequest = true;
}

// ---- Game panel menu --------------------------------------------------------------------

// The game panel's commands change the game; a whole-game analysis owns it
// until it ends.
bool TGameWindow::editAllowed() const { return !SetupMode && !GameAnalysisRunning(); }

void TGameWindow::edited() {
  Game().Modified = true;
  RequestTree(kTreeBuild | kTreeShow);
  updateMenus();
}

void TGameWindow::SetMoveMark(int value) {
  TGame& g = Game();
  if (!editAllowed() || g.CurMovPos <= 0 || !inUse(g, g.CurMovPos) || value < 0 || value > 6) return;
  SetMark(g, g.CurMovPos, 1, value);
  edited();
}

void TGameWindow::SetPositionMark(int value) {
  TGame& g = Game();
  if (!editAllowed() || g.CurMovPos <= 0 || !inUse(g, g.CurMovPos) || value < 0 || value > 7) return;
  SetMark(g, g.CurMovPos, 2, value);
  edited();
}

void TGameWindow::togglePositionMark(int value) {
  const TGame& g = Game();
  if (g.CurMovPos <= 0 || !inUse(g, g.CurMovPos)) return;
  SetPositionMark(PositionMark(g.Moves[g.CurMovPos]) == value ? 0 : value);
}

void TGameWindow::ToggleAddX() { togglePositionMark(6); }

void TGameWindow::SetMoveComments(const std::string& before, const std::string& after) {
  TGame& g = Game();
  if (!editAllowed() || !inUse(g, g.CurMovPos)) return;
  const size_t need = static_cast<size_t>(g.CurMovPos) + 1;
  if (g.CommentsBef.size() < need) g.CommentsBef.resize(need);
  if (g.CommentsAft.size() < need) g.CommentsAft.resize(need);
  g.CommentsBef[g.CurMovPos] = before;
  g.CommentsAft[g.CurMovPos] = after;
  dropTrailingLineBreak(g.CommentsBef[g.CurMovPos]);
  dropTrailingLineBreak(g.CommentsAft[g.CurMovPos]);
  edited();
}

void TGameWindow::DeleteLineAfterMove() {
  TGame& g = Game();
  if (!editAllowed() || !NavigationAllowed() || g.CurMovPos <= 0 || !inUse(g, g.CurMovPos)) return;
  pending_.active = false;
  veltra::DeleteLineAfterMove(g);
  edited();
  updateDrawIndicator();
  updateStatusBar();
  RepaintRequest = 1;
  navigated();
}

void TGameWindow::PromoteLine() {
  TGame& g = Game();
  if (!editAllowed() || g.CurMovPos <= 0 || !inUse(g, g.CurMovPos)) return;
  veltra::PromoteLine(g, g.CurMovPos);
  edited();
}

void TGameWindow::AddDiagram() {
  if (!editAllowed()) return;
  veltra::AddDiagram(Game());
  edited();
}

void TGameWindow::RemoveComments() {
  if (!editAllowed()) return;
  ClearComments(Game(), true);
  edited();
}

void TGameWindow::RemoveVariations() {
  if (!editAllowed() || !NavigationAllowed()) return;
  TGame& g = Game();
  // The position shown stays when it is on the main line, else the
  // variation's branching point on the main line is shown.
  std::vector<bool> mainLine(g.Moves.size(), false);
  const auto kids = ChildLists(g);
  mainLine[0] = true;
  for (int32_t node = 0, steps = 0; !kids[node].empty() && steps < static_cast<int32_t>(g.Moves.size()); ++steps) {
    node = kids[node][0];
    mainLine[node] = true;
  }
  int32_t shown = g.CurMovPos;
  for (size_t steps = 0; shown > 0 && !mainLine[shown] && steps < g.Moves.size(); ++steps) shown = g.Moves[shown].parent;
  if (shown < 0 || shown >= static_cast<int32_t>(g.Moves.size()) || !mainLine[shown]) shown = 0;
  DeleteVariations(g);
  g.Header.LastMove = HighestUsedNode(g);
  const bool moved = shown != g.CurMovPos;
  if (moved) {
    pending_.active = false;
    GoToNode(g, shown);
  }
  edited();
  if (moved) {
    updateDrawIndicator();
    updateStatusBar();
    RepaintRequest = 1;
    navigated();
  }
}

void TGameWindow::MarkAsViewingStart() {
  if (!editAllowed()) return;
  veltra::MarkAsViewingStart(Game());
  edited();
}

void TGameWindow::SetExtraShort(bool show) {
  TGame& g = Game();
  if (!editAllowed() || g.CurMovPos <= 0 || !inUse(g, g.CurMovPos)) return;
  if (show) {
    ShowInExtraShort(g);
  } else {
    HideInExtraShort(g);
  }
  edited();
}

// ---- Clipboard ---------------------------------------------------------------------------

void TGameWindow::CopyFen() {
  const TGame& g = Game();
  services_.SetClipboardText(PositionToFen(g.CurBoard.b, g.SideToMove, g.Header.TypeOfGame, Settings.UseItalPDN));
  services_.ShowInformation(std::string(kClipboardFenDone));
}

void TGameWindow::CopyNotation() {
  const TGame& g = Game();
  TPositionWords words;
  words.whiteMoves = Lang(129);
  words.blackMoves = Lang(130);
  words.whiteName = Lang(57);
  words.blackName = Lang(58);
  const std::string text = PositionToNotationText(g.CurBoard.b, g.SideToMove, g.Header.TypeOfGame, words);
  services_.SetClipboardText(text);
  services_.ShowInformation(text);
}

void TGameWindow::CopyText() {
  const TGame& g = Game();
  services_.SetClipboardText(PositionToDiagramText(g.CurBoard.b, g.Header.TypeOfGame));
  services_.ShowInformation(std::string(kClipboardTextDone));
}

}  // namespace veltra
