// The game window: state, timer loop, modes, clock, engine seam, end of game,
// new games and ballots, variant changes, the Window menu and the layout.
// Board input, navigation, editing and the set-up mode are in
// game_window_input.cpp.
#include "app/game_window.h"

#include <algorithm>
#include <chrono>
#include <ctime>

#include "app/engine_line.h"
#include "app/files.h"
#include "app/language.h"
#include "app/program_folder.h"
#include "app/result_rules.h"
#include "app/settings.h"
#include "database/db_access.h"
#include "engine/board/bitboard.h"
#include "engine/edb/edb.h"
#include "engine/engine.h"
#include "engine/search/hash.h"

namespace veltra {
namespace {

template <typename Fn, typename... Args>
void call(const Fn& fn, Args&&... args) {
  if (fn) fn(std::forward<Args>(args)...);
}

TDateRec today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  TDateRec d;
  d.Day = static_cast<uint8_t>(local.tm_mday);
  d.Month = static_cast<uint8_t>(local.tm_mon + 1);
  d.Year = static_cast<uint16_t>(local.tm_year + 1900);
  return d;
}

// The last node of the main line.
int32_t mainLineEnd(const TGame& g) {
  const auto kids = ChildLists(g);
  int32_t node = 0;
  for (size_t steps = 0; steps < g.Moves.size() && !kids[node].empty(); ++steps) node = kids[node][0];
  return node;
}

bool inUse(const TGame& g, int32_t node) {
  return node >= 0 && node < static_cast<int32_t>(g.Moves.size()) && (node == 0 || !g.Moves[node].free);
}

}  // namespace

std::string BallotFile(TypeOfGame v, int kind) {
  if (kind == 1) {
    switch (v) {
      case kRussian: case kEnglish: case kBrazilian: case kPool: case kCzech: case kSpanish: return "2move.vmd";
      case kItalian: return "italianA.vmd";
      case kThai: return "2thai.vmd";
      default: return std::string();
    }
  }
  if (kind == 2) {
    switch (v) {
      case kRussian: case kBrazilian: case kPool: return "fly.vmd";
      case kEnglish: return "3move.vmd";
      case kItalian: return "italianB.vmd";
      default: return std::string();
    }
  }
  return std::string();
}

std::string GamesMenuCaption(const TGame& g) {
  return g.WhiteName + " - " + g.BlackName + " (" + g.Tournament + ") " + std::to_string(g.Header.Date.Year);
}

// ---- Construction and state ---------------------------------------------------

TGameWindow::TGameWindow(TGameWindowView& view, TUiServices& services)
    : view_(view), services_(services),
      random_(static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count())) {
  RandomBelow = [this](uint32_t n) { return n == 0 ? 0u : std::uniform_int_distribution<uint32_t>(0, n - 1)(random_); };
  GameSettings.CurrentVariant = currentVariant();
  // Messages of the game library (a full move tree) may come from a worker.
  GameSettings.ShowMessage = [this](const std::string& text) { PostUiMessage(text, false); };
  // Grandmaster and "3 minutes" are ticked at start. The view is not told
  // yet: it may still be under construction.
  LevelIndex = 0;
  SearchLevel = kLevels[0].Value;
  TimeControlIndex = 0;
  Clock.BaseTime = {kTimeControls[0].BaseTime, kTimeControls[0].BaseTime};
  Clock.MovesPerControl = kTimeControls[0].MovesPerControl;
  ResetClocks(Clock);
  ResetOpenGames();
}

TGameWindow::~TGameWindow() { GameSettings.ShowMessage = nullptr; }

TypeOfGame TGameWindow::currentVariant() const {
  return IsValidVariant(Settings.TypeOfGame) ? Settings.TypeOfGame : TypeOfGame{kRussian};
}

void TGameWindow::ResetOpenGames() {
  OpenGames.assign(1, TGame());
  CurGame = 0;
  initGame(OpenGames[0]);
}

void TGameWindow::initGame(TGame& g) {
  const TypeOfGame t = currentVariant();
  ClearGame(g, t);
  g.CurMovPos = 0;
  g.CurBoard = StartBoard(t);
  g.SideToMove = white;
  PackBoard(g.CurBoard, g.StartBoard);
}

void TGameWindow::PostUiMessage(const std::string& text, bool toPanel) {
  std::lock_guard<std::mutex> lock(messageLock_);
  messageText_ = text;
  messageToPanel_ = toPanel;
  messagePending_ = true;
}

const TMove* TGameWindow::LastMove() const {
  const TGame& g = Game();
  return g.CurMovPos > 0 && inUse(g, g.CurMovPos) ? &g.Moves[g.CurMovPos] : nullptr;
}

// ---- Timer loop ---------------------------------------------------------------

void TGameWindow::runDuty(const char* failureText, const std::function<void()>& duty) {
  try {
    duty();
  } catch (...) {
    services_.ShowError(failureText);
  }
}

