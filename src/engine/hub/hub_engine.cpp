/*
 * Runs the engine side of the Hub protocol around the in-process search. Handle parses each peer
 * line and dispatches it. Tick, which must keep being called while a search runs, replays queued
 * lines, sends info, applies node and clock limits, and reports the move once the search ends. The
 * dialogue runs hub, set-param, init, then pos and level, then go. init is applied on first need
 * by new-game, pos and go, after which parameters are refused. Levels become move budgets in
 * hundredths of a second through ClockBudget and MoveTimeBudget.
 */
#include "engine/hub/hub_engine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>

#include "engine/book/book.h"
#include "engine/edb/edb.h"
#include "engine/search/hash.h"
#include "engine/search/search.h"
#include "rules/search_control.h"

namespace veltra::hub {
namespace {

// Limits of the driver that no search reaches.
constexpr int64_t kNoTime = 100000000;
// Information lines are sent at most this often (hundredths).
constexpr int64_t kInfoInterval = 25;
// Lines kept while a search runs.
constexpr size_t kMaxPending = 1000;

// Accepts only a complete, finite decimal text within [lo, hi], refusing over 30 characters before
// parsing; e.g. "64" passes for 1..4096, while "64MB" and "nan" fail.
bool readNumber(const std::string& text, double lo, double hi, double& out) {
  if (text.empty() || text.size() > 30) return false;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size() || !std::isfinite(v) || v < lo || v > hi) return false;
  out = v;
  return true;
}

// Rounds down, e.g. 0.129 s gives 12.
int64_t hundredths(double seconds) { return static_cast<int64_t>(std::floor(seconds * 100)); }

std::string fixed(double v, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, v);
  return text;
}

// Moves from the start of the game to its current move.
int pliesPlayed(const TGame& game) {
  // Follows parent links from the current move until index 0. The range checks and the
  // kMaxGameMoves cap stop a broken or looping chain.
  int n = 0;
  for (int32_t i = game.CurMovPos; i > 0 && i < static_cast<int32_t>(game.Moves.size()) && n < kMaxGameMoves;
       i = game.Moves[i].parent)
    ++n;
  return n;
}

// Duplicates from GenerateMoves are removed before counting, and the count is capped at kMaxMoves.
int legalMoves(const TBoard& board, TDColor side, TypeOfGame t, TMoveList& list) {
  int count = 0;
  GenerateMoves(board, side, list, t, count);
  removedoublemoves(count, list, board, t);
  return std::min(count, kMaxMoves);
}

}  // namespace

// Only the first of infinite, depth, nodes, move-time and time, checked in that order, is used.
// level is written only on success, so a bad line keeps the previous level; e.g. "depth=9.5" fails
// as not whole.
bool ParseHubLevel(const THubLine& line, THubLevel& level, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  THubLevel l;
  double v = 0;
  if (line.Has("infinite")) {
    l.kind = THubLevel::kInfinite;
  } else if (line.Has("depth")) {
    if (!readNumber(line.Value("depth"), 1, 99, v) || v != std::floor(v)) return fail("depth is a whole number 1..99");
    l.kind = THubLevel::kDepth;
    l.depth = static_cast<int>(v);
  } else if (line.Has("nodes")) {
    if (!readNumber(line.Value("nodes"), 1, 1e15, v)) return fail("bad node count");
    l.kind = THubLevel::kNodes;
    l.nodes = static_cast<uint64_t>(v);
  } else if (line.Has("move-time")) {
    if (!readNumber(line.Value("move-time"), 0.001, 1e6, v)) return fail("bad move-time");
    l.kind = THubLevel::kMoveTime;
    l.moveTime = v;
  } else if (line.Has("time")) {
    // Clock values are read straight into l and reach level only when every check passes.
    if (!readNumber(line.Value("time"), 0, 1e7, l.time)) return fail("bad time");
    if (line.Has("inc") && !readNumber(line.Value("inc"), 0, 1e5, l.inc)) return fail("bad inc");
    if (line.Has("moves")) {
      if (!readNumber(line.Value("moves"), 0, 10000, v) || v != std::floor(v)) return fail("bad moves");
      l.moves = static_cast<int>(v);
    }
    l.kind = THubLevel::kClock;
  } else {
    return fail("unknown level");
  }
  level = l;
  return true;
}

