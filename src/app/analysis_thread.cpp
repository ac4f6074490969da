#include "app/analysis_thread.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "app/engine_line.h"
#include "app/move_input.h"
#include "app/result_rules.h"
#include "app/settings.h"
#include "engine/book/book.h"
#include "engine/hub/hub_client.h"

namespace veltra {
namespace {

// A stopped worker notices the end of its search within this time; the
// first looks come sooner, so that the short searches of engine games at a
// low depth are not paced by the poll.
constexpr auto kSearchPoll = std::chrono::milliseconds(10);
constexpr auto kFirstSearchPoll = std::chrono::microseconds(250);
// The engine's pause before a book move.
constexpr int kBookPauseMs = 300;

constexpr const char* kEngineTypeHub = "External engine (Hub)";

const char* engineType(const TEngineParams& params) {
  return params.Engine == 1 ? kEngineTypeBitboard : params.Engine == 2 ? kEngineTypeHub : kEngineTypeMailbox;
}

// EngineType and EngineNm of the search information for a job.
void showEngineName(const TEngineParams& params) {
  std::lock_guard<std::mutex> lock(EngineLock);
  SearchInfo.EngineType = engineType(params);
  SearchInfo.EngineNm = params.Engine == 1 ? params.EvalFunc.Name : std::string();
}

// A search by the external engine of `params` of the position of `g`, for
// `job`; its info lines are shown as the search information. A ponder search
// (`ponderHit` given) is `go ponder` on the position after the expected
// reply and shows nothing before the hit; it is silent when it fails before
// the hit. False (after a message) when the engine gave no move; `reply`
// receives the reply the engine expects.
bool hubSearch(TGameWindow& window, TEngineShared& shared, const TEngineParams& params, const TEngineJob& job,
               const TGame& g, bool analysis, const std::atomic<bool>* ponderHit, TMove& move,
               std::optional<TMove>* reply) {
  auto refuse = [&](const std::string& why) {
    if (!ponderHit || ponderHit->load()) window.PostUiMessage(std::string(kEngineTypeHub) + ": " + why, false);
    return false;
  };
  if (!VariantOffersHubEngine(g.Header.TypeOfGame)) return refuse("10x10 International only");
  if (params.HubCommand.empty()) return refuse("no command line (Engine options)");
  if (!HubProcessFactory) return refuse("not available here");
  hub::THubClient client(HubProcessFactory());
  std::string error;
  if (!client.Start(params.HubCommand, {}, &error)) return refuse(error);
  const auto showName = [&client] {
    std::lock_guard<std::mutex> lock(EngineLock);
    SearchInfo.EngineType = kEngineTypeHub;
    SearchInfo.EngineNm = client.Name();
  };
  if (!ponderHit) showName();
  hub::THubSearch search;
  search.t = g.Header.TypeOfGame;
  search.start = GameStartBoard(g);
  search.side = static_cast<TDColor>(g.Header.FirstMove & 1);
  for (int32_t node : GamePath(g)) search.moves.push_back(g.Moves[node]);
  search.analyze = analysis;
  search.ponder = ponderHit != nullptr;
  search.hit = ponderHit;
  const int64_t maximum = job.Budget.Maximum;
  if (analysis) {
    search.level = "infinite";
  } else if (maximum < kInfiniteTime) {
    char level[48];
    std::snprintf(level, sizeof level, "move-time=%.2f", static_cast<double>(maximum) / 100);
    search.level = level;
  } else {
    search.level = "depth=" + std::to_string(job.Level);
  }
  // The engine's lines as the search information of the window; a ponder
  // search's only from the hit on.
  bool named = ponderHit == nullptr;
  const auto show = [&](const hub::THubInfo& info) {
    if (ponderHit && !ponderHit->load()) return;
    if (!named) showName();
    named = true;
    std::lock_guard<std::mutex> lock(EngineLock);
    SearchInfo.Depth = info.depth;
    SearchInfo.DepthProgress.clear();
    SearchInfo.PV = info.pv;
    SearchInfo.Time = info.time;
    if (!info.nps.empty()) SearchInfo.Speed = std::to_string(std::lround(std::atof(info.nps.c_str()) * 1000)) + "kN/s";
    if (!info.score.empty()) {
      const auto v = static_cast<int16_t>(std::clamp(std::lround(std::atof(info.score.c_str()) * 100), -30000L, 30000L));
      SearchInfo.Eval = {v, v};
    }
    SearchInfo.Updated = true;
  };
  const int timeout = maximum < kInfiniteTime ? static_cast<int>(maximum * 20) + 10000 : -1;
  if (!client.Search(search, move, &error, show, &shared.Stop, analysis ? -1 : timeout)) return refuse(error);
  if (reply) *reply = client.PonderMove();
  return true;
}

// The reply the built-in engine expects after its move `played` at the
// position of `g`: the second move of its best line.
std::optional<TMove> engineReply(const TGame& g, const TMove& played) {
  TPV line;
  {
    std::lock_guard<std::mutex> lock(EngineLock);
    line = SearchInfo.Moves[0].PV;
  }
  const TypeOfGame t = g.Header.TypeOfGame;
  TBoard after = g.CurBoard;
  MakeMove(played, after, t);
  return ExpectedReply(played, &line.Mvs[1], std::min<int>(line.Length, static_cast<int>(line.Mvs.size()) - 1), after,
                       Opponent(g.SideToMove), t);
}

}  // namespace

std::function<std::unique_ptr<TChildProcess>()> HubProcessFactory;

// ---- Shared state --------------------------------------------------------------

void TEngineShared::RequestStop() {
  {
    std::lock_guard<std::mutex> lock(WakeLock);
    Stop = true;
  }
  StopSearch = 1;
  Wake.notify_all();
}

bool TEngineShared::WaitForStop(int ms) {
  std::unique_lock<std::mutex> lock(WakeLock);
  return Wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return Stop.load(); });
}

