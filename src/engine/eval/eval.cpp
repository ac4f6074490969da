#include "engine/eval/eval.h"

#include <algorithm>
#include <initializer_list>

namespace veltra {

TEvalFuncNew SearchEvalFunc;

namespace {

const char* const kParamNames[22] = {
    "man value",
    "king value (=/100*man)",
    "extension for self",
    "reduction alpha",
    "reduction beta",
    "range alpha self",
    "range alfa opponent",
    "range beta self",
    "range beta opponent",
    "min count draughts for stage",
    "extension for opponent",
    "side balance",
    "side balance extended",
    "EvalFunc compress (mod)",
    "EvFunc squeeze (by avg value)",
    "Kings - mainroad value",
    "Kings - double road value",
    "Kings - triple road value",
    "Endgame - min for draw",
    "EndGame - max for draw",
    "EndGame - use max draughts",
    "Use learning",
};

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

const Halves& halvesOf(int squares) {
  switch (squares) {
    case 32: return kHalves32;
    case 40: return kHalves40;
    case 50: return kHalves50;
    default: return kNoHalves;
  }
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
int32_t kingsValue(uint64_t kings, const Params& P, const TVariantRules& rules) {
  if (kings == 0) return 0;
  int32_t v = (PopCount64(kings) * P[kParKingValue] / 100) * P[kParManValue];
  if (rules.ShortKings) return v;
  const KingRoads* roads = rules.SquareCount == 32 ? &kRoads32 : rules.SquareCount == 50 ? &kRoads50 : nullptr;
  if (roads == nullptr) return v;
  if (kings & roads->main) v += P[kParKingMainRoad];
  if (kings & roads->double1) v += P[kParKingDoubleRoad];
  if (kings & roads->double2) v += P[kParKingDoubleRoad];
  if (kings & roads->triple1) v += P[kParKingTripleRoad];
  if (kings & roads->triple2) v += P[kParKingTripleRoad];
  return v;
}

// Sum of one byte table over the eight bytes of a set.
inline int32_t tableSum(const std::array<std::array<int16_t, 256>, 8>& table, uint64_t set) {
  int32_t sum = 0;
  for (int m = 0; m < 8; ++m) sum += table[m][(set >> (8 * m)) & 0xFF];
  return sum;
}

// Side balance of the pieces of W: a side with its pieces piled on one half
// of the board. Half A is W's own left half.
int32_t balanceW(uint64_t pieces, const Halves& h, int32_t value) {
  const int nA = PopCount64(pieces & h.a), nB = PopCount64(pieces & h.b);
  const int diff = nA > nB ? nA - nB : nB - nA;
  if (diff > 1) return diff * value;
  return nA > nB ? value : 0;
}
// The same for the pieces of B, whose left half is half B.
int32_t balanceB(uint64_t pieces, const Halves& h, int32_t value) {
  const int nA = PopCount64(pieces & h.a), nB = PopCount64(pieces & h.b);
  const int diff = nA > nB ? nA - nB : nB - nA;
  if (diff > 1) return diff * value;
  return nA < nB ? value : 0;
}

template <bool kTerms>
int16_t evaluate(const TBitBoard64& pos, uint8_t ply, uint8_t stage, const TEvalFuncNew& ef, TypeOfGame variant,
                 TEvalTerms* terms) {
  // 1. Count the call.
  EvalCounter.store(EvalCounter.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  // 2. W without pieces has lost.
  if (pos.w == 0) {
    if constexpr (kTerms) terms->noPieces = true;
    return static_cast<int16_t>(ply - 2001);
  }
  stage &= 3;
  const Params& P = ef.Param[stage];
  const TVariantRules& rules = VariantRules[IsValidVariant(variant) ? variant : 0];
  // 3. Kings.
  const int32_t d = kingsValue(pos.w & pos.k, P, rules);
  const int32_t e = kingsValue(pos.b & pos.k, P, rules);
  // 4. Men and empty squares through the byte tables.
  const uint64_t wm = pos.w & ~pos.k, bm = pos.b & ~pos.k;
  const uint64_t empty = rules.AllSquares & ~pos.w & ~pos.b;
  int32_t H = tableSum(ef.w[stage], wm);
  int32_t I = tableSum(ef.b[stage], bm);
  const int32_t C = tableSum(ef.c[stage], empty);
  // 5. Side balance; the term of B counts against W.
  int32_t balW = 0, balB = 0;
  if (P[kParSideBalance] != 0) {
    const Halves& h = halvesOf(rules.SquareCount);
    balW += balanceW(pos.w, h, P[kParSideBalance]);
    balB += balanceB(pos.b, h, P[kParSideBalance]);
  }
  // 6. Extended side balance (International).
  if (P[kParSideBalanceExtended] != 0 && variant == kInternational) {
    balW += balanceW(pos.w, kHalvesExtended, P[kParSideBalanceExtended]);
    balB += balanceB(pos.b, kHalvesExtended, P[kParSideBalanceExtended]);
  }
  H += balW;
  I -= balB;
  // 7. Multi-square patterns; kings never match a pattern square.
  int32_t f = 0;
  for (const TPattern& p : ef.RealPatt) {
    if ((p.B.w & ~wm) == 0 && (p.B.b & ~bm) == 0 && (p.B.k & ~empty) == 0) f = add32(f, p.value[stage]);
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

}  // namespace

const char* EvalParamName(int index) { return index >= 0 && index < 22 ? kParamNames[index] : ""; }

void CompileEvalFunc(TEvalFuncNew& ef) {
  // 1. Clear the single-square values.
  for (auto* fields : {&ef.WhiteFields, &ef.BlackFields, &ef.ClearFields}) {
    for (auto& stage : *fields) stage.fill(0);
  }
  ef.RealPatt.clear();
  // 2. Single-square patterns become field values, the others are kept.
  const size_t size = std::min(ef.Patt.size(), static_cast<size_t>(std::max(ef.Size, 0)));
  for (size_t i = 0; i < size; ++i) {
    const TPattern& p = ef.Patt[i];
    const TBitBoard64& s = p.B;
    if (PopCount64(s.w) + PopCount64(s.b) + PopCount64(s.k) == 1) {
      auto& fields = s.w ? ef.WhiteFields : s.b ? ef.BlackFields : ef.ClearFields;
      const int bit = HighestBit64(s.w | s.b | s.k);
      for (int st = 0; st < kStages; ++st) fields[st][bit] = static_cast<int16_t>(p.value[st]);
    } else if (p.value[0] != 0 || p.value[1] != 0 || p.value[2] != 0 || p.value[3] != 0) {
      ef.RealPatt.push_back(p);
    }
  }
  ef.RealSize = static_cast<int32_t>(ef.RealPatt.size());
  // 3. Byte tables: the sum over the set bits of each byte value.
  for (int st = 0; st < kStages; ++st) {
    const int32_t mv = ef.Param[st][kParManValue];
    for (int m = 0; m < 8; ++m) {
      for (int j = 0; j < 256; ++j) {
        int32_t sw = 0, sb = 0, sc = 0;
        for (int l = 0; l < 8; ++l) {
          if (!(j & (1 << l))) continue;
          sw += mv + ef.WhiteFields[st][8 * m + l];
          sb += ef.BlackFields[st][8 * m + l] - mv;
          sc += ef.ClearFields[st][8 * m + l];
        }
        ef.w[st][m][j] = static_cast<int16_t>(sw);
        ef.b[st][m][j] = static_cast<int16_t>(sb);
        ef.c[st][m][j] = static_cast<int16_t>(sc);
      }
    }
  }
}

uint8_t StageOf(const TBitBoard64& pos, const TEvalFuncNew& ef) {
  const int n = PopCount64(pos.w | pos.b);
  for (uint8_t s = 0; s < 3; ++s) {
    if (n >= ef.Param[s][kParStageMinCount]) return s;
  }
  return 3;
}

int16_t EvaluatePosition(const TBitBoard64& pos, uint8_t ply, uint8_t stage, const TEvalFuncNew& ef,
                         TypeOfGame variant) {
  return evaluate<false>(pos, ply, stage, ef, variant, nullptr);
}

int16_t EvaluatePositionTerms(const TBitBoard64& pos, uint8_t ply, uint8_t stage, const TEvalFuncNew& ef,
                              TypeOfGame variant, TEvalTerms& terms) {
  terms = TEvalTerms{};
  return evaluate<true>(pos, ply, stage, ef, variant, &terms);
}

}  // namespace veltra
