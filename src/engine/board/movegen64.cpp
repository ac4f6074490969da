#include "engine/board/movegen64.h"

#include "engine/board/movegen64_impl.h"

namespace veltra {

using mg64::Traits;

namespace {

template <TypeOfGame V>
uint64_t emptyOf(const TBitBoard64& p) {
  return Traits<V>::kAll & ~(p.w | p.b);
}

template <TypeOfGame V>
uint64_t menCaptureSet(const TBitBoard64& p) {
  return mg64::menCaptures<V>(p.w & ~p.k, mg64::menPrey<V>(p.b, p.k), emptyOf<V>(p));
}

template <TypeOfGame V>
uint64_t kingCaptureSet(const TBitBoard64& p) {
  const uint64_t empty = emptyOf<V>(p);
  uint64_t result = 0;
  for (uint64_t kings = p.w & p.k; kings; kings &= kings - 1) {
    const uint64_t sq = kings & (0 - kings);
    if (mg64::kingCanCapture<V>(sq, p.b, empty)) result |= sq;
  }
  return result;
}

template <TypeOfGame V>
bool rulesAgree() {
  using T = Traits<V>;
  const TVariantRules& r = VariantRules[V];
  return r.SquareCount == T::kSquares && r.AllSquares == T::kAll && r.FlipShift == T::kFlipShift &&
         (r.MenCaptureDirs == 3) == T::kMenBackward && (r.ShortKings != 0) == T::kShortKings &&
         (r.PromoteInCapture != 0) == T::kPromoteInCapture && (r.MajorityCapture != 0) == T::kMajority &&
         (r.QualityRule != 0) == T::kQuality && (r.ManTakesKing != 0) == T::kManTakesKing &&
         (r.KingCapturePriority != 0) == T::kKingPriority && (r.ThaiRules != 0) == T::kThaiRules;
}

// Calls f.template operator()<V>() for a served variant; `fallback` otherwise.
template <typename R, typename F>
R dispatch(TypeOfGame t, R fallback, F&& f) {
  switch (t) {
    case kRussian: return f.template operator()<kRussian>();
    case kEnglish: return f.template operator()<kEnglish>();
    case kBrazilian: return f.template operator()<kBrazilian>();
    case kPool: return f.template operator()<kPool>();
    case kItalian: return f.template operator()<kItalian>();
    case kInternational: return f.template operator()<kInternational>();
    case kCzech: return f.template operator()<kCzech>();
    case kSpanish: return f.template operator()<kSpanish>();
    case kSpantsiretti: return f.template operator()<kSpantsiretti>();
    case kThai: return f.template operator()<kThai>();
    default: return fallback;
  }
}

}  // namespace

// Checks the rules table against the generator's traits (called by init64masks).
bool CheckRulesTable64() {
  return rulesAgree<kRussian>() && rulesAgree<kEnglish>() && rulesAgree<kBrazilian>() && rulesAgree<kPool>() &&
         rulesAgree<kItalian>() && rulesAgree<kInternational>() && rulesAgree<kCzech>() &&
         rulesAgree<kSpanish>() && rulesAgree<kSpantsiretti>() && rulesAgree<kThai>() &&
         VariantRules[kFrisian].AllSquares == Traits<kInternational>::kAll &&
         VariantRules[kFrisian].FlipShift == Traits<kInternational>::kFlipShift;
}

void GenerateMoves64(const TBitBoard64& pos, MoveList64& list, int& count, TypeOfGame t, TGenStatus* status) {
  bool overflow = false;
  count = dispatch(t, 0, [&]<TypeOfGame V>() { return mg64::generate<V>(pos, list.data(), overflow); });
  if (status) status->overflow = overflow;
}

uint64_t MenCaptureSet(const TBitBoard64& pos, TypeOfGame t) {
  return dispatch(t, uint64_t{0}, [&]<TypeOfGame V>() { return menCaptureSet<V>(pos); });
}

uint64_t KingCaptureSet(const TBitBoard64& pos, TypeOfGame t) {
  return dispatch(t, uint64_t{0}, [&]<TypeOfGame V>() { return kingCaptureSet<V>(pos); });
}

uint64_t HasCapture64(const TBitBoard64& pos, TypeOfGame t) {
  const uint64_t men = MenCaptureSet(pos, t);
  if (men != 0) return men;
  if ((pos.w & pos.k) == 0) return 0;
  return KingCaptureSet(pos, t);
}

uint64_t OpponentCaptureSet(const TBitBoard64& pos, TypeOfGame t) {
  if (!IsBitboardVariant(t)) return 0;
  TBitBoard64 turned = pos;
  FlipBit64(turned, t);
  const uint64_t set = MenCaptureSet(turned, t) | KingCaptureSet(turned, t);
  return TurnSet64(set, VariantRules[t].FlipShift);
}

int RemoveDuplicates64(TBitBoard64* list, int count) {
  int kept = 0;
  for (int i = 0; i < count; ++i) {
    bool seen = false;
    for (int j = 0; j < kept && !seen; ++j) seen = list[j] == list[i];
    if (!seen) list[kept++] = list[i];
  }
  return kept;
}

}  // namespace veltra