bool TEngineShared::Search(TEngine& engine, const TGame& game, const TEngineParams& params, uint8_t level, bool force,
                           int64_t maxTime, int64_t targetTime, std::string& problem) {
  problem = EngineParamsProblem(params);
  if (!problem.empty() || !engine.Go(game, params, level, force, maxTime, targetTime)) return false;
  // The search clears the stop request when it begins, so a request is
  // passed on until the search has ended (TEngine::Stop repeats it).
  std::unique_lock<std::mutex> lock(WakeLock);
  std::chrono::microseconds poll = kFirstSearchPoll;
  while (engine.Running()) {
    if (Stop) {
      lock.unlock();
      engine.Stop();
      return true;
    }
    Wake.wait_for(lock, poll);
    poll = std::min<std::chrono::microseconds>(2 * poll, kSearchPoll);
  }
  lock.unlock();
  engine.Wait();
  return true;
}

// ---- The analysis thread -------------------------------------------------------

TAnalysisThread::TAnalysisThread(TGameWindow& window, TEngineShared& shared, Input input)
    : window_(window), shared_(shared), in_(std::move(input)) {}

void TAnalysisThread::Execute() {
  // 1.-2. The stop request was cleared and the end-of-game rules applied by
  // the starter, on the user-interface thread.
  std::optional<TMove> move;
  if (in_.Job.Analysis) {
    analyse();
  } else {
    try {
      move = engineMove();
    } catch (...) {
      // 8.
      window_.PostUiMessage("!!! Exception in PlayMove!!!", false);
    }
  }
  // 6., 7., 9. The window adds the move, asks for the book moves and applies
  // the end-of-game rules when its timer takes the result.
  window_.PostEngineResult(in_.GameIndex, in_.Game.CurMovPos, move, reply_);
  window_.EngineFinished = true;
  window_.EngineIdle.Set();
}

void TAnalysisThread::analyse() {
  try {
    showEngineName(in_.Params);
    if (in_.Params.Engine == 2) {
      TMove move;
      hubSearch(window_, shared_, in_.Params, in_.Job, in_.Game, true, nullptr, move, nullptr);
      return;
    }
    std::string problem;
    if (!shared_.Search(engine_, in_.Game, in_.Params, kAnalysisLevel, true, kInfiniteTime, kInfiniteTime, problem)) {
      window_.PostUiMessage(std::string(engineType(in_.Params)) + ": " + problem, false);
    }
  } catch (...) {
    window_.PostUiMessage("!!! Exception in analysis function -part 2!!!", false);
  }
}