void TGameWindow::Tick() {
  // A tick that comes while the previous one still runs (a message box of a
  // duty runs its own event loop) does nothing.
  if (inTick_) return;
  inTick_ = true;
  struct Leave {
    bool& flag;
    ~Leave() { flag = false; }
  } leave{inTick_};

  // What an engine worker handed over: its move, the end of its job, a game
  // analysed so far.
  runDuty("!!! Exception in PlayMove!!!", [this] { applyEngineResults(); });
  // A ponder search ends with the game or when another game is shown.
  runDuty("!!! Exception in PlayMove!!!", [this] {
    if (ponder_.Active() && (AnalysisMode || SetupMode || CurGame != ponder_.GameIndex() ||
                             Game().CurMovPos != ponder_.Node() || Game().Header.Result != kResultNone))
      stopPonder();
  });
  // 1. Replay, and the forced reply that waits after a user move.
  runDuty("Exception in Clock Module - Autoplay!", [this] { replayDuty(); });
  runDuty("Exception in Clock Module - Autoplay!", [this] { forcedMoveDuty(); });
  // 2. Board.
  runDuty("Exception in Clock Module - Repaint Board!", [this] {
    if (RepaintRequest.exchange(0) != 0) view_.RepaintBoard(Game().CurBoard, BoardReversed, LastMove());
  });
  // 3. Game panel: show, lay out, header.
  runDuty("Exception in Clock Module - Rebuild Game - ShowTree!", [this] {
    if (TreeRequest.fetch_and(~kTreeShow) & kTreeShow) view_.ShowTree();
  });
  runDuty("Exception in Clock Module - Rebuild Game - BuildTree!", [this] {
    if (TreeRequest.fetch_and(~kTreeBuild) & kTreeBuild) view_.BuildTree();
  });
  runDuty("Exception in Clock Module - Rebuild Game - Header!", [this] {
    if (TreeRequest.fetch_and(~kTreeHeader) & kTreeHeader) view_.ReadHeader();
  });
  // 4. Book moves.
  runDuty("Exception in Clock Module - Opening moves!", [this] {
    if (OpeningMovesRequest.exchange(false)) openingMovesDuty();
  });
  // 5. STOP button.
  runDuty("Exception in Clock Module - Stop Button!", [this] {
    if (EngineFinished.exchange(false)) view_.SetStopButton(Lang(309), false);
  });
  // 6. Clock.
  runDuty("Exception in Clock Module - PlayMode!", [this] {
    if (!AnalysisMode) playModeDuty();
  });
  // 7. Message of a worker.
  runDuty("Exception in Clock Module - Thread Message!", [this] { threadMessageDuty(); });
  // 8. Search output.
  runDuty("Exception in Clock Module - SearchInfo!", [this] {
    if (TournamentMode && !AnalysisMode) return;
    // A ponder search shows nothing until the player makes the move it expects.
    if (ponder_.Active()) return;
    TSearchOutput output;
    const bool changed = TEngine::PollInfo([&](const TSearchInfo& info) {
      output = BuildSearchOutput(info, AnalysisMode, EdbMaxPieces.load());
    });
    if (changed) view_.ShowSearchInfo(output);
  });
}

void TGameWindow::replayDuty() {
  if (!ReplayOn) return;
  replayCounter_ = (replayCounter_ + 1) % kReplayTicks;
  if (replayCounter_ == 0) Forward();
}

void TGameWindow::playModeDuty() {
  if (Clock.ClockRunning) {
    const int side = Game().SideToMove == white ? 0 : 1;
    if (RunClock(Clock, side, services_.NowCentiseconds())) timeLost(side);
  }
  const std::string label = ClockLabel(Clock);
  if (label != lastClockText_) {
    lastClockText_ = label;
    view_.SetClockText(label);
  }
}

void TGameWindow::timeLost(int side) {
  TGame& g = Game();
  if (g.Header.Result != kResultNone) return;
  g.Header.Result = side == 0 ? kResultBlackOnTime : kResultWhiteOnTime;
  // An engine still thinking about its move has lost: it stops, and its move
  // is not played.
  if (engine_ && EngineRunning()) engine_->RequestStop();
  RequestTree(kTreeBuild | kTreeShow);
  PostUiMessage(Lang(63), !Settings.TimeoutMessages);
}

void TGameWindow::threadMessageDuty() {
  std::string text;
  bool toPanel = false;
  {
    std::lock_guard<std::mutex> lock(messageLock_);
    if (!messagePending_) return;
    messagePending_ = false;
    text.swap(messageText_);
    toPanel = messageToPanel_;
  }
  if (toPanel) {
    view_.ShowInfoText(text);
  } else {
    services_.ShowInformation(text);
  }
}

