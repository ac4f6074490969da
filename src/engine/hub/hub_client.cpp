/*
 * Drives an external engine over the Hub text protocol through a child process, speaking either
 * the current protocol or its first version. Start must run first: it launches the process, sends
 * `hub`, and reads until `wait`, collecting the name, parameter names and version. It then sends
 * the parameters and `init`, and waits for `ready`. Search reduces the game to its last
 * irreversible position plus the reversible moves after it, sends position and limit in the
 * dialect held in version_, and reads until a move arrives. running_ and engineError_ are shared
 * by all these calls.
 */
#include "engine/hub/hub_client.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace veltra::hub {
namespace {

using Clock = std::chrono::steady_clock;

// Negative once the deadline has passed, which callers treat as a time-out.
int msLeft(Clock::time_point deadline) {
  return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
}

// The text after the first word of a line, without the blanks around it.
std::string restOfLine(std::string_view text) {
  const size_t word = text.find_first_not_of(" \t");
  if (word == std::string_view::npos) return {};
  // A single word, or only blanks after it, gives an empty string; e.g. "  name  A B  " gives "A
  // B".
  const size_t gap = text.find_first_of(" \t", word);
  if (gap == std::string_view::npos) return {};
  const size_t from = text.find_first_not_of(" \t", gap);
  if (from == std::string_view::npos) return {};
  const size_t to = text.find_last_not_of(" \t");
  return std::string(text.substr(from, to - from + 1));
}

// Splits on any whitespace, so runs of blanks never yield empty words.
std::vector<std::string> words(std::string_view text) {
  std::istringstream in{std::string(text)};
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// Seconds of a level argument as whole milliseconds; -1 when not a number.
long millisOf(const std::string& seconds) {
  char* end = nullptr;
  const double s = std::strtod(seconds.c_str(), &end);
  // Rejects an empty text, trailing characters, negative values, NaN (for which !(s >= 0) is true)
  // and more than 1e7 seconds; e.g. "1.5" gives 1500, "2s" gives -1.
  if (seconds.empty() || *end != '\0' || !(s >= 0) || s > 1e7) return -1;
  return std::lround(s * 1000);
}

}  // namespace

std::vector<std::string> HubV1SearchCommands(const std::string& level, bool analyze) {
  std::vector<std::string> out;
  THubLine line;
  // In analysis the level is not translated and only `analyse` is sent; the `level ` prefix lets
  // ParseHubLine read the text as a command whose arguments Value can return.
  if (!analyze && ParseHubLine("level " + level, line)) {
    const long moveTime = millisOf(line.Value("move-time"));
    const long gameTime = millisOf(line.Value("time"));
    const std::string depth = line.Value("depth");
    // Precedence: move-time, then a depth of one to three digits, then a clock, then `infinite`;
    // anything else falls through to a plain `go`.
    if (moveTime >= 0) {
      // A move time under half a millisecond still asks for 1 ms, e.g. 0.0004 s rounds to 0 and
      // becomes "time 1".
      out.push_back("time " + std::to_string(std::max(moveTime, 1L)));
    } else if (!depth.empty() && depth.find_first_not_of("0123456789") == std::string::npos && depth.size() < 4) {
      out.push_back("depth " + depth);
    } else if (gameTime >= 0) {
      // A missing inc reads as "0", and a malformed one gives -1 and is clamped to 0; e.g.
      // "time=60 inc=1" becomes "level 0 60000 1000".
      const long inc = std::max(millisOf(line.Value("inc", "0")), 0L);
      out.push_back("level 0 " + std::to_string(gameTime) + " " + std::to_string(inc));
    } else {
      // The first version has no infinite limit command; it is expressed by sending `analyse`
      // instead of `go`.
      analyze = line.Has("infinite");
    }
  }
  out.push_back(analyze ? "analyse" : "go");
  return out;
}

bool ParseHubV1Info(std::string_view text, THubInfo& info) {
  const std::vector<std::string> w = words(text);
  // Needs the word info, a depth, a mean depth and a score; the mean depth in w[2] is not kept.
  if (w.size() < 4 || w[0] != "info") return false;
  // Reset only once the line is known to be an info line, so a rejected line leaves info
  // untouched.
  info = THubInfo();
  info.depth = w[1];
  char* end = nullptr;
  const long hundredths = std::strtol(w[3].c_str(), &end, 10);
  // A score that is not a whole integer leaves score empty; otherwise hundredths become men with
  // two decimals, e.g. -35 becomes "-0.35".
  if (!w[3].empty() && *end == '\0') {
    char men[32];
    std::snprintf(men, sizeof men, "%.2f", static_cast<double>(hundredths) / 100);
    info.score = men;
  }
  if (w.size() > 4) info.nodes = w[4];
  if (w.size() > 5) info.time = w[5];
  if (w.size() > 6) info.nps = w[6];
  // Words from the eighth on are joined back with single spaces as the principal variation.
  for (size_t i = 7; i < w.size(); ++i) info.pv += (i > 7 ? " " : "") + w[i];
  return true;
}

// With no capture or man move, the start position and all moves are returned. E.g. king move,
// capture, king move, king move gives the board after the capture, the side to move there, and the
// last two king moves in rest.
void HubPositionAndMoves(TypeOfGame t, const TBoard& start, TDColor side, const std::vector<TMove>& moves,
                         TBoard& board, TDColor& toMove, std::vector<TMove>& rest) {
  board = start;
  toMove = side;
  rest.clear();
  TBoard now = start;
  TDColor s = side;
  for (const TMove& m : moves) {
    // Read before MakeMove, since the piece leaves its origin square; mv[0] is used as a 1-based
    // index into b.
    const bool manMoves = std::abs(now.b[m.mv[0] - 1]) == 1;
    MakeMove(m, now, t);
    s = Opponent(s);
    if (m.lt > 0 || manMoves) {
      board = now;
      toMove = s;
      rest.clear();
    } else {
      rest.push_back(m);
    }
  }
}

THubClient::THubClient(std::unique_ptr<TChildProcess> process) : process_(std::move(process)) {}

// Destruction ends the engine through Quit.
THubClient::~THubClient() { Quit(); }

bool THubClient::send(const std::string& line) { return process_->WriteLine(line); }

// Besides waiting, this collects start-up facts. While `wait` is awaited, it records the name from
// `id` or `name`, switches to version 1 on a `name` line, and gathers `param` names. Error lines
// are remembered whatever is awaited. The deadline is fixed at entry, so unrelated lines do not
// extend it.
bool THubClient::waitFor(const std::string& command, THubLine& line, int timeoutMs, std::string* error) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  std::string text;
  while (true) {
    const int left = msLeft(deadline);
    // An expired deadline counts as a time-out without calling ReadLine with zero or negative
    // time.
    const auto r = left <= 0 ? TChildProcess::ReadResult::kTimeout : process_->ReadLine(text, left);
    if (r == TChildProcess::ReadResult::kClosed) {
      if (error) *error = "the engine ended" + (engineError_.empty() ? "" : ": " + engineError_);
      running_ = false;
      return false;
    }
    if (r == TChildProcess::ReadResult::kTimeout) {
      if (error) *error = "the engine gave no " + command + " in time";
      return false;
    }
    // Lines that do not parse are skipped rather than ending the wait.
    if (!ParseHubLine(text, line)) continue;
    // The first version puts the message after the word; the current one puts it in a message=
    // argument.
    if (line.command == "error") engineError_ = version_ == 1 ? restOfLine(text) : line.Value("message");
    if (line.command == command) return true;
    if (command == "wait" && line.command == "id") name_ = line.Value("name");
    if (command == "wait" && line.command == "name") {
      // `name Scan 2.0`: the first version of the protocol.
      version_ = 1;
      name_ = restOfLine(text);
    }
    if (command == "wait" && line.command == "param") params_.push_back(line.Value("name"));
  }
}