std::optional<TMove> TAnalysisThread::engineMove() {
  // 3. The parameters copied for this move.
  showEngineName(in_.Params);
  const TGame& g = in_.Game;
  const TypeOfGame t = g.Header.TypeOfGame;
  TMoveList list;
  const int count = LegalMoves(g.CurBoard, g.SideToMove, t, list);
  if (count == 0) return std::nullopt;
  // 4. A move from the book, after a short pause.
  if (in_.BookApplies) {
    TOpenMoves book;
    BookLookup(t, book, g.CurBoard, g.SideToMove);
    std::mt19937 random(in_.Seed);
    const int entry = ChooseBookMove(book, in_.BookLevel, random);
    if (entry > 0 && book.openmoves[entry].num < count) {
      shared_.WaitForStop(kBookPauseMs);
      return list[book.openmoves[entry].num];
    }
  }
  // 5. Otherwise a search with the level and the move's time budget.
  if (in_.Params.Engine == 2) {
    TMove move;
    if (!hubSearch(window_, shared_, in_.Params, in_.Job, g, false, nullptr, move, &reply_)) return std::nullopt;
    for (int i = 0; i < count; ++i) {
      if (SameMoveSquares(list[i], move)) return list[i];
    }
    return std::nullopt;
  }
  std::string problem;
  if (!shared_.Search(engine_, g, in_.Params, in_.Job.Level, false, in_.Job.Budget.Maximum, in_.Job.Budget.Target,
                      problem)) {
    window_.PostUiMessage(std::string(engineType(in_.Params)) + ": " + problem, false);
    return std::nullopt;
  }
  const TMove best = engine_.BestMove();
  // The search always has a legal move to give once it has begun; a move
  // that is no move of the position is never played.
  for (int i = 0; i < count; ++i) {
    if (SameMoveSquares(list[i], best)) {
      reply_ = engineReply(g, list[i]);
      return list[i];
    }
  }
  return std::nullopt;
}

// ---- Pondering -------------------------------------------------------------------

TPonderThread::TPonderThread(TGameWindow& window, TEngineShared& shared, Input input)
    : window_(window), shared_(shared), in_(std::move(input)) {}

void TPonderThread::Execute() {
  std::optional<TMove> move, reply;
  try {
    move = search(reply);
  } catch (...) {
    move.reset();
  }
  int32_t from = 0;
  {
    std::lock_guard<std::mutex> lock(shared_.WakeLock);
    // Not hit: the worker ends unseen; a hit that comes later is refused.
    if (shared_.Ponder != TEngineShared::PonderState::kHit) {
      shared_.Ponder = TEngineShared::PonderState::kEnded;
      return;
    }
    from = shared_.PonderFrom;
  }
  // Hit: the worker ends as the engine's move search ends.
  window_.PostEngineResult(in_.GameIndex, from, move, reply);
  window_.EngineFinished = true;
  window_.EngineIdle.Set();
}

std::optional<TMove> TPonderThread::search(std::optional<TMove>& reply) {
  const TGame& g = in_.Game;
  TMoveList list;
  const int count = LegalMoves(g.CurBoard, g.SideToMove, g.Header.TypeOfGame, list);
  if (count == 0) return std::nullopt;
  TMove move;
  if (in_.Params.Engine == 2) {
    // The external engine is told of the hit through PonderHit and starts
    // its clock then.
    if (!hubSearch(window_, shared_, in_.Params, in_.Job, g, false, &shared_.PonderHit, move, &reply))
      return std::nullopt;
  } else {
    if (!EngineParamsProblem(in_.Params).empty() ||
        !engine_.Go(g, in_.Params, in_.Job.Level, true, kInfiniteTime, kInfiniteTime))
      return std::nullopt;
    std::unique_lock<std::mutex> lock(shared_.WakeLock);
    bool retimed = false;
    while (true) {
      if (shared_.Stop) {
        lock.unlock();
        engine_.Stop();
        break;
      }
      const bool hit = shared_.Ponder == TEngineShared::PonderState::kHit;
      // The hit: the search goes on with the move's limits, its clock from
      // now (the driver takes them once it has begun).
      if (hit && !retimed) {
        const TEngineJob& job = shared_.PonderJob;
        retimed = RetimeSearch(job.Level, false, job.Budget.Maximum, job.Budget.Target) || !engine_.Running();
      }
      if (!engine_.Running() && hit) {
        lock.unlock();
        break;
      }
      // A search that ended before the hit waits for the hit or the stop.
      if (engine_.Running()) {
        shared_.Wake.wait_for(lock, std::chrono::milliseconds(10));
      } else {
        shared_.Wake.wait(lock);
      }
    }
    engine_.Wait();
    move = engine_.BestMove();
  }
  for (int i = 0; i < count; ++i) {
    if (SameMoveSquares(list[i], move)) {
      if (in_.Params.Engine != 2) reply = engineReply(g, list[i]);
      return list[i];
    }
  }
  return std::nullopt;
}

