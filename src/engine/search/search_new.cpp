// The newer search of the bitboard engine.
//
// The same tree as the classic search (depth as the ply up to which every
// move is searched, captures followed to the end, the parameter file's
// extensions and probes, the draw rules and the endgame databases), searched
// with the methods of modern alpha-beta programs:
// - a principal-variation search: the first move with the full window, the
//   others with a null window and again only when they beat the best;
// - move order by the table's moves, then two killer moves per ply and a
//   history of the quiet moves that caused cut-offs, instead of a
//   captures-only search of every move;
// - quiet moves after the first searched shallower first, by more plies the
//   farther from the horizon and the later in the order, and again at full
//   depth when they beat the best (never a move that gives the opponent a
//   capture, nor a capture);
// - beyond the horizon, moves scored statically before the moves that
//   offer a capture and are searched;
// - a table kept between the searches of a game, with decided results stored
//   by their distance from the node;
// - periodic progress reports and a stop of its own for helper threads.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "engine/edb/edb.h"
#include "engine/eval/eval_impl.h"
#include "engine/search/hash.h"
#include "engine/search/learn.h"
#include "engine/search/search.h"
#include "engine/search/search_impl.h"

namespace veltra {

void TSearchWorker::Clear() {
  std::memset(history, 0, sizeof history);
  for (auto& k : killers) k[0] = k[1] = TBitBoard64{};
}

bool NewSearchFor(TypeOfGame t) {
  if (SearchSettings.Classic) return false;
  switch (t) {
    case kInternational:
    case kRussian:
    case kEnglish: return true;
    default: return false;
  }
}

namespace {

using namespace srch;

// A history value is halved when one reaches this.
constexpr int32_t kHistoryCap = 1 << 24;
// Margin of the futility test next to the horizon (hundredths of a man).
constexpr int kFutilityMargin = 120;

// The reduction of the m-th move (0-based place in the order) of a node
// with `remaining` plies to go: it grows with the logarithms of both.
struct ReductionTable {
  int8_t r[64][64];
  ReductionTable(double base, double div) {
    for (int d = 0; d < 64; ++d)
      for (int m = 0; m < 64; ++m) {
        const double x = d < 1 || m < 1 ? 0.0 : base + std::log(d) * std::log(m + 1) / div;
        r[d][m] = static_cast<int8_t>(std::clamp(static_cast<int>(x), 0, 30));
      }
  }
};
const ReductionTable kReductions(0.5, 2.0), kStrongReductions(1.0, 1.5);

struct NewContext {
  const TEvalFuncNew& ef;
  THashTable& table;
  TSearchWorker& worker;
  unsigned tech;
  DrawLine* line = nullptr;
  uint64_t nodes = 0;
  uint64_t evals = 0;
};

inline bool stopped(const NewContext& ctx) {
  return StopRequested() || (ctx.worker.stop != nullptr && ctx.worker.stop->load(std::memory_order_relaxed));
}

// Adds the thread's counts to the shared counters.
inline void flushCounts(NewContext& ctx) {
  NodeCounter.fetch_add(ctx.nodes, std::memory_order_relaxed);
  EvalCounter.fetch_add(ctx.evals, std::memory_order_relaxed);
  ctx.nodes = 0;
  ctx.evals = 0;
}

// A decided value found at the node, as the table keeps it: its distance
// counted from the node, so that it fits wherever the position recurs.
int16_t toTable(int v, int ply) {
  if (std::abs(v) <= 1400) return static_cast<int16_t>(v);
  return clamp16(v > 0 ? v + ply - 1 : v - ply + 1);
}

template <TypeOfGame V>
int16_t evaluate(const TBitBoard64& pos, int ply, uint8_t stage, NewContext& ctx) {
  ++ctx.evals;
  return ev::evaluate<V>(pos, static_cast<uint8_t>(ply), stage, ctx.ef, mg64::Traits<V>::kAll);
}

// The squares a quiet move leaves and reaches (the history's index); 64 and
// 64 for a move that does not change the mover's pieces in one step.
inline void moveSquares(const TBitBoard64& before, const TBitBoard64& after, int& from, int& to) {
  const uint64_t left = before.w & ~after.w, reached = after.w & ~before.w;
  from = left ? std::countr_zero(left) : 0;
  to = reached ? std::countr_zero(reached) : 0;
}

inline void rewardQuiet(TSearchWorker& w, const TBitBoard64& pos, const TBitBoard64& move, int remaining, int p) {
  int from, to;
  moveSquares(pos, move, from, to);
  int32_t& h = w.history[from][to];
  h += remaining * remaining;
  if (h >= kHistoryCap) {
    for (auto& row : w.history)
      for (int32_t& x : row) x /= 2;
  }
  if (p < TSearchWorker::kPlies && !(w.killers[p][0] == move)) {
    w.killers[p][1] = w.killers[p][0];
    w.killers[p][0] = move;
  }
}

template <TypeOfGame V>
void search(TSearchNode& node, NewContext& ctx, uint32_t hashIndex);

// One child searched with window (alpha, beta) to `depth`.
template <TypeOfGame V>
[[gnu::always_inline]] inline int child(const TSearchNode& node, NewContext& ctx, const TBitBoard64& turned,
                                        uint32_t index, int k, int alpha, int beta, int depth) {
  TSearchNode c = node;
  c.position = turned;
  c.alpha = clamp16(alpha);
  c.beta = clamp16(beta);
  c.ply = static_cast<uint8_t>(node.ply + 1);
  c.depth = static_cast<uint8_t>(depth);
  c.flip = 0;
  c.moveNumber = static_cast<uint8_t>(k + 1);
  search<V>(c, ctx, index);
  return -c.result;
}

template <TypeOfGame V>
void search(TSearchNode& node, NewContext& ctx, uint32_t hashIndex) {
  using T = mg64::Traits<V>;
  if (stopped(ctx)) return;
  if (++ctx.nodes == kClockInterval) {
    flushCounts(ctx);
    CheckSearchLimits(0);
    if (ctx.worker.tick) ctx.worker.tick();
  }
  node.result = 0;
  TBitBoard64 pos = node.position;
  const int p = node.ply;
  int d = node.depth;
  const int n = PopCount64(pos.w | pos.b);
  const TEvalFuncNew& ef = ctx.ef;
  const uint8_t stage = ev::StageOfCount(n, ef);
  const auto& P = ef.Param[stage];
  if (node.flip) pos = turn<V>(pos);
  if (ctx.line != nullptr && drawnByRules(*ctx.line, pos, p)) return;
  MoveBuffer buffer;
  TBitBoard64* moves = buffer.list();
  bool overflow = false;
  const int count = mg64::generate<V, kSearchMoves>(pos, moves, overflow);
  if (count == 0) {
    node.result = static_cast<int16_t>(p - 2001);
    return;
  }
  const bool mustCapture = moves[0].b != pos.b;
  if (pos.w && pos.b && !mustCapture && n <= P[kParEndgameMaxPieces] && (n <= 8 || (T::kSquares == 32 && n <= 10))) {
    int v = 0;
    if (ProbeEDB(pos, V, p, v, node.excluded)) {
      node.result = v == 0 ? 0 : static_cast<int16_t>(v > 0 ? v - p + 1 : v + p - 1);
      return;
    }
  }
  if (count == 1 && d < 255) {
    if (conditionHolds(oddPly(p) ? P[kParExtensionSelf] : P[kParExtensionOpponent], p, d)) ++d;
  }
  const unsigned tech = ctx.tech;
  // The table.
  bool hashHit = false;
  THashRec64 entry;
  if (d > p) {
    if (hashIndex == kNoIndex) hashIndex = HashIndex(ctx.table, pos);
    hashHit = ProbeBucket(ctx.table, hashIndex, pos, entry);
    if (SearchSettings.UseLearning && P[kParUseLearning] != 0) {
      THashRec64 learned;
      if (ProbeHash(LearnHash, pos, learned)) {
        entry = learned;
        hashHit = true;
      }
    }
  }
  int hashBest = 0, hashBest2 = 0;
  if (hashHit) {
    hashBest = entry.bestmove;
    hashBest2 = entry.bestmove2;
    if (d - p + 1 <= entry.depth) {
      // Decided results are kept by their distance from the node; the window's
      // ends (+-2000) mean no bound.
      auto here = [p](int v) { return std::abs(v) >= kWindow ? v : atPly(v, p); };
      const int lower = here(entry.minval), upper = here(entry.maxval);
      if (node.beta <= lower || node.alpha >= upper || lower == upper) {
        node.result = static_cast<int16_t>(node.beta <= lower ? lower : node.alpha >= upper ? upper : lower);
        return;
      }
    }
  }
  // The parameter file's reduced probes below alpha and above beta.
  if ((tech & kTechProbes) && !(tech & kTechNoAlphaProbe) && d - p >= 2 &&
      conditionHolds(P[kParReductionAlpha], p, d)) {
    const int m = oddPly(p) ? P[kParRangeAlphaSelf] : P[kParRangeAlphaOpponent];
    TSearchNode probe = node;
    probe.position = pos;
    probe.flip = 0;
    probe.alpha = clamp16(node.alpha - m - 1);
    probe.beta = clamp16(node.alpha - m);
    probe.ply = static_cast<uint8_t>(p + 1);
    probe.depth = static_cast<uint8_t>(d - 2);
    enterChild(ctx.line, p, pos, nullptr);
    search<V>(probe, ctx, hashIndex);
    if (stopped(ctx)) return;
    if (probe.result < node.alpha - m) {
      node.result = probe.result;
      return;
    }
  }
  if ((tech & kTechProbes) && d - p >= 2 && conditionHolds(P[kParReductionBeta], p, d)) {
    const int m = oddPly(p) ? P[kParRangeBetaSelf] : P[kParRangeBetaOpponent];
    TSearchNode probe = node;
    probe.position = pos;
    probe.flip = 0;
    probe.alpha = clamp16(node.beta + m);
    probe.beta = clamp16(node.beta + m + 1);
    probe.ply = static_cast<uint8_t>(p + 1);
    probe.depth = static_cast<uint8_t>(d - 2);
    enterChild(ctx.line, p, pos, nullptr);
    search<V>(probe, ctx, hashIndex);
    if (stopped(ctx)) return;
    const int r = probe.result >= 32000 ? 0 : probe.result;
    if (r > node.beta + m) {
      node.result = static_cast<int16_t>(r);
      return;
    }
  }
  // Move order: the table's moves, then killers and history for quiet
  // moves (or a captures-only search of every move).
  int order[kSearchMoves];
  for (int i = 0; i < count; ++i) order[i] = i;
  TSearchWorker& w = ctx.worker;
  int32_t scores[kSearchMoves];
  bool scored = false;
  if (count > 1) {
    if ((tech & kTechShallowOrder) && d > p + 3) {
      for (int i = 0; i < count; ++i) {
        enterChild(ctx.line, p, pos, &moves[i]);
        scores[i] = child<V>(node, ctx, turn<V>(moves[i]), kNoIndex, i, -kWindow, kWindow, p + 1);
        if (stopped(ctx)) return;
      }
    } else if ((tech & kTechHistory) && !mustCapture && p < d) {
      scored = true;
      const bool killersHere = p < TSearchWorker::kPlies;
      for (int i = 0; i < count; ++i) {
        int from, to;
        moveSquares(pos, moves[i], from, to);
        int32_t s = w.history[from][to];
        if (killersHere && moves[i] == w.killers[p][0]) s = kHistoryCap + 2;
        else if (killersHere && moves[i] == w.killers[p][1]) s = kHistoryCap + 1;
        scores[i] = s;
      }
    } else {
      for (int i = 0; i < count; ++i) scores[i] = 0;
    }
    // Highest first; equal scores keep generation order.
    for (int i = 1; i < count; ++i) {
      const int move = order[i];
      int j = i;
      for (; j > 0 && scores[move] > scores[order[j - 1]]; --j) order[j] = order[j - 1];
      order[j] = move;
    }
  }
  if (hashHit && (hashBest != 0 || hashBest2 != 0)) hashMovesFirst(order, count, hashBest, hashBest2);
  // Beyond the horizon a quiet move is scored statically and a move that
  // offers a capture is searched: the static ones first, as they often
  // already refute the node.
  if ((tech & kTechHorizonOrder) && p >= d && !mustCapture && count > 1) {
    int offers[kSearchMoves];
    int quiet = 0, offered = 0;
    for (int i = 0; i < count; ++i) {
      const int k = order[i];
      if (mg64::hasCapture<V>(turn<V>(moves[k]))) offers[offered++] = k;
      else order[quiet++] = k;
    }
    std::copy(offers, offers + offered, order + quiet);
  }
  // The moves.
  const int alpha0 = node.alpha;
  const int beta = node.beta;
  int best = -kWindow - 100;
  int bestMove = 0;
  int alpha = alpha0;
  const int remaining = d - p;
  const bool childrenProbe = d > p + 1;
  // Futility next to the horizon: the node's own static value far below
  // alpha leaves its quiet moves that offer no capture little hope.
  const bool futile = (tech & kTechFutility) && remaining == 1 && !mustCapture && std::abs(alpha) < 1000 &&
                      evaluate<V>(pos, p, stage, ctx) + kFutilityMargin <= alpha;
  int searchedCount = 0;
  bool pruned = false;
  for (int i = 0; i < count; ++i) {
    const int k = order[i];
    const TBitBoard64 turned = turn<V>(moves[k]);
    const bool childCaptures = mg64::hasCapture<V>(turned);
    int v;
    if ((p < d || childCaptures) && p <= kHardPlyLimit) {
      if (futile && !childCaptures && searchedCount > 0) {
        pruned = true;
        continue;
      }
      uint32_t childIndex = kNoIndex;
      if (childrenProbe) {
        childIndex = HashIndex(ctx.table, turned);
        PrefetchHashSlot(ctx.table, childIndex);
      }
      enterChild(ctx.line, p, pos, &moves[k]);
      if (searchedCount == 0) {
        v = child<V>(node, ctx, turned, childIndex, k, -beta, -alpha, d);
      } else {
        // Late quiet moves first shallower.
        int r = 0;
        const bool killer =
            p < TSearchWorker::kPlies && (moves[k] == w.killers[p][0] || moves[k] == w.killers[p][1]);
        if (tech & kTechDeepReductions) {
          if (!mustCapture && !childCaptures && remaining >= 2) {
            r = ((tech & kTechStrongReductions) ? kStrongReductions : kReductions)
                    .r[std::min(remaining, 63)][std::min(i, 63)];
            if (beta - alpha0 > 1) --r;
            if (killer) --r;
            else if (scored && scores[k] <= 0) ++r;
            r = std::clamp(r, 0, remaining - 1);
          }
        } else if ((tech & kTechReductions) && !mustCapture && !childCaptures && remaining >= 3 && i >= 3 &&
                   !killer) {
          r = 1 + (remaining >= 6 && i >= 8 ? 1 : 0);
        }
        v = child<V>(node, ctx, turned, childIndex, k, -alpha - 1, -alpha, d - r);
        if (v > alpha && r > 0 && !stopped(ctx)) {
          enterChild(ctx.line, p, pos, &moves[k]);
          v = child<V>(node, ctx, turned, childIndex, k, -alpha - 1, -alpha, d);
        }
        if (v > alpha && v < beta && !stopped(ctx)) {
          enterChild(ctx.line, p, pos, &moves[k]);
          v = child<V>(node, ctx, turned, childIndex, k, -beta, -alpha, d);
        }
      }
      ++searchedCount;
    } else {
      v = -evaluate<V>(turned, p, stage, ctx);
    }
    if (stopped(ctx)) return;
    if (v > best) {
      best = v;
      if (v > alpha) {
        bestMove = k + 1;
        alpha = v;
        if (v >= beta) {
          if ((tech & kTechHistory) && !mustCapture && p < d) rewardQuiet(w, pos, moves[k], remaining, p);
          break;
        }
      }
    }
  }
  // Moves skipped as futile were not shown to be worse than alpha itself.
  if (pruned && best < alpha0) best = alpha0;
  node.result = static_cast<int16_t>(best);
  if (p < d) {
    THashRec64 e;
    e.pos = pos;
    e.minval = -kWindow;
    e.maxval = kWindow;
    e.depth = static_cast<uint8_t>(std::min(d - p + 1, 255));
    e.bestmove = static_cast<uint8_t>(bestMove != 0 ? bestMove : (hashHit ? hashBest : 0));
    e.bestmove2 = 0;
    e.used = w.generation;
    const int16_t stored = toTable(best, p);
    if (best >= beta) e.minval = stored;
    else if (best <= alpha0) e.maxval = stored;
    else e.minval = e.maxval = stored;
    StoreBucket(ctx.table, hashIndex, e);
    if (SearchSettings.Learning && !mustCapture && e.depth > 14 && n > 10) {
      e.used = 0;
      StoreLearn(e, evaluate<V>(pos, 1, stage, ctx), V);
    }
  }
}

}  // namespace

void SearchNew64(TSearchNode& node, TSearchWorker& worker, const TSearchHistory* history) {
  THash& hash = worker.hash != nullptr ? *worker.hash : MainHash;
  NewContext ctx{SearchEvalFunc, hash.Table(), worker, SearchSettings.Techniques};
  DrawLine line;
  if (StartDrawLine(line, history, node)) ctx.line = &line;
  const bool served = dispatchVariant(node.variant, [&]<TypeOfGame V>() { search<V>(node, ctx, kNoIndex); });
  if (!served && !stopped(ctx)) {
    ++ctx.nodes;
    node.result = static_cast<int16_t>(node.ply - 2001);
  }
  flushCounts(ctx);
}

}  // namespace veltra
