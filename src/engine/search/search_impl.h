// What the two searches of the bitboard engine share: the line of the game
// for the draw rules, move buffers, score helpers, the condition codes of the
// search parameters and the dispatch on the variant. Only the search files
// include it.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <new>

#include "engine/board/movegen64_impl.h"
#include "engine/search/search.h"

namespace veltra::srch {

constexpr int kWindow = 2000;
constexpr int kMaxBatch = 64;
constexpr int kHardPlyLimit = 98;
// Moves a node searches; a longer list keeps its first moves.
constexpr int kSearchMoves = 128;
// No hash index computed yet.
constexpr uint32_t kNoIndex = UINT32_MAX;
// Nodes between two readings of the clock outside the ordering pass.
constexpr uint64_t kClockInterval = 1024;

// The line from the game's history down to the node being searched, for
// the draw rules. Entry kRoot + p belongs to ply p (the root is ply 1, the
// game's positions before it lie below kRoot + 1); `run` counts the
// non-capturing king moves in a row that led to the entry, `side` tells the
// side to move there (a reduced-depth probe searches its node's position
// again, with the same side to move).
struct DrawLine {
  static constexpr int kRoot = TSearchHistory::kMaxPositions;
  static constexpr int kSize = kRoot + 256;
  TBitBoard64 pos[kSize];
  int16_t run[kSize];
  uint8_t side[kSize];
  int lowest = 0;     // the oldest entry that holds a position
  int moveLimit = 0;  // king moves in a row that draw (0: none)
};

// Before a child of the node at ply p is searched: `after` is the position
// the move made (the node's view), or null for a probe of the node's own
// position.
[[gnu::always_inline]] inline void enterChild(DrawLine* line, int p, const TBitBoard64& pos,
                                              const TBitBoard64* after) {
  if (line == nullptr) return;
  const int i = DrawLine::kRoot + p;
  if (after == nullptr) {
    line->side[i + 1] = line->side[i];
    line->run[i + 1] = line->run[i];
    return;
  }
  line->side[i + 1] = static_cast<uint8_t>(line->side[i] ^ 1);
  // A capture takes a piece of the other side; a man that moves never comes back.
  const bool kingMove = after->b == pos.b && (after->w & ~after->k) == (pos.w & ~pos.k);
  line->run[i + 1] = static_cast<int16_t>(kingMove ? line->run[i] + 1 : 0);
}

// Whether the node at ply p is drawn by the rules: its position occurred
// before in the line with the same side to move, or the king moves in a row
// reach the move limit. Records the position in the line.
[[gnu::always_inline]] inline bool drawnByRules(DrawLine& line, const TBitBoard64& pos, int p) {
  const int i = DrawLine::kRoot + p;
  line.pos[i] = pos;
  const int run = line.run[i];
  if (line.moveLimit > 0 && run >= line.moveLimit) return true;
  // Going back and forth takes four king moves at least.
  if (run < 4) return false;
  for (int j = i - 1, stop = std::max(i - run, line.lowest); j >= stop; --j) {
    if (line.side[j] == line.side[i] && line.pos[j] == pos) return true;
  }
  return false;
}

// Reads the clock, and sets the stop request when the search has used up its
// time or, with a node limit, its nodes (`pending`: nodes of this thread not
// yet added to NodeCounter).
inline void CheckSearchLimits(uint64_t pending) {
  CheckSearchTime();
  const uint64_t limit = SearchNodeLimit.load(std::memory_order_relaxed);
  if (limit != 0 && NodeCounter.load(std::memory_order_relaxed) + pending >= limit) {
    StopSearch.store(1, std::memory_order_relaxed);
  }
}

// Uninitialised room for a move list: generation writes every entry it
// reports, so nothing is cleared at each node.
struct alignas(TBitBoard64) MoveBuffer {
  unsigned char bytes[kSearchMoves * sizeof(TBitBoard64)];
  TBitBoard64* list() { return std::launder(reinterpret_cast<TBitBoard64*>(bytes)); }
};

// The room of the combination search's lists.
struct alignas(MoveList64) MoveBuffer64 {
  unsigned char bytes[sizeof(MoveList64)];
  MoveList64& list() { return *std::launder(reinterpret_cast<MoveList64*>(bytes)); }
};

inline int16_t clamp16(int v) { return static_cast<int16_t>(std::clamp(v, -32000, 32000)); }

// A decided value found at ply p, as the node reports it.
inline int16_t atPly(int v, int ply) {
  if (std::abs(v) <= 1400) return static_cast<int16_t>(v);
  return static_cast<int16_t>(v > 0 ? v - ply + 1 : v + ply - 1);
}

inline bool oddPly(int ply) { return (ply & 1) != 0; }

// The condition code of a search parameter at ply p and depth d.
[[gnu::always_inline]] inline bool conditionHolds(int parameterValue, int p, int d) {
  const int c = std::abs(parameterValue) % 34;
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

// The position turned over to the other side (FlipBit64 for variant V).
template <TypeOfGame V>
[[gnu::always_inline]] inline TBitBoard64 turn(const TBitBoard64& pos) {
  constexpr int kShift = mg64::Traits<V>::kFlipShift;
  return TBitBoard64{TurnSet64(pos.b, kShift), TurnSet64(pos.w, kShift), pos.k != 0 ? TurnSet64(pos.k, kShift) : 0};
}


// The table's moves first: the best, then the second best (1-based).
inline void hashMovesFirst(int* order, int count, int best, int best2) {
  auto bringTo = [&](int move, int place) {
    if (move < 1 || move > count || place >= count) return;
    int* at = std::find(order + place, order + count, move - 1);
    if (at == order + count) return;
    std::rotate(order + place, at, at + 1);
  };
  bringTo(best, 0);
  if (best2 != best && count >= 2) bringTo(best2, 1);
}

// Fills the line from the game's history for a node at ply 2 that follows a
// move from the history's root; false (the line unused) without a history.
inline bool StartDrawLine(DrawLine& line, const TSearchHistory* history, const TSearchNode& node) {
  if (history == nullptr || history->count <= 0 || node.ply != 2 || !IsBitboardVariant(node.variant)) return false;
  // The game's positions, the root at ply 1; the node follows a move from it.
  const int count = std::min(history->count, TSearchHistory::kMaxPositions);
  const int root = DrawLine::kRoot + 1;
  for (int i = 0; i < count; ++i) {
    line.pos[root - i] = history->pos[i];
    line.side[root - i] = static_cast<uint8_t>(i & 1);
  }
  line.lowest = root - count + 1;
  line.moveLimit = history->moveLimit;
  line.run[root] = static_cast<int16_t>(std::min(history->kingMoves, 255));
  // The position after the root move, from the root side's view.
  TBitBoard64 after = node.position;
  if (node.flip == 0) FlipBit64(after, node.variant);
  enterChild(&line, 1, history->pos[0], &after);
  return true;
}

// Runs f.template operator()<V>() for a variant the bitboard engine serves.
template <typename F>
bool dispatchVariant(TypeOfGame t, F&& f) {
  switch (t) {
    case kRussian: f.template operator()<kRussian>(); return true;
    case kEnglish: f.template operator()<kEnglish>(); return true;
    case kBrazilian: f.template operator()<kBrazilian>(); return true;
    case kPool: f.template operator()<kPool>(); return true;
    case kItalian: f.template operator()<kItalian>(); return true;
    case kInternational: f.template operator()<kInternational>(); return true;
    case kCzech: f.template operator()<kCzech>(); return true;
    case kSpanish: f.template operator()<kSpanish>(); return true;
    case kSpantsiretti: f.template operator()<kSpantsiretti>(); return true;
    case kThai: f.template operator()<kThai>(); return true;
    default: return false;
  }
}

}  // namespace veltra::srch