void TGameWindow::openingMovesDuty() {
  const TGame& g = Game();
  updateStatusBar();
  TBookView book;
  if (BookOpen) {
    const std::string path = BookPath();
    book.BookName = path.substr(path.find_last_of('/') + 1);
  }
  BookLookup(g.Header.TypeOfGame, OpenMoves, g.CurBoard, g.SideToMove);
  book.Comment = OpenMoves.openposcomm;
  if (AnalysisMode || !TournamentMode) {
    for (int i = 1; i <= OpenMoves.Op_moves; ++i) {
      const std::string& stat = OpenMoves.openmoves[i].stat;
      book.Rows.push_back({OpenMoves.openmoves[i].move, stat == kTextNoBook ? Lang(323) : stat, i});
    }
  }
  view_.ShowBookMoves(book);
  if (!book.Comment.empty()) view_.ShowInfoText(book.Comment);
}

// ---- Modes, levels, time --------------------------------------------------------

void TGameWindow::PlayMode() {
  if (SetupMode) return;
  AnalysisMode = false;
  ReplayOn = false;
  lastClockText_.clear();
  ApplyLayout(0);
  updateMenus();
  playModeDuty();
}

void TGameWindow::Analysis_Mode() {
  if (SetupMode) return;
  stopPonder();
  Clock.ClockRunning = false;
  AnalysisMode = true;
  AnalysisPaused = !EngineRunning();
  ApplyLayout(0);
  updateMenus();
}

void TGameWindow::SetLevel(int index) {
  if (index < 0 || index >= static_cast<int>(kLevels.size())) return;
  LevelIndex = index;
  SearchLevel = kLevels[index].Value;
  updateMenus();
}

void TGameWindow::SetTimeControl(int index) {
  if (index < 0 || index >= static_cast<int>(kTimeControls.size())) return;
  TimeControlIndex = index;
  Clock.BaseTime = {kTimeControls[index].BaseTime, kTimeControls[index].BaseTime};
  Clock.MovesPerControl = kTimeControls[index].MovesPerControl;
  updateMenus();
}

void TGameWindow::SetCustomTime(const TSetTime& fields) {
  SetTimeFields = fields;
  SetTimeFields.Moves = std::clamp<int32_t>(fields.Moves, 0, kMaxSetMoves);
  TimeControlIndex = kSetTimeIndex;
  Clock.BaseTime = SetTimeBases(SetTimeFields);
  Clock.MovesPerControl = SetTimeFields.Moves;
  updateMenus();
}

void TGameWindow::ToggleTournamentMode() {
  TournamentMode = !TournamentMode;
  OpeningMovesRequest = true;
  updateMenus();
}

void TGameWindow::ToggleBlindPlay() {
  BlindPlay = !BlindPlay;
  RepaintRequest = 2;
  updateMenus();
}

void TGameWindow::ToggleExtendedAnalysis() {
  if (!AnalysisMode) return;
  ExtendedAnalysis = !ExtendedAnalysis;
  SearchInfo.AnalyseAll = ExtendedAnalysis;
  updateMenus();
  // A running analysis starts again, now with (or without) every root move.
  if (EngineRunning() && !GameAnalysisRunning()) StartEngine();
}

void TGameWindow::ToggleAddOnClick() {
  AddOnClick = !AddOnClick;
  updateMenus();
}

void TGameWindow::ToggleReversed() {
  BoardReversed = !BoardReversed;
  RepaintRequest = 2;
  updateMenus();
}

// ---- Engine -----------------------------------------------------------------------

TEngineJob TGameWindow::engineJob() const {
  TEngineJob job;
  job.Analysis = AnalysisMode;
  job.Level = AnalysisMode ? kAnalysisLevel : SearchLevel;
  job.Budget = EngineTimeBudget(Clock, Game().SideToMove == white ? 0 : 1, Game().Header.TypeOfGame);
  return job;
}

void TGameWindow::StartEngine() {
  Clock.ClockRunning = true;
  Clock.LastTick = services_.NowCentiseconds();
  const TEngineJob job = engineJob();
  // The player made the move the engine pondered on: its search goes on,
  // its clock from now.
  const bool hit = ponder_.PlayerMoved(CurGame, Game()) == TPonder::Outcome::kHit && !AnalysisMode;
  if (hit && engine_ && EngineIdle.IsSet() && !resultPending_.load()) {
    EngineIdle.Reset();
    EngineFinished = false;
    view_.SetStopButton(Lang(44), true);
    SearchInfo.AnalyseAll = false;
    if (engine_->PonderHit(*this, job)) return;
    EngineIdle.Set();
  }
  // Any other move: the ponder search stops, and the engine searches anew.
  if (engine_) engine_->StopPonder();
  StopEngine();
  EngineIdle.Reset();
  EngineFinished = false;
  view_.SetStopButton(Lang(44), true);
  SearchInfo.AnalyseAll = ExtendedAnalysis && AnalysisMode;
  if (engine_ && engine_->Start(*this, job)) return;
  // No engine: the end-of-game rules the worker would apply, and the STOP
  // button back. In Play mode the window is then a board for two players.
  EngineIdle.Set();
  EngineFinished = true;
  if (!AnalysisMode) CheckResult(false, true, true);
}

