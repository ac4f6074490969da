// Breeding of parameter sets for engine matches: a child takes the patterns
// and parameters of two parents, mixed at random, and then mutates the values
// of one stage a little.
#include <algorithm>
#include <climits>
#include <map>

#include "engine/eval/eval.h"

namespace veltra {
namespace {

using PatternKey = std::array<uint64_t, 3>;

PatternKey keyOf(const TPattern& p) { return {p.B.w, p.B.b, p.B.k}; }

int16_t clamp16(int64_t v) { return static_cast<int16_t>(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX)); }
int32_t clamp32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

class Breeder {
 public:
  explicit Breeder(std::mt19937& rng) : rng_(rng) {}

  // R(n): uniform in 0 .. n-1.
  int R(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

  // Steps 1 and 2: the patterns of both parents.
  void mergePatterns(const TEvalFuncNew& a, const TEvalFuncNew& b, std::vector<TPattern>& out) {
    std::map<PatternKey, size_t> index;
    auto findOrAdd = [&](const TPattern& p, bool& added) -> TPattern& {
      auto [it, inserted] = index.emplace(keyOf(p), out.size());
      added = inserted;
      if (inserted) out.push_back(TPattern{p.B, {}});
      return out[it->second];
    };
    bool added = false;
    for (const TPattern& p : a.Patt) findOrAdd(p, added).value = p.value;
    for (const TPattern& p : b.Patt) {
      TPattern& c = findOrAdd(p, added);
      const int r = R(3);
      for (int s = 0; s < kStages; ++s) {
        if (added || r == 0) {
          c.value[s] = p.value[s];
        } else if (r == 1) {
          c.value[s] = static_cast<int32_t>((static_cast<int64_t>(c.value[s]) + p.value[s]) / 2);
        }
      }
    }
  }

  // Step 5: one table of pattern mutations, strong or weak.
  void mutatePatterns(std::vector<TPattern>& patterns, int stage) {
    const bool strong = R(10) == 1;
    for (TPattern& p : patterns) {
      int64_t v = p.value[stage];
      if (strong ? R(10) == 1 : R(30) == 2) v += R(5) - 2;
      if (strong ? R(20) == 2 : R(60) == 2) v += R(11) - 5;
      if (R(300) == 2) v = 0;
      if (strong ? R(100) == 2 : R(300) == 2) v += R(31) - 15;
      p.value[stage] = clamp32(v);
    }
  }

  // The small, medium and rare large steps of parameters 5-8 and the others.
  int64_t stepMutation(int64_t v) {
    if (R(20) == 1) v += R(5) - 2;
    if (R(50) == 1) v += R(31) - 15;
    if (R(200) == 1) v += R(101) - 50;
    return v;
  }

  // Step 6: parameters 0-17 of one stage.
  void mutateParams(TEvalFuncNew& c, int s, bool searchMutation, bool evalMutation) {
    auto& P = c.Param;
    for (int i = 0; i <= 17; ++i) {
      int64_t v = P[s][i];
      switch (i) {
        case 2: case 3: case 4: case 10:
          if (searchMutation && R(100) == 1) v += R(34);
          break;
        case 5: case 6: case 7: case 8:
          if (searchMutation) v = stepMutation(v);
          break;
        case 9:
          if (!evalMutation) break;
          if (R(20) == 1) v += R(3) - 1;
          if (R(100) == 1) v += R(11) - 5;
          if (s > 0 && v >= P[s - 1][9]) v = P[s - 1][9] - 1;
          if (s <= 2 && P[s + 1][9] >= v) v = P[s + 1][9] + 1;
          break;
        case 14:
          if (evalMutation && R(100) == 1) v = 0;
          break;
        default:
          if (evalMutation) v = stepMutation(v);
          break;
      }
      P[s][i] = clamp16(v);
    }
  }

 private:
  std::mt19937& rng_;
};

}  // namespace

void CrossEvalFuncs(const TEvalFuncNew& a, const TEvalFuncNew& b, TEvalFuncNew& child, bool searchMutation,
                    bool evalMutation, uint8_t stage, std::mt19937& rng) {
  Breeder br(rng);
  // 1-2. Patterns: A's, then B's looked up or added.
  std::vector<TPattern> patterns;
  br.mergePatterns(a, b, patterns);
  // 3. Parameters: A's, B's or their mean, per parameter and stage.
  std::array<std::array<int16_t, kEvalParams>, kStages> params{};
  for (int i = 0; i < kEvalParams; ++i) {
    for (int s = 0; s < kStages; ++s) {
      const int r = br.R(3);
      params[s][i] = r == 0 ? a.Param[s][i] : r == 1 ? b.Param[s][i]
                                                     : static_cast<int16_t>((a.Param[s][i] + b.Param[s][i]) / 2);
    }
  }
  child.Name.clear();
  child.Patt = std::move(patterns);
  child.Size = static_cast<int32_t>(child.Patt.size());
  child.Param = params;
  // 4. The stage that mutates.
  const int s = stage >= kStages ? br.R(4) : stage;
  // 5. Pattern values.
  if (evalMutation) br.mutatePatterns(child.Patt, s);
  // 6. Parameters.
  br.mutateParams(child, s, searchMutation, evalMutation);
  // 7. Tables.
  CompileEvalFunc(child);
}

void CrossEvalFuncs(const TEvalFuncNew& a, const TEvalFuncNew& b, TEvalFuncNew& child, bool searchMutation,
                    bool evalMutation, uint8_t stage) {
  static thread_local std::mt19937 rng{std::random_device{}()};
  CrossEvalFuncs(a, b, child, searchMutation, evalMutation, stage, rng);
}

}  // namespace veltra
