#include "engine/eval/eval.h"

#include <algorithm>
#include <bit>
#include <map>

#include <cpuid.h>
#include <immintrin.h>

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

}  // namespace

bool BitExtractionIsFast() {
  __builtin_cpu_init();
  if (!__builtin_cpu_supports("bmi2")) return false;
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__builtin_cpu_is("amd") && __get_cpuid(1, &eax, &ebx, &ecx, &edx)) {
    const unsigned family = ((eax >> 8) & 0xF) + ((eax >> 20) & 0xFF);
    return family >= 0x19;
  }
  return true;
}

namespace {

// The binary number with the bits of j read as ternary digits.
constexpr std::array<uint16_t, 256> kTernary = [] {
  std::array<uint16_t, 256> t{};
  for (unsigned j = 0; j < 256; ++j) {
    unsigned v = 0, weight = 1;
    for (int i = 0; i < 8; ++i, weight *= 3) v += (j >> i & 1) * weight;
    t[j] = static_cast<uint16_t>(v);
  }
  return t;
}();

// The byte of a one-kind pattern whose squares all lie in one byte (0..7),
// or -1.
int foldByte(const TPattern& p) {
  const uint64_t squares = p.B.w | p.B.b | p.B.k;
  const int kinds = (p.B.w != 0) + (p.B.b != 0) + (p.B.k != 0);
  const int m = HighestBit64(squares) / 8;
  return kinds == 1 && (squares >> (8 * m)) << (8 * m) == squares ? m : -1;
}

// A set of squares is worth a table of at most this many squares.
constexpr int kPatternTableSquares = 8;

// Sets of pattern squares that share a square are merged into one table
// while the merged set has at most kPatternTableSquares squares within
// kPatternTableBytes bytes of the 64-bit sets (bytes the index is summed
// over); a table is kept when it holds at least kPatternTableMin patterns.
constexpr int kPatternTableBytes = 3;
constexpr size_t kPatternTableMin = 4;

int byteSpan(uint64_t squares) { return HighestBit64(squares) / 8 - std::countr_zero(squares) / 8 + 1; }

// The bits of a set, lowest first.
std::vector<int> bitsOf(uint64_t squares) {
  std::vector<int> bits;
  for (uint64_t b = squares; b; b &= b - 1) bits.push_back(std::countr_zero(b));
  return bits;
}

// A pattern that asks for two things of one square never matches.
bool neverMatches(const TPattern& p) { return (p.B.w & p.B.b) | (p.B.w & p.B.k) | (p.B.b & p.B.k); }

// Adds the value of a pattern to every entry of the table at `offset` over
// the squares `bits` that it matches: the digits of its own squares fixed,
// every content of the table's other squares.
void addToTable(TEvalFuncNew& ef, uint32_t offset, const std::vector<int>& bits, const TPattern& p) {
  uint32_t fixed = 0, weight = 1;
  std::vector<uint32_t> free;
  for (int bit : bits) {
    const uint64_t m = uint64_t{1} << bit;
    if (p.B.w & m) {
      fixed += weight;
    } else if (p.B.b & m) {
      fixed += 2 * weight;
    } else if (!(p.B.k & m)) {
      free.push_back(weight);
    }
    weight *= 3;
  }
  uint32_t combos = 1;
  for (size_t i = 0; i < free.size(); ++i) combos *= 3;
  for (uint32_t c = 0; c < combos; ++c) {
    uint32_t index = fixed;
    for (size_t i = 0, code = c; i < free.size(); ++i, code /= 3) index += static_cast<uint32_t>(code % 3) * free[i];
    for (int st = 0; st < kStages; ++st) {
      int32_t& v = ef.SearchTableValues[st][offset + index];
      v = ev::add32(v, p.value[st]);
    }
  }
}

// Moves the patterns on a few neighbouring squares into the look-up tables
// of the search; returns the others.
std::vector<TPattern> buildPatternTables(TEvalFuncNew& ef, const std::vector<TPattern>& patterns) {
  ef.SearchTables.clear();
  for (auto& values : ef.SearchTableValues) values.clear();
  ef.SearchTableDigits.clear();
  ef.SearchTablePatt.clear();
  auto squaresOf = [](const TPattern& p) { return p.B.w | p.B.b | p.B.k; };
  // The sets of squares, the largest first, each merged into the table it
  // widens least.
  std::vector<uint64_t> sets;
  for (const TPattern& p : patterns) {
    const uint64_t squares = squaresOf(p);
    if (squares != 0 && PopCount64(squares) <= kPatternTableSquares) sets.push_back(squares);
  }
  std::sort(sets.begin(), sets.end(), [](uint64_t x, uint64_t y) {
    return PopCount64(x) != PopCount64(y) ? PopCount64(x) > PopCount64(y) : x < y;
  });
  sets.erase(std::unique(sets.begin(), sets.end()), sets.end());
  std::vector<uint64_t> groups;
  std::map<uint64_t, size_t> groupOf;
  for (uint64_t set : sets) {
    size_t best = groups.size();
    int bestAdded = 0;
    for (size_t g = 0; g < groups.size(); ++g) {
      const uint64_t merged = groups[g] | set;
      if (merged == groups[g]) {
        best = g;
        break;
      }
      if (!(groups[g] & set) || PopCount64(merged) > kPatternTableSquares || byteSpan(merged) > kPatternTableBytes) {
        continue;
      }
      const int added = PopCount64(merged) - PopCount64(groups[g]);
      if (best == groups.size() || added < bestAdded) best = g, bestAdded = added;
    }
    if (best == groups.size()) groups.push_back(set);
    groups[best] |= set;
    groupOf[set] = best;
  }
  std::vector<std::vector<const TPattern*>> members(groups.size());
  std::vector<TPattern> rest;
  for (const TPattern& p : patterns) {
    const auto it = groupOf.find(squaresOf(p));
    if (it == groupOf.end()) {
      rest.push_back(p);
    } else {
      members[it->second].push_back(&p);
    }
  }
  for (size_t g = 0; g < groups.size(); ++g) {
    if (members[g].size() < kPatternTableMin) {
      for (const TPattern* p : members[g]) rest.push_back(*p);
      continue;
    }
    TPatternTable table;
    table.squares = groups[g];
    const std::vector<int> bits = bitsOf(groups[g]);
    uint32_t entries = 1;
    for (size_t i = 0; i < bits.size(); ++i) entries *= 3;
    table.offset = static_cast<uint32_t>(ef.SearchTableValues[0].size());
    table.withoutSize = entries / 3;
    for (auto& values : ef.SearchTableValues) values.resize(values.size() + entries, 0);
    // The index: the digit weight 3^i of each square, summed per byte.
    table.firstByte = static_cast<uint8_t>(std::countr_zero(groups[g]) / 8);
    table.bytes = static_cast<uint8_t>(byteSpan(groups[g]));
    table.digits = static_cast<uint32_t>(ef.SearchTableDigits.size());
    ef.SearchTableDigits.resize(ef.SearchTableDigits.size() + 256u * table.bytes, 0);
    uint16_t weight = 1;
    for (int bit : bits) {
      const int k = bit / 8 - table.firstByte, shift = bit % 8;
      for (unsigned j = 0; j < 256; ++j) {
        if (j >> shift & 1) ef.SearchTableDigits[table.digits + 256u * static_cast<unsigned>(k) + j] += weight;
      }
      weight = static_cast<uint16_t>(weight * 3);
    }
    table.first = static_cast<uint32_t>(ef.SearchTablePatt.size());
    table.count = static_cast<uint32_t>(members[g].size());
    for (const TPattern* p : members[g]) {
      ef.SearchTablePatt.push_back(*p);
      if (!neverMatches(*p)) addToTable(ef, table.offset, bits, *p);
    }
    ef.SearchTables.push_back(table);
  }
  // The tables without one square, after all the full tables (which every
  // position without kings reads), each pattern in those of the squares it
  // leaves out.
  for (TPatternTable& table : ef.SearchTables) {
    const std::vector<int> bits = bitsOf(table.squares);
    table.without = static_cast<uint32_t>(ef.SearchTableValues[0].size());
    for (auto& values : ef.SearchTableValues) values.resize(values.size() + bits.size() * table.withoutSize, 0);
    for (uint32_t k = table.first; k < table.first + table.count; ++k) {
      const TPattern& p = ef.SearchTablePatt[k];
      if (neverMatches(p)) continue;
      for (size_t i = 0; i < bits.size(); ++i) {
        if ((p.B.w | p.B.b | p.B.k) >> bits[i] & 1) continue;
        std::vector<int> others = bits;
        others.erase(others.begin() + static_cast<std::ptrdiff_t>(i));
        addToTable(ef, table.without + static_cast<uint32_t>(i) * table.withoutSize, others, p);
      }
    }
  }
  return rest;
}

// The search's form: the byte tables with the one-byte one-kind patterns
// added to every byte value that holds their squares, and the other
// patterns two by two. When a sum leaves the range of the tables, nothing
// is folded.
void buildSearchForm(TEvalFuncNew& ef) {
  std::vector<TPattern> rest;
  bool fold = true;
  for (int pass = 0; pass < 2; ++pass) {
    ef.ws = ef.w;
    ef.bs = ef.b;
    ef.cs = ef.c;
    rest.clear();
    for (const TPattern& p : ef.RealPatt) {
      const int m = fold ? foldByte(p) : -1;
      if (m < 0) {
        rest.push_back(p);
        continue;
      }
      auto& table = p.B.w ? ef.ws : p.B.b ? ef.bs : ef.cs;
      const unsigned need = static_cast<unsigned>((p.B.w | p.B.b | p.B.k) >> (8 * m));
      for (int st = 0; st < kStages; ++st) {
        for (unsigned j = 0; j < 256; ++j) {
          if ((j & need) != need) continue;
          const int64_t v = int64_t{table[st][m][j]} + p.value[st];
          if (v < INT16_MIN || v > INT16_MAX) fold = false;
          table[st][m][j] = static_cast<int16_t>(v);
        }
      }
    }
    if (fold) break;
  }
  rest = buildPatternTables(ef, rest);
  static const bool extract = BitExtractionIsFast();
  ef.SearchTablesExtract = extract && !ef.SearchTables.empty();
  ef.SearchPatt.assign((rest.size() + 1) / 2, TPatternPair{});
  ef.SearchPattEmpty = false;
  for (size_t i = 0; i < rest.size(); ++i) {
    TPatternPair& pair = ef.SearchPatt[i / 2];
    const size_t lane = i % 2;
    pair.w[lane] = rest[i].B.w;
    pair.b[lane] = rest[i].B.b;
    pair.e[lane] = rest[i].B.k;
    for (int st = 0; st < kStages; ++st) pair.value[st][lane] = static_cast<uint64_t>(int64_t{rest[i].value[st]});
    if (rest[i].B.k != 0) ef.SearchPattEmpty = true;
  }
  for (int st = 0; st < kStages; ++st) {
    ef.ClearUsed[st] = std::any_of(ef.cs[st].begin(), ef.cs[st].end(), [](const auto& row) {
      return std::any_of(row.begin(), row.end(), [](int16_t v) { return v != 0; });
    });
  }
}

}  // namespace

