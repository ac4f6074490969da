// Position text: FEN lines, the readable notation text, and the diagram text
// drawn with the characters of the draughts diagram font.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "rules/board.h"

namespace veltra {

// Texts of the clipboard commands.
inline constexpr std::string_view kClipboardFenDone = "Ok.";
inline constexpr std::string_view kClipboardTextDone = "Ok.\rUse Veltra Draughts font!";

// The words the notation text uses (language texts 129, 130, 57, 58).
struct TPositionWords {
  std::string whiteMoves = "White moves";
  std::string blackMoves = "Black moves";
  std::string whiteName = "White";
  std::string blackName = "Black";
};

// The FEN value between the quotes, e.g. "W:Wa1,c1:Bb8." (with the final stop).
std::string PositionToFenValue(const TBrd& b, TDColor side, TypeOfGame t);
// The whole FEN line: [FEN "..."] or, with Italian tags, [Posizione "..."].
std::string PositionToFen(const TBrd& b, TDColor side, TypeOfGame t, bool useItalPdn = false);

// Reads a FEN value (from the side letter on). All 72 codes are cleared first;
// items that name no square of the variant are skipped.
void FenToPosition(TypeOfGame t, std::string_view text, TBrd& b, TDColor& side);

// Splits a PDN tag line into tag and value; false when the line has neither
// a double quote nor a space.
bool SplitTagLine(std::string_view line, std::string& tag, std::string& value);

// The readable list of the pieces ("White moves: White a1,...; Black ...").
std::string PositionToNotationText(const TBrd& b, TDColor side, TypeOfGame t,
                                   const TPositionWords& words = TPositionWords());

// Diagram text, lines ended by CR LF.
std::string PositionToDiagramText(const TBrd& b, TypeOfGame t);

// The board rows of a diagram without its frame, top row (White's far side)
// first, one character per column: " " light square, "i" empty dark square,
// "f"/"c" white man/king, "e"/"a" black man/king. `mirrored` draws the board
// as Italian and Spanish boards are drawn (dark squares from the first column
// of the top row, each row's squares right to left); `swapColours` draws the
// internal white pieces as black ones (English, Pool).
std::vector<std::string> DiagramRows(const TBrd& b, TypeOfGame t, bool mirrored, bool swapColours);

// FEN paste: when `clip` is a FEN or Posizione tag line, reads it into b/side
// and returns true; any other text changes nothing.
bool PasteFen(std::string_view clip, TypeOfGame t, TBrd& b, TDColor& side);

}  // namespace veltra

namespace veltra {

// Why a position cannot arise in a game of the variant (empty when it can):
// a man standing on the row where it would have been crowned.
std::string ImpossiblePosition(const TBrd& b, TypeOfGame t);

// Strict reading for typed input: like FenToPosition, but fails with a message
// when the side is not "W:"/"B:", an item names no square of the variant, or
// the position cannot arise (ImpossiblePosition); b is then left as it was.
bool ReadFenStrict(TypeOfGame t, std::string_view text, TBrd& b, TDColor& side, std::string* error);

}  // namespace veltra