bool THubClient::Start(const std::string& commandLine,
                       const std::vector<std::pair<std::string, std::string>>& params, std::string* error,
                       int timeoutMs) {
  // running_ is set only after the process starts, so Quit sends `quit` only to a started engine.
  if (!process_->Start(commandLine, error)) return false;
  running_ = true;
  THubLine line;
  // A write to an engine that has already ended fails; waitFor then says so.
  send("hub");
  // version_ is decided inside this wait, so the parameter commands below use the right dialect.
  if (!waitFor("wait", line, timeoutMs, error)) return false;
  for (const auto& [name, value] : params)
    send(version_ == 1 ? "set " + name + " " + value : "set-param name=" + HubValue(name) + " value=" + HubValue(value));
  send("init");
  return waitFor("ready", line, timeoutMs, error);
}

// No answer is awaited.
void THubClient::NewGame() { send(version_ == 1 ? "new" : "new-game"); }

bool THubClient::Search(const THubSearch& search, TMove& move, std::string* error,
                        const std::function<void(const THubInfo&)>& info, const std::atomic<bool>* stop,
                        int timeoutMs) {
  if (!running_) {
    if (error) *error = "the engine is not running";
    return false;
  }
  TBoard board;
  TDColor side = white;
  std::vector<TMove> rest;
  HubPositionAndMoves(search.t, search.start, search.side, search.moves, board, side, rest);
  // Cleared before any failure return, so PonderMove never shows a reply from an earlier search.
  ponderMove_.reset();
  if (search.ponder && version_ == 1) {
    if (error) *error = "the engine speaks the first Hub protocol, which cannot ponder";
    return false;
  }
  std::vector<std::string> commands;
  if (version_ == 1) {
    // The side in lower case; then the reversible moves one by one, so the
    // engine knows the repetitions.
    std::string pos = HubPosition(board, side, search.t);
    pos[0] = side == white ? 'w' : 'b';
    commands.push_back("pos " + pos);
    for (const TMove& m : rest) commands.push_back("move " + HubMoveText(m, search.t));
    // The limit and the go or analyse command follow the moves, so the engine searches the final
    // position.
    for (std::string& c : HubV1SearchCommands(search.level, search.analyze)) commands.push_back(std::move(c));
  } else {
    // The reversible moves travel as one space-separated moves= argument, left out when there are
    // none.
    std::string pos = "pos pos=" + HubPosition(board, side, search.t);
    if (!rest.empty()) {
      std::string list;
      for (const TMove& m : rest) {
        if (!list.empty()) list += ' ';
        list += HubMoveText(m, search.t);
      }
      pos += " moves=" + HubValue(list);
    }
    // The level text is passed unchanged; ponder takes precedence over analyze.
    commands = {pos, "level " + search.level,
                search.ponder ? "go ponder" : search.analyze ? "go analyze" : "go think"};
  }
  TBoard now = board;
  for (const TMove& m : rest) MakeMove(m, now, search.t);
  // An odd number of reversible moves flips the side, e.g. three moves from white leave black to
  // move.
  const TDColor toMove = rest.size() % 2 ? Opponent(side) : side;
  // Cleared so an error text reported after a crash belongs to this search.
  engineError_.clear();
  bool sent = true;
  // After the first failed write, no further command is sent.
  for (const std::string& c : commands) sent = sent && send(c);
  if (!sent) {
    if (error) *error = "the engine ended";
    running_ = false;
    return false;
  }
  // A ponder search has no time limit until the hit.
  bool limited = timeoutMs >= 0 && !search.ponder;
  // Without a limit the deadline is unused, and reads wait in 50 ms slices so the stop and hit
  // flags are still polled.
  auto deadline = Clock::now() + std::chrono::milliseconds(limited ? timeoutMs : 0);
  bool stopSent = false, hitSent = false;
  std::string text;
  while (true) {
    // ponder-hit is sent once and never after a stop; it starts the full timeoutMs from the hit.
    if (search.ponder && search.hit && search.hit->load() && !hitSent && !stopSent) {
      send("ponder-hit");
      hitSent = true;
      limited = timeoutMs >= 0;
      deadline = Clock::now() + std::chrono::milliseconds(limited ? timeoutMs : 0);
    }
    if (stop && stop->load() && !stopSent) {
      send("stop");
      stopSent = true;
      // A stopped engine answers at once; it gets a few seconds.
      deadline = Clock::now() + std::chrono::seconds(5);
    }
    const bool timed = limited || stopSent;
    const int left = timed ? msLeft(deadline) : 50;
    // The first expiry only sends stop and grants five more seconds so the engine can return its
    // best move; only a second expiry fails.
    if (timed && left <= 0) {
      if (!stopSent) {
        send("stop");
        stopSent = true;
        deadline = Clock::now() + std::chrono::seconds(5);
        continue;
      }
      if (error) *error = "the engine gave no move in time";
      return false;
    }
    const auto r = process_->ReadLine(text, std::min(left, 50));
    if (r == TChildProcess::ReadResult::kTimeout) continue;
    if (r == TChildProcess::ReadResult::kClosed) {
      running_ = false;
      if (error) *error = "the engine ended" + (engineError_.empty() ? "" : ": " + engineError_);
      return false;
    }
    // First-version lines are split into words; unknown commands, and info lines with no callback,
    // are skipped.
    if (version_ == 1) {
      const std::vector<std::string> w = words(text);
      const std::string command = w.empty() ? "" : w[0];
      if (command == "error") {
        engineError_ = restOfLine(text);
      } else if (command == "info" && info) {
        THubInfo fields;
        if (ParseHubV1Info(text, fields)) info(fields);
      } else if (command == "move") {
        std::string why = "no move";
        // The move text is checked against the legal moves of the searched position. Words after
        // it are not read, so ponderMove_ stays empty in this version.
        if (w.size() < 2 || !FindHubMove(w[1], now, toMove, search.t, move, &why)) {
          if (error) *error = "the engine answered: " + why;
          return false;
        }
        return true;
      }
      continue;
    }
    THubLine line;
    if (!ParseHubLine(text, line)) continue;
    if (line.command == "error") {
      engineError_ = line.Value("message");
    } else if (line.command == "info" && info) {
      // Fields are passed in THubInfo's member order, as the engine wrote them.
      info({line.Value("depth"), line.Value("score"), line.Value("nodes"), line.Value("time"), line.Value("nps"),
            line.Value("pv")});
    } else if (line.command == "done") {
      std::string why;
      if (!FindHubMove(line.Value("move"), now, toMove, search.t, move, &why)) {
        if (error) *error = "the engine answered: " + why;
        return false;
      }
      // The ponder reply is checked in the position after the engine's move, with the other side
      // to move. A missing or illegal one only leaves ponderMove_ empty.
      TBoard after = now;
      MakeMove(move, after, search.t);
      TMove reply;
      if (line.Has("ponder") && FindHubMove(line.Value("ponder"), after, Opponent(toMove), search.t, reply, nullptr))
        ponderMove_ = reply;
      return true;
    }
  }
}

// quit is sent only while running_, but Finish runs on every call, including from the destructor
// after an earlier Quit.
void THubClient::Quit() {
  if (running_) send("quit");
  running_ = false;
  process_->Finish(2000);
}

}  // namespace veltra::hub
