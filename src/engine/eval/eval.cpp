#include "engine/eval/eval.h"

#include <algorithm>

#include "engine/eval/eval_impl.h"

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

// RealPatt four by four, the sets split into 32-bit halves.
void buildPatternBlocks(TEvalFuncNew& ef) {
  ef.PattBlocks.assign((ef.RealPatt.size() + 3) / 4, TPatternBlock{});
  ef.PattEmpty = false;
  for (size_t i = 0; i < ef.RealPatt.size(); ++i) {
    const TPattern& p = ef.RealPatt[i];
    TPatternBlock& block = ef.PattBlocks[i / 4];
    const size_t lane = i % 4;
    block.wLo[lane] = static_cast<uint32_t>(p.B.w);
    block.wHi[lane] = static_cast<uint32_t>(p.B.w >> 32);
    block.bLo[lane] = static_cast<uint32_t>(p.B.b);
    block.bHi[lane] = static_cast<uint32_t>(p.B.b >> 32);
    block.eLo[lane] = static_cast<uint32_t>(p.B.k);
    block.eHi[lane] = static_cast<uint32_t>(p.B.k >> 32);
    for (int st = 0; st < kStages; ++st) block.value[st][lane] = static_cast<uint32_t>(p.value[st]);
    if (p.B.k != 0) ef.PattEmpty = true;
  }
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
  buildPatternBlocks(ef);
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
    ef.ClearUsed[st] = std::any_of(ef.c[st].begin(), ef.c[st].end(), [](const auto& row) {
      return std::any_of(row.begin(), row.end(), [](int16_t v) { return v != 0; });
    });
  }
}

uint8_t StageOf(const TBitBoard64& pos, const TEvalFuncNew& ef) { return ev::StageOfCount(PopCount64(pos.w | pos.b), ef); }

namespace {

// Calls ev::evaluate for the variant t, with every byte of the sets looked at.
template <bool kTerms>
int16_t evaluateAny(const TBitBoard64& pos, uint8_t ply, uint8_t stage, const TEvalFuncNew& ef, TypeOfGame t,
                    TEvalTerms* terms) {
  // 1. Count the call.
  EvalCounter.store(EvalCounter.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  const uint64_t all = VariantRules[IsValidVariant(t) ? t : 0].AllSquares;
  switch (IsValidVariant(t) ? t : 0) {
    case kRussian: return ev::evaluate<kRussian, kTerms, true>(pos, ply, stage, ef, all, terms);
    case kEnglish: return ev::evaluate<kEnglish, kTerms, true>(pos, ply, stage, ef, all, terms);
    case kBrazilian: return ev::evaluate<kBrazilian, kTerms, true>(pos, ply, stage, ef, all, terms);
    case kPool: return ev::evaluate<kPool, kTerms, true>(pos, ply, stage, ef, all, terms);
    case kItalian: return ev::evaluate<kItalian, kTerms, true>(pos, ply, stage, ef, all, terms);
    case kInternational: return ev::evaluate<kInternational, kTerms, true>(pos, ply, stage, ef, all, terms);
    case kCzech: return ev::evaluate<kCzech, kTerms, true>(pos, ply, stage, ef, all, terms);
    case kSpanish: return ev::evaluate<kSpanish, kTerms, true>(pos, ply, stage, ef, all, terms);
    case kFrisian: return ev::evaluate<kFrisian, kTerms, true>(pos, ply, stage, ef, all, terms);
    case kSpantsiretti: return ev::evaluate<kSpantsiretti, kTerms, true>(pos, ply, stage, ef, all, terms);
    case kCanadian: return ev::evaluate<kCanadian, kTerms, true>(pos, ply, stage, ef, all, terms);
    case kThai: return ev::evaluate<kThai, kTerms, true>(pos, ply, stage, ef, all, terms);
    default: return ev::evaluate<0, kTerms, true>(pos, ply, stage, ef, all, terms);
  }
}

}  // namespace

int16_t EvaluatePosition(const TBitBoard64& pos, uint8_t ply, uint8_t stage, const TEvalFuncNew& ef,
                         TypeOfGame variant) {
  return evaluateAny<false>(pos, ply, stage, ef, variant, nullptr);
}

int16_t EvaluatePositionTerms(const TBitBoard64& pos, uint8_t ply, uint8_t stage, const TEvalFuncNew& ef,
                              TypeOfGame variant, TEvalTerms& terms) {
  terms = TEvalTerms{};
  return evaluateAny<true>(pos, ply, stage, ef, variant, &terms);
}

}  // namespace veltra
