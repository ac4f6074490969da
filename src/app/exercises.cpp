/*
 * Turns games into combination exercises and runs the training that asks them. FindExercises takes
 * the main-line positions that CombinationCandidates flags, searches each with the given
 * TFixedDepthSearch and keeps those that JudgeExercise calls Taken. SolutionLine trims each kept
 * search line, and MakeExerciseGame packs it into a one-position game whose comment
 * ExerciseSourceComment writes and ParseExerciseSource reads back. TExerciseTrainer keeps the
 * exercise indices in a queue: Play checks the user's moves against the current exercise's main
 * line and answers with the defence. Next then drops a solved exercise or puts a missed one back a
 * few places later.
 */
#include "app/exercises.h"

#include <algorithm>
#include <mutex>

#include "app/board_arrows.h"
#include "app/language.h"
#include "app/move_input.h"
#include "engine/driver.h"
#include "rules/movegen.h"

namespace veltra {
namespace {

// A move wins when its value reaches the material now plus the gain, less
// this much for the position's own worth; a second move this close to the
// best one makes the exercise ambiguous.
constexpr int kSlack = 40;
// Upper cap on the winning threshold: a root value of kDecided or more wins, however large the
// gain asked for.
constexpr int kDecided = 1400;
// The combination test looks this many plies ahead in the game.
constexpr int kLookAhead = 6;

// Equal when the capture counts match and the first SquaresUsed() squares of a's path (no more
// than a holds) are the same in b; squares beyond those are not compared.
bool sameMove(const TMove& a, const TMove& b) {
  if (a.lt != b.lt) return false;
  const int used = std::min(a.SquaresUsed(), static_cast<int>(a.mv.size()));
  return std::equal(a.mv.begin(), a.mv.begin() + used, b.mv.begin());
}

// The main-line continuation of a node: children are read from index 1, and 0 stands for none,
// which ends every walk down the main line.
int32_t firstChild(const TGame& game, int32_t node) {
  TMoveChildren c;
  GetChildren(node, game, c);
  return c.count ? c.idx[1] : 0;
}

// Only the first generated move is looked at: the side counts as having a capture when that move
// takes pieces (lt > 0).
bool hasCapture(const TBoard& board, TDColor side, TypeOfGame t) {
  TMoveList list;
  int count = 0;
  GenerateMoves(board, side, list, t, count);
  return count > 0 && list[0].lt > 0;
}

// The legal move of the position that `m` stands for.
bool legal(const TBoard& board, TDColor side, TypeOfGame t, const TMove& m, TMove& out) {
  TMoveList list;
  const int count = LegalMoves(board, side, t, list);
  for (int i = 0; i < count; ++i) {
    if (sameMove(list[i], m)) {
      // The generated move is returned rather than m, so the caller plays the move exactly as the
      // generator builds it.
      out = list[i];
      return true;
    }
  }
  return false;
}

}  // namespace

// Each call runs an analysis of every root move (AnalyseAll) of the game's current position, with
// StopSearch reset to 0, and returns what ReadPositionAnalysis reports afterwards.
TFixedDepthSearch EngineFixedDepthSearch(const TEngineParams& params) {
  return [params](const TGame& game, int depth) {
    SearchInfo.AnalyseAll = true;
    StopSearch = 0;
    {
      // A position without moves leaves the information as it is: no roots then.
      std::lock_guard<std::mutex> lock(EngineLock);
      SearchInfo.TotalMoves = 0;
    }
    TMove best;
    // No time limit: the depth ends the search.
    SearchDriver(game, best, static_cast<uint8_t>(depth), true, params, int64_t{1} << 40, int64_t{1} << 40);
    return ReadPositionAnalysis();
  };
}

// First rebuilds the main line as positions, replaying each move onto a copy of the previous
// board, then scans up to kLookAhead plies ahead of each position but the last. Example with
// kLookAhead 6: for step 10, steps 11 to 16 are tested. Step 10 is marked by a capture of two or
// more pieces at step 11, 13 or 15. It is also marked by any of those steps where the side to move
// has no capture and the solver is minGain above its material at step 10.
std::vector<int32_t> CombinationCandidates(const TGame& game, int minGain) {
  const TypeOfGame t = static_cast<TypeOfGame>(game.Header.TypeOfGame);
  // The main line as positions: node, board after it, side to move.
  struct Step {
    int32_t node;
    TBoard board;
    TDColor side;
    int captured;  // pieces taken by the move that led here
  };
  std::vector<Step> line;
  // Step 0 is the start position, reached by no move: node 0, nothing captured, side from the low
  // bit of FirstMove.
  line.push_back({0, GameStartBoard(game), static_cast<TDColor>(game.Header.FirstMove & 1), 0});
  // The walk stops at the end of the main line or after kMaxGameMoves steps.
  for (int32_t n = firstChild(game, 0); n != 0 && line.size() < static_cast<size_t>(kMaxGameMoves); n = firstChild(game, n)) {
    Step s = line.back();
    MakeMove(game.Moves[n], s.board, t);
    s.node = n;
    s.side = Opponent(s.side);
    s.captured = game.Moves[n].lt;
    line.push_back(s);
  }
  std::vector<int32_t> out;
  for (size_t i = 0; i + 1 < line.size(); ++i) {
    const TDColor side = line[i].side;
    const int before = MaterialValue(line[i].board, side);
    bool hit = false;
    for (size_t k = i + 1; k < line.size() && k <= i + kLookAhead && !hit; ++k) {
      // The solver's own moves are the odd steps ahead.
      if ((k - i) % 2 == 1 && line[k].captured >= 2) hit = true;
      // Material counted where the captures have settled.
      if (!hasCapture(line[k].board, line[k].side, t) && MaterialValue(line[k].board, side) - before >= minGain) hit = true;
    }
    // The node recorded is the one whose move led to the position, so a hit at the start gives
    // node 0.
    if (hit) out.push_back(line[i].node);
  }
  return out;
}

// Fewer than two root moves decide at once: none gives NoGain and one gives OnlyMove, so a forced
// move never becomes an exercise.
TExerciseVerdict JudgeExercise(const TBoard& board, TDColor side, TypeOfGame t, const TPositionAnalysis& a,
                               int minGain) {
  if (a.roots.size() < 2) return a.roots.empty() ? TExerciseVerdict::NoGain : TExerciseVerdict::OnlyMove;
  const int now = MaterialValue(board, side);
  // Example: material now 200 and minGain 100 give a threshold of min(260, kDecided) = 260; a best
  // value of 250 is then NoGain.
  const int threshold = std::min(now + minGain - kSlack, kDecided);
  const int best = a.roots[0].eval;
  if (best < threshold) return TExerciseVerdict::NoGain;
  // The best root always counts itself, so any second root at or above the threshold, or less than
  // kSlack below the best, gives TwoWinners. Example with threshold 260 and best 300: a second
  // root at 265 counts, one at 255 counts too (255 + 40 > 300), and one at 200 does not.
  const int winners = static_cast<int>(std::count_if(a.roots.begin(), a.roots.end(), [&](const TAnalysedRoot& r) {
    return r.eval >= threshold || r.eval + kSlack > best;
  }));
  if (winners > 1) return TExerciseVerdict::TwoWinners;
  const TMove& first = a.roots[0].move;
  // Step 3: the best move is a capture whose own gain already reaches minGain and leaves the
  // opponent nothing to take back.
  if (first.lt > 0) {
    TBoard after = board;
    MakeMove(first, after, t);
    if (MaterialValue(after, side) - now >= minGain && !hasCapture(after, Opponent(side), t)) return TExerciseVerdict::LoosePiece;
  }
  return TExerciseVerdict::Taken;
}

// Replays the line from the position, matching each move to a legal one and stopping at the first
// that does not match. Even indices are the solver's moves; end follows the solver's latest
// capture, and the walk stops once that capture leaves the solver minGain ahead with no capture
// for the opponent. Example: captures at 0 (too small) and 4 (enough) keep moves 0 to 4; a line
// with no solver capture keeps its first move only.
std::vector<TMove> SolutionLine(const TBoard& board, TDColor side, TypeOfGame t, const std::vector<TMove>& line,
                                int minGain) {
  std::vector<TMove> out;
  const int now = MaterialValue(board, side);
  size_t end = 1;  // at least the first move
  TBoard b = board;
  TDColor s = side;
  for (size_t i = 0; i < line.size(); ++i) {
    TMove m;
    if (!legal(b, s, t, line[i], m)) break;
    out.push_back(m);
    MakeMove(m, b, t);
    s = Opponent(s);
    // Defence moves (odd i) and quiet solver moves do not move the end of the solution.
    if (i % 2 != 0 || m.lt == 0) continue;
    end = i + 1;
    if (MaterialValue(b, side) - now >= minGain && !hasCapture(b, s, t)) break;
  }
  // Cuts the moves after the last counted capture; an empty result stays empty.
  out.resize(std::min(out.size(), end));
  return out;
}

namespace {

// The number that ends `text` after `tag`; the text before the tag in `rest`.
std::optional<int> numberAfter(const std::string& text, const std::string& tag, std::string& rest) {
  const size_t at = text.rfind(tag);
  if (at == std::string::npos) return std::nullopt;
  const std::string digits = text.substr(at + tag.size());
  // At most nine digits, so stoi cannot overflow an int; a sign, space or anything else after the
  // tag means no number.
  if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  rest = text.substr(0, at);
  return std::stoi(digits);
}

}  // namespace

// The game part is left out when Game is 0 or less, giving "From <source>, move M".
std::string ExerciseSourceComment(const TExerciseSource& source) {
  std::string from = "From " + source.Source;
  if (source.Game > 0) from += " game " + std::to_string(source.Game);
  return from + ", move " + std::to_string(source.Move);
}

// Reads from the end with rfind, so tags inside the name stay in it. Example: "From Club game 3
// game 12, move 30" gives move 30 and the rest "From Club game 3 game 12", then game 12 and Source
// "Club game 3".
std::optional<TExerciseSource> ParseExerciseSource(const std::string& comment) {
  const std::string from = "From ";
  if (comment.compare(0, from.size(), from) != 0) return std::nullopt;
  std::string rest;
  const std::optional<int> move = numberAfter(comment, ", move ", rest);
  if (!move) return std::nullopt;
  std::string source;
  const std::optional<int> game = numberAfter(rest, " game ", source);
  // The source must keep at least one character after "From ".
  if (!game || source.size() <= from.size()) return std::nullopt;
  return TExerciseSource{source.substr(from.size()), *game, *move};
}

std::string ExerciseSourceLine(const std::string& comment) {
  const std::optional<TExerciseSource> s = ParseExerciseSource(comment);
  if (!s) return comment;
  const std::string& line = Lang(344);
  const std::string values[] = {s->Source, std::to_string(s->Game), std::to_string(s->Move)};
  // One pass, so that a source name with "%2" in it stays as it is.
  std::string out;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '%' && i + 1 < line.size() && line[i + 1] >= '1' && line[i + 1] <= '3') {
      out += values[line[i + 1] - '1'];
      ++i;
    } else {
      out += line[i];
    }
  }
  return out;
}

