// Perft on the engine's position: the number of positions reached after a
// fixed number of moves, counted with the bitboard generator. Moves of one
// position that lead to the same position count once unless `raw` is set;
// `bulk` counts the last ply by the length of the move list instead of
// visiting every leaf.
#pragma once

#include <cstdint>

#include "engine/board/bitboard.h"

namespace veltra {

// pos has W to move; each ply turns the board with FlipBit64.
uint64_t Perft64(const TBitBoard64& pos, int depth, TypeOfGame t, bool raw = false, bool bulk = false);

}  // namespace veltra
