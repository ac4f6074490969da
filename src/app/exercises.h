// Exercises from games: positions of a database's games in which the side
// to move wins material or the game by a combination, kept as a set of
// one-position games to solve, and the training that asks them.
//
// Finding them takes three steps per game:
//   1. The combination test on the main line: a position whose side to move
//      takes at least two pieces in one capture within its next three moves
//      of the game, or is ahead by the gain asked for after them.
//   2. A search of that position to a fixed depth with every root move
//      valued exactly: the best move must gain at least the gain asked for
//      (or win the game), and it must be the only move that does.
//   3. A move that only picks up a loose piece (a capture that gains by
//      itself and leaves no reply capture) is no combination and is left out.
// The solution is the search's line up to the solver's capture that brings
// the gain home (or, when the line shows none, its last capture).
// An exercise is a game that starts at the position, with the solution as
// its main line, the source game's players, event and date in its header and
// "From <source> game N, move M" as its game comment (see TExerciseSource).
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/game_analysis.h"
#include "game/game.h"

namespace veltra {

struct TExerciseOptions {
  int Variant = 0;     // only games of this variant (0: every variant)
  int MinGain = 100;   // hundredths of a man
  int Depth = 9;       // depth of the confirming search
};

// Searches the game's current position to a fixed depth, every root move
// valued exactly, best first.
using TFixedDepthSearch = std::function<TPositionAnalysis(const TGame& game, int depth)>;

// The engine as TFixedDepthSearch.
TFixedDepthSearch EngineFixedDepthSearch(const TEngineParams& params);

// Step 1: the main-line nodes (the position after the node's move) that pass
// the combination test, in the game's order.
std::vector<int32_t> CombinationCandidates(const TGame& game, int minGain);

enum class TExerciseVerdict {
  Taken,        // one move wins
  NoGain,       // no move gains enough
  TwoWinners,   // more than one move wins
  OnlyMove,     // a single legal move: nothing to find
  LoosePiece,   // the gain is a plain capture
};

// Steps 2 and 3 on a position and its search.
TExerciseVerdict JudgeExercise(const TBoard& board, TDColor side, TypeOfGame t, const TPositionAnalysis& a,
                               int minGain);

// The solution: the line up to the solver's first capture after which the
// solver is `minGain` ahead of the material now with nothing to take back;
// without one, up to the solver's last capture in the line.
std::vector<TMove> SolutionLine(const TBoard& board, TDColor side, TypeOfGame t, const std::vector<TMove>& line,
                                int minGain);

// Where an exercise comes from. Its game comment keeps it as the English
// line "From <source> game N, move M", which every reader of a database or
// PDN file shows as it is; the training window reads the facts back and says
// them in the user's language.
struct TExerciseSource {
  std::string Source;  // the database or PDN file, without folder and extension
  int Game = 0;        // its game number
  int Move = 0;        // the move number of the position
  bool operator==(const TExerciseSource&) const = default;
};
std::string ExerciseSourceComment(const TExerciseSource& source);
// The facts of such a comment (read from the end, so any source name
// reads back); none for any other comment.
std::optional<TExerciseSource> ParseExerciseSource(const std::string& comment);
// The comment in the current language (language text 344); any other
// comment as it is.
std::string ExerciseSourceLine(const std::string& comment);

// The exercise game of the position after `node` of `source`.
TGame MakeExerciseGame(const TGame& source, int32_t node, const std::vector<TMove>& solution,
                       const std::string& sourceName);

struct TExerciseStats {
  int games = 0;       // games looked at (of the variant asked for)
  int candidates = 0;  // positions that passed the combination test
  int exercises = 0;
};

// The exercises of one game: at most one per combination, at its earliest
// position that the search confirms.
std::vector<TGame> FindExercises(TGame& game, const TFixedDepthSearch& search, const TExerciseOptions& options,
                                 const std::string& sourceName, TExerciseStats& stats);

// The training: the exercises one after another; a move of the solution is
// answered with the defence, a wrong move ends the attempt and brings the
// exercise back a few exercises later, until it is solved.
class TExerciseTrainer {
 public:
  enum class TAnswer { Right, Solved, Wrong, NoExercise };
  static constexpr int kRepeatAfter = 3;  // a missed exercise comes back after this many others

  explicit TExerciseTrainer(std::vector<TGame> exercises);

  bool Done() const { return queue_.empty(); }
  // The exercise being asked (its index in the set) and its position now.
  int Current() const { return queue_.empty() ? -1 : queue_.front(); }
  const TGame& Exercise(int i) const { return exercises_[static_cast<size_t>(i)]; }
  int Count() const { return static_cast<int>(exercises_.size()); }
  const TBoard& Board() const { return board_; }
  TDColor SideToMove() const { return side_; }
  TypeOfGame Variant() const;
  // The solution's moves played so far (the user's and the defence's).
  const std::vector<TMove>& Played() const { return played_; }
  // The whole solution of the current exercise.
  std::vector<TMove> Solution() const;

  // The user's move in the current position. Right: it was the solution's
  // move and the defence has been played; Solved: the solution is complete;
  // Wrong: the attempt ends (Next goes on).
  TAnswer Play(const TMove& move);
  // "Show solution": the attempt ends as a wrong one.
  void GiveUp();
  // After Solved or Wrong: the next exercise of the queue.
  void Next();

  int FirstTry() const { return firstTry_; }  // solved at the first attempt
  int Attempted() const { return attempted_; }  // exercises tried at least once
  int Solved() const { return solved_; }
  bool Finished() const { return finished_; }  // the current attempt has ended

 private:
  void start();

  std::vector<TGame> exercises_;
  std::deque<int> queue_;
  std::vector<int> misses_;
  TBoard board_;
  TDColor side_ = white;
  std::vector<TMove> played_;
  bool finished_ = false;
  int firstTry_ = 0, attempted_ = 0, solved_ = 0;
};

}  // namespace veltra
