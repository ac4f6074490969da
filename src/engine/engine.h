// The engine as the program's windows and tools use it: set a position, go,
// read the progress, stop. A search runs on a worker thread of its own; the
// caller polls `SearchInfo` (under `EngineLock`) for progress and reads the
// best move when the search has ended.
#pragma once

#include <atomic>
#include <functional>
#include <thread>

#include "engine/driver.h"

namespace veltra {

// Why the engine cannot search with these parameters, or "" when it can.
// The bitboard engine needs a parameter set read from an engine file: a set
// that was never read (its engine file is missing) has every parameter 0 and
// scores every position 0.
std::string EngineParamsProblem(const TEngineParams& params);

class TEngine {
 public:
  TEngine() = default;
  TEngine(const TEngine&) = delete;
  TEngine& operator=(const TEngine&) = delete;
  ~TEngine() { Stop(); }

  // Starts searching the game's current position. The game and the engine
  // parameters are copied. Times in hundredths of a second. Starts nothing
  // and returns false when EngineParamsProblem names a problem.
  bool Go(const TGame& game, const TEngineParams& params, uint8_t maxDepth, bool force, int64_t maxTime,
          int64_t targetTime);
  // Asks the running search to stop and waits for it.
  void Stop();
  // Waits for the search to end by itself.
  void Wait();
  bool Running() const { return running_.load(); }
  // The best move so far (or the final one once the search has ended).
  TMove BestMove() const;
  // Calls `show` under EngineLock when the search information changed since
  // the last call, and clears the change mark. True when it called.
  static bool PollInfo(const std::function<void(const TSearchInfo&)>& show);

 private:
  TGame game_;
  TEngineParams params_;
  TMove best_;
  std::thread worker_;
  std::atomic<bool> running_{false};
};

}  // namespace veltra
