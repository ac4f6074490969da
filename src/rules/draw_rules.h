// The draw rules of a game in progress, over the positions of its path.
//
// Repetition: the current position, with the same side to move, has
// occurred twice before (three times in Italian). Move limit: too many
// non-capturing king moves in a row (100 in English, 80 in Italian, 40
// elsewhere); in Frisian also 14 of them when exactly two kings stand
// against one king and no men. The game window, engine games and the
// database's search for draws all decide with these functions.
#pragma once

#include <vector>

#include "rules/board.h"

namespace veltra {

// `positions`: the positions of the path, the current one last (those before
// the last capture or man move may be left out: they cannot come back).
bool RepetitionRuleHolds(const std::vector<TBrd>& positions, TypeOfGame t);

// `kingMoves`: the non-capturing king moves in a row that end at `current`.
bool MoveLimitRuleHolds(int kingMoves, const TBrd& current, TypeOfGame t);

}  // namespace veltra