void TGameWindow::StartGameAnalysis(const TGameAnalysisOptions& options) {
  if (SetupMode || MainLineLength(Game()) == 0) return;
  StopEngine();
  pending_.active = false;
  ReplayOn = false;
  EngineIdle.Reset();
  EngineFinished = false;
  view_.SetStopButton(Lang(44), true);
  SearchInfo.AnalyseAll = true;
  if (engine_ && engine_->StartGameAnalysis(*this, options)) return;
  EngineIdle.Set();
  EngineFinished = true;
}

void TGameWindow::stopPonder() {
  if (!ponder_.Active()) return;
  ponder_.End();
  if (engine_) engine_->StopPonder();
}

void TGameWindow::startPonder(const std::optional<TMove>& reply) {
  const TGame& g = Game();
  if (!engine_ || !ponder_.Begin(Settings.Ponder, !AnalysisMode && !SetupMode, CurGame, g, reply)) return;
  TEngineJob job;
  job.Level = SearchLevel;
  // The engine's clock stands still while the player thinks: its budget
  // after the player's move is the one it has now.
  job.Budget = EngineTimeBudget(Clock, g.SideToMove == white ? 1 : 0, g.Header.TypeOfGame);
  if (!engine_->StartPonder(*this, ponder_.Reply(), job)) ponder_.End();
}

void TGameWindow::StopEngine() {
  stopPonder();
  while (!EngineIdle.IsSet()) {
    if (engine_) engine_->RequestStop();
    EngineIdle.WaitFor(std::chrono::milliseconds(100));
  }
  // The engine's move is applied, but the engine stays stopped: no pondering
  // starts for the command that stops it.
  ponderAllowed_ = false;
  applyEngineResults();
  ponderAllowed_ = true;
}

// ---- Results of the engine workers ------------------------------------------------

void TGameWindow::PostEngineResult(int gameIndex, int32_t from, const std::optional<TMove>& move,
                                   const std::optional<TMove>& reply) {
  std::lock_guard<std::mutex> lock(resultLock_);
  engineResult_ = EngineResult{gameIndex, from, move, reply};
  resultPending_ = true;
}

void TGameWindow::PostAnalysedGame(int gameIndex, const TGame& game) {
  std::lock_guard<std::mutex> lock(resultLock_);
  analysedIndex_ = gameIndex;
  analysedGame_ = game;
  analysedWhole_ = false;
  analysedPending_ = true;
  resultPending_ = true;
}

void TGameWindow::PostEngineGame(int gameIndex, const TGame& game, const std::array<int32_t, 2>& clocks) {
  std::lock_guard<std::mutex> lock(resultLock_);
  analysedIndex_ = gameIndex;
  analysedGame_ = game;
  analysedWhole_ = true;
  analysedClocks_ = clocks;
  analysedPending_ = true;
  resultPending_ = true;
}

void TGameWindow::PrepareEngineGames() {
  StopEngine();
  pending_.active = false;
  analysisBeforeEngineGames_ = AnalysisMode;
  PlayMode();
  Clock.ClockRunning = false;
  EngineFinished = false;
  view_.SetStopButton(Lang(44), true);
}

void TGameWindow::EngineGamesNotStarted() {
  EngineFinished = true;
  if (analysisBeforeEngineGames_) Analysis_Mode();
}

void TGameWindow::applyEngineResults() {
  if (!resultPending_.load()) return;
  std::optional<EngineResult> result;
  std::optional<TGame> analysed;
  int analysedIndex = 0;
  bool whole = false;
  std::array<int32_t, 2> clocks{};
  {
    std::lock_guard<std::mutex> lock(resultLock_);
    result.swap(engineResult_);
    analysed.swap(analysedGame_);
    analysedIndex = analysedIndex_;
    whole = analysedWhole_;
    clocks = analysedClocks_;
  }
  // The flags stay up until the game shows the result, so no command of
  // this thread sees the game without it.
  if (analysed) applyAnalysedGame(analysedIndex, *analysed, whole, clocks);
  if (result) applyEngineResult(*result);
  std::lock_guard<std::mutex> lock(resultLock_);
  if (!engineResult_ && !analysedGame_) {
    analysedPending_ = false;
    resultPending_ = false;
  }
}

void TGameWindow::applyEngineResult(const EngineResult& result) {
  if (result.game != CurGame || SetupMode) return;
  TGame& g = Game();
  // 6. The engine's move, when the game still stands where the search began
  // and has not ended meanwhile (the engine's clock ran out).
  bool played = false;
  if (result.move && g.CurMovPos == result.from && inUse(g, result.from) && g.Header.Result == kResultNone) {
    const int32_t node = AddMoveToGame(g, *result.move, result.from, true);
    if (node != 0) {
      applyMove(node, true);
      updateMenus();
      played = true;
    }
    // 7.
    OpeningMovesRequest = true;
  }
  // 9. The end-of-game rules after the engine's move.
  CheckResult(false, true, true);
  // Then the engine may think on the player's time.
  if (played && !AnalysisMode && ponderAllowed_) startPonder(result.reply);
}

