// The engine's position: three 64-bit sets.
//
// The engine never searches the mailbox board. A position is turned once into
// `TBitBoard64` (white pieces, black pieces, kings) and every engine component
// works on that form. Inside the search side W is always the side to move;
// `FlipBit64` turns the board by 180 degrees and swaps the sides, so one move
// generator and one evaluation serve both colours.
//
// Bit layout: rows of five slots, two rows per 11 bits. Square index i
// (0-based) with W squares per row, r = i / W, c = i % W, lies on
//   bit(i) = 11 * (r / 2) + 6 * (r % 2) + c.
// The four diagonal neighbours of a bit are +5, +6 (forward for W) and -5, -6;
// a step off the board lands on a bit that is never a square, so the board
// mask replaces every edge test. Boards of 32, 40 and 50 squares have a
// layout; the 72-square board has none (its conversions give empty sets).
#pragma once

#include <array>
#include <bit>
#include <cstdint>

#include "rules/board.h"
#include "rules/variants.h"

namespace veltra {

// Engine position, always seen from side W (the side to move in the search).
//   0  w  u64  pieces of side W (men and kings)
//   8  b  u64  pieces of side B (men and kings)
//   16 k  u64  kings of either side
struct TBitBoard64 {
  uint64_t w = 0;
  uint64_t b = 0;
  uint64_t k = 0;
  friend bool operator==(const TBitBoard64&, const TBitBoard64&) = default;
};
static_assert(sizeof(TBitBoard64) == 24);

// Built-in square tables: bit of square s + 1 in entry s.
extern const std::array<uint8_t, 32> SquareToBit32;
extern const std::array<uint8_t, 40> SquareToBit40;
extern const std::array<uint8_t, 50> SquareToBit50;
// Inverse tables: square number (1-based) of a used bit, 0 for every other bit.
extern const std::array<uint8_t, 64> BitToSquare32;
extern const std::array<uint8_t, 64> BitToSquare40;
extern const std::array<uint8_t, 64> BitToSquare50;
// Legacy 8x8 layout, 9 bits per two rows: bits 0-3, 5-12, 14-21, 23-30, 32-35
// hold squares 1..32 in order.
extern const std::array<uint8_t, 64> BitToSquareOld;

// Tables built once by init64masks and read-only afterwards.
extern const std::array<uint64_t, 64>& BitMask64;      // entry i = 1 << i
extern const uint64_t& BoardMask32;                     // all squares of the 8x8 board
extern const uint64_t& BoardMask40;                     // all squares of the 10x8 board
extern const uint64_t& BoardMask50;                     // all squares of the 10x10 board
extern const std::array<uint32_t, 256>& Reverse8;       // byte with its bits reversed
extern const std::array<uint16_t, 65536>& Reverse16;    // word with its bits reversed
extern const std::array<uint8_t, 256>& HighBit8;        // index of the highest set bit, 0 for 0
extern const std::array<uint8_t, 65536>& HighBit16;
extern const std::array<uint8_t, 256>& PopCount8;       // number of set bits
extern const std::array<uint8_t, 65536>& PopCount16;
// Binomial coefficients for the endgame-database index: CntNum[i][j] = C(j, i).
extern const std::array<std::array<uint32_t, 51>, 8>& CntNum;
// CTable[n][i] = C(n, i); for i = 7 filled only up to n = 31, zero above.
extern const std::array<std::array<int32_t, 8>, 50>& CTable;

// Builds the tables above (once; later calls do nothing) and checks that the
// rules table agrees with the engine's layout and rule traits. Returns false
// when it does not, which is a fault of the program.
bool init64masks();

// The position of a board in the engine form: white pieces in w, black in b.
// Boards without a bit layout give empty sets.
void BoardToBit64(const TBoard& board, TBitBoard64& pos, TypeOfGame t);
// Back to square codes: w pieces white, b pieces black; all 72 codes are
// written (zero beyond the board). nmpiece/nmcount are not part of a TBrd.
void Bit64toBoard(const TBitBoard64& pos, TBrd& b, TypeOfGame t);
// The same for a position stored in the legacy 8x8 layout.
void Bit64oldtoBoard(const TBitBoard64& pos, TBrd& b);

// Reverses all 64 bits.
[[gnu::always_inline]] inline uint64_t ReverseBits64(uint64_t x) {
  x = ((x >> 1) & 0x5555555555555555ull) | ((x & 0x5555555555555555ull) << 1);
  x = ((x >> 2) & 0x3333333333333333ull) | ((x & 0x3333333333333333ull) << 2);
  x = ((x >> 4) & 0x0F0F0F0F0F0F0F0Full) | ((x & 0x0F0F0F0F0F0F0F0Full) << 4);
  return __builtin_bswap64(x);
}

// Turns a set by 180 degrees on a board whose flip shift is `shift`:
// bit i goes to bit M - i (M = 42, 43, 54 for 8x8, 10x8, 10x10).
[[gnu::always_inline]] inline uint64_t TurnSet64(uint64_t x, int shift) { return ReverseBits64(x) >> shift; }

// Turns the position over to the other side: w and b swap, every bit turned.
inline void FlipBit64(TBitBoard64& pos, TypeOfGame t) {
  const int shift = VariantRules[t].FlipShift;
  const uint64_t w = pos.w;
  pos.w = TurnSet64(pos.b, shift);
  pos.b = TurnSet64(w, shift);
  if (pos.k != 0) pos.k = TurnSet64(pos.k, shift);
}

// Number of set bits.
inline int PopCount64(uint64_t x) { return std::popcount(x); }
// Index of the highest set bit; 0 for 0.
inline int HighestBit64(uint64_t x) { return x == 0 ? 0 : 63 - std::countl_zero(x); }

// Lowest set bit of x, isolated.
inline uint64_t LowestBit64(uint64_t x) { return x & (0 - x); }

// Promotion thresholds. A man of W moving one step forward is crowned when
// its origin bit is greater than PromotionOriginThreshold; a man of W landing
// during or at the end of a capture is on the last row when the landing bit
// is greater than PromotionLandingThreshold.
uint64_t PromotionOriginThreshold(TypeOfGame t);
uint64_t PromotionLandingThreshold(TypeOfGame t);

// True for the variants the bitboard engine serves (1-8, 10, 12).
inline bool IsBitboardVariant(TypeOfGame t) {
  return t >= 1 && t <= 12 && t != kFrisian && t != kCanadian;
}

}  // namespace veltra
