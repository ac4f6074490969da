#include "app/board_geometry.h"

#include <gtest/gtest.h>

#include <set>

namespace veltra {
namespace {

struct PressCase {
  const char* what;
  TypeOfGame variant;
  bool jamaican;
  bool reversed;
  int boardSize;
  int x, y;
  int square;  // 0: ignored
};

TEST(BoardGeometry, PressesMapToSquares) {
  const PressCase cases[] = {
      // Bottom-left corner of every board class; reversed, it is the
      // highest-numbered square of the unreversed top row.
      {"8x8 bottom-left", kRussian, false, false, 920, 50, 870, 1},
      {"8x8 reversed bottom-left", kRussian, false, true, 920, 50, 870, 32},
      {"8x8 top-right", kRussian, false, false, 920, 870, 50, 32},
      {"10x10 bottom-left", kInternational, false, false, 920, 50, 870, 1},
      {"10x10 reversed bottom-left", kInternational, false, true, 920, 50, 870, 50},
      {"12x12 bottom-left", kCanadian, false, false, 920, 50, 870, 1},
      {"12x12 reversed bottom-left", kCanadian, false, true, 920, 50, 870, 72},
      {"10x8 bottom-left", kSpantsiretti, false, false, 920, 50, 790, 1},
      {"10x8 reversed bottom-left", kSpantsiretti, false, true, 920, 50, 790, 40},
      {"10x8 top row", kSpantsiretti, false, false, 920, 130, 130, 36},
      // The bands above and below the 10x8 board hold no squares.
      {"10x8 band above", kSpantsiretti, false, false, 920, 130, 100, 0},
      {"10x8 band below", kSpantsiretti, false, false, 920, 50, 800, 0},
      // Mirrored boards: square 1 at the right end of White's first row.
      {"Italian bottom-left is light", kItalian, false, false, 920, 50, 870, 0},
      {"Italian bottom-right", kItalian, false, false, 920, 870, 870, 1},
      {"Italian row 1", kItalian, false, false, 920, 50, 770, 8},
      {"Italian reversed bottom-left is light", kItalian, false, true, 920, 50, 870, 0},
      {"Italian reversed bottom-right", kItalian, false, true, 920, 870, 870, 32},
      {"Italian reversed, second cell", kItalian, false, true, 920, 150, 870, 29},
      {"Spanish bottom-right", kSpanish, false, false, 920, 870, 870, 1},
      {"Pool Jamaican bottom-right", kPool, true, false, 920, 870, 870, 1},
      {"Pool plain bottom-left", kPool, false, false, 920, 50, 870, 1},
      // Light squares and presses outside the playing area.
      {"light square", kRussian, false, false, 920, 150, 870, 0},
      {"left margin", kRussian, false, false, 920, 41, 870, 0},
      {"top margin", kRussian, false, false, 920, 50, 41, 0},
      {"right margin", kRussian, false, false, 920, 900, 870, 0},
      {"beyond the picture", kRussian, false, false, 920, -5, 2000, 0},
      // Scaled pictures: positions are scaled to the canvas and rounded.
      {"half size", kRussian, false, false, 460, 25, 435, 1},
      {"300 px, rounds onto the board", kRussian, false, false, 300, 14, 280, 1},
      {"300 px, rounds off the board", kRussian, false, false, 300, 13, 280, 0},
      {"no picture", kRussian, false, false, 0, 50, 50, 0},
  };
  for (const PressCase& c : cases) {
    const TBoardGeometry g = BoardGeometryFor(c.variant, c.jamaican);
    EXPECT_EQ(PressToSquare(g, c.x, c.y, c.boardSize, c.reversed), c.square) << c.what;
  }
}

TEST(BoardGeometry, BoardClasses) {
  struct Case {
    TypeOfGame variant;
    int columns, rows, cell, top;
  };
  for (const Case& c : {Case{kRussian, 8, 8, 105, 42}, Case{kSpantsiretti, 10, 8, 84, 126},
                        Case{kInternational, 10, 10, 84, 42}, Case{kCanadian, 12, 12, 70, 42}}) {
    const TBoardGeometry g = BoardGeometryFor(c.variant, false);
    EXPECT_EQ(g.Columns, c.columns);
    EXPECT_EQ(g.Rows, c.rows);
    EXPECT_EQ(g.Cell, c.cell);
    EXPECT_EQ(g.Top, c.top) << int(c.variant);
  }
  // Square 1 of the Russian board, normal and reversed.
  const TBoardGeometry g = BoardGeometryFor(kRussian, false);
  const TCanvasRect normal = SquareRect(g, 1, false);
  EXPECT_EQ(normal.x, 42);
  EXPECT_EQ(normal.y, 777);
  const TCanvasRect reversed = SquareRect(g, 1, true);
  EXPECT_EQ(reversed.x, 777);
  EXPECT_EQ(reversed.y, 42);
}

// Every square of every board, at two picture sizes and both orientations:
// its rectangle lies inside the playing area, no two squares share a cell,
// and a press on its centre gives the square back.
TEST(BoardGeometry, EverySquareRoundTrips) {
  for (int v = 1; v <= kVariantCount; ++v) {
    for (bool jamaican : {false, true}) {
      const TBoardGeometry g = BoardGeometryFor(static_cast<TypeOfGame>(v), jamaican);
      const int count = Rules(static_cast<TypeOfGame>(v)).SquareCount;
      int playable = 0;
      for (int r = 0; r < g.Rows; ++r)
        for (int c = 0; c < g.Columns; ++c) playable += IsPlayableCell(g, c, r);
      EXPECT_EQ(playable, count) << v;
      for (bool rev : {false, true}) {
        std::set<std::pair<int, int>> cells;
        for (int sq = 1; sq <= count; ++sq) {
          const TCanvasRect r = SquareRect(g, sq, rev);
          ASSERT_GE(r.x, 42);
          ASSERT_LE(r.x + r.w, 882);
          ASSERT_GE(r.y, g.Top);
          ASSERT_LE(r.y + r.h, g.Top + g.Rows * g.Cell);
          EXPECT_TRUE(cells.insert({r.x, r.y}).second) << v << " square " << sq;
          for (int size : {920, 517}) {
            const int x = (r.x + r.w / 2) * size / 920, y = (r.y + r.h / 2) * size / 920;
            EXPECT_EQ(PressToSquare(g, x, y, size, rev), sq) << v << " rev " << rev << " size " << size;
          }
        }
      }
    }
  }
}

TEST(BoardGeometry, CoordinateLabels) {
  const TBoardGeometry spants = BoardGeometryFor(kSpantsiretti, false);
  EXPECT_EQ(ColumnLabel(spants, 8), 'i');
  EXPECT_EQ(ColumnLabel(spants, 9), 'k');
  EXPECT_EQ(ColumnLabel(BoardGeometryFor(kInternational, false), 9), 'j');
  EXPECT_EQ(RowLabel(0), 1);
}

}  // namespace
}  // namespace veltra
