#include "engine/driver.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "engine/board/bitboard.h"
#include "engine/edb/edb.h"
#include "engine/search/hash.h"
#include "engine/search/learn.h"
#include "engine/board/movegen64.h"
#include "engine/search/search.h"
#include "rules/mailbox_search.h"
#include "rules/notation.h"

namespace veltra {

TSearchInfo SearchInfo;
std::mutex EngineLock;

namespace {

constexpr int16_t kWindow = 2000;

TBitBoard64 sideToMoveBits(const TBoard& board, TDColor side, TypeOfGame t) {
  TBitBoard64 pos;
  BoardToBit64(board, pos, t);
  if (side == black) FlipBit64(pos, t);
  return pos;
}

// Number of moves from the start of the game to node `index`.
int movesFromStart(const TGame& game, int32_t index) {
  int n = 0;
  while (index > 0 && index < static_cast<int32_t>(game.Moves.size()) && n < kMaxGameMoves) {
    index = game.Moves[index].parent;
    ++n;
  }
  return n;
}

// Non-capturing king moves in a row that draw the game (the move-limit rule
// of the game window).
int kingMoveLimit(TypeOfGame t) { return t == kEnglish ? 100 : t == kItalian ? 80 : 40; }

// Whether a move from `a` to `b` moved a king without capturing: the men of
// both sides stand where they stood, and no piece was taken.
bool kingMoveBetween(const TBoard& a, const TBoard& b) {
  int piecesA = 0, piecesB = 0;
  for (size_t k = 0; k < a.b.size(); ++k) {
    const int x = a.b[k], y = b.b[k];
    if ((x == 1 || x == -1 || y == 1 || y == -1) && x != y) return false;
    piecesA += x == 1 || x == -1 || x == 2 || x == -2;
    piecesB += y == 1 || y == -1 || y == 2 || y == -2;
  }
  return piecesA == piecesB;
}

std::string hundredthsText(int64_t h) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%lld.%02lld", static_cast<long long>(h / 100), static_cast<long long>(h % 100));
  return buf;
}

// One run of the driver.
class Driver {
 public:
  Driver(const TGame& game, TMove& bestMove, uint8_t maxDepth, bool force, const TEngineParams& engine,
         int64_t maxTime, int64_t targetTime)
      : game_(game), best_(bestMove), engine_(engine), maxDepth_(maxDepth), force_(force), maxTime_(maxTime),
        targetTime_(targetTime), t_(game.Header.TypeOfGame), root_(game.CurBoard), side_(game.SideToMove) {}

  void Run();
  void retime(int64_t now, uint8_t maxDepth, bool force, int64_t targetTime) {
    maxDepth_ = maxDepth;
    force_ = force;
    budgetStart_ = now;
    target_ = targetTime / 2;
  }

 private:
  int16_t search(int l, int16_t alpha, int16_t beta) {
    TBoard board = root_;
    MakeMove(moves_[l], board, t_);
    if (newSearch_) return static_cast<int16_t>(-searchNew(board, alpha, beta, depth_, *workers_[0]));
    return static_cast<int16_t>(-RootSearch(board, alpha, beta, excluded_, flip_, depth_, 2, t_, engine_.Engine,
                                            history_.count > 0 ? &history_ : nullptr));
  }
  // The newer search of the position after a root move.
  int16_t searchNew(const TBoard& board, int alpha, int beta, int depth, TSearchWorker& worker) {
    TSearchNode node;
    BoardToBit64(board, node.position, t_);
    node.alpha = static_cast<int16_t>(alpha);
    node.beta = static_cast<int16_t>(beta);
    node.excluded[0] = excluded_[0];
    node.excluded[1] = excluded_[1];
    node.flip = flip_;
    node.depth = static_cast<uint8_t>(depth);
    node.ply = 2;
    node.variant = t_;
    SearchNew64(node, worker, history_.count > 0 ? &history_ : nullptr);
    return node.result;
  }
  int16_t aspirate(int l);
  void helper(int id);
  bool probeTable(const TBitBoard64& pos, THashRec64& e) const;
  std::string moveText(const TMove& m, bool first) const {
    return MoveNumberPrefix(firstHalfMove_, first) + MoveToText(m, t_, NotationSettings.Notation, ":");
  }
  std::string ExtractPV(int l);
  void SortRootMoves(int n);
  void StoreRootLearn();
  void publishProgress();
  // The chosen move is read by other threads under EngineLock.
  void setBest(const TMove& m) {
    std::lock_guard<std::mutex> lock(EngineLock);
    best_ = m;
  }
  bool searchRootMove(int l, int& best);
  void startWorkers(std::vector<std::thread>& helpers);
  void collectHistory();

