// The engine as a Hub engine: the protocol state of one session with a
// graphical program or match runner. The caller feeds it the lines read from
// the peer (`Handle`) and calls `Tick` every few milliseconds; everything the
// engine says goes out through the output function, one line per call, from
// the caller's thread only. The search itself runs on the worker thread of
// `TEngine`, so `ping` and `stop` are answered while it thinks.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

#include "engine/engine.h"
#include "engine/hub/hub_protocol.h"

namespace veltra::hub {

// A search limit as `level` gives it.
struct THubLevel {
  enum Kind { kDepth, kNodes, kMoveTime, kClock, kInfinite } kind = kMoveTime;
  int depth = 99;
  uint64_t nodes = 0;
  double moveTime = 1;  // seconds
  double time = 0;      // seconds left on the clock
  double inc = 0;       // seconds added before each move
  int moves = 0;        // moves to the next time control; 0: the rest of the game
};

// Reads the arguments of a `level` line; false (with `error`) when a number
// is malformed or out of range, or no form is recognised.
bool ParseHubLevel(const THubLine& line, THubLevel& level, std::string* error);

// Time for one move, in hundredths of a second as the search driver takes
// them: it starts no new iteration after `target` and stops at `maximum`.
struct TMoveBudget {
  int64_t maximum = 1;
  int64_t target = 1;
};

// The budget of a move under a clock: `timeLeft` seconds left, `movesToGo`
// moves until more time comes (0: the rest of the game), `inc` seconds added
// before each move. A reserve for the peer's latency stays untouched, and a
// move never takes more than half of what is left unless it is the last one
// before the control, so the clock cannot run out.
TMoveBudget ClockBudget(double timeLeft, int movesToGo, double inc);
// The budget of a fixed time per move, with a small margin for the peer.
TMoveBudget MoveTimeBudget(double seconds);

// Defaults of the engine's parameters (the GUI may change them with
// `set-param` before `init`).
struct THubEngineSetup {
  std::string name = "Veltra";
  std::string version = "3.0";
  std::string author = "Veltra developers";
  std::string country = "none";
  std::string engineFile;  // parameter file of the International bitboard engine
  std::string bookFile;    // opening book of International
  std::string edbFolder;   // endgame databases; empty: none
  std::string variant = "normal";
  int hashMb = 64;
  int threads = 1;
  bool book = true;
};

class THubEngine {
 public:
  using Output = std::function<void(const std::string&)>;
  THubEngine(THubEngineSetup setup, Output out);
  ~THubEngine();
  THubEngine(const THubEngine&) = delete;
  THubEngine& operator=(const THubEngine&) = delete;

  // One line from the peer. False once the session is over (`quit`).
  // During a search `ping`, `stop`, `ponder-hit` and `quit` act at once;
  // other lines wait until the search has ended.
  bool Handle(std::string_view line);
  // Reports the progress of a running search (`info`), applies the node
  // limit and answers `done` when the search has ended.
  void Tick();
  bool Searching() const { return mode_ != Mode::kIdle; }
  // A move search that ends by itself (go think with a finite level), as
  // opposed to pondering and analysis, which only stop ends.
  bool SearchEndsByItself() const { return mode_ == Mode::kThink && level_.kind != THubLevel::kInfinite; }
  // Where the engine notes what it ignored (unknown parameters); none by default.
  void SetLog(Output log) { log_ = std::move(log); }
  // Ends a running search without an answer: the peer is gone.
  void Abort();

 private:
  enum class Mode { kIdle, kThink, kPonder, kAnalyze };
  void say(const std::string& line) { out_(line); }
  void error(const std::string& message) { say("error message=" + HubValue(message)); }
  void announce();
  void setParam(const THubLine& line);
  void init();
  void readPosition(const THubLine& line);
  void go(const THubLine& line);
  void ponderHit();
  void finish();
  void sendInfo(bool final);
  double elapsed() const;

  THubEngineSetup setup_;
  Output out_;
  Output log_;
  bool initialised_ = false;
  TypeOfGame t_ = kInternational;
  TEngineParams params_;
  std::string problem_;  // why the engine cannot search, or ""
  TGame game_;
  bool hasPosition_ = false;
  THubLevel level_;
  TEngine engine_;
  Mode mode_ = Mode::kIdle;
  int64_t start_ = 0;         // hundredths, when the search started
  TMoveBudget ponderBudget_;  // applied at ponder-hit
  uint64_t nodeLimit_ = 0;
  int64_t stopAt_ = 0;  // hundredths: the search stops then (0: no such limit)
  int64_t lastInfo_ = 0;
  std::string lastInfoKey_;
  uint32_t seed_ = 1;
  std::deque<std::string> pending_;  // lines that came during a search
};

}  // namespace veltra::hub
