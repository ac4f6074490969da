#include "engine/board/perft64.h"

#include <vector>

#include "engine/board/movegen64_impl.h"

namespace veltra {
namespace {

// Turns a child of `parent` whose turned sets are known: a quiet move leaves
// b, and mostly k, as they were, so only the changed sets are turned again.
// Where it is inlined decides the speed, so both places say it rather than
// leave it to the compiler (whose choice differed with link-time
// optimisation): inline in the bulk count's last loop (an out-of-line call
// there passes the three sets through memory: about a tenth of the bulk
// count's time), a call in the recursion (inlined there, the recursion ran
// about 1.3x slower).
template <TypeOfGame V>
[[gnu::always_inline]] inline TBitBoard64 turnedChild(const TBitBoard64& child, const TBitBoard64& parent, const TBitBoard64& parentTurned) {
  constexpr int shift = mg64::Traits<V>::kFlipShift;
  TBitBoard64 r;
  r.w = child.b == parent.b ? parentTurned.b : TurnSet64(child.b, shift);
  r.b = TurnSet64(child.w, shift);
  r.k = child.k == parent.k ? parentTurned.k : TurnSet64(child.k, shift);
  return r;
}

template <TypeOfGame V>
[[gnu::noinline]] TBitBoard64 turnedChildCall(const TBitBoard64& child, const TBitBoard64& parent, const TBitBoard64& parentTurned) {
  return turnedChild<V>(child, parent, parentTurned);
}

// The move list of p, duplicates removed unless Raw.
template <TypeOfGame V, bool Raw>
inline int movesOf(const TBitBoard64& p, TBitBoard64* list) {
  bool overflow = false;
  int count = mg64::generate<V>(p.w, p.b, p.k, list, overflow);
  // Only captures can lead to the same position twice.
  if (!Raw && count > 1 && list[0].b != p.b) count = RemoveDuplicates64(list, count);
  return count;
}

template <TypeOfGame V, bool Raw, bool Bulk>
uint64_t perftAt(const TBitBoard64 p, int depth, TBitBoard64* lists) {
  TBitBoard64* list = lists;
  const int count = movesOf<V, Raw>(p, list);
  if (Bulk && depth == 1) return static_cast<uint64_t>(count);
  constexpr int shift = mg64::Traits<V>::kFlipShift;
  // parentTurned.b holds the turned b set (the next position's w), .k the turned kings.
  const TBitBoard64 parentTurned{0, TurnSet64(p.b, shift), TurnSet64(p.k, shift)};
  uint64_t total = 0;
  if (Bulk && depth == 2) {
    // The last ply is counted from the list lengths of the children.
    for (int i = 0; i < count; ++i) {
      total += static_cast<uint64_t>(movesOf<V, Raw>(turnedChild<V>(list[i], p, parentTurned), lists + kMaxMoves64));
    }
    return total;
  }
  for (int i = 0; i < count; ++i) {
    const TBitBoard64 next = turnedChildCall<V>(list[i], p, parentTurned);
    total += depth == 1 ? 1 : perftAt<V, Raw, Bulk>(next, depth - 1, lists + kMaxMoves64);
  }
  return total;
}

template <TypeOfGame V>
uint64_t perftVariant(const TBitBoard64& p, int depth, bool raw, bool bulk, TBitBoard64* lists) {
  if (raw) return bulk ? perftAt<V, true, true>(p, depth, lists) : perftAt<V, true, false>(p, depth, lists);
  return bulk ? perftAt<V, false, true>(p, depth, lists) : perftAt<V, false, false>(p, depth, lists);
}

}  // namespace

uint64_t Perft64(const TBitBoard64& pos, int depth, TypeOfGame t, bool raw, bool bulk) {
  if (depth <= 0) return 1;
  // One list per ply, made once.
  std::vector<TBitBoard64> lists(static_cast<size_t>(depth) * kMaxMoves64);
  TBitBoard64* l = lists.data();
  switch (t) {
    case kRussian: return perftVariant<kRussian>(pos, depth, raw, bulk, l);
    case kEnglish: return perftVariant<kEnglish>(pos, depth, raw, bulk, l);
    case kBrazilian: return perftVariant<kBrazilian>(pos, depth, raw, bulk, l);
    case kPool: return perftVariant<kPool>(pos, depth, raw, bulk, l);
    case kItalian: return perftVariant<kItalian>(pos, depth, raw, bulk, l);
    case kInternational: return perftVariant<kInternational>(pos, depth, raw, bulk, l);
    case kCzech: return perftVariant<kCzech>(pos, depth, raw, bulk, l);
    case kSpanish: return perftVariant<kSpanish>(pos, depth, raw, bulk, l);
    case kSpantsiretti: return perftVariant<kSpantsiretti>(pos, depth, raw, bulk, l);
    case kThai: return perftVariant<kThai>(pos, depth, raw, bulk, l);
    default: return 0;
  }
}

}  // namespace veltra