// Times in seconds, result in hundredths. E.g. 60 s, no move count, inc 1: reserve 1.02, usable
// 58.98, target 58.98/30 + 0.8 = 2.766, maximum min(29.49, 11.064) = 11.064. This gives maximum
// 1106 and target 276.
TMoveBudget ClockBudget(double timeLeft, int movesToGo, double inc) {
  // The reserve covers the time the answer takes to reach the peer.
  const double reserve = std::min(1.0, 0.05 * timeLeft) + 0.02;
  const double usable = std::max(0.0, timeLeft - reserve);
  // A movesToGo of zero or less assumes 30 moves remain.
  const int movesLeft = movesToGo > 0 ? movesToGo : 30;
  double target = usable / movesLeft + 0.8 * inc;
  // With one move left, up to 90% of the usable time may go to it; otherwise at most half, and
  // never more than four targets.
  double maximum = std::min(usable * (movesLeft > 1 ? 0.5 : 0.9), 4 * target);
  target = std::min(target, maximum);
  TMoveBudget b;
  // Both are at least one hundredth, and target never exceeds maximum, even with no time left.
  b.maximum = std::max<int64_t>(1, hundredths(maximum));
  b.target = std::max<int64_t>(1, std::min(b.maximum, hundredths(target)));
  return b;
}

TMoveBudget MoveTimeBudget(double seconds) {
  TMoveBudget b;
  // E.g. 1 s gives 97 - 1 = 96 hundredths for both target and maximum, leaving a margin for the
  // answer to travel.
  b.maximum = std::max<int64_t>(1, hundredths(seconds * 0.97) - 1);
  b.target = b.maximum;
  return b;
}

THubEngine::THubEngine(THubEngineSetup setup, Output out) : setup_(std::move(setup)), out_(std::move(out)) {}

// Destruction stops any running search.
THubEngine::~THubEngine() { Abort(); }

// No done line is sent; the search is stopped and its result dropped.
void THubEngine::Abort() {
  engine_.Stop();
  mode_ = Mode::kIdle;
}

double THubEngine::elapsed() const { return static_cast<double>(NowHundredths() - start_) / 100.0; }

// Answers `hub` with identity, each parameter with its current value and range or type, and
// finally `wait` to close the list.
void THubEngine::announce() {
  say("id name=" + HubValue(setup_.name) + " version=" + HubValue(setup_.version) +
      " author=" + HubValue(setup_.author) + " country=" + HubValue(setup_.country));
  say("param name=variant value=" + HubValue(setup_.variant) + " type=enum values=\"normal frisian\"");
  say("param name=engine-file value=" + HubValue(setup_.engineFile) + " type=string");
  say("param name=hash value=" + std::to_string(setup_.hashMb) + " type=int min=1 max=4096");
  say("param name=threads value=" + std::to_string(setup_.threads) + " type=int min=1 max=64");
  say(std::string("param name=book value=") + (setup_.book ? "true" : "false") + " type=bool");
  say("param name=edb-folder value=" + HubValue(setup_.edbFolder) + " type=string");
  say("wait");
}

void THubEngine::setParam(const THubLine& line) {
  // Once init has run, hash, threads and files are in use, so changes are refused.
  if (initialised_) return error("parameters are set before init");
  const std::string name = line.Value("name"), value = line.Value("value");
  double v = 0;
  if (name == "variant") {
    TypeOfGame t;
    // The variant name is only checked here; t_ is set from it at init.
    if (!HubVariant(value, t)) return error("unknown variant " + value);
    setup_.variant = value;
  } else if (name == "engine-file") {
    setup_.engineFile = value;
  } else if (name == "hash") {
    if (!readNumber(value, 1, 4096, v)) return error("hash is 1..4096 MB");
    setup_.hashMb = static_cast<int>(v);
  } else if (name == "threads") {
    if (!readNumber(value, 1, 64, v)) return error("threads is 1..64");
    setup_.threads = static_cast<int>(v);
  } else if (name == "book") {
    if (value != "true" && value != "false") return error("book is true or false");
    setup_.book = value == "true";
  } else if (name == "edb-folder") {
    setup_.edbFolder = value;
  } else if (log_) {
    // Unknown input is ignored (the protocol grows that way); it is noted.
    log_("set-param: unknown parameter " + name + " ignored");
  }
}