namespace ev {

[[gnu::target("bmi2")]] int32_t searchTableSumExtract(const TEvalFuncNew& ef, uint8_t stage, uint64_t wm,
                                                        uint64_t bm, uint64_t empty, uint64_t blocked) {
  const int32_t* values = ef.SearchTableValues[stage].data();
  uint32_t sum = 0;
  for (const TPatternTable& t : ef.SearchTables) {
    if (const uint64_t hit = t.squares & blocked) [[unlikely]] {
      if (hit & (hit - 1)) {
        sum += searchTablePatterns(ef, t, stage, wm, bm, empty);
      } else {
        const uint64_t others = t.squares & ~hit;
        const uint32_t index = kTernary[_pext_u64(wm, others)] + 2u * kTernary[_pext_u64(bm, others)];
        const uint32_t slot = static_cast<uint32_t>(PopCount64(t.squares & (hit - 1)));
        sum += static_cast<uint32_t>(values[t.without + slot * t.withoutSize + index]);
      }
      continue;
    }
    const uint32_t index = kTernary[_pext_u64(wm, t.squares)] + 2u * kTernary[_pext_u64(bm, t.squares)];
    sum += static_cast<uint32_t>(values[t.offset + index]);
  }
  return static_cast<int32_t>(sum);
}

}  // namespace ev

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
  buildSearchForm(ef);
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