TGame MakeExerciseGame(const TGame& source, int32_t node, const std::vector<TMove>& solution,
                       const std::string& sourceName) {
  // The exercise starts at the position after node: a copy of the source is walked there, and its
  // board and side to move become the new game's start.
  TGame g;
  const TypeOfGame t = static_cast<TypeOfGame>(source.Header.TypeOfGame);
  ClearGame(g, t);
  TGame walk = source;
  GoToNode(walk, node);
  PackBoard(walk.CurBoard, g.StartBoard);
  g.Header.FirstMove = walk.SideToMove;
  g.Header.Date = source.Header.Date;
  g.Header.Round = source.Header.Round;
  g.Header.Result = 0;
  g.WhiteName = source.WhiteName;
  g.BlackName = source.BlackName;
  g.Tournament = source.Tournament;
  g.Site = source.Site;
  int ply = 0;
  // Counts the moves from the root to node by following parents; the move number is ply / 2 + 1,
  // so plies 0 and 1 are move 1 and ply 5 is move 3.
  for (int32_t n = node; n != 0; n = source.Moves[n].parent) ++ply;
  GoToNode(g, 0);
  int32_t at = 0;
  for (const TMove& m : solution) {
    // AddMove returning 0 means the move could not be added, and the rest of the solution is
    // dropped.
    at = AddMove(g, m, at);
    if (at == 0) break;
  }
  g.CommentsAft[0] = ExerciseSourceComment({sourceName, source.DBGameNo, ply / 2 + 1});
  GoToNode(g, 0);
  g.Modified = true;
  return g;
}

