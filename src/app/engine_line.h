// An engine's line put into a game: the moves of a principal variation are
// added one after the other below a node of the move tree, as the results
// grid's "Add variation" and the whole-game analysis do.
#pragma once

#include <cstdint>
#include <vector>

#include "game/game.h"

namespace veltra {

// The same squares in the same order (the marks and tree links aside).
bool SameMoveSquares(const TMove& a, const TMove& b);

// Adds `line` below node `node`, each move silently: a continuation with the
// same move is reused, otherwise the move becomes a side line (the main
// continuation when the node has none). Every move is matched with the legal
// moves of its position; the line ends at the first move that is not legal
// there or cannot be added (a full move tree). Returns the last node of the
// line added, or 0 when not even its first move was added.
int32_t AddEngineLine(TGame& game, int32_t node, const std::vector<TMove>& line);

}  // namespace veltra