// Runs once, so new-game, pos and go may all call it. Variant, hash size and threads take effect
// only here.
void THubEngine::init() {
  if (initialised_) return;
  initialised_ = true;
  HubVariant(setup_.variant, t_);
  init64masks();
  AllocateMainHash(setup_.hashMb);
  SearchSettings.ThreadsCount = setup_.threads;
  SearchSettings.UseLearning = false;
  SearchSettings.Learning = false;
  SearchSettings.HashReplace = false;  // the classic search starts each search with an empty table
  params_ = TEngineParams();
  // Only bitboard variants load the evaluation file and endgame databases. A problem found here is
  // kept in problem_ and makes every later go fail with it.
  params_.Engine = IsBitboardVariant(t_) ? 1 : 0;
  if (params_.Engine == 1) {
    std::string readError;
    const EngineReadStatus status = ReadEngine(setup_.engineFile, params_.EvalFunc, &readError);
    if (status == EngineReadStatus::Missing) problem_ = "no engine file " + setup_.engineFile;
    if (status == EngineReadStatus::Bad) problem_ = readError;
    // Parameter checks run only when the file itself loaded.
    if (problem_.empty()) problem_ = EngineParamsProblem(params_);
    if (!setup_.edbFolder.empty()) {
      std::error_code ec;
      if (std::filesystem::is_directory(setup_.edbFolder, ec)) {
        EdbSettings.EDPath = setup_.edbFolder;
        InitEdbKeys();
        BuildSliceTable(t_);
      } else {
        // A missing folder is reported but, unlike problem_, does not block searching.
        error("no endgame database folder " + setup_.edbFolder);
      }
    }
  }
  // The book is loaded only for the international variant with a book file configured.
  if (setup_.book && t_ == kInternational && !setup_.bookFile.empty()) BookIni(setup_.bookFile);
  if (!problem_.empty()) error(problem_);
}

void THubEngine::readPosition(const THubLine& line) {
  // Cleared first, so after a failed pos, go refuses to search instead of using an older position.
  hasPosition_ = false;
  TBoard board;
  TDColor side = white;
  std::string why;
  if (!ReadHubPosition(line.Value("pos"), t_, board, side, &why)) return error("bad position: " + why);
  std::vector<TMove> moves;
  std::string text = line.Value("moves");
  size_t i = 0;
  TBoard now = board;
  TDColor toMove = side;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    const size_t end = std::min(text.find(' ', i), text.size());
    if (end == i) break;
    TMove m;
    if (!FindHubMove(std::string_view(text).substr(i, end - i), now, toMove, t_, m, &why)) return error(why);
    // At most kMaxGameMoves - 1 moves are accepted.
    if (moves.size() >= static_cast<size_t>(kMaxGameMoves) - 1) return error("too many moves");
    moves.push_back(m);
    MakeMove(m, now, t_);
    toMove = Opponent(toMove);
    i = end;
  }
  game_ = GameFrom(t_, board, side, moves);
  // The stored game is checked against the move count; a mismatch counts as a failed position.
  if (pliesPlayed(game_) != static_cast<int>(moves.size())) return error("moves not stored");
  hasPosition_ = true;
}