void TGameWindow::applyAnalysedGame(int gameIndex, TGame& analysed, bool whole, const std::array<int32_t, 2>& clocks) {
  if (gameIndex < 0 || gameIndex >= static_cast<int>(OpenGames.size())) return;
  TGame& g = OpenGames[gameIndex];
  if (whole) {
    // An engine game: its header, names and moves are the worker's.
    g = std::move(analysed);
    if (gameIndex != CurGame) return;
    Clock.Clock = clocks;
    RepaintRequest = 1;
    RequestTree(kTreeBuild | kTreeShow | kTreeHeader);
    OpeningMovesRequest = true;
    updateDrawIndicator();
    updateStatusBar();
    updateMenus();
    return;
  }
  // The analysis adds moves, marks and comments and walks through the game;
  // the header and names stay the window's.
  g.Moves.swap(analysed.Moves);
  g.CommentsBef.swap(analysed.CommentsBef);
  g.CommentsAft.swap(analysed.CommentsAft);
  g.Header.LastMove = analysed.Header.LastMove;
  g.CurMovPos = analysed.CurMovPos;
  g.CurBoard = analysed.CurBoard;
  g.SideToMove = analysed.SideToMove;
  g.Modified = g.Modified || analysed.Modified;
  if (gameIndex != CurGame) return;
  RepaintRequest = 1;
  RequestTree(kTreeBuild | kTreeShow);
  OpeningMovesRequest = true;
  updateDrawIndicator();
  updateStatusBar();
  updateMenus();
}

void TGameWindow::AddVariation(int row) {
  if (SetupMode || GameAnalysisRunning()) return;
  TPV line;
  int32_t from = 0;
  {
    std::lock_guard<std::mutex> lock(EngineLock);
    if (row < 0 || row >= SearchInfo.TotalMoves) return;
    line = SearchInfo.Moves[row].PV;
    from = SearchInfo.CurrentGamePos;
  }
  TGame& g = Game();
  if (!inUse(g, from)) return;
  const int length = std::min<int>(line.Length, static_cast<int>(line.Mvs.size()) - 1);
  if (AddEngineLine(g, from, std::vector<TMove>(line.Mvs.begin() + 1, line.Mvs.begin() + 1 + length)) == 0) return;
  RequestTree(kTreeBuild | kTreeShow);
  updateMenus();
}

void TGameWindow::StopButton() {
  if (!EngineRunning()) {
    Compute();
    return;
  }
  AnalysisPaused = true;
  if (engine_) {
    engine_->RequestStop();
    engine_->RequestBatchStop();
  }
  Clock.ClockRunning = false;
}

void TGameWindow::Compute() {
  if (SetupMode) return;
  TGame& g = Game();
  if (!AnalysisMode) {
    if (g.Header.Result == kResultNone && MainLineLength(g) == 0) {
      // The engine takes the side that moves first.
      std::swap(Clock.Clock[0], Clock.Clock[1]);
      std::swap(g.WhiteName, g.BlackName);
      std::swap(g.Header.White, g.Header.Black);
      BoardReversed = true;
      RepaintRequest = 2;
      RequestTree(kTreeHeader);
      updateMenus();
    }
  } else {
    AnalysisPaused = false;
  }
  StartEngine();
}

void TGameWindow::OfferDraw() {
  TGame& g = Game();
  if (AnalysisMode || g.Header.Result != kResultNone) return;
  int16_t upper = 0;
  {
    std::lock_guard<std::mutex> lock(EngineLock);
    upper = SearchInfo.Eval.max;
  }
  if (CountPieces(g.CurBoard.b).allPieces > 8 || upper >= 5 || RandomBelow(2) != 1) return;
  g.Header.Result = kResultDraw;
  Clock.ClockRunning = false;
  services_.ShowInformation(Lang(148));
  RequestTree(kTreeBuild | kTreeShow);
}

