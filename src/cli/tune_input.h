// Training positions for `tune` and `label`: the quiet positions of the games
// of PDN files and databases, and positions files.
#pragma once

#include <string>
#include <vector>

#include "engine/tune/tune.h"

namespace veltra::cli {

// Appends the quiet positions of the games of a PDN file or a database
// (numbered on from gameNumber) and prints how many.
void readGames(const std::string& path, TypeOfGame t, int skipPlies, uint32_t& gameNumber,
               std::vector<TTunePosition>& out);

// Appends the positions of a positions file (lines "GAME RESULT FEN [SCORE]"),
// their game numbers kept apart from those read before.
void readPositions(const std::string& path, TypeOfGame t, uint32_t& gameNumber, std::vector<TTunePosition>& out);

}  // namespace veltra::cli