  const TGame& game_;
  TMove& best_;
  const TEngineParams& engine_;
  // The limits; RetimeSearch may change them while the search runs.
  std::atomic<uint8_t> maxDepth_;
  std::atomic<bool> force_;
  int64_t maxTime_, targetTime_;
  std::atomic<int64_t> budgetStart_{0};  // hundredths: the target counts from here
  std::atomic<int64_t> target_{0};
  TypeOfGame t_;
  TBoard root_;
  TDColor side_;
  TMoveList moves_;
  int count_ = 0;
  int32_t excluded_[2] = {0, 0};
  uint8_t flip_ = 0;
  uint8_t depth_ = 3;
  int firstHalfMove_ = 1;
  int64_t start_ = 0;
  TSearchHistory history_;
  // The newer search: its threads' state (the first is this thread's), the
  // value of the last finished iteration, the positions after the root
  // moves for the helper threads, their stop, and the last progress report.
  bool newSearch_ = false;
  unsigned tech_ = 0;
  std::vector<std::unique_ptr<TSearchWorker>> workers_;
  int lastValue_ = 0;
  std::vector<TBoard> rootBoards_;
  std::atomic<bool> helpersStop_{false};
  int64_t lastReport_ = 0;
};

// The generation of the newer search's table entries, one per run.
std::atomic<uint8_t> tableGeneration{0};

// The driver whose limits RetimeSearch changes: set once it has taken its
// limits, cleared when it ends.
std::mutex runningLock;
Driver* runningDriver = nullptr;

bool stopped() { return StopRequested(); }

// The positions of the king moves in a row that led to the current one,
// newest first, for the draw rules of the search.
void Driver::collectHistory() {
  history_.count = 0;
  if (!SearchSettings.DrawRules || engine_.Engine != 1 || !IsBitboardVariant(t_)) return;
  std::vector<int32_t> path;
  const auto size = static_cast<int32_t>(game_.Moves.size());
  for (int32_t i = game_.CurMovPos; i > 0 && i < size && path.size() < game_.Moves.size(); i = game_.Moves[i].parent)
    path.push_back(i);
  std::vector<TBoard> boards{GameStartBoard(game_)};
  for (auto it = path.rbegin(); it != path.rend(); ++it) {
    TBoard next = boards.back();
    MakeMove(game_.Moves[*it], next, t_);
    boards.push_back(next);
  }
  // A game whose moves do not lead to its current position has no usable history.
  if (!SameBoard(boards.back(), root_)) boards.assign(1, root_);
  const int last = static_cast<int>(boards.size()) - 1;
  int kingMoves = 0;
  while (kingMoves < last && kingMoveBetween(boards[last - kingMoves - 1], boards[last - kingMoves])) ++kingMoves;
  history_.kingMoves = kingMoves;
  history_.moveLimit = kingMoveLimit(t_);
  history_.count = std::min(kingMoves + 1, TSearchHistory::kMaxPositions);
  for (int i = 0; i < history_.count; ++i) {
    history_.pos[i] = sideToMoveBits(boards[last - i], i % 2 == 0 ? side_ : Opponent(side_), t_);
  }
}

std::string Driver::ExtractPV(int l) {
  TPV& pv = SearchInfo.TempPV;
  pv.Length = 0;
  std::string text;
  TBoard board = root_;
  TDColor side = side_;
  std::vector<TBoard> seen{board};
  TMove move = moves_[l];
  int a = firstHalfMove_;
  for (int step = 0; step < 100; ++step) {
    pv.Mvs[++pv.Length] = move;
    text += MoveNumberPrefix(a, step == 0) + MoveToText(move, t_, NotationSettings.Notation, NotationSettings.TakeChar) +
            " ";
    MakeMove(move, board, t_);
    side = Opponent(side);
    ++a;
    seen.push_back(board);
    // A position repeated two, four, ... plies back ends the line.
    bool repeated = false;
    for (int k = static_cast<int>(seen.size()) - 3; k >= 0; k -= 2) {
      if (SameBoard(seen[k], board)) repeated = true;
    }
    if (repeated) {
      text += "=";
      break;
    }
    if (!IsBitboardVariant(t_)) break;
    const TBitBoard64 pos = sideToMoveBits(board, side, t_);
    THashRec64 e;
    if (!ProbeHash(LearnHash, pos, e) && !probeTable(pos, e)) break;
    if (e.bestmove == 0) break;
    MoveList64 bits;
    int nBits = 0;
    GenerateMoves64(pos, bits, nBits, t_);
    if (e.bestmove > nBits) break;
    TMoveList list;
    int n = 0;
    GenerateMoves(board, side, list, t_, n);
    bool found = false;
    for (int i = 0; i < n && !found; ++i) {
      TBoard after = board;
      MakeMove(list[i], after, t_);
      if (sideToMoveBits(after, side, t_) == bits[e.bestmove - 1]) {
        move = list[i];
        found = true;
      }
    }
    if (!found || pv.Length >= 101) break;
  }
  return text;
}

void Driver::SortRootMoves(int n) {
  for (int i = 0; i < n - 1; ++i) {
    int best = i;
    for (int j = i + 1; j < n; ++j) {
      if (SearchInfo.Moves[j].Eval.min > SearchInfo.Moves[best].Eval.min) best = j;
    }
    if (best != i) {
      std::swap(moves_[i], moves_[best]);
      std::swap(SearchInfo.Moves[i], SearchInfo.Moves[best]);
    }
  }
}

void Driver::StoreRootLearn() {
  if (!SearchSettings.Learning || !IsBitboardVariant(t_)) return;
  if (CountPieces(root_.b).allPieces <= 10) return;
  THashRec64 e;
  e.pos = sideToMoveBits(root_, side_, t_);
  e.minval = SearchInfo.Eval.min;
  e.maxval = SearchInfo.Eval.max;
  e.depth = depth_;
  e.bestmove = static_cast<uint8_t>(BestMoveIndex64(root_, side_, moves_[0], t_));
  e.bestmove2 = 0;
  StoreLearn(e, -32000, t_);
}

bool Driver::probeTable(const TBitBoard64& pos, THashRec64& e) const {
  if (!newSearch_) return ProbeHash(MainHash, pos, e);
  const THashTable& t = MainHash.Table();
  return ProbeBucket(t, HashIndex(t, pos), pos, e);
}

// The first root move in a window around the last iteration's value, widened
// on the side where the value fell outside.
int16_t Driver::aspirate(int l) {
  int delta = 25;
  int lo = std::max(-kWindow, lastValue_ - delta), hi = std::min<int>(kWindow, lastValue_ + delta);
  if (std::abs(lastValue_) > 1400) lo = -kWindow, hi = kWindow;
  while (true) {
    const int16_t v = search(l, static_cast<int16_t>(-hi), static_cast<int16_t>(-lo));
    if (stopped()) return v;
    delta *= 4;
    if (v <= lo && lo > -kWindow) {
      lo = std::max(-kWindow, v - delta);
    } else if (v >= hi && hi < kWindow) {
      hi = std::min<int>(kWindow, v + delta);
    } else {
      return v;
    }
  }
}

// A helper thread of the newer search: it searches the root moves with
// growing depth on its own, every other helper a ply deeper, and fills the
// shared table with what the main thread will need; its values are not used.
void Driver::helper(int id) {
  TSearchWorker& w = *workers_[static_cast<size_t>(id)];
  const int n = static_cast<int>(rootBoards_.size());
  for (int depth = 5 + (id & 1); depth < 99; ++depth) {
    int best = -kWindow;
    for (int j = 0; j < n; ++j) {
      // Each helper starts its list at another move.
      const int l = (j + id) % n;
      int v;
      if (j == 0) {
        v = -searchNew(rootBoards_[static_cast<size_t>(l)], -kWindow, kWindow, depth, w);
      } else {
        v = -searchNew(rootBoards_[static_cast<size_t>(l)], -best - 1, -best, depth, w);
        if (v > best && !helpersStop_ && !stopped()) {
          v = -searchNew(rootBoards_[static_cast<size_t>(l)], -kWindow, -best, depth, w);
        }
      }
      if (helpersStop_ || stopped()) return;
      best = std::max(best, v);
    }
  }
}

void Driver::publishProgress() {
  const int64_t now = NowHundredths();
  lastReport_ = now;
  const int64_t elapsed = std::max<int64_t>(1, now - start_);
  const uint64_t evals = EvalCounter.load(std::memory_order_relaxed);
  std::lock_guard<std::mutex> lock(EngineLock);
  SearchInfo.Time = hundredthsText(elapsed);
  SearchInfo.Speed = std::to_string((evals + static_cast<uint64_t>(elapsed) * 5) / static_cast<uint64_t>(elapsed) / 10) +
                     "kN/s";
  SearchInfo.Edb = std::to_string(EdbHitCounter.load()) + " (" + std::to_string(EdbLoadedFiles.load()) + ", " +
                   std::to_string(EdbBytesInUse.load() / 1048576) + "MB)";
  SearchInfo.Updated = true;
}

// One root move of an iteration (steps 8.2-8.4); false when stopped.
bool Driver::searchRootMove(int l, int& best) {
  TRootMoveInfo& info = SearchInfo.Moves[l];
  if (l == 0 || SearchInfo.AnalyseAll || depth_ == 5) {
    const int16_t v = l == 0 && newSearch_ && (tech_ & kTechAspiration) && depth_ > 5 && !SearchInfo.AnalyseAll
                          ? aspirate(l)
                          : search(l, -kWindow, kWindow);
    if (stopped()) return false;
    best = v;
    std::lock_guard<std::mutex> lock(EngineLock);
    info.Eval = {v, v};
    const std::string pvText = ExtractPV(l);
    // A move that beats the shown best is sorted first at once: the shown
    // value and line follow it, so the line always starts with the best move.
    if (l == 0 || v > SearchInfo.Eval.min) {
      SearchInfo.Eval = {v, v};
      SearchInfo.PV = pvText;
    }
    info.PV = SearchInfo.TempPV;
    info.PVs = pvText;
    return true;
  }
  // Null window around the best so far.
  int16_t v = search(l, static_cast<int16_t>(-best - 1), static_cast<int16_t>(-best));
  {
    std::lock_guard<std::mutex> lock(EngineLock);
    info.Eval.max = v;
  }
  if (stopped()) return false;
  if (v <= best) {
    std::lock_guard<std::mutex> lock(EngineLock);
    info.Eval = {static_cast<int16_t>(-kUnknownValue), static_cast<int16_t>(best)};
    return true;
  }
  // A new best whose value is not yet known.
  setBest(moves_[l]);
  TEval shownEval;
  std::string shownPV;
  {
    std::lock_guard<std::mutex> lock(EngineLock);
    shownEval = SearchInfo.Eval;
    shownPV = SearchInfo.PV;
    SearchInfo.PV = moveText(moves_[l], true);
    SearchInfo.Eval.max = kUnknownValue;
    info.Eval = SearchInfo.Eval;
    SearchInfo.Updated = true;
  }
  v = search(l, -kWindow, kWindow);
  auto restoreShown = [&] {
    std::lock_guard<std::mutex> lock(EngineLock);
    SearchInfo.Eval = shownEval;
    SearchInfo.PV = shownPV;
    SearchInfo.Updated = true;
  };
  if (stopped()) {
    restoreShown();
    return false;
  }
  {
    std::lock_guard<std::mutex> lock(EngineLock);
    info.Eval = {v, v};
  }
  if (v <= best) {
    // The fail high did not hold: the shown best move stays.
    setBest(moves_[0]);
    restoreShown();
    return true;
  }
  best = v;
  std::lock_guard<std::mutex> lock(EngineLock);
  SearchInfo.Eval = info.Eval;
  const std::string pvText = ExtractPV(l);
  info.PV = SearchInfo.TempPV;
  info.PVs = pvText;
  SearchInfo.PV = pvText;
  SearchInfo.Updated = true;
  return true;
}

void Driver::Run() {
  // 1. The classic search starts with an empty table unless it is kept; the
  // newer search keeps its table for the whole game.
  newSearch_ = engine_.Engine == 1 && IsBitboardVariant(t_) && NewSearchFor(t_);
  tech_ = SearchSettings.Techniques;
  if (!newSearch_ && !SearchSettings.HashReplace) ClearHash(MainHash);
  // 2. Parameters and counters.
  SearchEvalFunc = engine_.EvalFunc;
  ThreadStartCounter = 0;
  {
    std::lock_guard<std::mutex> lock(EngineLock);
    SearchInfo.CurrentGamePos = static_cast<uint16_t>(game_.CurMovPos);
  }
  // 3. Clock and limits.
  firstHalfMove_ = movesFromStart(game_, game_.CurMovPos) + 1 + (game_.Header.FirstMove == black ? 1 : 0) +
                   game_.Header.NumerationFrom;
  struct Running {
    Driver* self;
    explicit Running(Driver* d) : self(d) {
      std::lock_guard<std::mutex> lock(runningLock);
      self->start_ = NowHundredths();
      self->budgetStart_ = self->start_;
      self->target_ = self->targetTime_ / 2;
      SearchStartTime = self->start_;
      SearchTimeLimit = self->maxTime_;
      StopSearch = 0;
      runningDriver = self;
    }
    ~Running() {
      std::lock_guard<std::mutex> lock(runningLock);
      runningDriver = nullptr;
    }
  } running(this);
  // 4. The databases of the current position are excluded.
  if (t_ != kCanadian && IsBitboardVariant(t_)) {
    TBitBoard64 pos = sideToMoveBits(root_, side_, t_);
    for (int i = 0; i < 2; ++i) {
      TEdbKey key;
      if (EdbLocate(pos, t_, key)) excluded_[i] = key.number;
      FlipBit64(pos, t_);
    }
  }
  collectHistory();
  // 5. Root moves.
  GenerateMoves(root_, side_, moves_, t_, count_);
  removedoublemoves(count_, moves_, root_, t_);
  if (count_ == 0) return;
  if (count_ > kMaxMoves) count_ = kMaxMoves;
  // 6. Initial information.
  {
    std::lock_guard<std::mutex> lock(EngineLock);
    SearchInfo.Updated = false;
    SearchInfo.TotalMoves = static_cast<uint8_t>(std::min(count_, 255));
    for (int i = 0; i < count_; ++i) {
      TRootMoveInfo& info = SearchInfo.Moves[i];
      info.PVs = moveText(moves_[i], true);
      info.PV.Length = 1;
      info.PV.Mvs[1] = moves_[i];
      info.Eval = {0, 0};
      info.AsGoodAsFirst = false;
    }
    SearchInfo.Eval = {0, 0};
  }
  setBest(moves_[0]);
  // 7. Counters, flip of the children, first depth.
  EvalCounter = 0;
  EdbHitCounter = 0;
  flip_ = side_ == white ? 1 : 0;
  depth_ = 3;
  std::vector<std::thread> helpers;
  if (newSearch_) startWorkers(helpers);
  // 8.-10. Iterations.
  int64_t elapsed = 0;
  do {
    depth_ = static_cast<uint8_t>(depth_ + (newSearch_ && (tech_ & kTechOnePly) && depth_ >= 5 ? 1 : 2));
    int best = -kUnknownValue;
    bool complete = true;
    for (int l = 0; l < count_; ++l) {
      {
        std::lock_guard<std::mutex> lock(EngineLock);
        SearchInfo.CurrentMove = static_cast<uint8_t>(l + 1);
        SearchInfo.Depth = std::to_string(depth_);
        SearchInfo.DepthProgress = " (" + std::to_string(l + 1) + "/" + std::to_string(count_) + ")";
        SearchInfo.Updated = true;
      }
      if (!searchRootMove(l, best)) {
        complete = false;
        break;
      }
      {
        std::lock_guard<std::mutex> lock(EngineLock);
        SortRootMoves(l + 1);
        best_ = moves_[0];
      }
      publishProgress();
    }
    // 9. After the iteration: the moves as good as the first are marked.
    {
      std::lock_guard<std::mutex> lock(EngineLock);
      for (int i = 0; i < count_; ++i) {
        SearchInfo.Moves[i].AsGoodAsFirst = SearchInfo.Moves[i].Eval.min >= SearchInfo.Moves[0].Eval.min;
      }
      SearchInfo.Updated = true;
    }
    elapsed = std::max<int64_t>(1, NowHundredths() - budgetStart_);
    setBest(moves_[0]);
    if (complete) StoreRootLearn();
    if (!complete) break;
    lastValue_ = SearchInfo.Moves[0].Eval.min;
  } while (depth_ < maxDepth_ && elapsed < target_ && (count_ > 1 || force_));
  helpersStop_ = true;
  for (std::thread& h : helpers) h.join();
}

void Driver::startWorkers(std::vector<std::thread>& helpers) {
  const int threads = std::clamp(SearchSettings.ThreadsCount, 1, 64);
  uint8_t generation = static_cast<uint8_t>(tableGeneration.fetch_add(1) + 1);
  if (generation == 0) generation = static_cast<uint8_t>(tableGeneration.fetch_add(1) + 1);
  for (int i = 0; i < threads; ++i) {
    auto w = std::make_unique<TSearchWorker>();
    w->Clear();
    w->generation = generation;
    w->stop = i == 0 ? nullptr : &helpersStop_;
    workers_.push_back(std::move(w));
  }
  // Progress at least twice a second while one root move takes long.
  workers_[0]->tick = [this] {
    if (NowHundredths() - lastReport_ >= 50) publishProgress();
  };
  lastReport_ = NowHundredths();
  for (int l = 0; l < count_; ++l) {
    TBoard board = root_;
    MakeMove(moves_[l], board, t_);
    rootBoards_.push_back(board);
  }
  helpersStop_ = false;
  for (int i = 1; i < threads; ++i) helpers.emplace_back([this, i] { helper(i); });
}

}  // namespace

