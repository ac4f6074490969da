// The texts of the Hub engine protocol: lines of a command word and
// name=value arguments, the 51-character positions of the 10x10 boards and
// the moves in Hub notation (a quiet move "32-28", a capture "28x19x23" with
// every captured square after the landing square, in any order).
//
// The same square-level move matching serves DXP, whose moves also name the
// origin, the destination and the captured squares.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/line_buffer.h"
#include "rules/movegen.h"

namespace veltra::hub {

// Lines longer than this are refused whole by both sides (a position with
// the moves of a long game stays far below it).
constexpr size_t kMaxLine = 64 * 1024;

// One line: the command word and its arguments in their order. A flag
// argument has an empty value.
struct THubLine {
  std::string command;
  std::vector<std::pair<std::string, std::string>> args;

  bool Has(std::string_view name) const;
  // The value of the first argument of that name, or `fallback`.
  std::string Value(std::string_view name, const std::string& fallback = std::string()) const;
};

// Splits a line. False (with `error`) when a quoted value is not closed or
// the line holds a control character; an empty line gives an empty command.
bool ParseHubLine(std::string_view text, THubLine& out, std::string* error = nullptr);

// A value as written in a line: in double quotes when it is empty or holds a
// blank or an "="; double quotes and control characters inside are dropped.
std::string HubValue(std::string_view value);

// Splits incoming bytes into lines of at most kMaxLine bytes (the line
// buffer of the platform layer, which the external engines' pipes use too).
class THubLineBuffer : public TLineBuffer {
 public:
  THubLineBuffer() : TLineBuffer(kMaxLine) {}
};

// The variants Hub knows on our boards: "normal" (International) and
// "frisian". False for any other name.
bool HubVariant(std::string_view name, TypeOfGame& t);
std::string HubVariantName(TypeOfGame t);

// "W" or "B", then w/b/W/B/e for the squares 1..50 in standard numbering.
std::string HubPosition(const TBoard& board, TDColor side, TypeOfGame t);
// Reads a position of a 50-square variant; false (with `error`) when the
// length, the side letter or a square character is wrong, or a man stands
// on the row where it would have been crowned.
bool ReadHubPosition(std::string_view text, TypeOfGame t, TBoard& board, TDColor& side, std::string* error);

// The move in Hub notation.
std::string HubMoveText(const TMove& m, TypeOfGame t);

// The legal move of the position that goes from `from` to `to` taking
// exactly the squares `taken` (standard numbers, any order). An empty
// `taken` also matches a capture when it is the only legal capture between
// these squares. False when no legal move (or more than one) matches.
bool FindMoveBySquares(const TBoard& board, TDColor side, TypeOfGame t, int from, int to,
                       const std::vector<int>& taken, TMove& out);

// The legal move a Hub move text names; false (with `error`) when the text
// is malformed or names no single legal move.
bool FindHubMove(std::string_view text, const TBoard& board, TDColor side, TypeOfGame t, TMove& out,
                 std::string* error = nullptr);

// Standard number of an internal square of a 50-square board and back
// (0 when there is none).
int HubSquareNumber(int square, TypeOfGame t);
int HubSquareFromNumber(int number, TypeOfGame t);

}  // namespace veltra::hub

#include "game/game.h"

namespace veltra::hub {

// A game of `t` from the position (board, side) with the moves played after
// it, standing at its last move. Stops at a move the tree cannot take.
TGame GameFrom(TypeOfGame t, const TBoard& board, TDColor side, const std::vector<TMove>& moves);

}  // namespace veltra::hub
