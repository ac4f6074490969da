// The engine's search information as the main window shows it: the search
// label above the game panel, the header of the results grid's line column,
// and in Analysis/view mode one grid row per root move with its value and
// line, the move being searched marked with "*".
//
// The texts are built from `SearchInfo` while the timer holds `EngineLock`;
// the window then draws the copies without the lock.
#pragma once

#include <string>
#include <vector>

#include "engine/driver.h"

namespace veltra {

// One row of the results grid: a root move.
struct TResultsRow {
  std::string Mark;   // column 0: "*" on the root move being searched
  std::string Eval;   // column 1: its value window
  std::string Line;   // column 2: its line
  bool AsGoodAsFirst = false;  // as good as the best move after the last iteration
};

struct TSearchOutput {
  std::string Label;       // the search label
  std::string GridHeader;  // header of the results grid's third column
  // Rows replace the grid's rows (Analysis/view mode with root moves);
  // otherwise the grid keeps what it shows.
  bool HasRows = false;
  std::vector<TResultsRow> Rows;  // root moves 1..TotalMoves, in the engine's order
  // With rows: the first move of the best root move, and in extended
  // analysis the next best, for the arrows on the board; the node of the
  // position they belong to.
  std::vector<TMove> EngineMoves;
  int32_t EngineMovesNode = 0;
};

// `edbPieces`: the largest piece count of the loaded endgame databases (0:
// none loaded).
TSearchOutput BuildSearchOutput(const TSearchInfo& info, bool analysisMode, int edbPieces);

// The developer command "get curpos eval": "Evaluation=" and the static
// value of the position for the side to move, with the variant's working
// engine parameters (the bitboard engine's evaluation; material and
// advancement for the variants of the mailbox engine).
std::string CurrentPositionEvaluation(const TBoard& board, TDColor side, TypeOfGame t);

}  // namespace veltra