bool RetimeSearch(uint8_t maxDepth, bool force, int64_t maxTime, int64_t targetTime) {
  std::lock_guard<std::mutex> lock(runningLock);
  if (runningDriver == nullptr) return false;
  const int64_t now = NowHundredths();
  runningDriver->retime(now, maxDepth, force, targetTime);
  SearchStartTime = now;
  SearchTimeLimit = maxTime;
  return true;
}

std::string MoveNumberPrefix(int a, bool first) {
  if (a % 2 == 1) return std::to_string((a + 1) / 2) + ".";
  if (first) return std::to_string((a + 1) / 2) + "...";
  return std::string();
}

int16_t RootSearch(const TBoard& board, int16_t alpha, int16_t beta, const int32_t excluded[2], uint8_t flip,
                   uint8_t depth, uint8_t ply, TypeOfGame t, uint8_t engine, const TSearchHistory* history) {
  if (engine == 1 && IsBitboardVariant(t)) {
    TSearchNode node;
    BoardToBit64(board, node.position, t);
    node.alpha = alpha;
    node.beta = beta;
    node.excluded[0] = excluded[0];
    node.excluded[1] = excluded[1];
    node.flip = flip;
    node.depth = depth;
    node.ply = ply;
    node.variant = t;
    AlphaBeta64(node, history);
    return node.result;
  }
  TNewBoard nb;
  BoardToNewBoard(board, nb, t);
  return MailboxSearch(nb, alpha, beta, t, flip ? black : white, depth, ply);
}

int BestMoveIndex64(const TBoard& root, TDColor side, const TMove& move, TypeOfGame t) {
  if (!IsBitboardVariant(t)) return 0;
  TBoard after = root;
  MakeMove(move, after, t);
  const TBitBoard64 want = sideToMoveBits(after, side, t);
  MoveList64 list;
  int n = 0;
  GenerateMoves64(sideToMoveBits(root, side, t), list, n, t);
  for (int i = 0; i < n; ++i) {
    if (list[i] == want) return i + 1;
  }
  return 0;
}

void SearchDriver(const TGame& game, TMove& bestMove, uint8_t maxDepth, bool force, const TEngineParams& engine,
                  int64_t maxTime, int64_t targetTime) {
  Driver driver(game, bestMove, maxDepth, force, engine, maxTime, targetTime);
  driver.Run();
}

}  // namespace veltra
