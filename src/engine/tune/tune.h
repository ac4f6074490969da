// Tuning of an engine parameter set against game results.
//
// The tuner fits the values of a parameter set (the per-stage single-square
// values of the men, the multi-square pattern values, the side-balance and
// king-road terms and the king value) so that the static evaluation predicts
// the results of games: it minimises the mean squared difference between
// sigmoid(K * score) and the result of the game a position came from (1 won,
// 0.5 drawn, 0 lost, for the side to move) over quiet positions (the method
// chess programs call Texel tuning). The score is linear in every value but
// the king value, so each position is compiled once into the list of the
// values it uses with their counts; a pass over the set is then a sparse
// dot product per position, not an evaluation. A share of the games is held
// out, and the pass with the lowest error on the held-out games is kept.
//
// Every value is tuned as a pair: a pattern of the side to move and its image
// for the opponent (the board turned, the colours swapped) with the negated
// value, so a position and its turned twin score the same for each side.
// Values for empty squares, the man value and the stage limits stay as given,
// and so do the parameters that steer the search.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/eval/eval.h"
#include "game/game.h"

namespace veltra {

// A training position with W (the side to move) to move, and the result of
// its game for W: 1 won, 0.5 drawn, 0 lost.
struct TTunePosition {
  TBitBoard64 pos;
  float result = 0.5f;
  uint32_t game = 0;  // number of the game it comes from (held-out games are chosen by it)
  // A teacher's score of the position for W, in hundredths of a man (for
  // example the value of a deeper search), when `scored`.
  bool scored = false;
  int32_t score = 0;
};

// Quiet: neither the side to move nor the opponent has a capture.
bool IsQuietPosition(const TBitBoard64& pos, TypeOfGame t);

// Appends the quiet positions of the main line of a game with a result (won,
// lost or drawn; games without a result or marked deleted add nothing),
// leaving out the first `skipPlies` plies of the game and positions where the
// side to move has no move. Returns the number added.
int AddGamePositions(const TGame& game, TypeOfGame t, uint32_t gameNumber, int skipPlies,
                     std::vector<TTunePosition>& out);

// A positions file: one position a line, "GAME RESULT FEN [SCORE]" with the
// game's number, its result from White's view ("1-0", "0-1", "1/2-1/2"), the
// position as FEN and, optionally, a teacher's score from the view of the
// side to move in hundredths of a man. Positions are written with the side
// to move as White. Lines starting with "#" are comments.
// Largest size of a score in a positions file.
constexpr int32_t kMaxTeacherScore = 32000;
std::string TunePositionLine(const TTunePosition& p, TypeOfGame t);
// Reads one line; false (with *error) for a malformed one.
bool ParseTunePositionLine(std::string_view line, TypeOfGame t, TTunePosition& p, std::string* error);

struct TTuneOptions {
  int iterations = 1000;   // at most this many passes over the training set
  int patience = 60;       // stop after this many passes without a better held-out error
  double holdOut = 0.1;    // share of the games held out
  double learningRate = 0.5;
  // Each value is pulled toward its start value as strongly as this many
  // positions that use it pull it toward their results (the weight of the
  // start values against the data).
  double prior = 100;
  int minCount = 30;       // a value is tuned only when this many training positions use it
  bool tuneKing = true;    // tune the king value and the road terms of long kings
  // Write the king value as the unit: the man value (parameter 0) becomes
  // the value of one king and parameter 1 100, and a man of W on every
  // square is worth the difference less, so men keep their value. A king is
  // then worth any whole number of hundredths of a man, not only whole men
  // (((kings x P1) div 100) x P0 gives whole men with P0 = 100).
  bool kingUnit = false;
  // Weight of the teacher's score in the target of a scored position:
  // (1 - teacher) * result + teacher * sigmoid(K * score). 0: results only.
  double teacher = 0;
  uint32_t seed = 1;       // chooses the held-out games
  // Called after each pass (pass number, training error, held-out error).
  std::function<void(int, double, double)> progress;
};

struct TTuneReport {
  size_t trainPositions = 0, heldOutPositions = 0;
  int values = 0;         // values tuned (pairs of patterns times stages, and scalar terms)
  int passes = 0;         // passes run; the best one is kept
  int bestPass = 0;
  double k = 0;           // the sigmoid scale: sigmoid(k * score)
  // Mean squared errors of the parameter set as evaluated, before and after.
  double trainBefore = 0, heldOutBefore = 0, trainAfter = 0, heldOutAfter = 0;
};

// Tunes ef in place on the positions. Patterns in `extra` that ef does not
// hold are added with the value 0 and tuned too; patterns whose tuned values
// round to 0 in every stage are left out of the result. ef keeps its name.
TTuneReport TuneEvalFunc(TEvalFuncNew& ef, TypeOfGame t, const std::vector<TTunePosition>& positions,
                         const TTuneOptions& options, const std::vector<TPattern>& extra = {});

// Mean squared error of sigmoid(k * score) against the results.
double TuneError(const TEvalFuncNew& ef, TypeOfGame t, const std::vector<TTunePosition>& positions, double k);

}  // namespace veltra
