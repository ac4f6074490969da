#include "engine/hub/hub_client.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace veltra::hub {
namespace {

using Clock = std::chrono::steady_clock;

int msLeft(Clock::time_point deadline) {
  return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
}

}  // namespace

void HubPositionAndMoves(TypeOfGame t, const TBoard& start, TDColor side, const std::vector<TMove>& moves,
                         TBoard& board, TDColor& toMove, std::vector<TMove>& rest) {
  board = start;
  toMove = side;
  rest.clear();
  TBoard now = start;
  TDColor s = side;
  for (const TMove& m : moves) {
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

THubClient::~THubClient() { Quit(); }

bool THubClient::send(const std::string& line) { return process_->WriteLine(line); }

bool THubClient::waitFor(const std::string& command, THubLine& line, int timeoutMs, std::string* error) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  std::string text;
  while (true) {
    const int left = msLeft(deadline);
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
    if (!ParseHubLine(text, line)) continue;
    if (line.command == "error") engineError_ = line.Value("message");
    if (line.command == command) return true;
    if (command == "wait" && line.command == "id") name_ = line.Value("name");
    if (command == "wait" && line.command == "param") params_.push_back(line.Value("name"));
  }
}

bool THubClient::Start(const std::string& commandLine,
                       const std::vector<std::pair<std::string, std::string>>& params, std::string* error,
                       int timeoutMs) {
  if (!process_->Start(commandLine, error)) return false;
  running_ = true;
  THubLine line;
  // A write to an engine that has already ended fails; waitFor then says so.
  send("hub");
  if (!waitFor("wait", line, timeoutMs, error)) return false;
  for (const auto& [name, value] : params) send("set-param name=" + HubValue(name) + " value=" + HubValue(value));
  send("init");
  return waitFor("ready", line, timeoutMs, error);
}

void THubClient::NewGame() { send("new-game"); }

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
  std::string pos = "pos pos=" + HubPosition(board, side, search.t);
  if (!rest.empty()) {
    std::string list;
    for (const TMove& m : rest) {
      if (!list.empty()) list += ' ';
      list += HubMoveText(m, search.t);
    }
    pos += " moves=" + HubValue(list);
  }
  TBoard now = board;
  for (const TMove& m : rest) MakeMove(m, now, search.t);
  const TDColor toMove = rest.size() % 2 ? Opponent(side) : side;
  engineError_.clear();
  if (!send(pos) || !send("level " + search.level) || !send(search.analyze ? "go analyze" : "go think")) {
    if (error) *error = "the engine ended";
    running_ = false;
    return false;
  }
  const bool limited = timeoutMs >= 0;
  auto deadline = Clock::now() + std::chrono::milliseconds(limited ? timeoutMs : 0);
  bool stopSent = false;
  std::string text;
  while (true) {
    if (stop && stop->load() && !stopSent) {
      send("stop");
      stopSent = true;
      // A stopped engine answers at once; it gets a few seconds.
      deadline = Clock::now() + std::chrono::seconds(5);
    }
    const bool timed = limited || stopSent;
    const int left = timed ? msLeft(deadline) : 50;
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
    THubLine line;
    if (!ParseHubLine(text, line)) continue;
    if (line.command == "error") {
      engineError_ = line.Value("message");
    } else if (line.command == "info" && info) {
      info({line.Value("depth"), line.Value("score"), line.Value("nodes"), line.Value("time"), line.Value("nps"),
            line.Value("pv")});
    } else if (line.command == "done") {
      std::string why;
      if (!FindHubMove(line.Value("move"), now, toMove, search.t, move, &why)) {
        if (error) *error = "the engine answered: " + why;
        return false;
      }
      return true;
    }
  }
}

void THubClient::Quit() {
  if (running_) send("quit");
  running_ = false;
  process_->Finish(2000);
}

}  // namespace veltra::hub
