// The tuner: logistic regression of the static evaluation on game results.
#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include "engine/tune/tune.h"

namespace veltra {
namespace {

// Tuned values stay within this size.
constexpr double kMaxValue = 1000;
// The king value (hundredths of a man) is searched in steps of kKingStep,
// at most kKingRange away from its start value and not below kKingMin; as
// the king unit, in steps of kKingUnitStep and not below the man value.
constexpr int kKingMin = 100, kKingRange = 100, kKingStep = 10, kKingUnitStep = 5;

// A pattern of the opponent seen from the side to move: the board turned,
// men of W and B swapped.
TBitBoard64 turnedPattern(const TBitBoard64& s, int shift) {
  return {TurnSet64(s.b, shift), TurnSet64(s.w, shift), TurnSet64(s.k, shift)};
}

bool matches(const TBitBoard64& p, uint64_t wm, uint64_t bm, uint64_t empty) {
  return ((p.w & ~wm) | (p.b & ~bm) | (p.k & ~empty)) == 0;
}

double sigmoid(double x) { return 1.0 / (1.0 + std::exp(-x)); }

// A tuned term: a pattern of W with its twin for B (value negated), or one
// scalar parameter whose value multiplies a count of the position.
struct Term {
  int param = -1;  // scalar parameter index, or -1 for a pattern
  TBitBoard64 sets, twin;
};

struct Model {
  TypeOfGame t = 0;
  std::vector<Term> terms;
  std::vector<TPattern> fixed;      // patterns kept as they are
  std::vector<double> theta, start;  // per term and stage: [term * kStages + stage]
  // king[stage]: parameter 1, or with kingUnit the value of one king.
  std::array<int32_t, kStages> king{}, man{};
  bool kingUnit = false;
  // Positions compiled to sparse rows.
  std::vector<uint32_t> rowStart, index;
  std::vector<int8_t> coef;
  std::vector<float> base, result;
  std::vector<float> teacher;  // the teacher's score, NaN when none
  std::vector<uint8_t> stage, kingsW, kingsB;
  std::vector<uint8_t> heldOut;
  double k = 0.01;

  size_t size() const { return base.size(); }

  int32_t kingMaterial(size_t i, int32_t kingValue) const {
    if (kingUnit) return (kingsW[i] - kingsB[i]) * kingValue;
    const int32_t mv = man[stage[i]];
    return (kingsW[i] * kingValue / 100) * mv - (kingsB[i] * kingValue / 100) * mv;
  }

  double score(size_t i) const {
    double e = base[i] + kingMaterial(i, king[stage[i]]);
    for (uint32_t j = rowStart[i]; j < rowStart[i + 1]; ++j) e += theta[index[j]] * coef[j];
    return std::clamp(e, -static_cast<double>(kMaxStaticScore), static_cast<double>(kMaxStaticScore));
  }

