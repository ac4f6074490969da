#include "engine/search/search.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <new>
#include <thread>

#include "engine/edb/edb.h"
#include "engine/search/hash.h"
#include "engine/search/learn.h"
#include "engine/board/movegen64.h"

namespace veltra {

TSearchSettings SearchSettings;
std::atomic<uint64_t> ThreadStartCounter{0};
std::atomic<uint64_t> NodeCounter{0};

namespace {

constexpr int kWindow = 2000;
constexpr int kMaxBatch = 64;
constexpr int kHardPlyLimit = 98;

// Uninitialised room for the children of a batch: most nodes search one
// child, so the array is not cleared at every node.
struct alignas(TSearchNode) ChildBuffer {
  unsigned char bytes[kMaxBatch * sizeof(TSearchNode)];
  TSearchNode* nodes() { return std::launder(reinterpret_cast<TSearchNode*>(bytes)); }
};

// Uninitialised room for a bitboard move list: generation writes every entry
// it reports, so nothing is cleared at each node.
struct alignas(MoveList64) MoveBuffer64 {
  unsigned char bytes[sizeof(MoveList64)];
  MoveList64& list() { return *std::launder(reinterpret_cast<MoveList64*>(bytes)); }
};

int16_t clamp16(int v) { return static_cast<int16_t>(std::clamp(v, -32000, 32000)); }

// A decided value found at ply p, as the node reports it.
int16_t atPly(int v, int ply) {
  if (std::abs(v) <= 1400) return static_cast<int16_t>(v);
  return static_cast<int16_t>(v > 0 ? v - ply + 1 : v + ply - 1);
}

bool oddPly(uint8_t ply) { return (ply & 1) != 0; }

// Searches a child node in this thread or in a new one.
void searchChildren(TSearchNode* children, int n) {
  if (n == 1) {
    AlphaBeta64(children[0]);
    return;
  }
  std::thread threads[kMaxBatch];
  for (int j = 0; j < n; ++j) {
    ThreadStartCounter.fetch_add(1, std::memory_order_relaxed);
    threads[j] = std::thread([node = &children[j]] { AlphaBeta64(*node); });
  }
  for (int j = 0; j < n; ++j) threads[j].join();
}

// 10. Hash moves first: the best, then the second best.
void hashMovesFirst(int* order, int count, int best, int best2) {
  auto bringTo = [&](int move, int place) {
    if (move < 1 || move > count || place >= count) return;
    int* at = std::find(order + place, order + count, move - 1);
    if (at == order + count) return;
    std::rotate(order + place, at, at + 1);
  };
  bringTo(best, 0);
  if (best2 != best && count >= 2) bringTo(best2, 1);
}

}  // namespace

bool ConditionHolds(int parameterValue, const TSearchNode& node) {
  const int c = std::abs(parameterValue) % 34;
  const int p = node.ply, d = node.depth;
  const int half = d / 2, third = d / 3, twoThirds = 2 * (d / 3);
  switch (c) {
    case 0: return false;
    case 1: return true;
    case 2: return p < half;
    case 3: return p <= half;
    case 4: return p == half;
    case 5: return p > half;
    case 6: return p >= half;
    case 7: return p < third;
    case 8: return p <= third;
    case 9: return p == third;
    case 10: return p > third;
    case 11: return p >= third;
    case 12: return p < twoThirds;
    case 13: return p <= twoThirds;
    case 14: return p == twoThirds;
    case 15: return p > twoThirds;
    case 16: return p >= twoThirds;
    case 17: return d - p > 1;
    case 18: return d - p > 2;
    case 19: return d - p > 3;
    case 20: return d - p > 4;
    case 21: return d - p > 5;
    case 22: return d - p < 1;
    case 23: return d - p < 2;
    case 24: return d - p < 3;
    case 25: return d - p < 4;
    case 26: return d - p < 5;
    default: return p > c - 26;  // 27: p > 1 .. 33: p > 7
  }
}

void AlphaBeta64(TSearchNode& node) {
  if (StopRequested()) return;
  NodeCounter.fetch_add(1, std::memory_order_relaxed);
  // 1. Result, piece count and stage.
  node.result = 0;
  TBitBoard64 pos = node.position;
  const TypeOfGame t = node.variant;
  const int p = node.ply;
  int d = node.depth;
  const int n = PopCount64(pos.w | pos.b);
  const TEvalFuncNew& ef = SearchEvalFunc;
  const uint8_t stage = StageOf(pos, ef);
  const auto& P = ef.Param[stage];
  // 2. Turn the position to the side to move.
  if (node.flip) FlipBit64(pos, t);
  // 3. Moves.
  MoveBuffer64 buffer;
  MoveList64& moves = buffer.list();
  int count = 0;
  GenerateMoves64(pos, moves, count, t);
  if (count == 0) {
    node.result = static_cast<int16_t>(p - 2001);
    return;
  }
  if (count > 128) count = 128;
  const bool mustCapture = HasCapture64(pos, t) != 0;
  // 4. Endgame databases.
  if (pos.w && pos.b && !mustCapture && n <= P[kParEndgameMaxPieces] &&
      (n <= 8 || (VariantRules[t].SquareCount == 32 && n <= 10))) {
    int v = 0;
    if (ProbeEDB(pos, t, p, v, node.excluded)) {
      // sign(v) * (|v| - p + 1)
      node.result = v == 0 ? 0 : static_cast<int16_t>(v > 0 ? v - p + 1 : v + p - 1);
      return;
    }
  }
  // 5. Single-move extension.
  if (count == 1 && d < 255) {
    if (ConditionHolds(oddPly(node.ply) ? P[kParExtensionSelf] : P[kParExtensionOpponent], node)) ++d;
  }
  TSearchNode here = node;
  here.depth = static_cast<uint8_t>(d);
  // 6. Hash probes: the main table, then the learning table.
  bool hashHit = false;
  THashRec64 entry;
  if (d > p) {
    hashHit = ProbeHash(MainHash, pos, entry);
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
  if (d - p >= 2 && ConditionHolds(P[kParReductionAlpha], here)) {
    const int m = oddPly(node.ply) ? P[kParRangeAlphaSelf] : P[kParRangeAlphaOpponent];
    TSearchNode probe = node;
    probe.position = pos;
    probe.flip = 0;
    probe.alpha = clamp16(node.alpha - m - 1);
    probe.beta = clamp16(node.alpha - m);
    probe.ply = static_cast<uint8_t>(p + 1);
    probe.depth = static_cast<uint8_t>(d - 2);
    AlphaBeta64(probe);
    if (StopRequested()) return;
    if (probe.result < node.alpha - m) {
      node.result = probe.result;
      return;
    }
  }
  // 8. Beta probe: a reduced search just above beta.
  if (d - p >= 2 && ConditionHolds(P[kParReductionBeta], here)) {
    const int m = oddPly(node.ply) ? P[kParRangeBetaSelf] : P[kParRangeBetaOpponent];
    TSearchNode probe = node;
    probe.position = pos;
    probe.flip = 0;
    probe.alpha = clamp16(node.beta + m);
    probe.beta = clamp16(node.beta + m + 1);
    probe.ply = static_cast<uint8_t>(p + 1);
    probe.depth = static_cast<uint8_t>(d - 2);
    AlphaBeta64(probe);
    if (StopRequested()) return;
    const int r = probe.result >= 32000 ? 0 : probe.result;
    if (r > node.beta + m) {
      node.result = static_cast<int16_t>(r);
      return;
    }
  }
  // 9. Move order: generation order, or by a shallow search.
  int order[kMaxMoves64];
  for (int i = 0; i < count; ++i) order[i] = i;
  if (count != 1 && d > p + 3) {
    // 9.1 Time check.
    CheckSearchTime();
    // 9.2 Captures-only search of every move.
    int16_t scores[kMaxMoves64];
    for (int i = 0; i < count; ++i) {
      TSearchNode child = node;
      child.position = moves[i];
      child.flip = 1;
      child.alpha = -kWindow;
      child.beta = kWindow;
      child.ply = static_cast<uint8_t>(p + 1);
      child.depth = static_cast<uint8_t>(p + 1);
      child.moveNumber = static_cast<uint8_t>(i + 1);
      AlphaBeta64(child);
      if (StopRequested()) return;
      scores[i] = static_cast<int16_t>(-child.result);
    }
    // 9.3 Highest first; equal scores keep generation order.
    std::stable_sort(order, order + count, [&](int a, int b) { return scores[a] > scores[b]; });
  }
  // 10. Hash moves first.
  if (hashHit) hashMovesFirst(order, count, hashBest, hashBest2);
  // 11. Main loop.
  int best = node.alpha;
  int bestMove = 0;
  const int threads = std::clamp(SearchSettings.ThreadsCount, 1, kMaxBatch);
  ChildBuffer childBuffer;
  TSearchNode* children = childBuffer.nodes();
  int16_t statics[kMaxBatch];
  bool searched[kMaxBatch];
  for (int i = 0; i < count;) {
    // 11.1 Batch size.
    int batch = 1;
    if ((p == 2 || p == 3) && d >= 12 && i > 0) batch = std::min(threads, count - i);
    // 11.2 Children of the batch: searched, or scored statically.
    int toSearch = 0;
    TSearchNode* firstChild = children;
    for (int j = 0; j < batch; ++j) {
      const int k = order[i + j];
      TBitBoard64 turned = moves[k];
      FlipBit64(turned, t);
      searched[j] = (p < d || HasCapture64(turned, t) != 0) && p <= kHardPlyLimit;
      if (searched[j]) {
        TSearchNode& child = children[toSearch++];
        child = node;
        child.position = turned;
        child.alpha = static_cast<int16_t>(-node.beta);
        child.beta = static_cast<int16_t>(-best);
        child.ply = static_cast<uint8_t>(p + 1);
        child.depth = static_cast<uint8_t>(d);
        child.flip = 0;
        child.moveNumber = static_cast<uint8_t>(k + 1);
      } else {
        statics[j] = EvaluatePosition(turned, static_cast<uint8_t>(p), stage, ef, t);
      }
    }
    // 11.3 Wait for the batch.
    if (toSearch > 0) searchChildren(firstChild, toSearch);
    if (StopRequested()) return;
    // 11.4 Compare in batch order.
    int c = 0;
    for (int j = 0; j < batch; ++j) {
      const int v = searched[j] ? -children[c++].result : -statics[j];
      if (v > best) {
        best = v;
        bestMove = order[i + j] + 1;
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
    StoreHash(MainHash, e);
    // 14. Self-teaching.
    if (SearchSettings.Learning && !mustCapture && e.depth > 14 && n > 10) {
      const int16_t s = EvaluatePosition(pos, 1, stage, ef, t);
      StoreLearn(e, s, t);
    }
  }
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
