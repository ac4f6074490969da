// The engine's arrows: the squares of a capture's arrow on every board class,
// their canvas points under both orientations, which arrows a position shows,
// and the opponent's threat.
#include "app/board_arrows.h"

#include <gtest/gtest.h>

#include "rules/movegen.h"

namespace veltra {
namespace {

// A white man on cell (0,0) that can take the black men on (1,1) and (3,3).
TBoard doubleCapture(const TBoardGeometry& g) {
  TBoard b;
  b.b[SquareAtCell(g, 0, 0) - 1] = 1;
  b.b[SquareAtCell(g, 1, 1) - 1] = -1;
  b.b[SquareAtCell(g, 3, 3) - 1] = -1;
  return b;
}

TEST(BoardArrows, CaptureArrowsOnEveryBoardClass) {
  for (TypeOfGame t : {kRussian, kInternational, kSpantsiretti, kCanadian}) {
    SCOPED_TRACE(static_cast<int>(t));
    const TBoardGeometry g = BoardGeometryFor(t, false);
    const TBoard board = doubleCapture(g);
    TMoveList list;
    int count = 0;
    GenerateMoves(board, white, list, t, count);
    ASSERT_EQ(count, 1);
    ASSERT_EQ(list[0].lt, 2);
    const std::vector<int> expected{SquareAtCell(g, 0, 0), SquareAtCell(g, 2, 2), SquareAtCell(g, 4, 4)};
    EXPECT_EQ(ArrowSquares(list[0]), expected);
    for (bool reversed : {false, true}) {
      const std::vector<TArrowPoint> path = ArrowPath(g, expected, reversed);
      ASSERT_EQ(path.size(), 3u);
      for (size_t i = 0; i < path.size(); ++i) {
        EXPECT_EQ(PressToSquare(g, static_cast<int>(path[i].x), static_cast<int>(path[i].y), kBoardCanvas, reversed), expected[i]);
      }
      // White's first row is at the bottom unless the board is reversed.
      EXPECT_EQ(path[0].y > path[2].y, !reversed);
    }
    const std::vector<TBoardArrow> arrows = BoardArrows(board, white, t, {list[0]}, {});
    ASSERT_EQ(arrows.size(), 1u);
    EXPECT_EQ(arrows[0].Squares, expected);
  }
}

TEST(BoardArrows, QuietMoveArrowAndWhichArrowsShow) {
  TBoard start;
  const TBoardGeometry g = BoardGeometryFor(kRussian, false);
  start.b[SquareAtCell(g, 2, 2) - 1] = 1;
  start.b[SquareAtCell(g, 7, 7) - 1] = -1;
  TMoveList list;
  int count = 0;
  GenerateMoves(start, white, list, kRussian, count);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(ArrowSquares(list[0]).size(), 2u);
  EXPECT_EQ(ArrowSquares(list[0])[0], SquareAtCell(g, 2, 2));

  const std::vector<TMove> engine{list[1], list[0]};
  std::vector<TBoardArrow> a = BoardArrows(start, white, kRussian, engine, {});
  ASSERT_EQ(a.size(), 2u);
  EXPECT_EQ(a[0].Kind, TArrowKind::Best);
  EXPECT_EQ(a[0].Squares, ArrowSquares(list[1]));
  EXPECT_EQ(a[1].Kind, TArrowKind::Second);

  TArrowOptions off;
  off.Show = false;
  EXPECT_TRUE(BoardArrows(start, white, kRussian, engine, off).empty());
  TArrowOptions blind;
  blind.Blind = true;
  blind.Threat = true;
  EXPECT_TRUE(BoardArrows(start, white, kRussian, engine, blind).empty());
  // Moves of another position (here: Black's) are not drawn.
  EXPECT_TRUE(BoardArrows(start, black, kRussian, engine, {}).empty());
}

TEST(BoardArrows, ThreatIsTheOpponentsWinningMove) {
  const TBoardGeometry g = BoardGeometryFor(kRussian, false);
  TBoard b;
  b.b[SquareAtCell(g, 2, 2) - 1] = 1;   // White man on c3 ...
  b.b[SquareAtCell(g, 3, 3) - 1] = -1;  // ... attacked by the black man on d4
  b.b[SquareAtCell(g, 7, 7) - 1] = -1;
  b.b[SquareAtCell(g, 0, 0) - 1] = 1;   // a1 would take back on c3 ...
  EXPECT_FALSE(ThreatMove(b, white, kRussian).has_value());  // ... an exchange is no threat
  b.b[SquareAtCell(g, 0, 0) - 1] = 0;
  const std::optional<TMove> threat = ThreatMove(b, white, kRussian);
  ASSERT_TRUE(threat.has_value());
  EXPECT_EQ(threat->mv[0], SquareAtCell(g, 3, 3));
  EXPECT_EQ(threat->lt, 1);
  TArrowOptions withThreat;
  withThreat.Threat = true;
  const std::vector<TBoardArrow> a = BoardArrows(b, white, kRussian, {}, withThreat);
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0].Kind, TArrowKind::Threat);

  // A man that cannot be taken: no threat.
  TBoard quiet;
  quiet.b[SquareAtCell(g, 2, 2) - 1] = 1;
  quiet.b[SquareAtCell(g, 7, 7) - 1] = -1;
  EXPECT_FALSE(ThreatMove(quiet, white, kRussian).has_value());
}

}  // namespace
}  // namespace veltra
