// Endgame database file layout and block codecs.
//
// Both kinds of database file (WDL: win/draw/loss, MTW: distance) share one
// layout, all integers little-endian:
//
//   offset   size  field
//   0        8     N1: size of the block index in bytes (u64)
//   8        8     N2: size of the data in bytes (u64)
//   16       N1    block index: one i32 per block, the block's byte offset
//                  into the data
//   16 + N1  N2    data
//
// WDL blocks hold 8,192 positions as a stream of 2-bit symbols, four per
// byte, lowest bits first. Symbols 0, 1, 2 are one position's value (draw,
// loss, win for the side to move). Symbol 3 starts a run; the next symbol g
// selects how the length is written:
//   g = 0: h                      length h + 5          (5 .. 8)
//   g = 1: h l                    length 4h + l + 9     (9 .. 24)
//   g = 2: h l m                  length 16h + 4l + m + 25   (25 .. 88)
//   g = 3: h m0 m1 m2 m3 m4       length 1024h + 256m0 + 64m1 + 16m2 + 4m3 + m4 + 89
// and one more symbol gives the value of the whole run. A run never goes
// past the end of its block (a run of draws may, by up to the next multiple
// of four positions: padding); runs longer than 4,184 are written in pieces.
//
// MTW blocks hold 2,048 positions, one byte each, as one zlib stream; block
// k runs from its offset to the next block's offset (the last one to the end
// of the data). Byte 0 is a draw; v >= 1 ends the game v - 1 plies later,
// lost for the side to move when v is odd, won when v is even.
//
// Every function here reads only inside the buffers it is given and
// reports damage instead of trusting lengths found in the data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace veltra {

constexpr int kWdlBlockPositions = 8192;
constexpr int kMtwBlockPositions = 2048;
constexpr int kWdlLongestRun = 4184;
constexpr int kEdbHeaderSize = 16;

// Number of blocks of a database of `positions` positions of the kind (0 WDL, 1 MTW).
uint64_t EdbBlockCount(uint64_t positions, int ranged);
// Positions in block k.
int EdbBlockPositions(uint64_t positions, int ranged, uint64_t block);

// Reads a whole file image. The header must match the image exactly, the
// block count must be the one of `positions`, and every offset must lie in
// the data and not decrease. On failure `error` says what is wrong.
bool ParseEdbImage(const uint8_t* bytes, size_t size, uint64_t positions, int ranged,
                   std::vector<int32_t>& index, std::vector<uint8_t>& data, std::string& error);

// Decodes a whole WDL block of `positions` values (0, 1, 2) into `out`.
// False when the stream ends early, a run overflows the block or a value
// symbol is 3.
bool DecodeWdlBlock(const uint8_t* p, size_t len, int positions, uint8_t* out);
// Value at `offset` of a WDL block, decoding only up to it; -1 when damaged.
int DecodeWdlValue(const uint8_t* p, size_t len, int positions, int offset);
// Encodes codes 0..3 (3 joins the current run) as a WDL block; appends to out.
void EncodeWdlBlock(const uint8_t* codes, int count, std::vector<uint8_t>& out);
// Replaces the marks (3) of a block of WDL codes by neighbouring values.
void FillWdlMarks(uint8_t* codes, int count);
// Replaces the marks (255) of a block of MTW codes by the most frequent code.
void FillMtwMarks(uint8_t* codes, int count);

// zlib: compresses `len` bytes as one stream; level 9 unless told.
bool DeflateBytes(const uint8_t* p, size_t len, std::vector<uint8_t>& out, int level = 9);
// Inflates one zlib stream that must give exactly `expected` bytes.
bool InflateBytes(const uint8_t* p, size_t len, uint8_t* out, size_t expected);

}  // namespace veltra
