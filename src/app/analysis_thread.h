// The engine workers of the main window.
//
// `TAnalysisThread` makes the engine's move in Play mode (from the opening
// book or by a search with the move's time budget) or analyses the current
// position without limit in Analysis/view mode. `TEngineThreads` is what the
// game window starts and stops them through (`TEngineControl`): at most one
// worker runs at a time, each on a thread of its own.
//
// A worker never touches the window or its games. It searches a copy of the
// game taken on the user-interface thread when it starts, shows its progress
// in `SearchInfo` (under `EngineLock`), hands its move and the end of its
// job to the window (`PostEngineResult`), posts texts with `PostUiMessage`,
// sets `EngineFinished` and, as its very last action, signals `EngineIdle`.
// The window's timer applies the handed-over move on its own thread, so the
// board and the game panel never read a game that another thread changes.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <thread>

#include "app/game_window.h"
#include "engine/engine.h"
#include "platform/child_process.h"

namespace veltra {

// The state a worker shares with the user-interface thread besides the
// window's request flags.
struct TEngineShared {
  std::atomic<bool> Stop{false};       // stop request for the worker's searches
  std::atomic<bool> BatchStop{false};  // ends a whole-game analysis between positions
  std::atomic<bool> GameAnalysis{false};  // a whole-game analysis runs
  // Wakes a worker that waits for its search or pauses before a book move.
  std::mutex WakeLock;
  std::condition_variable Wake;

  // Sets the stop request of the worker and of its running search.
  void RequestStop();
  // Waits at most `ms` milliseconds, less when a stop request comes; true
  // when one has come.
  bool WaitForStop(int ms);
  // Pondering, under WakeLock: a ponder worker runs (kPondering) until the
  // window's PonderHit makes its search the engine's move search (kHit, with
  // the job and the node of the player's move) or it ends (kEnded).
  enum class PonderState { kIdle, kPondering, kHit, kEnded };
  PonderState Ponder = PonderState::kIdle;
  TEngineJob PonderJob;
  int32_t PonderFrom = 0;
  std::atomic<bool> PonderHit{false};  // read without the lock by an external engine's client

  // Runs a search through the engine until it ends by itself or a stop
  // request ends it. False when the engine refused the parameters; `problem`
  // then says why.
  bool Search(TEngine& engine, const TGame& game, const TEngineParams& params, uint8_t level, bool force,
              int64_t maxTime, int64_t targetTime, std::string& problem);
};

// Makes the child process of an external engine (Engine 2: QProcess in the
// windows). Unset, external engines cannot start.
extern std::function<std::unique_ptr<TChildProcess>()> HubProcessFactory;

// Analysis/view mode: the analysis runs until stopped.
inline constexpr int64_t kInfiniteTime = 100000000;

class TAnalysisThread {
 public:
  // What the worker needs, copied on the user-interface thread.
  struct Input {
    int GameIndex = 0;        // the open game the job is for
    TGame Game;               // a copy, at the position to search
    TEngineParams Params;     // the variant's engine record, copied for this job
    TEngineJob Job;
    bool BookApplies = false;  // Play mode takes its move from the book when it offers one
    int BookLevel = 2;
    uint32_t Seed = 0;         // the book move's random choice
  };
  TAnalysisThread(TGameWindow& window, TEngineShared& shared, Input input);
  // The whole work of the thread.
  void Execute();

 private:
  std::optional<TMove> engineMove();
  std::optional<TMove> reply_;  // the reply the engine expects after its move
  void analyse();

  TGameWindow& window_;
  TEngineShared& shared_;
  Input in_;
  TEngine engine_;
};

// Pondering: the engine searches the position after the reply it expects on
// the player's time, without time limit (up to the job's level), showing
// nothing, until the window's
// PonderHit makes it the engine's search for its move (the job's budget from
// the hit on; the worker then ends as a TAnalysisThread ends, with the move)
// or a stop request ends it (then it hands over nothing and leaves
// `EngineIdle` alone: the window never waited for it).
class TPonderThread {
 public:
  struct Input {
    int GameIndex = 0;
    TGame Game;            // a copy, at the position after the expected reply
    TEngineParams Params;
    TEngineJob Job;        // the move search's job as the window saw it at the start
  };
  TPonderThread(TGameWindow& window, TEngineShared& shared, Input input);
  void Execute();

 private:
  // The search until a hit and the end of the search, or a stop request;
  // the move found (none when the engine refused or gave none).
  std::optional<TMove> search(std::optional<TMove>& reply);

  TGameWindow& window_;
  TEngineShared& shared_;
  Input in_;
  TEngine engine_;
};

// Whole-game analysis: every position of the game is searched, weak moves
// are marked and the engine's lines inserted (AnalyseGame). The worker
// analyses its own copy of the game and hands it to the window before each
// position and at the end, so the board follows the analysis.
class TGameAnalysisThread {
 public:
  struct Input {
    int GameIndex = 0;
    TGame Game;
    TEngineParams Params;
    TGameAnalysisOptions Options;
  };
  TGameAnalysisThread(TGameWindow& window, TEngineShared& shared, Input input);
  void Execute();

 private:
  TPositionAnalysis search(const TGame& game, int64_t target, int64_t maximum);

  TGameWindow& window_;
  TEngineShared& shared_;
  Input in_;
  TEngine engine_;
  bool refused_ = false;
};

// Starts and stops the workers for the game window. Destroy it before the
// window: the destructor stops a running worker and waits for it.
class TEngineThreads : public TEngineControl {
 public:
  TEngineThreads() = default;
  TEngineThreads(const TEngineThreads&) = delete;
  TEngineThreads& operator=(const TEngineThreads&) = delete;
  ~TEngineThreads() override;

  bool Start(TGameWindow& window, const TEngineJob& job) override;
  bool StartGameAnalysis(TGameWindow& window, const TGameAnalysisOptions& options) override;
  // Starts a worker that plays engine games (Autoplay, match, tournament)
  // on the window's current game: the stop flags are cleared and the game is
  // the worker's (as during a whole-game analysis) until `work` clears
  // GameAnalysis; `work` sets EngineFinished and EngineIdle at its end.
  bool StartEngineGames(std::function<void(TEngineShared&)> work);
  bool StartPonder(TGameWindow& window, const TMove& reply, const TEngineJob& job) override;
  bool PonderHit(TGameWindow& window, const TEngineJob& job) override;
  void StopPonder() override;
  void RequestStop() override { shared_.RequestStop(); }
  void RequestBatchStop() override { shared_.BatchStop = true; }
  bool GameAnalysisRunning() const override { return shared_.GameAnalysis.load(); }

 private:
  // Waits for the thread of the previous worker, which has already
  // signalled EngineIdle.
  void join();

  TEngineShared shared_;
  std::thread thread_;
  bool ponderThread_ = false;  // thread_ is a ponder worker that was not hit
};

// The half-move number of the move to be played at the game's current
// position: the header's numbering start + 1 + the moves from the start,
// + 1 when side 1 moved first.
int HalfMoveNumber(const TGame& game);

}  // namespace veltra
