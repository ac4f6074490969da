// Cross-check of the two move generators.
//
// The bitboard generator must produce, for every position, the same set of
// resulting positions as the mailbox generator followed by MakeMove. This
// compares them on one position, and on every position of random games
// played from the start position (a fixed seed gives the same games).
#pragma once

#include <cstdint>
#include <string>

#include "rules/board.h"

namespace veltra {

// Empty when the two generators agree on the position (side to move `side`);
// otherwise a description of the difference.
std::string CompareGenerators(const TBoard& board, TDColor side, TypeOfGame t);

struct MovegenCheckResult {
  uint64_t positions = 0;      // positions compared
  uint64_t kingPositions = 0;  // of which with at least one king
  uint64_t captures = 0;       // of which with a capture to make
  uint64_t mismatches = 0;
  std::string firstMismatch;   // description of the first difference
};

// Plays `games` random games of at most `maxPlies` plies from the start
// position and compares the generators on every position met.
MovegenCheckResult CheckMovegenRandomGames(TypeOfGame t, int games, uint64_t seed, int maxPlies = 300);

}  // namespace veltra
