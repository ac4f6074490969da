#include "engine/search/search.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <new>
#include <thread>

#include "engine/board/movegen64_impl.h"
#include "engine/edb/edb.h"
#include "engine/eval/eval_impl.h"
#include "engine/search/hash.h"
#include "engine/search/learn.h"
#include "engine/search/search_impl.h"

namespace veltra {

TSearchSettings SearchSettings;
std::atomic<uint64_t> ThreadStartCounter{0};
std::atomic<uint64_t> NodeCounter{0};
std::atomic<uint64_t> SearchNodeLimit{0};

namespace {

using namespace srch;

// What one thread's search carries down the tree: the parameter set, the
// main table, the line for the draw rules (none: the search sees no draw
// rule), and the counters, which are added to the shared ones when the
// thread's search returns.
struct SearchContext {
  const TEvalFuncNew& ef;
  THashTable& mainTable;
  DrawLine* line = nullptr;
  uint64_t nodes = 0;
  uint64_t evals = 0;
};

template <TypeOfGame V>
void alphaBeta(TSearchNode& node, SearchContext& ctx, uint32_t hashIndex);

// The search of one child in a thread of its own.
template <TypeOfGame V>
void searchInThread(TSearchNode& node, DrawLine* line) {
  SearchContext ctx{SearchEvalFunc, MainHash.Table(), line};
  alphaBeta<V>(node, ctx, kNoIndex);
  NodeCounter.fetch_add(ctx.nodes, std::memory_order_relaxed);
  EvalCounter.fetch_add(ctx.evals, std::memory_order_relaxed);
}

template <TypeOfGame V>
int16_t evaluate(const TBitBoard64& pos, int ply, uint8_t stage, SearchContext& ctx) {
  ++ctx.evals;
  return ev::evaluate<V>(pos, static_cast<uint8_t>(ply), stage, ctx.ef, mg64::Traits<V>::kAll);
}

// 11.2-11.4 for a batch of siblings searched in parallel threads, one thread
// per searched child. Returns false when the search was stopped.
template <TypeOfGame V>
[[gnu::noinline]] bool searchBatch(const TSearchNode& node, const TBitBoard64& pos, const TBitBoard64* moves,
                                   const int* order, int batch, int d, uint8_t stage, int& best, int& bestMove,
                                   SearchContext& ctx) {
  const int p = node.ply;
  TSearchNode children[kMaxBatch];
  int16_t values[kMaxBatch];
  bool searched[kMaxBatch];
  std::thread threads[kMaxBatch];
  std::unique_ptr<DrawLine[]> lines(ctx.line != nullptr ? new DrawLine[batch] : nullptr);
  for (int j = 0; j < batch; ++j) {
    const int k = order[j];
    const TBitBoard64 turned = turn<V>(moves[k]);
    searched[j] = (p < d || mg64::hasCapture<V>(turned)) && p <= kHardPlyLimit;
    if (searched[j]) {
      TSearchNode& child = children[j];
      child = node;
      child.position = turned;
      child.alpha = static_cast<int16_t>(-node.beta);
      child.beta = static_cast<int16_t>(-best);
      child.ply = static_cast<uint8_t>(p + 1);
      child.depth = static_cast<uint8_t>(d);
      child.flip = 0;
      child.moveNumber = static_cast<uint8_t>(k + 1);
      ThreadStartCounter.fetch_add(1, std::memory_order_relaxed);
      DrawLine* line = nullptr;
      if (ctx.line != nullptr) {
        // Each thread follows the line from a copy of its own.
        enterChild(ctx.line, p, pos, &moves[k]);
        line = &lines[j];
        *line = *ctx.line;
      }
      threads[j] = std::thread([c = &children[j], line] { searchInThread<V>(*c, line); });
    } else {
      values[j] = static_cast<int16_t>(-evaluate<V>(turned, p, stage, ctx));
    }
  }
  // 11.3 Wait for the batch.
  for (int j = 0; j < batch; ++j) {
    if (threads[j].joinable()) threads[j].join();
  }
  if (StopRequested()) return false;
  // 11.4 Compare in batch order.
  for (int j = 0; j < batch; ++j) {
    const int v = searched[j] ? -children[j].result : values[j];
    if (v > best) {
      best = v;
      bestMove = order[j] + 1;
    }
  }
  return true;
}

// The search for variant V. `hashIndex` is the index of the node's position
// (after its flip) in the main table, or kNoIndex.
template <TypeOfGame V>
void alphaBeta(TSearchNode& node, SearchContext& ctx, uint32_t hashIndex) {
  using T = mg64::Traits<V>;
  if (StopRequested()) return;
  // The clock is also read every so many nodes wherever they are: chains of
  // captures past the depth limit never reach a node with plies to spare.
  if ((++ctx.nodes & (kClockInterval - 1)) == 0) CheckSearchLimits(ctx.nodes);
  // 1. Result, piece count and stage.
  node.result = 0;
  TBitBoard64 pos = node.position;
  const int p = node.ply;
  int d = node.depth;
  const int n = PopCount64(pos.w | pos.b);
  const TEvalFuncNew& ef = ctx.ef;
  const uint8_t stage = ev::StageOfCount(n, ef);
  const auto& P = ef.Param[stage];
  // 2. Turn the position to the side to move.
  if (node.flip) pos = turn<V>(pos);
  // A repetition or the move limit ends the line as a draw.
  if (ctx.line != nullptr && drawnByRules(*ctx.line, pos, p)) return;
  // 3. Moves (at most 128).
  MoveBuffer buffer;
  TBitBoard64* moves = buffer.list();
  bool overflow = false;
  const int count = mg64::generate<V, kSearchMoves>(pos, moves, overflow);
  if (count == 0) {
    node.result = static_cast<int16_t>(p - 2001);
    return;
  }
  // A capture takes a piece of B; a quiet move leaves B as it was.
  const bool mustCapture = moves[0].b != pos.b;
  // 4. Endgame databases.
  if (pos.w && pos.b && !mustCapture && n <= P[kParEndgameMaxPieces] && (n <= 8 || (T::kSquares == 32 && n <= 10))) {
    int v = 0;
    if (ProbeEDB(pos, V, p, v, node.excluded)) {
      // sign(v) * (|v| - p + 1)
      node.result = v == 0 ? 0 : static_cast<int16_t>(v > 0 ? v - p + 1 : v + p - 1);
      return;
    }
  }
  // 5. Single-move extension.
  if (count == 1 && d < 255) {
    if (conditionHolds(oddPly(p) ? P[kParExtensionSelf] : P[kParExtensionOpponent], p, d)) ++d;
  }
  // 6. Hash probes: the main table, then the learning table.
  bool hashHit = false;
  THashRec64 entry;
  if (d > p) {
    if (hashIndex == kNoIndex) hashIndex = HashIndex(ctx.mainTable, pos);
    hashHit = ProbeHashAt(MainHash, ctx.mainTable, hashIndex, pos, entry);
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
      bool cut = true;
      int v = 0;
      if (node.beta <= entry.minval) {
        v = entry.minval;
      } else if (node.alpha >= entry.maxval) {
        v = entry.maxval;
      } else if (entry.minval == entry.maxval) {
        v = entry.minval;
      } else {
        cut = false;
      }
      if (cut) {
        node.result = atPly(v, p);
        return;
      }
    }
  }
  // 7. Alpha probe: a reduced search just below alpha.
  if (d - p >= 2 && conditionHolds(P[kParReductionAlpha], p, d)) {
    const int m = oddPly(p) ? P[kParRangeAlphaSelf] : P[kParRangeAlphaOpponent];
    TSearchNode probe = node;
    probe.position = pos;
    probe.flip = 0;
    probe.alpha = clamp16(node.alpha - m - 1);
    probe.beta = clamp16(node.alpha - m);
    probe.ply = static_cast<uint8_t>(p + 1);
    probe.depth = static_cast<uint8_t>(d - 2);
    enterChild(ctx.line, p, pos, nullptr);
    alphaBeta<V>(probe, ctx, hashIndex);
    if (StopRequested()) return;
    if (probe.result < node.alpha - m) {
      node.result = probe.result;
      return;
    }
  }
  // 8. Beta probe: a reduced search just above beta.
  if (d - p >= 2 && conditionHolds(P[kParReductionBeta], p, d)) {
    const int m = oddPly(p) ? P[kParRangeBetaSelf] : P[kParRangeBetaOpponent];
    TSearchNode probe = node;
    probe.position = pos;
    probe.flip = 0;
    probe.alpha = clamp16(node.beta + m);
    probe.beta = clamp16(node.beta + m + 1);
    probe.ply = static_cast<uint8_t>(p + 1);
    probe.depth = static_cast<uint8_t>(d - 2);
    enterChild(ctx.line, p, pos, nullptr);
    alphaBeta<V>(probe, ctx, hashIndex);
    if (StopRequested()) return;
    const int r = probe.result >= 32000 ? 0 : probe.result;
    if (r > node.beta + m) {
      node.result = static_cast<int16_t>(r);
      return;
    }
  }
  // 9. Move order: generation order, or by a shallow search. `order` is
  // filled only when the order changes.
  int order[kSearchMoves];
  bool ordered = false;
  auto startOrder = [&] {
    for (int i = 0; i < count; ++i) order[i] = i;
    ordered = true;
  };
  if (count != 1 && d > p + 3) {
    // 9.1 Time check.
    CheckSearchTime();
    // 9.2 Captures-only search of every move.
    int16_t scores[kSearchMoves];
    for (int i = 0; i < count; ++i) {
      TSearchNode child = node;
      child.position = moves[i];
      child.flip = 1;
      child.alpha = -kWindow;
      child.beta = kWindow;
      child.ply = static_cast<uint8_t>(p + 1);
      child.depth = static_cast<uint8_t>(p + 1);
      child.moveNumber = static_cast<uint8_t>(i + 1);
      enterChild(ctx.line, p, pos, &moves[i]);
      alphaBeta<V>(child, ctx, kNoIndex);
      if (StopRequested()) return;
      scores[i] = static_cast<int16_t>(-child.result);
    }
    // 9.3 Highest first; equal scores keep generation order (insertion sort).
    startOrder();
    for (int i = 1; i < count; ++i) {
      const int move = order[i];
      int j = i;
      for (; j > 0 && scores[move] > scores[order[j - 1]]; --j) order[j] = order[j - 1];
      order[j] = move;
    }
  }
  // 10. Hash moves first.
  if (hashHit && (hashBest != 0 || hashBest2 != 0)) {
    if (!ordered) startOrder();
    hashMovesFirst(order, count, hashBest, hashBest2);
  }
  if (!ordered && count > 1 && (p == 2 || p == 3) && d >= 12) startOrder();  // batches read the order
  // 11. Main loop.
  int best = node.alpha;
  int bestMove = 0;
  const int threads = std::clamp(SearchSettings.ThreadsCount, 1, kMaxBatch);
  // Where every child probes the table, the next child's slot is loaded while
  // this one is searched.
  const bool childrenProbe = d > p + 1;
  int nextMove = -1;
  TBitBoard64 nextTurned;
  uint32_t nextIndex = kNoIndex;
  for (int i = 0; i < count;) {
    // 11.1 Batch size.
    int batch = 1;
    if ((p == 2 || p == 3) && d >= 12 && i > 0) batch = std::min(threads, count - i);
    if (batch > 1) {
      if (!searchBatch<V>(node, pos, moves, order + i, batch, d, stage, best, bestMove, ctx)) return;
    } else {
      // 11.2 The child: searched, or scored statically.
      const int k = ordered ? order[i] : i;
      TBitBoard64 turned;
      uint32_t childIndex = kNoIndex;
      if (k == nextMove) {
        turned = nextTurned;
        childIndex = nextIndex;
      } else {
        turned = turn<V>(moves[k]);
      }
      int v;
      if ((p < d || mg64::hasCapture<V>(turned)) && p <= kHardPlyLimit) {
        if (childrenProbe) {
          if (childIndex == kNoIndex) {
            childIndex = HashIndex(ctx.mainTable, turned);
            PrefetchHashSlot(ctx.mainTable, childIndex);
          }
          if (i + 1 < count) {
            nextMove = ordered ? order[i + 1] : i + 1;
            nextTurned = turn<V>(moves[nextMove]);
            nextIndex = HashIndex(ctx.mainTable, nextTurned);
            PrefetchHashSlot(ctx.mainTable, nextIndex);
          }
        }
        TSearchNode child = node;
        child.position = turned;
        child.alpha = static_cast<int16_t>(-node.beta);
        child.beta = static_cast<int16_t>(-best);
        child.ply = static_cast<uint8_t>(p + 1);
        child.depth = static_cast<uint8_t>(d);
        child.flip = 0;
        child.moveNumber = static_cast<uint8_t>(k + 1);
        enterChild(ctx.line, p, pos, &moves[k]);
        alphaBeta<V>(child, ctx, childIndex);
        v = -child.result;
      } else {
        v = -evaluate<V>(turned, p, stage, ctx);
      }
      // 11.3 Stopped: the value is not used.
      if (StopRequested()) return;
      // 11.4 Compare.
      if (v > best) {
        best = v;
        bestMove = k + 1;
      }
    }
    // 11.5
    if (best >= node.beta) break;
    i += batch;
  }
  // 12.
  node.result = static_cast<int16_t>(best);
  // 13. Store.
  if (p < d) {
    THashRec64 e;
    e.pos = pos;
    e.minval = -kWindow;
    e.maxval = kWindow;
    e.depth = static_cast<uint8_t>(std::min(d - p + 1, 255));
    e.bestmove = static_cast<uint8_t>(bestMove != 0 ? bestMove : (hashHit ? hashBest : 0));
    e.bestmove2 = 0;
    e.used = 0;
    if (best >= node.beta) e.minval = node.beta;
    if (best <= node.alpha) e.maxval = node.alpha;
    if (best > node.alpha && best < node.beta) e.minval = e.maxval = static_cast<int16_t>(best);
    StoreHashAt(MainHash, ctx.mainTable, hashIndex, e);
    // 14. Self-teaching.
    if (SearchSettings.Learning && !mustCapture && e.depth > 14 && n > 10) {
      const int16_t s = evaluate<V>(pos, 1, stage, ctx);
      StoreLearn(e, s, V);
    }
  }
}

}  // namespace

