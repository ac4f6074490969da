// The engine's move generator on the 64-bit position.
//
// For a position with side W to move, `GenerateMoves64` lists every legal
// move under the rules of the variant (compulsory captures with their
// continuation, majority and quality rules) as the position after the move,
// W still being the side that moved. The order of the list is fixed: the
// search's move ordering and the learning files refer to moves by index.
//   1. king captures, king by king from the lowest bit, directions -6 -5 +5 +6
//      (short kings -5 +5 -6 +6);
//   2. Czech: stop when a king can capture;
//   3. man captures, man by man from the lowest bit, in the variant's
//      direction order;
//   4. any capture ends the list;
//   5. man steps: every man to +6, then every man to +5;
//   6. king steps: short kings direction by direction (+5 +6 -5 -6), flying
//      kings king by king, each sliding +6 -6 +5 -5, nearest square first.
// Served variants: 1-8, 10 and 12. For the others nothing is generated.
#pragma once

#include <array>
#include <cstdint>

#include "engine/board/bitboard.h"
#include "rules/movegen.h"

namespace veltra {

// Room of a bitboard move list. Positions of real games stay far below it;
// when a list would overflow, the moves that do not fit are left out and the
// status says so.
constexpr int kMaxMoves64 = 256;

using MoveList64 = std::array<TBitBoard64, kMaxMoves64>;

// All legal moves of W; count 0 means W has none.
void GenerateMoves64(const TBitBoard64& pos, MoveList64& list, int& count, TypeOfGame t,
                     TGenStatus* status = nullptr);

// W men that have a capture.
uint64_t MenCaptureSet(const TBitBoard64& pos, TypeOfGame t);
// W kings that have a capture.
uint64_t KingCaptureSet(const TBitBoard64& pos, TypeOfGame t);
// Non-empty when W must capture: the capturing men, or else the capturing kings.
uint64_t HasCapture64(const TBitBoard64& pos, TypeOfGame t);
// Pieces of B that could capture a piece of W (after a move of W).
uint64_t OpponentCaptureSet(const TBitBoard64& pos, TypeOfGame t);

// Removes later entries equal to an earlier one; the order is kept.
int RemoveDuplicates64(TBitBoard64* list, int count);

}  // namespace veltra