  // Mean squared errors over the training and the held-out positions.
  std::pair<double, double> errors() const {
    double sum[2] = {0, 0};
    size_t n[2] = {0, 0};
    for (size_t i = 0; i < size(); ++i) {
      const double d = result[i] - sigmoid(k * score(i));
      sum[heldOut[i]] += d * d;
      ++n[heldOut[i]];
    }
    return {n[0] ? sum[0] / n[0] : 0, n[1] ? sum[1] / n[1] : 0};
  }
};

// The parameter set with the model's values (rounded).
TEvalFuncNew modelEvalFunc(const TEvalFuncNew& ef, const Model& m) {
  TEvalFuncNew out;
  out.Name = ef.Name;
  out.Param = ef.Param;
  out.Patt = m.fixed;
  for (size_t ti = 0; ti < m.terms.size(); ++ti) {
    const Term& term = m.terms[ti];
    std::array<int32_t, kStages> v{};
    for (int s = 0; s < kStages; ++s) v[s] = static_cast<int32_t>(std::lround(m.theta[ti * kStages + s]));
    // The king as the unit: the man value is the king's, and a man of W
    // on each square is worth that much less, so it keeps its value.
    // (A pair named by the man of B has the negated value.)
    if (m.kingUnit && term.param < 0 && term.sets.k == 0 && PopCount64(term.sets.w | term.sets.b) == 1)
      for (int s = 0; s < kStages; ++s) v[s] += (term.sets.w ? -1 : 1) * (m.king[s] - m.man[s]);
    if (term.param >= 0) {
      for (int s = 0; s < kStages; ++s) out.Param[s][term.param] = static_cast<int16_t>(v[s]);
      continue;
    }
    if (v == std::array<int32_t, kStages>{}) continue;
    out.Patt.push_back({term.sets, v});
    out.Patt.push_back({term.twin, {-v[0], -v[1], -v[2], -v[3]}});
  }
  for (int s = 0; s < kStages; ++s) {
    if (m.kingUnit) {
      out.Param[s][kParManValue] = static_cast<int16_t>(m.king[s]);
      out.Param[s][kParKingValue] = 100;
    } else {
      out.Param[s][kParKingValue] = static_cast<int16_t>(m.king[s]);
    }
  }
  out.Size = static_cast<int32_t>(out.Patt.size());
  CompileEvalFunc(out);
  return out;
}

// Splits the patterns of ef (and the extra ones) into tuned pairs and fixed
// patterns, and adds a pair for a man of W on every square.
void buildTerms(const TEvalFuncNew& ef, TypeOfGame t, const std::vector<TPattern>& extra, bool kingTerms, Model& m) {
  const int shift = VariantRules[t].FlipShift;
  const uint64_t all = VariantRules[t].AllSquares;
  // Values by pattern: a single square takes the last value given (as the
  // evaluation does), equal multi-square patterns add up.
  std::map<std::tuple<uint64_t, uint64_t, uint64_t>, std::array<int32_t, kStages>> values;
  std::vector<TBitBoard64> order;
  auto add = [&](const TPattern& p, bool single) {
    const auto key = std::make_tuple(p.B.w, p.B.b, p.B.k);
    auto [it, fresh] = values.try_emplace(key);
    if (fresh) order.push_back(p.B);
    for (int s = 0; s < kStages; ++s) it->second[s] = single ? p.value[s] : it->second[s] + p.value[s];
  };
  const size_t size = std::min(ef.Patt.size(), static_cast<size_t>(std::max(ef.Size, 0)));
  for (size_t i = 0; i < size; ++i) {
    const TPattern& p = ef.Patt[i];
    const int bits = PopCount64(p.B.w) + PopCount64(p.B.b) + PopCount64(p.B.k);
    if (bits == 1 && p.B.k != 0) {
      m.fixed.push_back(p);  // empty-square values are not tuned
      continue;
    }
    if (bits == 1 || (p.B.w & p.B.b) == 0) add(p, bits == 1);
  }
  for (uint64_t rest = all; rest; rest &= rest - 1) {
    const TBitBoard64 single{rest & (0 - rest), 0, 0};
    values.try_emplace(std::make_tuple(single.w, single.b, single.k));
    if (std::find(order.begin(), order.end(), single) == order.end()) order.push_back(single);
  }
  for (const TPattern& p : extra) {
    const auto key = std::make_tuple(p.B.w, p.B.b, p.B.k);
    if (values.try_emplace(key, std::array<int32_t, kStages>{}).second) order.push_back(p.B);
  }
  // Pairs: each pattern with its twin; the first of the two in order names the pair.
  std::map<std::tuple<uint64_t, uint64_t, uint64_t>, bool> done;
  for (const TBitBoard64& sets : order) {
    const auto key = std::make_tuple(sets.w, sets.b, sets.k);
    if (done.count(key)) continue;
    const TBitBoard64 twin = turnedPattern(sets, shift);
    const auto twinKey = std::make_tuple(twin.w, twin.b, twin.k);
    done[key] = done[twinKey] = true;
    const auto& v = values[key];
    if (twin == sets) {
      // Its own twin: a value would count for both sides alike; kept as it is.
      if (v != std::array<int32_t, kStages>{}) m.fixed.push_back({sets, v});
      continue;
    }
    const auto found = values.find(twinKey);
    Term term;
    term.sets = sets;
    term.twin = twin;
    m.terms.push_back(term);
    for (int s = 0; s < kStages; ++s) {
      const double tv = found == values.end() ? -v[s] : found->second[s];
      m.start.push_back(found == values.end() ? v[s] : std::round((v[s] - tv) / 2.0));
    }
  }
  // Scalar terms the board has.
  const int squares = VariantRules[t].SquareCount;
  std::vector<int> scalars;
  if (squares == 32 || squares == 40 || squares == 50) scalars.push_back(kParSideBalance);
  if (t == kInternational) scalars.push_back(kParSideBalanceExtended);
  if (kingTerms && (squares == 32 || squares == 50) && t != kEnglish && t != kItalian)
    for (int j : {kParKingMainRoad, kParKingDoubleRoad, kParKingTripleRoad}) scalars.push_back(j);
  for (int j : scalars) {
    Term term;
    term.param = j;
    m.terms.push_back(term);
    for (int s = 0; s < kStages; ++s) m.start.push_back(ef.Param[s][j]);
  }
  m.theta = m.start;
}

// Compiles every position into its sparse row of counts.
void compilePositions(const TEvalFuncNew& ef, TypeOfGame t, const std::vector<TTunePosition>& positions,
                      const TTuneOptions& options, Model& m) {
  const uint64_t all = VariantRules[t].AllSquares;
  // The start set as the model sees it: the pairs made symmetric.
  const TEvalFuncNew ef0 = modelEvalFunc(ef, m);
  // One parameter set per scalar term, that term 1 and all else 0: its score
  // is the count the term multiplies.
  std::vector<std::pair<size_t, TEvalFuncNew>> units;
  for (size_t ti = 0; ti < m.terms.size(); ++ti) {
    if (m.terms[ti].param < 0) continue;
    TEvalFuncNew u;
    for (int s = 0; s < kStages; ++s) {
      u.Param[s][kParStageMinCount] = ef.Param[s][kParStageMinCount];
      u.Param[s][m.terms[ti].param] = 1;
    }
    CompileEvalFunc(u);
    units.emplace_back(ti, std::move(u));
  }
  m.rowStart.assign(1, 0);
  std::vector<std::pair<uint32_t, int>> row;
  for (const TTunePosition& p : positions) {
    if (p.pos.w == 0 || p.pos.b == 0) continue;
    const uint8_t stage = StageOf(p.pos, ef);
    const uint64_t wm = p.pos.w & ~p.pos.k, bm = p.pos.b & ~p.pos.k, empty = all & ~p.pos.w & ~p.pos.b;
    row.clear();
    for (size_t ti = 0; ti < m.terms.size(); ++ti) {
      const Term& term = m.terms[ti];
      if (term.param >= 0) continue;
      const int x = (matches(term.sets, wm, bm, empty) ? 1 : 0) - (matches(term.twin, wm, bm, empty) ? 1 : 0);
      if (x != 0) row.emplace_back(static_cast<uint32_t>(ti * kStages + stage), x);
    }
    for (const auto& [ti, unit] : units) {
      TEvalTerms terms;
      EvaluatePositionTerms(p.pos, 0, stage, unit, t, terms);
      if (terms.sum != 0) row.emplace_back(static_cast<uint32_t>(ti * kStages + stage), std::clamp(terms.sum, -127, 127));
    }
    TEvalTerms terms;
    EvaluatePositionTerms(p.pos, 0, stage, ef0, t, terms);
    m.stage.push_back(stage);
    m.kingsW.push_back(static_cast<uint8_t>(PopCount64(p.pos.w & p.pos.k)));
    m.kingsB.push_back(static_cast<uint8_t>(PopCount64(p.pos.b & p.pos.k)));
    // The part of the score the model does not tune.
    double base = terms.sum - m.kingMaterial(m.stage.size() - 1, m.king[stage]);
    for (const auto& [index, x] : row) base -= m.theta[index] * x;
    m.base.push_back(static_cast<float>(base));
    m.result.push_back(p.result);
    m.teacher.push_back(p.scored ? static_cast<float>(p.score) : std::nanf(""));
    // Held-out games: chosen by a hash of the game number.
    const uint32_t h = (p.game ^ options.seed * 0x9E3779B9u) * 2654435761u;
    m.heldOut.push_back((h >> 8) % 10000 < options.holdOut * 10000 ? 1 : 0);
    for (const auto& [index, x] : row) {
      m.index.push_back(index);
      m.coef.push_back(static_cast<int8_t>(x));
    }
    m.rowStart.push_back(static_cast<uint32_t>(m.index.size()));
  }
}

// The sigmoid scale with the lowest training error (golden-section search).
double fitK(Model& m) {
  double lo = 1e-4, hi = 0.1;
  const double g = (std::sqrt(5.0) - 1) / 2;
  auto err = [&](double k) {
    m.k = k;
    return m.errors().first;
  };
  double a = hi - g * (hi - lo), b = lo + g * (hi - lo), fa = err(a), fb = err(b);
  for (int i = 0; i < 40; ++i) {
    if (fa < fb) {
      hi = b, b = a, fb = fa, a = hi - g * (hi - lo), fa = err(a);
    } else {
      lo = a, a = b, fa = fb, b = lo + g * (hi - lo), fb = err(b);
    }
  }
  return (lo + hi) / 2;
}

// For each stage the king value with the lowest training error, within
// kKingRange of the start value, in stages where at least `minCount`
// training positions have more kings on one side than on the other.
void searchKing(Model& m, const std::array<int32_t, kStages>& startKing, int minCount) {
  std::array<int, kStages> uneven{};
  for (size_t i = 0; i < m.size(); ++i)
    if (!m.heldOut[i] && m.kingsW[i] != m.kingsB[i]) ++uneven[m.stage[i]];
  for (int s = 0; s < kStages; ++s) {
    if (uneven[s] < minCount) continue;
    double best = m.errors().first;
    const int32_t lo = std::max(m.kingUnit ? m.man[s] : kKingMin, startKing[s] - kKingRange);
    const int32_t hi = startKing[s] + kKingRange;
    for (int32_t v = lo; v <= hi; v += m.kingUnit ? kKingUnitStep : kKingStep) {
      const int32_t keep = m.king[s];
      m.king[s] = v;
      const double e = m.errors().first;
      if (e + 1e-12 < best) best = e;
      else m.king[s] = keep;
    }
  }
}

}  // namespace

double TuneError(const TEvalFuncNew& ef, TypeOfGame t, const std::vector<TTunePosition>& positions, double k) {
  if (positions.empty()) return 0;
  double sum = 0;
  for (const TTunePosition& p : positions) {
    const double d = p.result - sigmoid(k * EvaluatePosition(p.pos, 0, StageOf(p.pos, ef), ef, t));
    sum += d * d;
  }
  return sum / static_cast<double>(positions.size());
}

TTuneReport TuneEvalFunc(TEvalFuncNew& ef, TypeOfGame t, const std::vector<TTunePosition>& positions,
                         const TTuneOptions& options, const std::vector<TPattern>& extra) {
  TTuneReport report;
  Model m;
  m.t = t;
  for (int s = 0; s < kStages; ++s) {
    m.king[s] = ef.Param[s][kParKingValue];
    m.man[s] = ef.Param[s][kParManValue];
  }
  if (options.kingUnit) {
    // From the value parameter 1 means: its hundredths of a man, not
    // rounded down to whole men.
    m.kingUnit = true;
    for (int s = 0; s < kStages; ++s) m.king[s] = std::max(m.man[s], m.king[s] * m.man[s] / 100);
  }
  const std::array<int32_t, kStages> startKing = m.king;
  buildTerms(ef, t, extra, options.tuneKing, m);
  compilePositions(ef, t, positions, options, m);
  std::vector<TTunePosition> train, held;
  for (const TTunePosition& p : positions) {
    if (p.pos.w == 0 || p.pos.b == 0) continue;
    const uint32_t h = (p.game ^ options.seed * 0x9E3779B9u) * 2654435761u;
    ((h >> 8) % 10000 < options.holdOut * 10000 ? held : train).push_back(p);
  }
  report.trainPositions = train.size();
  report.heldOutPositions = held.size();
  if (train.empty()) return report;

  // The sigmoid scale, fitted once to the parameter set as given. It stays:
  // the men's square values together can stand in for the man value, so a
  // scale fitted again would let all values drift together.
  m.k = fitK(m);
  // Targets: the result, blended with the teacher's score where there is one.
  if (options.teacher > 0) {
    const double l = std::clamp(options.teacher, 0.0, 1.0);
    auto blend = [&](float result, double score) {
      return static_cast<float>((1 - l) * result + l * sigmoid(m.k * score));
    };
    for (size_t i = 0; i < m.size(); ++i)
      if (!std::isnan(m.teacher[i])) m.result[i] = blend(m.result[i], m.teacher[i]);
    for (auto* set : {&train, &held})
      for (TTunePosition& p : *set)
        if (p.scored) p.result = blend(p.result, p.score);
  }
  report.trainBefore = TuneError(ef, t, train, m.k);
  report.heldOutBefore = TuneError(ef, t, held, m.k);

  // Values used by too few training positions stay as they are.
  std::vector<int> count(m.theta.size(), 0);
  for (size_t i = 0; i < m.size(); ++i)
    if (!m.heldOut[i])
      for (uint32_t j = m.rowStart[i]; j < m.rowStart[i + 1]; ++j) ++count[m.index[j]];
  std::vector<char> free(m.theta.size());
  for (size_t j = 0; j < m.theta.size(); ++j) {
    free[j] = count[j] >= options.minCount;
    report.values += free[j];
  }

  if (options.tuneKing) searchKing(m, startKing, options.minCount);

  // The men's square values of a stage move only against each other: their
  // sum stays, so they do not stand in for the man value, which is the unit.
  std::vector<std::vector<size_t>> singles(kStages);
  std::array<double, kStages> singlesSum{};
  for (size_t ti = 0; ti < m.terms.size(); ++ti) {
    const TBitBoard64& p = m.terms[ti].sets;
    if (m.terms[ti].param >= 0 || PopCount64(p.w | p.b | p.k) != 1 || p.w == 0) continue;
    for (int s = 0; s < kStages; ++s) {
      const size_t j = ti * kStages + s;
      if (!free[j]) continue;
      singles[s].push_back(j);
      singlesSum[s] += m.theta[j];
    }
  }
  auto keepSinglesSum = [&] {
    for (int s = 0; s < kStages; ++s) {
      if (singles[s].empty()) continue;
      double sum = 0;
      for (size_t j : singles[s]) sum += m.theta[j];
      const double shift = (singlesSum[s] - sum) / static_cast<double>(singles[s].size());
      for (size_t j : singles[s]) m.theta[j] += shift;
    }
  };

  // Adam over the mean squared error, whole training set per pass.
  const size_t n = m.theta.size();
  std::vector<double> grad(n), mom(n, 0), var(n, 0), best = m.theta;
  const double beta1 = 0.9, beta2 = 0.999, eps = 1e-8;
  double bestHeld = m.errors().second;
  const size_t trainCount = report.trainPositions;
  // Near the middle of the sigmoid one position with a count of 1 adds
  // 2 (k s (1 - s))^2 / N to the curvature of a value; the pull toward the
  // start value is that of `prior` such positions.
  const double l2 = options.prior * std::pow(m.k / 4, 2) / static_cast<double>(trainCount);
  int pass = 0;
  for (; pass < options.iterations; ++pass) {
    std::fill(grad.begin(), grad.end(), 0.0);
    for (size_t i = 0; i < m.size(); ++i) {
      if (m.heldOut[i]) continue;
      const double e = m.score(i);
      if (std::abs(e) >= kMaxStaticScore) continue;
      const double s = sigmoid(m.k * e);
      const double g = -2.0 * (m.result[i] - s) * s * (1 - s) * m.k / static_cast<double>(trainCount);
      for (uint32_t j = m.rowStart[i]; j < m.rowStart[i + 1]; ++j) grad[m.index[j]] += g * m.coef[j];
    }
    for (size_t j = 0; j < n; ++j) {
      if (!free[j]) continue;
      const double gj = grad[j] + 2 * l2 * (m.theta[j] - m.start[j]);
      mom[j] = beta1 * mom[j] + (1 - beta1) * gj;
      var[j] = beta2 * var[j] + (1 - beta2) * gj * gj;
      const double mh = mom[j] / (1 - std::pow(beta1, pass + 1)), vh = var[j] / (1 - std::pow(beta2, pass + 1));
      m.theta[j] = std::clamp(m.theta[j] - options.learningRate * mh / (std::sqrt(vh) + eps), -kMaxValue, kMaxValue);
    }
    keepSinglesSum();
    const auto [trainErr, heldErr] = m.errors();
    if (options.progress) options.progress(pass + 1, trainErr, heldErr);
    if (held.empty() || heldErr < bestHeld) {
      bestHeld = heldErr;
      best = m.theta;
      report.bestPass = pass + 1;
    } else if (pass + 1 - report.bestPass >= options.patience) {
      ++pass;
      break;
    }
  }
  report.passes = pass;
  m.theta = best;
  if (options.tuneKing) searchKing(m, startKing, options.minCount);

  TEvalFuncNew out = modelEvalFunc(ef, m);
  report.k = m.k;
  report.trainAfter = TuneError(out, t, train, m.k);
  report.heldOutAfter = TuneError(out, t, held, m.k);
  ef = std::move(out);
  return report;
}

}  // namespace veltra
