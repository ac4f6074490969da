#include "app/game_analysis.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>

#include "app/eval_graph.h"
#include "app/language.h"
#include "engine/driver.h"
#include "engine/score_text.h"
#include "rules/movegen.h"
#include "rules/notation.h"

namespace veltra {
namespace {

// Below this depth a search says too little to judge a move.
constexpr int kMinJudgedDepth = 8;
// A best move is marked "!" when it is better than the second by more than
// this; a game move this much worse than the best gets "?", and one more than
// kNoteMargin worse gets the engine's value and line.
constexpr int kGoodMargin = 50;
constexpr int kBadMargin = 50;
constexpr int kNoteMargin = 20;

enum : int { kMarkGood = 2, kMarkBad = 5 };  // move marks "!" and "?"

std::vector<int32_t> children(const TGame& game, int32_t node) {
  TMoveChildren c;
  GetChildren(node, game, c);
  return std::vector<int32_t>(c.idx.begin() + 1, c.idx.begin() + 1 + c.count);
}

bool sameMove(const TMove& a, const TMove& b) {
  if (a.lt != b.lt) return false;
  for (int i = 0; i < a.SquaresUsed(); ++i) {
    if (a.mv[i] != b.mv[i]) return false;
  }
  return true;
}

// The legal move of the node's position that `m` stands for.
std::optional<TMove> legalMove(TGame& game, int32_t node, const TMove& m) {
  GoToNode(game, node);
  TMoveList list;
  int count = 0;
  GenerateMoves(game.CurBoard, game.SideToMove, list, game.Header.TypeOfGame, count);
  for (int i = 0; i < count; ++i) {
    if (sameMove(list[i], m)) return list[i];
  }
  return std::nullopt;
}

// Adds the move below `node` as the engine's (an equal continuation is
// reused); 0 when it cannot be added.
int32_t addEngineMove(TGame& game, int32_t node, const TMove& m) {
  const std::optional<TMove> legal = legalMove(game, node, m);
  return legal ? AddMove(game, *legal, node) : 0;
}

class Analysis {
 public:
  Analysis(TGame& game, const TGameAnalysisOptions& options, const TPositionSearch& search,
           const std::atomic<bool>* stop, const TGameAnalysisProgress& progress)
      : game_(game), options_(options), search_(search), stop_(stop), progress_(progress) {
    target_ = options.timePerPosition > 0 ? options.timePerPosition : AnalysisTimePerPosition(game, options);
  }

  // AnalyseLine: to the end of the line that starts below `from` by first
  // continuations, then each move back up to (not including) `from`.
  void line(int32_t from) {
    std::vector<int32_t> path;
    for (int32_t node = from;;) {
      const std::vector<int32_t> next = children(game_, node);
      if (next.empty()) break;
      node = next.front();
      path.push_back(node);
    }
    for (auto it = path.rbegin(); it != path.rend() && !stopped(); ++it) move(*it);
  }

  TGameAnalysisResult result;

 private:
  bool stopped() const { return stop_ && stop_->load(); }

  // AnalyseMove: the position before move k is searched and k judged.
  void move(int32_t k) {
    const int32_t parent = game_.Moves[k].parent;
    // 1.-3. The other continuations of the position first, on request.
    if (options_.analyseVariations) {
      const std::vector<int32_t> next = children(game_, parent);
      for (size_t i = 1; i < next.size() && !stopped(); ++i) line(next[i]);
      if (stopped()) return;
    }
    GoToNode(game_, parent);
    // 4. The search, for the sides chosen.
    if (!(game_.SideToMove == white ? options_.firstSide : options_.secondSide)) return;
    if (progress_) progress_(game_, k, nullptr);
    const TPositionAnalysis a = search_(game_, target_, 3 * target_);
    if (progress_) progress_(game_, k, &a);
    // 5. Only a search deeper than 7 judges the move.
    if (stopped() || a.depth < kMinJudgedDepth || a.roots.empty()) return;
    judge(k, parent, a);
    result.depthTotal += a.depth;
    ++result.positions;
  }