// Moves the game to each candidate for the search and leaves it at its start position afterwards.
// Games of another variant return nothing and are not counted in stats.
std::vector<TGame> FindExercises(TGame& game, const TFixedDepthSearch& search, const TExerciseOptions& options,
                                 const std::string& sourceName, TExerciseStats& stats) {
  std::vector<TGame> out;
  const TypeOfGame t = static_cast<TypeOfGame>(game.Header.TypeOfGame);
  if (options.Variant != 0 && options.Variant != t) return out;
  ++stats.games;
  const std::vector<int32_t> candidates = CombinationCandidates(game, options.MinGain);
  stats.candidates += static_cast<int>(candidates.size());
  // A combination spans several candidates in a row; the first confirmed one
  // stands for it, and the next may come only after its solution.
  int skipUntilPly = -1;
  // plyOf[p] is the main-line node at ply p (0 for the start), so a candidate's index in it is its
  // ply.
  std::vector<int32_t> plyOf(1, 0);
  for (int32_t n = firstChild(game, 0); n != 0; n = firstChild(game, n)) plyOf.push_back(n);
  for (int32_t node : candidates) {
    const int ply = static_cast<int>(std::find(plyOf.begin(), plyOf.end(), node) - plyOf.begin());
    if (ply < skipUntilPly) continue;
    GoToNode(game, node);
    const TPositionAnalysis a = search(game, options.Depth);
    if (JudgeExercise(game.CurBoard, game.SideToMove, t, a, options.MinGain) != TExerciseVerdict::Taken) continue;
    const std::vector<TMove> solution = SolutionLine(game.CurBoard, game.SideToMove, t, a.roots[0].line, options.MinGain);
    if (solution.empty()) continue;
    out.push_back(MakeExerciseGame(game, node, solution, sourceName));
    ++stats.exercises;
    // Example: an exercise at ply 20 skips the candidates up to ply 26, the rest of the same
    // combination's look-ahead.
    skipUntilPly = ply + kLookAhead + 1;
  }
  GoToNode(game, 0);
  return out;
}