int TGameWindow::CheckResult(bool edb, bool announce, bool store) {
  try {
    TGame& g = Game();
    const TypeOfGame t = g.Header.TypeOfGame;
    if (!IsValidVariant(t)) return kGameGoesOn;
    // 1. The legal moves of the side to move.
    TMoveList list;
    const int count = LegalMoves(g.CurBoard, g.SideToMove, t, list);
    // 2. The endgame databases.
    if (edb && IsBitboardVariant(t) && init64masks()) {
      const TPieceCount c = CountPieces(g.CurBoard.b);
      if (c.allPieces <= 10 && c.whitePieces > 0 && c.blackPieces > 0) {
        TBitBoard64 pos;
        BoardToBit64(g.CurBoard, pos, t);
        if (g.SideToMove == black) FlipBit64(pos, t);
        int value = 0;
        if (ProbeEDB(pos, t, 0, value)) {
          const int toMoveWins = g.SideToMove == white ? kWhiteWon : kBlackWon;
          const int code = value == 0 ? kDrawn : value > 0 ? toMoveWins : kWhiteWon + kBlackWon - toMoveWins;
          if (store) g.Header.Result = static_cast<uint8_t>(code);
          return code;
        }
      }
    }
    // 3. A result already stored.
    if (store && g.Header.Result != kResultNone) return g.Header.Result;
    // 4. Draw by repetition or by the move limit.
    if (DrawRuleHolds(g)) {
      if (announce) PostUiMessage(Lang(148), g.Header.Result != kResultNone);
      if (store && g.Header.Result == kResultNone) {
        g.Header.Result = kResultDraw;
        RequestTree(kTreeBuild | kTreeShow);
      }
      return kDrawn;
    }
    // 5. In Play mode a side without a legal move has lost.
    if (!AnalysisMode && g.Header.Result == kResultNone && count == 0) {
      Clock.ClockRunning = false;
      const bool side0 = g.SideToMove == white;
      const int code = side0 ? kBlackWon : kWhiteWon;
      g.Header.Result = static_cast<uint8_t>(code);
      const bool swapped = t == kEnglish || t == kPool;
      PostUiMessage(Lang(side0 != swapped ? 55 : 56), false);
      RequestTree(kTreeBuild | kTreeShow);
      return code;
    }
    return kGameGoesOn;
  } catch (...) {
    // 6.
    PostUiMessage("ERROR: Exception in Check Result!", false);
    return kGameGoesOn;
  }
}

// ---- New game, ballots, variant ---------------------------------------------------------

void TGameWindow::NewGame(int kind) { newGame(kind, true); }

bool TGameWindow::saveGame(TGame& g) { return !SaveGameHook || SaveGameHook(g); }

bool TGameWindow::MayReplaceGame() {
  TGame& g = Game();
  if (!g.Modified || !Settings.SaveGameChanges) return true;
  switch (services_.AskYesNoCancel(Lang(117))) {
    case TAnswer::Yes: return saveGame(g);
    case TAnswer::No: return true;
    default: return false;
  }
}

void TGameWindow::newGame(int kind, bool askSave) {
  if (SetupMode) return;
  // 1. Clock, engine, blind play.
  Clock.ClockRunning = false;
  StopEngine();
  BlindPlay = false;
  pending_.active = false;
  // 2. The game being replaced: one that should have been saved and could
  // not be stays (the save said why).
  TGame& g = Game();
  if (askSave && g.Modified && services_.AskYesNo(Lang(117)) && !saveGame(g)) {
    showAllAgain();
    return;
  }
  // 3. The clocks from the ticked time control.
  if (TimeControlIndex == kSetTimeIndex) {
    Clock.BaseTime = SetTimeBases(SetTimeFields);
    Clock.MovesPerControl = SetTimeFields.Moves;
  }
  Clock.Clock = {0, 0};
  ResetClocks(Clock);
  // 4. An empty game on the start position; the transposition table cleared.
  initGame(g);
  ClearHash(MainHash);
  BoardReversed = false;
  ClickRing.Clear();
  TypedMove.clear();
  // 5. Ballots, on the 8x8 board only.
  if (kind != 0 && Rules(g.Header.TypeOfGame).SquareCount == 32) loadBallot(kind);
  // 6. Header.
  writeNewGameHeader(g);
  // 7. Everything shown again.
  view_.ClearSearchInfo();
  BuildGamesMenu();
  lastClockText_.clear();
  showAllAgain();
}

void TGameWindow::loadBallot(int kind) {
  TGame& g = Game();
  const TypeOfGame t = g.Header.TypeOfGame;
  const std::string file = BallotFile(t, kind);
  bool loaded = false;
  if (!file.empty()) {
    const std::string wanted = ProgramFolder + "Ballots/" + file;
    const std::string path = FindPathIgnoringCase(wanted).value_or(wanted);
    TVeltraDB db;
    if (DatabaseExists(path) && OpenDatabase(path, db, false)) {
      TGame ballot;
      if (db.DBSize > 0 && ReadGame(db, static_cast<int32_t>(RandomBelow(db.DBSize)) + 1, false, ballot)) {
        ballot.DBGameNo = 0;
        ballot.DBName.clear();
        GoToNode(ballot, mainLineEnd(ballot));
        ballot.Header.TypeOfGame = t;
        ballot.Modified = false;
        ballot.Closed = false;
        g = std::move(ballot);
        loaded = true;
      }
      CloseDatabase(db);
    }
  }
  if (!loaded) services_.ShowInformation(Lang(210));
}

void TGameWindow::writeNewGameHeader(TGame& g) {
  const TypeOfGame t = g.Header.TypeOfGame;
  g.WhiteName = Settings.UserName.empty() ? Lang(239) : Settings.UserName;
  const TEngineParams& e = VariantEngines[t];
  g.BlackName = e.Engine == 1 && IsBitboardVariant(t) ? std::string(kEngineTypeBitboard) + " [" + e.EngineName + "]"
                                                       : std::string(kEngineTypeMailbox);
  g.Tournament = Lang(59) + " " + TimeControlText(Clock);
  g.Header.Date = today();
}