  void judge(int32_t k, int32_t parent, const TPositionAnalysis& a) {
    // 5.1 The rank of the game's move among the root moves.
    const TypeOfGame t = game_.Header.TypeOfGame;
    const std::string played = MoveToText(game_.Moves[k], t, kNotationFull, ":");
    size_t rank = 0;
    while (rank < a.roots.size() && MoveToText(a.roots[rank].move, t, kNotationFull, ":") != played) ++rank;
    const int best = a.roots[0].eval;
    // 5.2 The best move, clearly better than the second.
    if (rank == 0) {
      if (best >= 0 && a.roots.size() > 1 && best > a.roots[1].eval + kGoodMargin) SetMark(game_, k, 1, kMarkGood);
      if (options_.noteValues) game_.CommentsAft[k] += AnalysisValueNote(static_cast<int16_t>(best), a.depth);
      return;
    }
    // 5.3 A weaker move: its value, the engine's move and line beside it.
    if (rank == a.roots.size()) return;  // not among the root moves
    const int e = a.roots[rank].eval;
    if (e + kNoteMargin >= best) {
      if (options_.noteValues) game_.CommentsAft[k] += AnalysisValueNote(static_cast<int16_t>(e), a.depth);
      return;
    }
    if (e + kBadMargin < best) SetMark(game_, k, 1, kMarkBad);
    game_.CommentsAft[k] += AnalysisValueNote(static_cast<int16_t>(e), a.depth);
    const int32_t node = addEngineMove(game_, parent, a.roots[0].move);
    if (node == 0) return;
    game_.CommentsAft[node] = ScoreText(static_cast<int16_t>(best));
    if (!options_.insertVariations) return;
    int32_t at = parent;
    for (const TMove& m : a.roots[0].line) {
      at = addEngineMove(game_, at, m);
      if (at == 0) break;
    }
  }

  TGame& game_;
  const TGameAnalysisOptions& options_;
  const TPositionSearch& search_;
  const std::atomic<bool>* stop_;
  const TGameAnalysisProgress& progress_;
  int64_t target_ = 0;
};

int usedMoves(const TGame& game) {
  int n = 0;
  for (int32_t i = 1; i <= HighestUsedNode(game); ++i) n += game.Moves[i].free ? 0 : 1;
  return n;
}

}  // namespace

std::array<int, 2> AnalysisSideTexts(TypeOfGame t) {
  if (t == kEnglish || t == kPool) return {66, 65};
  return {65, 66};
}

int64_t AnalysisTimePerPosition(const TGame& game, const TGameAnalysisOptions& options) {
  const int positions = options.analyseVariations ? usedMoves(game) / 2 : MainLineLength(game);
  int64_t t = static_cast<int64_t>(options.minutes) * 6000 / std::max(1, positions);
  if (options.firstSide != options.secondSide) t *= 2;
  return std::max<int64_t>(1, t);
}

TGameAnalysisResult AnalyseGame(TGame& game, const TGameAnalysisOptions& options, const TPositionSearch& search,
                                const std::atomic<bool>* stop, const TGameAnalysisProgress& progress) {
  const auto start = std::chrono::steady_clock::now();
  Analysis analysis(game, options, search, stop, progress);
  analysis.line(0);
  TGameAnalysisResult result = analysis.result;
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The summary before the game's first move.
  const std::vector<int32_t> first = children(game, 0);
  if (result.positions > 0 && !first.empty()) {
    char text[160];
    std::snprintf(text, sizeof text, "%s=%.1f, %s=%.1f %s", Lang(60).c_str(),
                  static_cast<double>(result.depthTotal) / result.positions, Lang(24).c_str(), result.seconds,
                  Lang(61).c_str());
    game.CommentsBef[first.front()] = text;
  }
  GoToNode(game, 0);
  return result;
}

TPositionSearch EngineAnalysisSearch(const TEngineParams& params) {
  return [params](const TGame& game, int64_t target, int64_t maximum) {
    SearchInfo.AnalyseAll = true;
    StopSearch = 0;
    TMove best;
    SearchDriver(game, best, 50, false, params, maximum, target);
    return ReadPositionAnalysis();
  };
}

TPositionAnalysis ReadPositionAnalysis() {
  TPositionAnalysis a;
  std::lock_guard<std::mutex> lock(EngineLock);
  a.depth = std::atoi(SearchInfo.Depth.c_str());
  for (int i = 0; i < SearchInfo.TotalMoves; ++i) {
    const TRootMoveInfo& info = SearchInfo.Moves[i];
    if (info.PV.Length == 0) continue;
    TAnalysedRoot root;
    // The line's moves are Mvs[1..Length].
    root.move = info.PV.Mvs[1];
    root.eval = info.Eval.min;
    root.line.assign(info.PV.Mvs.begin() + 1, info.PV.Mvs.begin() + 1 + info.PV.Length);
    a.roots.push_back(root);
  }
  return a;
}

}  // namespace veltra