bool ConditionHolds(int parameterValue, const TSearchNode& node) {
  return conditionHolds(parameterValue, node.ply, node.depth);
}

void AlphaBeta64(TSearchNode& node, const TSearchHistory* history) {
  SearchContext ctx{SearchEvalFunc, MainHash.Table()};
  DrawLine line;
  if (StartDrawLine(line, history, node)) ctx.line = &line;
  const bool served =
      dispatchVariant(node.variant, [&]<TypeOfGame V>() { alphaBeta<V>(node, ctx, kNoIndex); });
  if (!served && !StopRequested()) {
    // No moves are generated for other boards: the side to move has none.
    ++ctx.nodes;
    node.result = static_cast<int16_t>(node.ply - 2001);
  }
  NodeCounter.fetch_add(ctx.nodes, std::memory_order_relaxed);
  EvalCounter.fetch_add(ctx.evals, std::memory_order_relaxed);
}

int16_t CombinationSearch(const TBitBoard64& position, int16_t alpha, int16_t beta, TypeOfGame t, bool flip,
                          uint8_t ply) {
  TBitBoard64 pos = position;
  if (flip) FlipBit64(pos, t);
  MoveBuffer64 buffer;
  MoveList64& moves = buffer.list();
  int count = 0;
  GenerateMoves64(pos, moves, count, t);
  if (count == 0) return static_cast<int16_t>(ply - 2001);
  if (ply > kHardPlyLimit) return EvaluatePosition(pos, ply, 0, SearchEvalFunc, t);
  // On odd plies a quiet side only tries the moves that give the opponent a capture.
  if (oddPly(ply) && HasCapture64(pos, t) == 0) {
    int kept = 0;
    for (int i = 0; i < count; ++i) {
      if (OpponentCaptureSet(moves[i], t) != 0) moves[kept++] = moves[i];
    }
    if (kept == 0) return EvaluatePosition(pos, ply, 0, SearchEvalFunc, t);
    count = kept;
  }
  for (int i = 0; i < count && alpha < beta; ++i) {
    const int16_t v = static_cast<int16_t>(
        -CombinationSearch(moves[i], static_cast<int16_t>(-beta), static_cast<int16_t>(-alpha), t, true,
                           static_cast<uint8_t>(ply + 1)));
    if (v > alpha) alpha = v;
    if (StopRequested()) break;
  }
  return alpha;
}

}  // namespace veltra