void THubEngine::go(const THubLine& line) {
  init();
  // The mode is the first argument's key, e.g. `go think` gives "think"; both spellings of analyze
  // are accepted.
  const std::string what = line.args.empty() ? std::string() : line.args.front().first;
  Mode mode;
  if (what == "think") {
    mode = Mode::kThink;
  } else if (what == "ponder") {
    mode = Mode::kPonder;
  } else if (what == "analyze" || what == "analyse") {
    mode = Mode::kAnalyze;
  } else {
    return error("go think, go ponder or go analyze");
  }
  if (!hasPosition_) return error("no position");
  if (!problem_.empty()) return error(problem_);
  TMoveListBuffer buffer;
  TMoveList& list = buffer.list();
  const int count = legalMoves(game_.CurBoard, game_.SideToMove, t_, list);
  // A position with no legal move gets an error instead of a done line.
  if (count == 0) return error("no legal move");
  // A book move answers at once.
  if (mode == Mode::kThink && setup_.book && t_ == kInternational &&
      BookApplies(true, false, game_.CurBoard, pliesPlayed(game_) + 1)) {
    TOpenMoves book;
    BookLookup(t_, book, game_.CurBoard, game_.SideToMove);
    // seed_ advances on each book probe, so the same position can get different book moves.
    std::mt19937 random(seed_++);
    const int entry = ChooseBookMove(book, BookSettings.BookLevel, random);
    // Only a positive entry whose move number indexes a legal move is played; otherwise the search
    // below runs.
    if (entry > 0 && book.openmoves[entry].num < count) {
      say("done move=" + HubMoveText(list[book.openmoves[entry].num], t_));
      return;
    }
  }
  int maxDepth = 99;
  TMoveBudget budget{kNoTime, kNoTime};
  nodeLimit_ = 0;
  switch (level_.kind) {
    case THubLevel::kDepth: maxDepth = level_.depth; break;
    case THubLevel::kNodes: nodeLimit_ = level_.nodes; break;
    case THubLevel::kMoveTime: budget = MoveTimeBudget(level_.moveTime); break;
    case THubLevel::kClock: budget = ClockBudget(level_.time, level_.moves, level_.inc); break;
    case THubLevel::kInfinite: break;
  }
  if (mode == Mode::kAnalyze) budget = level_.kind == THubLevel::kInfinite ? TMoveBudget{kNoTime, kNoTime} : budget;
  // The real budget is kept so ponder-hit can start the clock with it.
  ponderBudget_ = budget;
  // A ponder search runs until ponder-hit starts its clock, or until stop.
  if (mode == Mode::kPonder) budget = TMoveBudget{kNoTime, kNoTime};
  const bool force = mode != Mode::kThink;
  // The search gets the maximum and twice the target, both in hundredths.
  if (!engine_.Go(game_, params_, static_cast<uint8_t>(maxDepth), force, budget.maximum, 2 * budget.target)) {
    return error(EngineParamsProblem(params_));
  }
  mode_ = mode;
  // Zero means Tick applies no deadline; only ponder-hit sets one.
  stopAt_ = 0;
  start_ = NowHundredths();
  lastInfo_ = start_;
  lastInfoKey_.clear();
}

void THubEngine::ponderHit() {
  // A hit with no ponder search running is ignored.
  if (mode_ != Mode::kPonder) return;
  mode_ = Mode::kThink;
  // The clock runs from now: the search may use the move's target from here
  // on (the time spent pondering was free). Tick applies the limit.
  if (ponderBudget_.maximum < kNoTime) stopAt_ = NowHundredths() + ponderBudget_.target;
}

// Reads the shared search state through PollInfo. Unless final, a line goes out only when depth or
// PV changed and at least kInfoInterval hundredths have passed.
void THubEngine::sendInfo(bool final) {
  std::string depth, score, pv;
  TEngine::PollInfo([&](const TSearchInfo& info) {
    depth = info.Depth;
    const TEval e = info.Eval;
    // Uses the lower eval bound unless it is unknown, then the upper; a value at kUnknownValue or
    // beyond leaves the score out, and e.g. 35 gives score=0.35.
    const int16_t v = e.min == -kUnknownValue ? e.max : e.min;
    if (std::abs(v) < kUnknownValue) score = fixed(v / 100.0, 2);
    const TPV& line = info.Moves[0].PV;
    // The PV is read from index 1.
    for (int i = 1; i <= line.Length && i < static_cast<int>(line.Mvs.size()); ++i) {
      if (i > 1) pv += ' ';
      pv += HubMoveText(line.Mvs[i], t_);
    }
  });
  if (depth.empty()) return;
  const int64_t now = NowHundredths();
  const std::string key = depth + " " + pv;
  if (!final && (key == lastInfoKey_ || now - lastInfo_ < kInfoInterval)) return;
  lastInfoKey_ = key;
  lastInfo_ = now;
  // At least 0.01 s, so nps never divides by zero; nps is given in millions.
  const double seconds = std::max(0.01, elapsed());
  const uint64_t nodes = EvalCounter.load();
  std::string text = "info depth=" + depth;
  if (!score.empty()) text += " score=" + score;
  text += " nodes=" + std::to_string(nodes) + " time=" + fixed(seconds, 2) +
          " nps=" + fixed(static_cast<double>(nodes) / seconds / 1e6, 2);
  if (!pv.empty()) text += " pv=" + HubValue(pv);
  say(text);
}

