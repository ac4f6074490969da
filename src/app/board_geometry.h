// Board picture geometry: where each square lies on the board canvas and
// which square a mouse press hits.
//
// The board is drawn on a square canvas of 920 x 920 pixels and shown scaled
// to `BoardSize` x `BoardSize`. The playing area starts 42 pixels from the
// left and top edges; its cells are 105 pixels on 8x8 boards, 84 on the 10x8
// and 10x10 boards and 70 on 12x12 boards, so every board class fills the
// same 840 pixels across. The 10x8 board (10 files, 8 ranks) is centred
// vertically: its rows start 126 pixels from the top, and the bands above
// and below it are painted in the window colour.
//
// Playable (dark) squares: on even rows (row 0 at the bottom, from White's
// side) the even columns, on odd rows the odd columns. Italian and Spanish
// boards, and the Pool board in Jamaican style, are mirrored: even rows use
// the odd columns and odd rows the even columns, and square 1 lies at the
// right end of White's first row. With the board reversed, White's side is
// at the top and the columns run from right to left.
#pragma once

#include "rules/variants.h"

namespace veltra {

inline constexpr int kBoardCanvas = 920;  // side of the canvas in pixels
inline constexpr int kBoardOrigin = 42;   // left and top edge of the playing area
inline constexpr int kBoardArea = 840;    // width of the playing area

// Mouse buttons as the square handler takes them.
enum TBoardButton : int { kButtonLeft = 0, kButtonRight = 1, kButtonMiddle = 2 };

struct TBoardGeometry {
  int Columns = 8;  // files
  int Rows = 8;     // ranks
  int Cell = 105;   // side of one cell in canvas pixels
  int Top = kBoardOrigin;  // canvas y of the top edge of the top row
  bool Mirrored = false;   // Italian, Spanish, Pool in Jamaican style
};

// A rectangle on the canvas.
struct TCanvasRect {
  int x = 0, y = 0, w = 0, h = 0;
};

// The geometry of a variant's board; `showJamaican` mirrors the Pool board.
TBoardGeometry BoardGeometryFor(TypeOfGame t, bool showJamaican);

// True when the cell at (column, row), counted from White's bottom-left
// corner, is a playable square.
bool IsPlayableCell(const TBoardGeometry& g, int column, int row);

// The internal square number of a playable cell; 0 for a light cell or a
// cell off the board.
int SquareAtCell(const TBoardGeometry& g, int column, int row);

// The cell (column, row from White's side) of internal square `square`.
void CellOfSquare(const TBoardGeometry& g, int square, int& column, int& row);

// The canvas rectangle of a cell, with the board drawn as seen: reversed puts
// White's side at the top.
TCanvasRect CellRect(const TBoardGeometry& g, int column, int row, bool reversed);
// The canvas rectangle of internal square `square`.
TCanvasRect SquareRect(const TBoardGeometry& g, int square, bool reversed);

// The square hit by a press at (x, y) on the board picture shown at
// `boardSize` x `boardSize` pixels; 0 when the press is outside the playing
// area or on a square that is not playable.
int PressToSquare(const TBoardGeometry& g, int x, int y, int boardSize, bool reversed);

// True when the pieces of side 0 are drawn with the black pictures: in
// English, and in Pool unless the board is set to White at the bottom, the
// side that moves first is called Black.
bool SideZeroDrawnBlack(TypeOfGame t, bool poolWhiteBottom);

// The label of a column (a, b, ...; the 10x8 board skips j) and of a row
// (1, 2, ...) for the coordinates drawn around the board.
char ColumnLabel(const TBoardGeometry& g, int column);
int RowLabel(int row);

}  // namespace veltra
