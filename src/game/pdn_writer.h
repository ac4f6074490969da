// PDN writer: one game as Portable Draughts Notation text.
//
// Writes the tag lines, the start position when it is not the standard one
// of the board, and the move text with comments, variations and annotation
// codes, wrapped at the first space 70 characters after a line's start. The PDN reader reads the output back
// to the same game.
#pragma once

#include <ostream>
#include <string>

#include "game/game.h"

namespace veltra {

// Appends one game (tags, empty line, move text, empty line); lines end in "\n".
void WritePdnGame(const TGame& game, std::string& out);
void WritePdnGame(const TGame& game, std::ostream& out);

// The move text of the game, unwrapped, ending with the result.
std::string PdnMoveText(const TGame& game);

// Cuts text into lines: each line ends at the first space at or after its
// 71st character (or a later one, so that no line starts with "["); a
// longer word stays whole, and text of at most 71 characters is one line.
std::string WrapPdnText(const std::string& text);

// GameType number written for a variant.
int GameTypeOfVariant(TypeOfGame t);

}  // namespace veltra
