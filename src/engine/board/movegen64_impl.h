// Inside of the bitboard move generator: the per-variant rule traits and the
// generator templates. Included by the generator and by code that runs it in
// a hot loop (perft, search), which then calls `generate<V>` directly.
#pragma once

#include "engine/board/movegen64.h"

namespace veltra::mg64 {

constexpr uint64_t boardMask(int squares, int w) {
  uint64_t mask = 0;
  for (int i = 0; i < squares; ++i) {
    const int r = i / w, c = i % w;
    mask |= uint64_t{1} << (11 * (r / 2) + 6 * (r % 2) + c);
  }
  return mask;
}

template <int... D>
struct Dirs {};

// The rules of a variant as the generator applies them; CheckRulesTable64
// checks them against the rules table.
template <TypeOfGame V>
struct Traits {
  static constexpr int kSquares = V == kInternational ? 50 : V == kSpantsiretti ? 40 : 32;
  static constexpr uint64_t kAll = kSquares == 50 ? boardMask(50, 5) : kSquares == 40 ? boardMask(40, 5) : boardMask(32, 4);
  static constexpr int kFlipShift = kSquares == 50 ? 9 : kSquares == 40 ? 20 : 21;
  // A man stepping forward from above this bit reaches the last row.
  static constexpr uint64_t kOriginThreshold = uint64_t{1} << (kSquares == 50 ? 43 : 32);
  // A landing bit above this lies on the last row.
  static constexpr uint64_t kLandingThreshold = uint64_t{1} << (kSquares == 50 ? 49 : 38);
  // Men capture backward as well as forward.
  static constexpr bool kMenBackward = V == kRussian || V == kBrazilian || V == kPool || V == kInternational || V == kSpantsiretti;
  // Kings move and capture one square at a time.
  static constexpr bool kShortKings = V == kEnglish || V == kItalian;
  // A man reaching the last row mid-capture is crowned and goes on as a king.
  static constexpr bool kPromoteInCapture = V == kRussian || V == kSpantsiretti;
  // Only the captures taking the most pieces are legal.
  static constexpr bool kMajority = V == kBrazilian || V == kItalian || V == kInternational || V == kSpanish;
  // Among equal captures, those taking more kings win.
  static constexpr bool kQuality = V == kItalian || V == kSpanish;
  // A man may capture a king.
  static constexpr bool kManTakesKing = V != kItalian;
  // When a king can capture, only king captures are legal.
  static constexpr bool kKingPriority = V == kCzech;
  // Taken pieces leave at once; a king lands right behind the piece it takes.
  static constexpr bool kThaiRules = V == kThai;
};

// Direction order of man captures.
template <TypeOfGame V>
constexpr auto menCaptureDirs() {
  if constexpr (V == kRussian || V == kBrazilian || V == kPool) return Dirs<-5, 5, -6, 6>{};
  else if constexpr (V == kInternational || V == kSpantsiretti) return Dirs<-6, 6, -5, 5>{};
  else return Dirs<5, 6>{};
}

template <int D>
inline uint64_t step(uint64_t x) {
  if constexpr (D > 0) return x << D;
  else return x >> -D;
}

// Bookkeeping that travels through one generation call: the list being
// filled and the values the choice among captures compares.
struct CaptureState {
  TBitBoard64* out;
  int capacity;  // room of the list
  int count;
  bool overflow;
  uint64_t w0, b0, k0;  // position before the move
  uint64_t origin;      // square the capturing piece started from
  int bestLen;          // pieces taken by the best capture so far
  int bestKings;        // kings taken by it
  uint32_t bestOrder;   // Italian order value of it
  int kingsBest;        // best length of the king captures
  bool menPass;
};

// Men of W with a capture, given the enemies a man may jump.
template <TypeOfGame V>
inline uint64_t menCaptures(uint64_t men, uint64_t prey, uint64_t empty) {
  uint64_t s = men & step<-5>(prey) & step<-10>(empty);
  s |= men & step<-6>(prey) & step<-12>(empty);
  if constexpr (Traits<V>::kMenBackward) {
    s |= men & step<5>(prey) & step<10>(empty);
    s |= men & step<6>(prey) & step<12>(empty);
  }
  return s;
}

template <TypeOfGame V>
inline uint64_t menPrey(uint64_t b, uint64_t k) {
  if constexpr (Traits<V>::kManTakesKing) return b;
  else return b & ~k;
}

// Short kings of W with a capture.
inline uint64_t shortKingCaptures(uint64_t kings, uint64_t enemy, uint64_t empty) {
  return (kings & step<-5>(enemy) & step<-10>(empty)) | (kings & step<-6>(enemy) & step<-12>(empty)) |
         (kings & step<5>(enemy) & step<10>(empty)) | (kings & step<6>(enemy) & step<12>(empty));
}

// Whether a flying king on `from` captures along D: its slide over empty
// squares meets an enemy with an empty square behind it.
template <int D>
inline bool flyingHits(uint64_t from, uint64_t enemy, uint64_t empty) {
  uint64_t s = step<D>(from);
  while (s & empty) s = step<D>(s);
  return (s & enemy) && (step<D>(s) & empty);
}

// The enemies that some king of `kings` captures along D (all kings at once).
template <int D>
inline uint64_t flyingHitsAll(uint64_t kings, uint64_t enemy, uint64_t empty) {
  uint64_t reach = step<D>(kings);
  uint64_t front = reach & empty;
  while (front) {
    front = step<D>(front);
    reach |= front;
    front &= empty;
  }
  return reach & enemy & step<-D>(empty);
}

// Whether a king on `sq` can capture in the given (test) position.
template <TypeOfGame V>
inline bool kingCanCapture(uint64_t sq, uint64_t enemy, uint64_t empty) {
  if constexpr (Traits<V>::kShortKings) {
    return shortKingCaptures(sq, enemy, empty) != 0;
  } else {
    return flyingHits<-6>(sq, enemy, empty) || flyingHits<-5>(sq, enemy, empty) ||
           flyingHits<5>(sq, enemy, empty) || flyingHits<6>(sq, enemy, empty);
  }
}

// Whether any of the kings can capture.
template <TypeOfGame V>
inline bool anyKingCapture(uint64_t kings, uint64_t enemy, uint64_t empty) {
  if constexpr (Traits<V>::kShortKings) {
    return shortKingCaptures(kings, enemy, empty) != 0;
  } else {
    return (flyingHitsAll<-6>(kings, enemy, empty) | flyingHitsAll<-5>(kings, enemy, empty) |
            flyingHitsAll<5>(kings, enemy, empty) | flyingHitsAll<6>(kings, enemy, empty)) != 0;
  }
}

inline void append(CaptureState& g, const TBitBoard64& e) {
  if (g.count < g.capacity) {
    g.out[g.count++] = e;
  } else {
    g.overflow = true;
  }
}

// A capture sequence is complete: apply the variant's choice among captures
// and append the position after it.
template <TypeOfGame V>
inline void endCapture(CaptureState& g, uint64_t land, int len, int kings, uint32_t order, uint64_t taken, bool king) {
  using T = Traits<V>;
  if constexpr (T::kMajority) {
    if constexpr (V == kItalian) {
      // A man capture is not legal beside a king capture at least as long.
      if (g.menPass && g.kingsBest >= len) return;
    }
    if (len < g.bestLen) return;
    if (len > g.bestLen) {
      g.count = 0;
    } else if constexpr (T::kQuality) {
      if (kings < static_cast<int>(g.bestKings)) return;
      if (kings > static_cast<int>(g.bestKings)) {
        g.count = 0;
      } else if constexpr (V == kItalian) {
        if (order < g.bestOrder) return;
        if (order > g.bestOrder) g.count = 0;
      }
    }
  }
  g.bestLen = len;
  g.bestKings = kings;
  g.bestOrder = order;
  const uint64_t crown = king ? land : 0;
  append(g, TBitBoard64{(g.w0 ^ g.origin) | land, g.b0 & ~taken, (g.k0 & ~(taken | g.origin)) | crown});
}

template <TypeOfGame V>
void kingJumps(CaptureState& g, uint64_t cur, int len, int kings, uint64_t enemy, uint64_t empty, uint64_t taken);

// One direction of a flying king capture from `cur`: the first piece met must
// be an enemy with an empty square behind; every empty square behind it is a
// landing square (Thai: only the first). When some landing square allows a
// further capture, only the continuations are legal.
template <TypeOfGame V, int D>
inline void kingDirection(CaptureState& g, uint64_t cur, int len, int kings, uint64_t enemy, uint64_t empty, uint64_t taken) {
  uint64_t x = step<D>(cur);
  while (x & empty) x = step<D>(x);
  if (!(x & enemy)) return;
  uint64_t land = step<D>(x) & empty;
  if (!land) return;
  const int countBefore = g.count;
  bool continued = false;
  const uint64_t enemy2 = enemy ^ x;
  const uint64_t taken2 = taken | x;
  const int kings2 = kings + ((x & g.k0) ? 1 : 0);
  uint64_t base = empty | cur;
  if constexpr (Traits<V>::kThaiRules) base |= x;
  do {
    const uint64_t empty2 = base ^ land;
    if (kingCanCapture<V>(land, enemy2, empty2)) {
      if (!continued) {
        g.count = countBefore;
        continued = true;
      }
      kingJumps<V>(g, land, len + 1, kings2, enemy2, empty2, taken2);
    } else if (!continued) {
      endCapture<V>(g, land, len, kings2, 0, taken2, true);
    }
    if constexpr (Traits<V>::kThaiRules) break;
    land = step<D>(land) & empty;
  } while (land);
}

template <TypeOfGame V>
void kingJumps(CaptureState& g, uint64_t cur, int len, int kings, uint64_t enemy, uint64_t empty, uint64_t taken) {
  kingDirection<V, -6>(g, cur, len, kings, enemy, empty, taken);
  kingDirection<V, -5>(g, cur, len, kings, enemy, empty, taken);
  kingDirection<V, 5>(g, cur, len, kings, enemy, empty, taken);
  kingDirection<V, 6>(g, cur, len, kings, enemy, empty, taken);
}

// Short king captures (English, Italian): one jump at a time, directions
// -5 +5 -6 +6. Returns whether any jump existed from `cur`; a sequence that
// cannot go on is complete.
template <TypeOfGame V>
bool shortKingJumps(CaptureState& g, uint64_t cur, int len, int kings, uint32_t order, uint64_t enemy, uint64_t empty,
                    uint64_t taken);

template <TypeOfGame V, int D>
inline bool shortKingStep(CaptureState& g, uint64_t cur, int len, int kings, uint32_t order, uint64_t enemy, uint64_t empty,
                          uint64_t taken) {
  const uint64_t x = step<D>(cur) & enemy;
  const uint64_t land = step<2 * D>(cur) & empty;
  if (!x || !land) return false;
  const bool isKing = (x & g.k0) != 0;
  const int kings2 = kings + (isKing ? 1 : 0);
  const uint32_t order2 = 2 * order + (isKing ? 2 : 1);
  const uint64_t enemy2 = enemy ^ x, taken2 = taken | x, empty2 = (empty | cur) ^ land;
  if (!shortKingJumps<V>(g, land, len + 1, kings2, order2, enemy2, empty2, taken2)) {
    endCapture<V>(g, land, len, kings2, order2, taken2, true);
  }
  return true;
}

template <TypeOfGame V>
bool shortKingJumps(CaptureState& g, uint64_t cur, int len, int kings, uint32_t order, uint64_t enemy, uint64_t empty,
                    uint64_t taken) {
  bool any = shortKingStep<V, -5>(g, cur, len, kings, order, enemy, empty, taken);
  any |= shortKingStep<V, 5>(g, cur, len, kings, order, enemy, empty, taken);
  any |= shortKingStep<V, -6>(g, cur, len, kings, order, enemy, empty, taken);
  any |= shortKingStep<V, 6>(g, cur, len, kings, order, enemy, empty, taken);
  return any;
}

// Man captures: jumps in the variant's direction order. Returns whether any
// jump existed from `cur`; a sequence that cannot go on is complete. Taken
// pieces stay on the board (not capturable, not empty) until the move ends;
// a man jumping two squares at a time never meets them again, but a man
// crowned mid-capture (Russian, Spantsiretti) goes on as a flying king that can.
template <TypeOfGame V>
bool manJumps(CaptureState& g, uint64_t cur, int len, int kings, uint64_t enemy, uint64_t empty, uint64_t taken);

template <TypeOfGame V, int D>
inline bool manStep(CaptureState& g, uint64_t cur, int len, int kings, uint64_t enemy, uint64_t empty, uint64_t taken) {
  using T = Traits<V>;
  const uint64_t x = step<D>(cur) & menPrey<V>(enemy, g.k0);
  const uint64_t land = step<2 * D>(cur) & empty;
  if (!x || !land) return false;
  const int kings2 = kings + ((x & g.k0) ? 1 : 0);
  const uint64_t enemy2 = enemy ^ x, taken2 = taken | x, empty2 = (empty | cur) ^ land;
  const bool lastRow = land > T::kLandingThreshold;
  if constexpr (T::kPromoteInCapture) {
    if (lastRow) {
      if (kingCanCapture<V>(land, enemy2, empty2)) {
        kingJumps<V>(g, land, len + 1, kings2, enemy2, empty2, taken2);
      } else {
        endCapture<V>(g, land, len, kings2, 0, taken2, true);
      }
      return true;
    }
  }
  // Most sequences end after one jump: test before descending.
  if (menCaptures<V>(land, menPrey<V>(enemy2, g.k0), empty2) == 0 ||
      !manJumps<V>(g, land, len + 1, kings2, enemy2, empty2, taken2)) {
    endCapture<V>(g, land, len, kings2, 0, taken2, lastRow);
  }
  return true;
}

template <TypeOfGame V, int... D>
inline bool manJumpsIn(Dirs<D...>, CaptureState& g, uint64_t cur, int len, int kings, uint64_t enemy, uint64_t empty,
                       uint64_t taken) {
  bool any = false;
  ((any |= manStep<V, D>(g, cur, len, kings, enemy, empty, taken)), ...);
  return any;
}

template <TypeOfGame V>
bool manJumps(CaptureState& g, uint64_t cur, int len, int kings, uint64_t enemy, uint64_t empty, uint64_t taken) {
  return manJumpsIn<V>(menCaptureDirs<V>(), g, cur, len, kings, enemy, empty, taken);
}

// The capture list; called only when W has a capture.
template <TypeOfGame V>
int generateCaptures(const TBitBoard64 p, TBitBoard64* out, int capacity, uint64_t empty, uint64_t menCap,
                     bool& overflow) {
  using T = Traits<V>;
  CaptureState g{out, capacity, 0, false, p.w, p.b, p.k, 0, 0, 0, 0, 0, false};
  // 1. King captures, king by king from the lowest bit.
  for (uint64_t kings = p.w & p.k; kings; kings &= kings - 1) {
    const uint64_t sq = kings & (0 - kings);
    g.origin = sq;
    if constexpr (T::kShortKings) {
      shortKingJumps<V>(g, sq, 1, 0, 0, p.b, empty, 0);
    } else {
      kingJumps<V>(g, sq, 1, 0, p.b, empty, 0);
    }
  }
  // 2. Czech: a king capture excludes every man capture.
  if constexpr (T::kKingPriority) {
    if (g.count > 0) {
      overflow |= g.overflow;
      return g.count;
    }
  }
  // 3. Man captures, man by man from the lowest bit.
  g.kingsBest = g.bestLen;
  g.menPass = true;
  for (; menCap; menCap &= menCap - 1) {
    const uint64_t sq = menCap & (0 - menCap);
    g.origin = sq;
    manJumps<V>(g, sq, 1, 0, p.b, empty, 0);
  }
  overflow |= g.overflow;
  return g.count;
}

// The full move list of W into a list with room for kCapacity entries;
// returns the count. A longer list keeps its first kCapacity moves.
template <TypeOfGame V, int kCapacity = kMaxMoves64>
inline int generate(uint64_t pw, uint64_t pb, uint64_t pk, TBitBoard64* out, bool& overflow) {
  using T = Traits<V>;
  // Two steps for a man on every square fit without a check.
  static_assert(kCapacity >= 2 * T::kSquares && kCapacity > 17);
  const TBitBoard64 p{pw, pb, pk};
  const uint64_t empty = T::kAll & ~(p.w | p.b);
  const uint64_t kings = p.w & p.k;
  const uint64_t men = p.w ^ kings;
  const uint64_t menCap = menCaptures<V>(men, menPrey<V>(p.b, p.k), empty);
  if (menCap || (kings && anyKingCapture<V>(kings, p.b, empty))) {
    return generateCaptures<V>(p, out, kCapacity, empty, menCap, overflow);
  }
  // 5. Man steps: every man to +6, then every man to +5. A man whose origin
  // bit is above the threshold reaches the last row; those bits are the
  // highest, so they are walked after the others and the order is kept.
  int n = 0;
  constexpr uint64_t kCrowning = ~((T::kOriginThreshold << 1) - 1);
  auto manSteps = [&]<int D>() {
    const uint64_t movers = men & step<-D>(empty);
    for (uint64_t s = movers & ~kCrowning; s; s &= s - 1) {
      const uint64_t from = s & (0 - s);
      out[n++] = TBitBoard64{p.w ^ (from | step<D>(from)), p.b, p.k};
    }
    for (uint64_t s = movers & kCrowning; s; s &= s - 1) {
      const uint64_t from = s & (0 - s), to = step<D>(from);
      out[n++] = TBitBoard64{p.w ^ (from | to), p.b, p.k | to};
    }
  };
  manSteps.template operator()<6>();
  manSteps.template operator()<5>();
  if (!kings) return n;
  // 6. King steps.
  if constexpr (T::kShortKings) {
    auto shortSteps = [&]<int D>() {
      for (uint64_t s = kings & step<-D>(empty); s; s &= s - 1) {
        const uint64_t from = s & (0 - s), move = from | step<D>(from);
        out[n++] = TBitBoard64{p.w ^ move, p.b, p.k ^ move};
      }
    };
    shortSteps.template operator()<5>();
    shortSteps.template operator()<6>();
    shortSteps.template operator()<-5>();
    shortSteps.template operator()<-6>();
  } else {
    auto slide = [&]<int D, bool kChecked>(uint64_t from) {
      for (uint64_t to = step<D>(from) & empty; to; to = step<D>(to) & empty) {
        if constexpr (kChecked) {
          if (n == kCapacity) {
            overflow = true;
            return;
          }
        }
        const uint64_t move = from | to;
        out[n++] = TBitBoard64{p.w ^ move, p.b, p.k ^ move};
      }
    };
    for (uint64_t s = kings; s; s &= s - 1) {
      const uint64_t from = s & (0 - s);
      // Room for the longest slides of one king (17 squares on 10x10), or
      // every step checked near the end of the list.
      if (n <= kCapacity - 17) {
        slide.template operator()<6, false>(from);
        slide.template operator()<-6, false>(from);
        slide.template operator()<5, false>(from);
        slide.template operator()<-5, false>(from);
      } else {
        slide.template operator()<6, true>(from);
        slide.template operator()<-6, true>(from);
        slide.template operator()<5, true>(from);
        slide.template operator()<-5, true>(from);
      }
    }
  }
  return n;
}

template <TypeOfGame V, int kCapacity = kMaxMoves64>
inline int generate(const TBitBoard64& p, TBitBoard64* out, bool& overflow) {
  return generate<V, kCapacity>(p.w, p.b, p.k, out, overflow);
}

// Whether W must capture.
template <TypeOfGame V>
inline bool hasCapture(const TBitBoard64& p) {
  const uint64_t empty = Traits<V>::kAll & ~(p.w | p.b);
  const uint64_t kings = p.w & p.k;
  return menCaptures<V>(p.w ^ kings, menPrey<V>(p.b, p.k), empty) != 0 ||
         (kings != 0 && anyKingCapture<V>(kings, p.b, empty));
}

}  // namespace veltra::mg64