// ---- The game-analysis thread ------------------------------------------------------

TGameAnalysisThread::TGameAnalysisThread(TGameWindow& window, TEngineShared& shared, Input input)
    : window_(window), shared_(shared), in_(std::move(input)) {}

void TGameAnalysisThread::Execute() {
  // 1.-2. The stop flags were cleared by the starter; AnalyseGame works out
  // the time per position.
  try {
    showEngineName(in_.Params);
    const TPositionSearch searchFn = [this](const TGame& game, int64_t target, int64_t maximum) {
      return search(game, target, maximum);
    };
    // The board follows the analysis: the game so far before each search.
    const TGameAnalysisProgress progress = [this](const TGame& game, int32_t, const TPositionAnalysis* after) {
      if (!after) window_.PostAnalysedGame(in_.GameIndex, game);
    };
    // 3. The whole-game analysis, ended between positions by the batch stop flag.
    AnalyseGame(in_.Game, in_.Options, searchFn, &shared_.BatchStop, progress);
  } catch (...) {
    window_.PostUiMessage("!!! Exception in analysis function -part 2!!!", false);
  }
  window_.PostAnalysedGame(in_.GameIndex, in_.Game);
  shared_.GameAnalysis = false;
  window_.EngineFinished = true;
  window_.EngineIdle.Set();
}

TPositionAnalysis TGameAnalysisThread::search(const TGame& game, int64_t target, int64_t maximum) {
  std::string problem;
  if (!shared_.Search(engine_, game, in_.Params, 50, false, maximum, target, problem)) {
    // The engine cannot search at all: one message, and the analysis ends.
    if (!refused_) window_.PostUiMessage(std::string(engineType(in_.Params)) + ": " + problem, false);
    refused_ = true;
    shared_.BatchStop = true;
    return TPositionAnalysis();
  }
  return ReadPositionAnalysis();
}

// ---- Starting and stopping ----------------------------------------------------------

bool TEngineThreads::StartGameAnalysis(TGameWindow& window, const TGameAnalysisOptions& options) {
  StopPonder();
  join();
  TGameAnalysisThread::Input in;
  in.GameIndex = window.CurGame;
  in.Game = window.Game();
  const TypeOfGame t = in.Game.Header.TypeOfGame;
  if (!IsValidVariant(t)) return false;
  in.Params = VariantEngines[t];
  in.Options = options;
  // 1. The stop request and the batch stop flag are clear; the game is the
  // worker's until it ends.
  shared_.Stop = false;
  shared_.BatchStop = false;
  shared_.GameAnalysis = true;
  auto worker = std::make_unique<TGameAnalysisThread>(window, shared_, std::move(in));
  try {
    thread_ = std::thread([w = std::move(worker)] { w->Execute(); });
  } catch (const std::system_error&) {
    shared_.GameAnalysis = false;
    return false;
  }
  return true;
}

bool TEngineThreads::StartEngineGames(std::function<void(TEngineShared&)> work) {
  StopPonder();
  join();
  shared_.Stop = false;
  shared_.BatchStop = false;
  shared_.GameAnalysis = true;
  try {
    thread_ = std::thread([this, w = std::move(work)] { w(shared_); });
  } catch (const std::system_error&) {
    shared_.GameAnalysis = false;
    return false;
  }
  return true;
}

int HalfMoveNumber(const TGame& game) {
  int moves = 0;
  for (int32_t at = game.CurMovPos; at > 0 && at < static_cast<int32_t>(game.Moves.size()) &&
                                    moves < static_cast<int>(game.Moves.size());
       at = game.Moves[at].parent) {
    ++moves;
  }
  return game.Header.NumerationFrom + 1 + moves + (game.Header.FirstMove == black ? 1 : 0);
}

TEngineThreads::~TEngineThreads() {
  shared_.BatchStop = true;
  shared_.RequestStop();
  join();
}

void TEngineThreads::join() {
  if (thread_.joinable()) thread_.join();
}

