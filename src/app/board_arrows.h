// The engine on the board: arrows for the move the analysis finds best, the
// next best in extended analysis, and the opponent's threat.
//
// An arrow runs from a move's first square over the landing squares of a
// capture to its last square, through the centres of those squares on the
// board canvas, so it follows the board's orientation and every board class.
// The threat is the move the opponent would make if the side to move passed:
// a small material search of the position with the other side to move, shown
// only when that move wins material.
#pragma once

#include <optional>
#include <vector>

#include "app/board_geometry.h"
#include "rules/board.h"

namespace veltra {

enum class TArrowKind { Best, Second, Threat };

struct TBoardArrow {
  TArrowKind Kind = TArrowKind::Best;
  std::vector<int> Squares;  // first square, landing squares, last square
};

struct TArrowPoint {
  double x = 0, y = 0;
};

// The squares an arrow of move m passes: the origin, then the landing square
// of each jump (a quiet move: origin and destination).
std::vector<int> ArrowSquares(const TMove& m);

// The canvas centres of the squares, as the board is drawn.
std::vector<TArrowPoint> ArrowPath(const TBoardGeometry& g, const std::vector<int>& squares, bool reversed);

// What the board shows of the engine.
struct TArrowOptions {
  bool Show = true;     // "Engine arrows"
  bool Threat = false;  // "Opponent's threat"
  bool Blind = false;   // blind play hides everything
};

// The arrows for the position: `engineMoves` (best first, from the search of
// this position) that are legal here, and with the threat option the
// opponent's threat.
std::vector<TBoardArrow> BoardArrows(const TBoard& board, TDColor side, TypeOfGame t,
                                     const std::vector<TMove>& engineMoves, const TArrowOptions& options);

// Material for `side` against the other side: a man 100, a king 300.
int MaterialValue(const TBoard& board, TDColor side);

// The opponent's best move if `side` passed, when it wins material within
// `depth` plies (captures are followed to the end); none otherwise.
std::optional<TMove> ThreatMove(const TBoard& board, TDColor side, TypeOfGame t, int depth = 4);

}  // namespace veltra