void TGameWindow::SetVariant(TypeOfGame v, bool keepGame) {
  if (!IsValidVariant(v)) return;
  // 1.
  StopEngine();
  pending_.active = false;
  const TypeOfGame current = currentVariant();
  const TypeOfGame previous = IsValidVariant(Game().Header.TypeOfGame) ? Game().Header.TypeOfGame : current;
  const bool boardChanged = Rules(v).SquareCount != Rules(previous).SquareCount;
  // Another board needs a new game: the old one is offered for saving while
  // the window still shows its variant, and a game that could not be saved
  // keeps the variant.
  const bool replaceGame = boardChanged && !keepGame;
  if (replaceGame && Game().Modified && services_.AskYesNo(Lang(117)) && !saveGame(Game())) {
    updateMenus();
    return;
  }
  // 2. Learning data.
  if (v != current) {
    call(EngineHooks.SaveLearning, current, ProgramFolder + "Learn/Export/" + std::string(VariantName(current)) + ".lrn");
    call(EngineHooks.LoadHashBase, v);
  }
  // 3. The engine switched to v.
  if (boardChanged || Rules(v).SquareCount != Rules(current).SquareCount) call(EngineHooks.PrepareVariant, v);
  Settings.TypeOfGame = v;
  GameSettings.CurrentVariant = v;
  Game().Header.TypeOfGame = v;
  call(EngineHooks.OpenBook, v, Settings.Engines[v].Book);
  // 4. Menu tick and status bar.
  updateMenus();
  updateStatusBar();
  // 5. Another board: a new game.
  if (replaceGame) newGame(0, false);
  // 6. Moves that are not legal in v.
  TGame checked = Game();
  if (CheckGameMoves(checked, false) && services_.AskYesNo("The Game contains wrong/damaged moves. Remove?")) {
    int32_t node = checked.CurMovPos;
    for (size_t steps = 0; node != 0 && !inUse(checked, node) && steps < checked.Moves.size(); ++steps) {
      node = node > 0 && node < static_cast<int32_t>(checked.Moves.size()) ? checked.Moves[node].parent : 0;
    }
    checked.Header.LastMove = HighestUsedNode(checked);
    GoToNode(checked, node);
    checked.Modified = true;
    Game() = std::move(checked);
  }
  // 7. The search output was about a position of the other variant.
  if (v != previous) view_.ClearSearchInfo();
  showAllAgain();
}

void TGameWindow::GameInfoConfirmed() {
  Game().Modified = true;
  RequestTree(kTreeShow | kTreeBuild | kTreeHeader);
  BuildGamesMenu();
  updateMenus();
}

void TGameWindow::GameSaved() {
  RequestTree(kTreeHeader);
  updateMenus();
}

// ---- Window menu --------------------------------------------------------------------------

void TGameWindow::BuildGamesMenu() {
  std::vector<TGamesMenuItem> items;
  items.push_back({TGamesMenuItem::New, Lang(224), -1, false});
  items.push_back({TGamesMenuItem::Close, Lang(225), -1, false});
  items.push_back({TGamesMenuItem::Separator, std::string(), -1, false});
  for (int i = 0; i < static_cast<int>(OpenGames.size()); ++i) {
    if (OpenGames[i].Closed) continue;
    items.push_back({TGamesMenuItem::Game, GamesMenuCaption(OpenGames[i]), i, i == CurGame});
  }
  view_.SetGamesMenu(items);
}

void TGameWindow::stopForGameChange() {
  if (EngineRunning()) {
    AnalysisPaused = true;
    if (engine_) {
      engine_->RequestStop();
      engine_->RequestBatchStop();
    }
    Clock.ClockRunning = false;
  }
  // The game shown changes: wait for the worker that may still write to it.
  StopEngine();
  pending_.active = false;
}

void TGameWindow::GamesMenuNew() {
  if (SetupMode) return;
  stopForGameChange();
  OpenGames.emplace_back();
  CurGame = static_cast<int>(OpenGames.size()) - 1;
  initGame(Game());
  NewGame(0);
}

void TGameWindow::GamesMenuClose() {
  if (SetupMode) return;
  const auto open = std::count_if(OpenGames.begin(), OpenGames.end(), [](const TGame& g) { return !g.Closed; });
  if (open <= 1) {
    NewGame(0);
    return;
  }
  stopForGameChange();
  TGame& g = Game();
  // A closed slot is gone for good: an unsaved game is offered for saving first.
  if (g.Modified && Settings.SaveGameChanges && services_.AskYesNo(Lang(117)) && !saveGame(g)) return;
  g.Closed = true;
  for (int i = 0; i < static_cast<int>(OpenGames.size()); ++i) {
    if (!OpenGames[i].Closed) {
      showGame(i);
      break;
    }
  }
}

void TGameWindow::GamesMenuChoose(int gameIndex) {
  if (SetupMode || gameIndex < 0 || gameIndex >= static_cast<int>(OpenGames.size())) return;
  if (OpenGames[gameIndex].Closed) return;
  stopForGameChange();
  showGame(gameIndex);
}