// The open game, the job and the variant's engine record, copied for a
// worker; false for a game of no known variant.
template <class Input>
static bool fillInput(Input& in, const TGameWindow& window, const TEngineJob& job) {
  in.GameIndex = window.CurGame;
  in.Game = window.Game();
  in.Job = job;
  const TypeOfGame t = in.Game.Header.TypeOfGame;
  if (!IsValidVariant(t)) return false;
  in.Params = VariantEngines[t];
  return true;
}

bool TEngineThreads::Start(TGameWindow& window, const TEngineJob& job) {
  // 2. The end-of-game rules; in Play mode a game that is over gets no
  // engine move.
  if (window.CheckResult(false, true, false) != 0 && !job.Analysis) return false;
  StopPonder();
  join();
  TAnalysisThread::Input in;
  if (!fillInput(in, window, job)) return false;
  in.BookApplies = !job.Analysis && BookApplies(in.Params.UseBook, false, in.Game.CurBoard, HalfMoveNumber(in.Game));
  in.BookLevel = BookSettings.BookLevel;
  in.Seed = window.RandomBelow ? window.RandomBelow(0xFFFFFFFFu) : 0;
  // 1. The stop request of the new worker is clear.
  shared_.Stop = false;
  auto worker = std::make_unique<TAnalysisThread>(window, shared_, std::move(in));
  try {
    thread_ = std::thread([w = std::move(worker)] { w->Execute(); });
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

bool TEngineThreads::StartPonder(TGameWindow& window, const TMove& reply, const TEngineJob& job) {
  StopPonder();
  join();
  TPonderThread::Input in;
  if (!fillInput(in, window, job)) return false;
  const TypeOfGame t = in.Game.Header.TypeOfGame;
  // The position after the expected reply, in the worker's copy of the game.
  const int32_t node = AddMove(in.Game, reply, in.Game.CurMovPos);
  if (node == 0) return false;
  GoToNode(in.Game, node);
  TMoveList list;
  if (LegalMoves(in.Game.CurBoard, in.Game.SideToMove, t, list) == 0) return false;
  // Where the book answers at once there is nothing to ponder; an external
  // engine ponders only where it can play.
  if (BookApplies(in.Params.UseBook, false, in.Game.CurBoard, HalfMoveNumber(in.Game))) return false;
  if (in.Params.Engine == 2 && (!VariantOffersHubEngine(t) || in.Params.HubCommand.empty() || !HubProcessFactory))
    return false;
  {
    std::lock_guard<std::mutex> lock(shared_.WakeLock);
    shared_.Stop = false;
    shared_.Ponder = TEngineShared::PonderState::kPondering;
    shared_.PonderHit = false;
  }
  auto worker = std::make_unique<TPonderThread>(window, shared_, std::move(in));
  try {
    thread_ = std::thread([w = std::move(worker)] { w->Execute(); });
  } catch (const std::system_error&) {
    std::lock_guard<std::mutex> lock(shared_.WakeLock);
    shared_.Ponder = TEngineShared::PonderState::kIdle;
    return false;
  }
  ponderThread_ = true;
  return true;
}

bool TEngineThreads::PonderHit(TGameWindow& window, const TEngineJob& job) {
  if (!ponderThread_) return false;
  {
    std::lock_guard<std::mutex> lock(shared_.WakeLock);
    if (shared_.Ponder != TEngineShared::PonderState::kPondering) return false;
    shared_.Ponder = TEngineShared::PonderState::kHit;
    shared_.PonderJob = job;
    shared_.PonderFrom = window.Game().CurMovPos;
    shared_.PonderHit = true;
  }
  {
    // The search is the move search of this position from now on.
    std::lock_guard<std::mutex> lock(EngineLock);
    SearchInfo.CurrentGamePos = static_cast<uint16_t>(window.Game().CurMovPos);
    SearchInfo.Updated = true;
  }
  shared_.Wake.notify_all();
  // The worker is the window's engine worker now.
  ponderThread_ = false;
  return true;
}

void TEngineThreads::StopPonder() {
  if (!ponderThread_) return;
  ponderThread_ = false;
  shared_.RequestStop();
  join();
  std::lock_guard<std::mutex> lock(shared_.WakeLock);
  shared_.Ponder = TEngineShared::PonderState::kIdle;
}

}  // namespace veltra
