// Game database file format: the game block and the legacy index record.
//
// A database is three files with one base name: the index file (.vmd, one
// 88-byte `TGameHeader` per game, little-endian, no file header), the names
// file (.vmn, tagged text lines, see db_names.h) and the moves file (.vmm).
// This header codes the moves file's game blocks in both formats and the
// 52-byte index record of the legacy format, and derives the header fields
// the writer computes before a header is stored.
//
// Moves file (.vmm):
//   0   1  format version: 30 current, 20..29 legacy, anything else refused
//   1   .. game blocks at the Offset and of the Length their header gives;
//          no separators, no padding; rewritten blocks leave dead space.
//
// Game block, format 30 (all integers big-endian):
//   start flag   u8   0: the standard start of the board size; 1: a packed
//                     board (24 bytes, TPackedBoardNew) follows
//   game comment      string item: u16 length L, then L bytes
//   LastMove move items, i = 1..LastMove:
//     item flags u8   128 main, 64 free, 32 annotation data follows,
//                     16 parent in one byte, 8 lt in bits 0-2 (lt < 8)
//     [flag 32]       comm u16, CommentsBef[i] and CommentsAft[i] as strings
//     parent          u8 with flag 16, else i32
//     [no flag 8]     lt u8
//     flags      u8   the move's notation flags
//     squares         2 lt + 1 bytes of mv, or 2 when lt is 0
//
// Legacy block (versions 20..29) differs in four points: a start board of a
// board with fewer than 72 squares takes 17 bytes (51 squares, TPackedBoard);
// there is no game comment; a parent without flag 16 takes 2 bytes; there is
// no flags byte.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game/game.h"
#include "game/game_header.h"
#include "rules/board.h"

namespace veltra {

constexpr uint8_t kDBFormatCurrent = 30;
constexpr uint8_t kDBFormatLegacyMin = 20;
constexpr int kLegacyHeaderBytes = 52;
// Longest comment a string item holds; longer comments are cut when stored.
constexpr size_t kMaxStoredComment = 65535;

// Item flag bits of a move item.
enum : uint8_t {
  kItemMain = 128,
  kItemFree = 64,
  kItemAnnotated = 32,
  kItemShortParent = 16,
  kItemShortLt = 8,
};

// Index record of the legacy format, 52 bytes, little-endian. Each field
// widens into the same-named field of TGameHeader; Crc is not carried over.
//   0  WhiteName    u16    2  WhiteTitle  u8     3 pad
//   4  WhiteRating  u16    6  WhiteCountry u8    7 pad
//   8  BlackName    u16   10  BlackTitle  u8    11 pad
//   12 BlackRating  u16   14  BlackCountry u8   15 pad
//   16 Annotator    u16   18  Tournament  u16   20 Site u16
//   22 Round        u8    23  Subround    u8
//   24 Day u8  25 Month u8  26 Year u16
//   28 Flags        u8    29 pad
//   30 ShowFrom     u16   32  FirstMove   u8    33 TypeOfGame u8
//   34 Result       u8    35  NumerationFrom u8
//   36 LastMove     u16   38  GameLength  u8    39 pad
//   40 Offset       i32   44  Length      i32
//   48 Opening      u16   50  Medals      u8    51 pad
struct TLegacyGameHeader {
  uint16_t WhiteName;
  uint8_t WhiteTitle, pad3;
  uint16_t WhiteRating;
  uint8_t WhiteCountry, pad7;
  uint16_t BlackName;
  uint8_t BlackTitle, pad11;
  uint16_t BlackRating;
  uint8_t BlackCountry, pad15;
  uint16_t Annotator, Tournament, Site;
  uint8_t Round, Subround;
  uint8_t Day, Month;
  uint16_t Year;
  uint8_t Flags, pad29;
  uint16_t ShowFrom;
  uint8_t FirstMove, TypeOfGame, Result, NumerationFrom;
  uint16_t LastMove;
  uint8_t GameLength, pad39;
  int32_t Offset, Length;
  uint16_t Opening;
  uint8_t Medals, pad51;
};
static_assert(sizeof(TLegacyGameHeader) == kLegacyHeaderBytes);

// Reads a legacy record field by field and widens it into a header.
TGameHeader LegacyToHeader(const std::array<uint8_t, kLegacyHeaderBytes>& bytes);

// Reads an 88-byte index record. Unlike DeserializeHeader it keeps a
// variant above 12, so that the reader can refuse the game with its message.
TGameHeader HeaderFromBytes(const std::array<uint8_t, kGameHeaderBytes>& bytes);

// Packed standard start of the board size of variant t (32, 40, 50 or 72
// squares); the empty board for a variant outside 1..12.
const TPackedBoardNew& StandardStartPacked(TypeOfGame t);

// Base name of a database path: everything after the last "." that follows
// the last path separator removed ("a/b.c/Name.vmd" -> "a/b.c/Name").
std::string DatabaseBaseName(std::string_view path);

// Encodes the game's start position, game comment and moves 1..LastMove as a
// format-30 block into `out` (cleared first). False, with `out` unusable,
// when a move's capture count exceeds what a move can hold.
bool EncodeGameBlock(const TGame& game, std::vector<uint8_t>& out);

// Decodes a block of either format into `game`, whose Header (variant and
// LastMove) is already set. Never reads past `size` bytes and never sizes
// the move array beyond what the block can hold. False when the block's
// lengths or counts are impossible; a move with squares off the board or a
// parent outside the tree is kept as a move shown "ERR" (see the steps).
bool DecodeGameBlock(const uint8_t* data, size_t size, TGame& game, bool legacy);

// Sets Crc, GameLength, the Flags summary bits and the `main` marks of the
// main line, and clears a ShowFrom that names no move in use.
void ComputeDerivedFields(TGame& game);

// First child of every node 0..LastMove in the order of GetChildren (the
// last child with `main` set, else the lowest index), 0 for none; one pass.
void FirstChildren(const TGame& game, std::vector<int32_t>& first);

}  // namespace veltra