void TGameWindow::showGame(int gameIndex) {
  CurGame = gameIndex;
  const TypeOfGame v = Game().Header.TypeOfGame;
  if (IsValidVariant(v) && v != currentVariant()) SetVariant(v, true);
  ClickRing.Clear();
  BuildGamesMenu();
  showAllAgain();
}

// ---- Layout --------------------------------------------------------------------------------

TLayout TGameWindow::ComputeLayout(int clientWidth, int clientHeight, int requested, bool analysisMode) {
  TLayout l;
  const int fit = std::max(kMinBoardSize, std::min(clientWidth - 285, clientHeight - 150));
  // A size below the smallest of the View menu (a damaged setting) would
  // leave no board to press on.
  l.BoardSize = std::clamp(requested, kMinBoardSize, fit);
  l.RightColumnWidth = std::max(250, clientWidth - l.BoardSize - 15);
  l.GamePanelTop = analysisMode ? 62 : 95;
  l.GamePanelHeight = std::max(0, clientHeight - (analysisMode ? 282 : 315));
  return l;
}

bool TGameWindow::Resize(int clientWidth, int clientHeight) {
  if (clientWidth < kMinClientWidth || clientHeight < kMinClientHeight) return false;
  clientWidth_ = clientWidth;
  clientHeight_ = clientHeight;
  ApplyLayout(0);
  return true;
}

TLayout TGameWindow::ApplyLayout(int requested) {
  if (requested != 0) RequestedBoardSize = requested;
  Layout = ComputeLayout(clientWidth_, clientHeight_, RequestedBoardSize, AnalysisMode);
  view_.ApplyLayout(Layout);
  return Layout;
}

void TGameWindow::SetBoardSize(TBoardSizeItem item) {
  switch (item) {
    case TBoardSizeItem::Small: ApplyLayout(kMinBoardSize); break;
    case TBoardSizeItem::Large: ApplyLayout(10000); break;
    case TBoardSizeItem::Average: {
      const int fit2 = std::max(kMinBoardSize, std::min(clientWidth_ - 285, clientHeight_ - 170));
      ApplyLayout((fit2 + kMinBoardSize) / 2);
      break;
    }
  }
}

// ---- Texts and states for the view ------------------------------------------------------------

void TGameWindow::showAllAgain() {
  RepaintRequest = 2;
  RequestTree(kTreeShow | kTreeBuild | kTreeHeader);
  OpeningMovesRequest = true;
  updateDrawIndicator();
  updateStatusBar();
  updateMenus();
}

void TGameWindow::updateDrawIndicator() {
  DrawIndicator = DrawRuleHolds(Game()) ? Lang(148) : std::string();
  view_.SetStatusText(2, DrawIndicator);
}

void TGameWindow::updateStatusBar() {
  const TGame& g = Game();
  view_.SetStatusText(0, " " + Lang(VariantNameEntry(currentVariant())));
  view_.SetStatusText(1, MaterialText(g.CurBoard, g.Header.TypeOfGame));
  view_.SetStatusText(2, DrawIndicator);
}

TMenuState TGameWindow::MenuState() const {
  TMenuState s;
  s.AnalysisMode = AnalysisMode;
  s.Level = LevelIndex;
  s.TimeControl = TimeControlIndex;
  s.Variant = currentVariant();
  s.TournamentMode = TournamentMode;
  s.BlindPlay = BlindPlay;
  s.ExtendedAnalysis = ExtendedAnalysis;
  s.ExtendedAnalysisEnabled = AnalysisMode;
  s.AddOnClick = AddOnClick;
  s.BoardReversed = BoardReversed;
  s.MenusEnabled = !SetupMode;
  s.ReplaceGameEnabled = !OpenGames.empty() && Game().Modified;
  s.ClockVisible = !AnalysisMode;
  s.ReplayVisible = AnalysisMode && !SetupMode;
  s.ReplayOn = ReplayOn;
  s.NavigationVisible = !SetupMode;
  s.ResultsGridVisible = ExtendedAnalysis && !SetupMode;
  return s;
}

void TGameWindow::updateMenus() { view_.UpdateMenus(MenuState()); }

void TGameWindow::LanguageChanged() {
  view_.SetStopButton(StopButtonText(EngineRunning()), EngineRunning());
  if (SetupMode) showSetupControls();
  BuildGamesMenu();
  updateStatusBar();
  updateMenus();
}

void TGameWindow::ShowHelp() {
  const std::string wanted = ProgramFolder + "Docs/" + Settings.LanguageName + ".htm";
  std::string path = FindPathIgnoringCase(wanted).value_or(std::string());
  if (path.empty() || !FileExists(path)) {
    const std::string fallback = ProgramFolder + "Docs/NoLang.htm";
    path = FindPathIgnoringCase(fallback).value_or(fallback);
  }
  services_.OpenWithDefaultProgram(path);
}

}  // namespace veltra