void THubEngine::finish() {
  // Waits for the search to end before its best move is read.
  engine_.Wait();
  mode_ = Mode::kIdle;
  sendInfo(true);
  TMove best = engine_.BestMove();
  TMoveListBuffer buffer;
  TMoveList& list = buffer.list();
  const int count = legalMoves(game_.CurBoard, game_.SideToMove, t_, list);
  // The move must be legal here; a search stopped before its first result
  // answers with the first legal move.
  TMove checked = list[0];
  for (int i = 0; i < count; ++i) {
    // The search's move is used only when it matches a legal move in capture count and squares; an
    // mv[0] of 0 is never matched.
    if (best.mv[0] != 0 && list[i].lt == best.lt && list[i].mv == best.mv) checked = list[i];
  }
  std::string text = "done move=" + HubMoveText(checked, t_);
  // The expected reply: the second move of the best line, when it is legal.
  TMove reply;
  bool hasReply = false;
  {
    std::lock_guard<std::mutex> lock(EngineLock);
    const TPV& line = SearchInfo.Moves[0].PV;
    // The reply is taken only when the best line starts with the move actually played.
    if (line.Length >= 2 && line.Mvs[1].mv == checked.mv) {
      reply = line.Mvs[2];
      hasReply = true;
    }
  }
  if (hasReply) {
    TBoard after = game_.CurBoard;
    MakeMove(checked, after, t_);
    TMove found;
    std::vector<int> taken;
    // The reply is rebuilt from its squares, taking captured squares from the odd indices of mv.
    // It is looked up among the legal moves after the played move, and ponder= is added only if
    // one matches.
    for (int i = 1; i <= reply.lt && i <= kMaxCaptured; ++i) taken.push_back(HubSquareNumber(reply.mv[2 * i - 1], t_));
    if (FindMoveBySquares(after, Opponent(game_.SideToMove), t_, HubSquareNumber(reply.mv[0], t_),
                          HubSquareNumber(reply.Dest(), t_), taken, found)) {
      text += " ponder=" + HubMoveText(found, t_);
    }
  }
  say(text);
}

void THubEngine::Tick() {
  // Queued lines are replayed only while idle, and replay pauses as soon as one starts a search.
  // Lines after a queued go therefore wait for its done.
  while (mode_ == Mode::kIdle && !pending_.empty()) {
    const std::string line = std::move(pending_.front());
    pending_.pop_front();
    Handle(line);
  }
  if (mode_ == Mode::kIdle) return;
  // A search that has ended is reported on the next Tick.
  if (!engine_.Running()) return finish();
  sendInfo(false);
  // The node limit is not applied while pondering; both limits only raise StopSearch, and the
  // ended search is reported on a later Tick.
  if (nodeLimit_ > 0 && mode_ != Mode::kPonder && EvalCounter.load() >= nodeLimit_) StopSearch.store(1);
  if (stopAt_ > 0 && NowHundredths() >= stopAt_) StopSearch.store(1);
}

// Returns false only for quit, so the caller stops feeding lines; every other line, even a bad
// one, returns true.
bool THubEngine::Handle(std::string_view text) {
  THubLine line;
  std::string why;
  if (!ParseHubLine(text, line, &why)) {
    error(why);
    return true;
  }
  const std::string& c = line.command;
  if (c.empty()) return true;
  if (c == "quit") {
    Abort();
    return false;
  }
  if (c == "ping") {
    say("pong");
    return true;
  }
  if (mode_ != Mode::kIdle) {
    // stop reports the move at once through finish; ponder-hit turns the search into timed
    // thinking.
    if (c == "stop") {
      StopSearch.store(1);
      engine_.Stop();
      finish();
    } else if (c == "ponder-hit") {
      ponderHit();
    } else if (pending_.size() < kMaxPending) {
      // A peer that does not wait for done: its lines are taken after the search.
      pending_.emplace_back(text);
    } else {
      error("searching: only ping, ponder-hit, stop and quit");
    }
    return true;
  }
  if (c == "hub") {
    announce();
  } else if (c == "set-param") {
    setParam(line);
  } else if (c == "init") {
    init();
    say("ready");
  } else if (c == "new-game") {
    init();
    // Empties the main hash table so nothing carries over from the previous game.
    ClearHash(MainHash);
  } else if (c == "pos") {
    init();
    readPosition(line);
  } else if (c == "level") {
    if (!ParseHubLevel(line, level_, &why)) error(why);
  } else if (c == "go") {
    go(line);
  }
  // Anything else (stop or ponder-hit with no search, unknown commands) is ignored.
  return true;
}

}  // namespace veltra::hub