// ---- Training ----

TExerciseTrainer::TExerciseTrainer(std::vector<TGame> exercises)
    : exercises_(std::move(exercises)), misses_(exercises_.size(), 0) {
  // Every exercise is queued once in set order with no misses, and the first one is set up.
  for (int i = 0; i < static_cast<int>(exercises_.size()); ++i) queue_.push_back(i);
  start();
}

TypeOfGame TExerciseTrainer::Variant() const {
  // With nothing left to ask, kRussian is returned.
  if (queue_.empty()) return kRussian;
  return static_cast<TypeOfGame>(exercises_[static_cast<size_t>(queue_.front())].Header.TypeOfGame);
}

// The solution is the exercise game's main line from its start.
std::vector<TMove> TExerciseTrainer::Solution() const {
  std::vector<TMove> line;
  if (queue_.empty()) return line;
  const TGame& g = exercises_[static_cast<size_t>(queue_.front())];
  for (int32_t n = firstChild(g, 0); n != 0; n = firstChild(g, n)) line.push_back(g.Moves[n]);
  return line;
}

void TExerciseTrainer::start() {
  played_.clear();
  finished_ = false;
  if (queue_.empty()) return;
  const TGame& g = exercises_[static_cast<size_t>(queue_.front())];
  board_ = GameStartBoard(g);
  side_ = static_cast<TDColor>(g.Header.FirstMove & 1);
}

// A move is accepted when it is the solution's move or leads to the same board (mine.b equal to
// wanted.b). The board follows the user's move, but played_ keeps the solution's move. An exercise
// counts as attempted at its first move only while it has never been missed, and as firstTry_ only
// when it is solved without a miss.
TExerciseTrainer::TAnswer TExerciseTrainer::Play(const TMove& move) {
  if (queue_.empty() || finished_) return TAnswer::NoExercise;
  const std::vector<TMove> solution = Solution();
  const size_t k = played_.size();
  const TypeOfGame t = Variant();
  if (k >= solution.size()) return TAnswer::NoExercise;
  // Another capture path to the same position is as good as the solution's.
  TBoard mine = board_, wanted = board_;
  MakeMove(move, mine, t);
  MakeMove(solution[k], wanted, t);
  const int index = queue_.front();
  const bool first = misses_[static_cast<size_t>(index)] == 0;
  if (k == 0 && first) ++attempted_;
  if (!sameMove(move, solution[k]) && mine.b != wanted.b) {
    finished_ = true;
    ++misses_[static_cast<size_t>(index)];
    return TAnswer::Wrong;
  }
  board_ = mine;
  side_ = Opponent(side_);
  played_.push_back(solution[k]);
  // The defence.
  if (played_.size() < solution.size()) {
    // The defence is the next solution move, played by the trainer at once.
    MakeMove(solution[played_.size()], board_, t);
    side_ = Opponent(side_);
    played_.push_back(solution[played_.size()]);
  }
  if (played_.size() < solution.size()) return TAnswer::Right;
  finished_ = true;
  ++solved_;
  if (first) ++firstTry_;
  return TAnswer::Solved;
}

// An exercise given up before any move, and never missed, still counts as attempted; otherwise it
// was counted already.
void TExerciseTrainer::GiveUp() {
  if (queue_.empty() || finished_) return;
  const size_t index = static_cast<size_t>(queue_.front());
  if (played_.empty() && misses_[index] == 0) ++attempted_;
  ++misses_[index];
  finished_ = true;
}

// An exercise leaves the queue for good only when its whole solution was played; otherwise it is
// put back, with a miss added if the attempt was still open.
void TExerciseTrainer::Next() {
  if (queue_.empty()) return;
  const int index = queue_.front();
  const bool solvedNow = finished_ && !played_.empty() && played_.size() == Solution().size();
  queue_.pop_front();
  if (!solvedNow) {
    // Missed, or left before the end: it comes back a few exercises later.
    if (!finished_) ++misses_[static_cast<size_t>(index)];
    // Example: with 6 7 8 9 left after popping 5, a missed 5 goes in at index 3, giving 6 7 8 5 9;
    // with fewer than kRepeatAfter left, it goes to the end.
    const size_t at = std::min<size_t>(kRepeatAfter, queue_.size());
    queue_.insert(queue_.begin() + static_cast<std::ptrdiff_t>(at), index);
  }
  start();
}

}  // namespace veltra
