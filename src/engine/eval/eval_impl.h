// Inside of the static evaluation: the evaluation as a template on the
// variant, so that the search, which knows the variant at compile time, gets
// the board's constants (road diagonals, board halves, the bytes that hold
// squares) folded in. Included by the evaluation and by the search.
#pragma once

#include <algorithm>
#include <initializer_list>

#include "engine/eval/eval.h"

namespace veltra::ev {

// A square given as (row, slot) in the engine layout: two rows per 11 bits.
struct RowSlot {
  int row, slot;
};

constexpr uint64_t maskOf(std::initializer_list<RowSlot> squares) {
  uint64_t m = 0;
  for (RowSlot s : squares) m |= uint64_t{1} << (11 * (s.row / 2) + 6 * (s.row % 2) + s.slot);
  return m;
}

// Diagonals a long king likes to hold: the main road, the two double-road
// and the two triple-road diagonals. Each is its own 180-degree image, so the
// same masks serve the kings of both sides.
struct KingRoads {
  uint64_t main, double1, double2, triple1, triple2;
};

constexpr KingRoads kRoads32 = {
    maskOf({{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}, {6, 3}, {7, 3}}),
    maskOf({{0, 3}, {1, 2}, {2, 2}, {3, 1}, {4, 1}, {5, 0}, {6, 0}}),
    maskOf({{1, 3}, {2, 3}, {3, 2}, {4, 2}, {5, 1}, {6, 1}, {7, 0}}),
    maskOf({{2, 0}, {3, 0}, {4, 1}, {5, 1}, {6, 2}, {7, 2}}),
    maskOf({{0, 1}, {1, 1}, {2, 2}, {3, 2}, {4, 3}, {5, 3}}),
};
constexpr KingRoads kRoads50 = {
    maskOf({{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}, {6, 3}, {7, 3}, {8, 4}, {9, 4}}),
    maskOf({{0, 4}, {1, 3}, {2, 3}, {3, 2}, {4, 2}, {5, 1}, {6, 1}, {7, 0}, {8, 0}}),
    maskOf({{1, 4}, {2, 4}, {3, 3}, {4, 3}, {5, 2}, {6, 2}, {7, 1}, {8, 1}, {9, 0}}),
    maskOf({{2, 0}, {3, 0}, {4, 1}, {5, 1}, {6, 2}, {7, 2}, {8, 3}, {9, 3}}),
    maskOf({{0, 1}, {1, 1}, {2, 2}, {3, 2}, {4, 3}, {5, 3}, {6, 4}, {7, 4}}),
};

// Slots [evenLo, evenHi] of the even rows and [oddLo, oddHi] of the odd rows.
constexpr uint64_t halfMask(int rows, int evenLo, int evenHi, int oddLo, int oddHi) {
  uint64_t m = 0;
  for (int r = 0; r < rows; ++r) {
    const int lo = r % 2 == 0 ? evenLo : oddLo, hi = r % 2 == 0 ? evenHi : oddHi;
    for (int s = lo; s <= hi; ++s) m |= uint64_t{1} << (11 * (r / 2) + 6 * (r % 2) + s);
  }
  return m;
}

// The two halves of the board for the side-balance terms. Half A of W is
// half B of the other side once the board is turned.
struct Halves {
  uint64_t a, b;
};
constexpr Halves kHalves32 = {halfMask(8, 0, 1, 0, 1), halfMask(8, 2, 3, 2, 3)};
constexpr Halves kHalves40 = {halfMask(8, 0, 2, 0, 1), halfMask(8, 3, 4, 2, 4)};
constexpr Halves kHalves50 = {halfMask(10, 0, 2, 0, 1), halfMask(10, 3, 4, 2, 4)};
constexpr Halves kHalvesExtended = {halfMask(10, 0, 2, 0, 2), halfMask(10, 2, 4, 2, 4)};
constexpr Halves kNoHalves = {0, 0};

constexpr const Halves& halvesOf(int squares) {
  return squares == 32 ? kHalves32 : squares == 40 ? kHalves40 : squares == 50 ? kHalves50 : kNoHalves;
}

// 32-bit arithmetic that wraps instead of overflowing.
inline int32_t add32(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t mul32(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
// Truncating division and remainder; the one overflowing case wraps.
inline int32_t div32(int32_t a, int32_t b) { return b == -1 ? mul32(a, -1) : a / b; }
inline int32_t rem32(int32_t a, int32_t b) { return b == -1 || b == 1 ? 0 : a % b; }

using Params = std::array<int16_t, kEvalParams>;

// Kings of one side: their material value and the road terms.
template <typename Shape>
inline int32_t kingsValue(uint64_t kings, const Params& P) {
  if (kings == 0) return 0;
  int32_t v = (PopCount64(kings) * P[kParKingValue] / 100) * P[kParManValue];
  if constexpr (Shape::kShortKings || (Shape::kSquares != 32 && Shape::kSquares != 50)) {
    return v;
  } else {
    constexpr const KingRoads& roads = Shape::kSquares == 32 ? kRoads32 : kRoads50;
    if (kings & roads.main) v += P[kParKingMainRoad];
    if (kings & roads.double1) v += P[kParKingDoubleRoad];
    if (kings & roads.double2) v += P[kParKingDoubleRoad];
    if (kings & roads.triple1) v += P[kParKingTripleRoad];
    if (kings & roads.triple2) v += P[kParKingTripleRoad];
    return v;
  }
}

// Sum of one byte table over the first kBytes bytes of a set (entry 0 of
// every byte is 0, so bytes without a square of the board add nothing).
template <int kBytes>
inline int32_t tableSum(const std::array<std::array<int16_t, 256>, 8>& table, uint64_t set) {
  int32_t sum = 0;
  for (int m = 0; m < kBytes; ++m) sum += table[m][(set >> (8 * m)) & 0xFF];
  return sum;
}

// Side balance of the pieces of W: a side with its pieces piled on one half
// of the board. Half A is W's own left half.
inline int32_t balanceW(uint64_t pieces, const Halves& h, int32_t value) {
  const int nA = PopCount64(pieces & h.a), nB = PopCount64(pieces & h.b);
  const int diff = nA > nB ? nA - nB : nB - nA;
  if (diff > 1) return diff * value;
  return nA > nB ? value : 0;
}
// The same for the pieces of B, whose left half is half B.
inline int32_t balanceB(uint64_t pieces, const Halves& h, int32_t value) {
  const int nA = PopCount64(pieces & h.a), nB = PopCount64(pieces & h.b);
  const int diff = nA > nB ? nA - nB : nB - nA;
  if (diff > 1) return diff * value;
  return nA < nB ? value : 0;
}

// Sum of the values of the search's patterns that match, two at a time and
// without branches (whether a pattern matches cannot be predicted). The sum
// is taken modulo 2^32, as the 32-bit sum in pattern order is. kEmpty: some
// pattern asks for empty squares.
template <bool kEmpty>
[[gnu::always_inline]] inline int32_t searchPatternSum(const TEvalFuncNew& ef, uint8_t stage, uint64_t wm,
                                                       uint64_t bm, uint64_t empty) {
  const PatternLanes notW = {~wm, ~wm}, notB = {~bm, ~bm}, notE = {~empty, ~empty};
  PatternLanes sum = {0, 0};
  for (const TPatternPair& p : ef.SearchPatt) {
    PatternLanes missing = (p.w & notW) | (p.b & notB);
    if constexpr (kEmpty) missing |= p.e & notE;
    sum += reinterpret_cast<PatternLanes>(missing == 0) & p.value[stage];
  }
  return static_cast<int32_t>(static_cast<uint32_t>(sum[0] + sum[1]));
}

// Sum of the values of the patterns of one table that match, tested one by
// one without branches (modulo 2^32).
inline uint32_t searchTablePatterns(const TEvalFuncNew& ef, const TPatternTable& t, uint8_t stage, uint64_t wm,
                                    uint64_t bm, uint64_t empty) {
  uint32_t sum = 0;
  for (uint32_t i = t.first; i < t.first + t.count; ++i) {
    const TPattern& p = ef.SearchTablePatt[i];
    const bool match = ((p.B.w & ~wm) | (p.B.b & ~bm) | (p.B.k & ~empty)) == 0;
    sum += static_cast<uint32_t>(p.value[stage]) & (0u - static_cast<uint32_t>(match));
  }
  return sum;
}

// The same by bit extraction (processors with BMI2). A table with one king
// (or square off the board) is looked up in its table without that square;
// with more, its patterns are tested one by one.
int32_t searchTableSumExtract(const TEvalFuncNew& ef, uint8_t stage, uint64_t wm, uint64_t bm, uint64_t empty,
                              uint64_t blocked);

// Sum of the values of the search's pattern tables: one look-up per table,
// by the contents of its squares. `blocked`: the squares that are neither a
// man nor empty (kings, squares off the board); a table with such a square
// tests its patterns one by one.
inline int32_t searchTableSum(const TEvalFuncNew& ef, uint8_t stage, uint64_t wm, uint64_t bm, uint64_t empty,
                              uint64_t blocked) {
  if (ef.SearchTablesExtract) return searchTableSumExtract(ef, stage, wm, bm, empty, blocked);
  const int32_t* values = ef.SearchTableValues[stage].data();
  const uint16_t* digits = ef.SearchTableDigits.data();
  uint32_t sum = 0;
  for (const TPatternTable& t : ef.SearchTables) {
    if (t.squares & blocked) [[unlikely]] {
      sum += searchTablePatterns(ef, t, stage, wm, bm, empty);
      continue;
    }
    const uint16_t* d = digits + t.digits;
    uint32_t index = 0;
    for (int k = 0; k < t.bytes; ++k, d += 256) {
      const int shift = 8 * (t.firstByte + k);
      index += d[(wm >> shift) & 0xFF] + 2u * d[(bm >> shift) & 0xFF];
    }
    sum += static_cast<uint32_t>(values[t.offset + index]);
  }
  return static_cast<int32_t>(sum);
}

// The board facts the evaluation depends on, by variant.
template <TypeOfGame V>
struct EvalShape {
  static constexpr int kSquares = V == kInternational || V == kFrisian ? 50
                                  : V == kSpantsiretti                 ? 40
                                  : V == kCanadian                     ? 72
                                  : V == 0                             ? 0
                                                                       : 32;
  static constexpr bool kShortKings = V == kEnglish || V == kItalian;
  // Bytes of a set that hold squares of the board (every square bit is
  // below 56, and below 48 on the smaller boards).
  static constexpr int kBytes = kSquares == 50 ? 7 : kSquares == 32 || kSquares == 40 ? 6 : 8;
};

// The static evaluation of a position of variant V with W to move, from W's
// side; `allSquares` is the variant's board mask. Positions with pieces off
// the board are evaluated with kAllBytes. `terms`, when kTerms, receives the
// parts of the score. Without either (the search) the search's form of the
// tables and patterns is used, which scores every position on the board the
// same. The caller counts the call.
template <TypeOfGame V, bool kTerms = false, bool kAllBytes = false>
inline int16_t evaluate(const TBitBoard64& pos, uint8_t ply, uint8_t stage, const TEvalFuncNew& ef,
                        uint64_t allSquares, TEvalTerms* terms = nullptr) {
  using Shape = EvalShape<V>;
  constexpr int kBytes = kAllBytes ? 8 : Shape::kBytes;
  // 2. W without pieces has lost.
  if (pos.w == 0) {
    if constexpr (kTerms) terms->noPieces = true;
    return static_cast<int16_t>(ply - 2001);
  }
  stage &= 3;
  const Params& P = ef.Param[stage];
  // 3. Kings.
  const int32_t d = kingsValue<Shape>(pos.w & pos.k, P);
  const int32_t e = kingsValue<Shape>(pos.b & pos.k, P);
  // 4. Men and empty squares through the byte tables.
  const uint64_t wm = pos.w & ~pos.k, bm = pos.b & ~pos.k;
  const uint64_t empty = allSquares & ~pos.w & ~pos.b;
  // (The search takes its own form of the tables, with some of the patterns
  // of step 7 folded in.)
  constexpr bool kSearchForm = !kTerms && !kAllBytes;
  int32_t H, I, C;
  if constexpr (kSearchForm) {
    H = tableSum<kBytes>(ef.ws[stage], wm);
    I = tableSum<kBytes>(ef.bs[stage], bm);
    C = ef.ClearUsed[stage] ? tableSum<kBytes>(ef.cs[stage], empty) : 0;
  } else {
    H = tableSum<kBytes>(ef.w[stage], wm);
    I = tableSum<kBytes>(ef.b[stage], bm);
    C = tableSum<kBytes>(ef.c[stage], empty);
  }
  // 5. Side balance; the term of B counts against W.
  int32_t balW = 0, balB = 0;
  if (P[kParSideBalance] != 0) {
    constexpr const Halves& h = halvesOf(Shape::kSquares);
    balW += balanceW(pos.w, h, P[kParSideBalance]);
    balB += balanceB(pos.b, h, P[kParSideBalance]);
  }
  // 6. Extended side balance (International).
  if constexpr (V == kInternational) {
    if (P[kParSideBalanceExtended] != 0) {
      balW += balanceW(pos.w, kHalvesExtended, P[kParSideBalanceExtended]);
      balB += balanceB(pos.b, kHalvesExtended, P[kParSideBalanceExtended]);
    }
  }
  H += balW;
  I -= balB;
  // 7. Multi-square patterns; kings never match a pattern square.
  int32_t f = 0;
  if constexpr (kSearchForm) {
    if (!ef.SearchPatt.empty()) {
      f = ef.SearchPattEmpty ? searchPatternSum<true>(ef, stage, wm, bm, empty)
                             : searchPatternSum<false>(ef, stage, wm, bm, empty);
    }
    if (!ef.SearchTables.empty()) f = add32(f, searchTableSum(ef, stage, wm, bm, empty, ~(wm | bm | empty)));
  } else {
    for (const TPattern& p : ef.RealPatt) {
      const uint64_t missing = (p.B.w & ~wm) | (p.B.b & ~bm) | (p.B.k & ~empty);
      f = add32(f, missing == 0 ? p.value[stage] : 0);
    }
  }
  const int32_t patterns = f;
  // 8. Sum.
  f = add32(add32(add32(add32(f, H), I), C), d - e);
  const int32_t sum = f;
  // 9. Squeeze by the average piece value.
  if (P[kParSqueeze] != 0) {
    const int32_t n = PopCount64(pos.w | pos.b);
    const int32_t avg = (PopCount64(wm) * P[kParManValue] + PopCount64(bm) * P[kParManValue] + d + e) / n;
    f = avg == 0 ? 0 : div32(mul32(f, P[kParManValue]), avg);
  }
  const int32_t squeezed = f;
  // 10. Compress to a multiple of P[13].
  if (P[kParCompress] != 0) f -= rem32(f, P[kParCompress]);
  if constexpr (kTerms) {
    *terms = TEvalTerms{d, e, H, I, C, balW, -balB, patterns, sum, squeezed, f, false};
  }
  // 11. Clamp.
  return static_cast<int16_t>(std::clamp(f, -kMaxStaticScore, kMaxStaticScore));
}

// The stage of a position by its number of pieces n.
inline uint8_t StageOfCount(int n, const TEvalFuncNew& ef) {
  for (uint8_t s = 0; s < 3; ++s) {
    if (n >= ef.Param[s][kParStageMinCount]) return s;
  }
  return 3;
}

}  // namespace veltra::ev
