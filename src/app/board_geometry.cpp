#include "app/board_geometry.h"

#include <cmath>

namespace veltra {

namespace {

// Largest canvas offset inside the playing area that a press may have.
constexpr int kLastPressOffset = 835;

}  // namespace

TBoardGeometry BoardGeometryFor(TypeOfGame t, bool showJamaican) {
  TBoardGeometry g;
  if (!IsValidVariant(t)) return g;
  g.Columns = BoardFiles(t);
  g.Rows = BoardRanks(t);
  g.Cell = kBoardArea / g.Columns;  // 105, 84, 70
  // The 10x8 board is centred vertically: its eight rows start at 126.
  g.Top = kBoardOrigin + (g.Columns - g.Rows) * g.Cell / 2;
  g.Mirrored = t == kItalian || t == kSpanish || (t == kPool && showJamaican);
  return g;
}

bool IsPlayableCell(const TBoardGeometry& g, int column, int row) {
  if (column < 0 || column >= g.Columns || row < 0 || row >= g.Rows) return false;
  const bool evenRowColumn = (column % 2) == (row % 2);
  return g.Mirrored ? !evenRowColumn : evenRowColumn;
}

int SquareAtCell(const TBoardGeometry& g, int column, int row) {
  if (!IsPlayableCell(g, column, row)) return 0;
  if (g.Mirrored) return row * (g.Columns / 2) + (g.Columns - 1 - column) / 2 + 1;
  return row * (g.Columns / 2) + column / 2 + 1;
}

void CellOfSquare(const TBoardGeometry& g, int square, int& column, int& row) {
  const int perRow = g.Columns / 2;
  row = (square - 1) / perRow;
  const int k = (square - 1) % perRow;
  if (g.Mirrored)
    column = g.Columns - 1 - 2 * k - (row % 2);  // even rows: odd columns from the right
  else
    column = 2 * k + (row % 2);
}

TCanvasRect CellRect(const TBoardGeometry& g, int column, int row, bool reversed) {
  if (reversed) {
    column = g.Columns - 1 - column;
    row = g.Rows - 1 - row;
  }
  return {kBoardOrigin + column * g.Cell, g.Top + (g.Rows - 1 - row) * g.Cell, g.Cell, g.Cell};
}

TCanvasRect SquareRect(const TBoardGeometry& g, int square, bool reversed) {
  int column = 0, row = 0;
  CellOfSquare(g, square, column, row);
  return CellRect(g, column, row, reversed);
}

int PressToSquare(const TBoardGeometry& g, int x, int y, int boardSize, bool reversed) {
  if (boardSize <= 0) return 0;
  // 1. Canvas offsets from the playing area's corner.
  const double scale = static_cast<double>(kBoardCanvas) / boardSize;
  const int cx = static_cast<int>(std::lround(scale * x)) - kBoardOrigin;
  const int cy = static_cast<int>(std::lround(scale * y)) - kBoardOrigin;
  if (cx < 0 || cx > kLastPressOffset || cy < 0 || cy > kLastPressOffset) return 0;
  // 2. Column, and row counted from the bottom. The rows of the 10x8 board
  // start lower; a press in the bands above or below it hits no square.
  const int column = cx / g.Cell;
  const int rowTop = cy + kBoardOrigin - g.Top;
  if (rowTop < 0 || rowTop >= g.Rows * g.Cell) return 0;
  int row = (g.Rows - 1) - rowTop / g.Cell;
  // 3. Reversed board.
  int col = column;
  if (reversed) {
    col = (g.Columns - 1) - col;
    row = (g.Rows - 1) - row;
  }
  // 4, 5. Playable squares only, numbered as the board class numbers them.
  return SquareAtCell(g, col, row);
}

bool SideZeroDrawnBlack(TypeOfGame t, bool poolWhiteBottom) {
  return t == kEnglish || (t == kPool && !poolWhiteBottom);
}

char ColumnLabel(const TBoardGeometry& g, int column) {
  // The 10x8 board letters its files a..i, k (no j).
  if (g.Columns == 10 && g.Rows == 8 && column >= 9) return static_cast<char>('a' + column + 1);
  return static_cast<char>('a' + column);
}

int RowLabel(int row) { return row + 1; }

}  // namespace veltra
