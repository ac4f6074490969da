// The other side of the Hub protocol: an external engine in a child process,
// used by engine matches and by the windows' analysis and play. Calls block
// the calling thread; one search at a time.
//
// Engines of the first version of the protocol (Scan 2.0 among them) are
// told apart by their answer to `hub` (a `name ...` line instead of `id
// name=...`) and spoken to in that version: `set NAME VALUE`, `new`,
// `pos <w|b><50 squares>` followed by `move M` lines, `time MS` / `depth N` /
// `level MOVES TIME_MS INC_MS`, `go` or `analyse`, answered by positional
// `info` lines and `move M [PONDER]`.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/hub/hub_protocol.h"
#include "platform/child_process.h"

namespace veltra::hub {

// The fields of an `info` line, as the engine wrote them (empty when absent);
// the score is in men, from the side to move's view (an engine of the first
// version gives hundredths of a man, which are turned into men here).
struct THubInfo {
  std::string depth, score, nodes, time, nps, pv;
};

// What to search: the game from (start, side) with the moves played since,
// and the `level` arguments ("move-time=1", "depth=9", "time=60 inc=1",
// "infinite").
struct THubSearch {
  TypeOfGame t = kInternational;
  TBoard start;
  TDColor side = white;
  std::vector<TMove> moves;
  std::string level = "move-time=1";
  bool analyze = false;  // go analyze instead of go think
  // go ponder instead of go think (engines of the current protocol only):
  // the last of `moves` is the reply the engine expects, and the engine's
  // clock starts when `hit` turns true (ponder-hit is sent then).
  bool ponder = false;
  const std::atomic<bool>* hit = nullptr;
};

class THubClient {
 public:
  explicit THubClient(std::unique_ptr<TChildProcess> process);
  ~THubClient();
  THubClient(const THubClient&) = delete;
  THubClient& operator=(const THubClient&) = delete;

  // Starts the engine and runs the start-up dialogue: `hub` up to `wait`,
  // the parameters, `init` up to `ready`. False (with `error`) when the
  // engine cannot be started, ends, or does not answer within `timeoutMs`.
  bool Start(const std::string& commandLine, const std::vector<std::pair<std::string, std::string>>& params,
             std::string* error, int timeoutMs = 30000);
  // The engine's name from its `id` line ("" before Start).
  const std::string& Name() const { return name_; }
  // The parameter names the engine announced.
  const std::vector<std::string>& Params() const { return params_; }
  // The protocol version the engine speaks: 1 or 2 (known after Start).
  int Version() const { return version_; }
  void NewGame();
  // Searches and returns the engine's move, checked to be legal. `info`
  // receives every info line; when `stop` becomes true the search is asked
  // to stop (the move then comes from what it found). False (with `error`)
  // when the engine ends, answers an illegal move, or gives no answer within
  // `timeoutMs` (negative: no limit; a ponder search counts it from the
  // hit) and `stop` does not end it either.
  bool Search(const THubSearch& search, TMove& move, std::string* error,
              const std::function<void(const THubInfo&)>& info = nullptr, const std::atomic<bool>* stop = nullptr,
              int timeoutMs = -1);
  // The last `error` line of the engine ("" when none).
  const std::string& LastEngineError() const { return engineError_; }
  // The reply the engine expects after the move of the last search (its
  // `ponder=` answer, checked to be legal), when it named one.
  const std::optional<TMove>& PonderMove() const { return ponderMove_; }
  // Sends quit and ends the process.
  void Quit();

 private:
  bool send(const std::string& line);
  // Reads lines until one starts with `command`; false on time-out or end.
  bool waitFor(const std::string& command, THubLine& line, int timeoutMs, std::string* error);

  std::unique_ptr<TChildProcess> process_;
  std::string name_;
  std::vector<std::string> params_;
  std::string engineError_;
  std::optional<TMove> ponderMove_;
  bool running_ = false;
  int version_ = 2;
};

// The commands of a first-version search that follow its position: the
// limit of a `level` text ("move-time=1" -> "time 1000", "depth=9" ->
// "depth 9", "time=60 inc=1" -> "level 0 60000 1000", "infinite" -> none)
// and `go` or `analyse`.
std::vector<std::string> HubV1SearchCommands(const std::string& level, bool analyze);
// The fields of a first-version `info` line ("info DEPTH MEAN_DEPTH SCORE
// NODES TIME NPS PV...", the score in hundredths of a man); false when the
// line is not one.
bool ParseHubV1Info(std::string_view text, THubInfo& info);

// Splits the moves of a game at its last capture or man move: the position
// there and the reversible moves after it, which is what a Hub `pos` line
// carries.
void HubPositionAndMoves(TypeOfGame t, const TBoard& start, TDColor side, const std::vector<TMove>& moves,
                         TBoard& board, TDColor& toMove, std::vector<TMove>& rest);

}  // namespace veltra::hub
