#include "app/move_input.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace veltra {
namespace {

TMove capture(std::initializer_list<int> squares) {
  TMove m;
  int i = 0;
  for (int sq : squares) m.mv[i++] = static_cast<uint8_t>(sq);
  m.lt = static_cast<uint8_t>((i - 1) / 2);
  return m;
}

TClickRing presses(std::initializer_list<int> squares) {
  TClickRing ring;
  for (int sq : squares) ring.Push(static_cast<uint8_t>(sq));
  return ring;
}

// Two captures over the same squares in another order: the squares alone
// cannot tell them apart, the order of the landing squares does.
TEST(ClickRing, OrderOfLandingSquaresSettlesCapturesOverTheSameSquares) {
  TMoveList list;
  list[0] = capture({1, 6, 10, 15, 19});  // 1 x 10 x 19
  list[1] = capture({1, 15, 19, 6, 10});  // 1 x 19 x 10
  EXPECT_EQ(ResolveClickRing(presses({1, 10, 19}), list, 2), 0);
  EXPECT_EQ(ResolveClickRing(presses({1, 19, 10}), list, 2), 1);
  EXPECT_EQ(ResolveClickRing(presses({1, 10}), list, 2), -1);
  // Older presses before the move's own do not matter; the ring wraps.
  TClickRing ring;
  for (int i = 0; i < 100; ++i) ring.Push(static_cast<uint8_t>(30));
  for (int sq : {1, 19, 10}) ring.Push(static_cast<uint8_t>(sq));
  EXPECT_EQ(ResolveClickRing(ring, list, 2), 1);
}

TEST(ClickRing, EmptyRingAndNoMovesDetermineNothing) {
  TMoveList list;
  list[0] = capture({1, 5});
  list[0].lt = 0;
  EXPECT_EQ(ResolveClickRing(TClickRing(), list, 1), -1);
  EXPECT_EQ(ResolveClickRing(presses({1}), list, 0), -1);
  EXPECT_EQ(ResolveClickRing(presses({7}), list, 1), -1);  // a square of no move
  EXPECT_EQ(ResolveClickRing(presses({1}), list, 1), 0);
}

TEST(SetupPiece, CycleSkipsMenOnTheirCrowningRow) {
  const struct {
    TypeOfGame t;
    int square, button;
    std::initializer_list<int> codes;  // starting from empty, press after press
  } cases[] = {
      {kRussian, 14, 0, {1, 2, -2, -1, 0}},   // the whole cycle on a middle square
      {kRussian, 14, 1, {-1, -2, 2, 1, 0}},   // right button: backwards
      {kRussian, 1, 0, {1, 2, -2, 0}},        // no black man on White's first row
      {kRussian, 4, 1, {-2, 2, 1, 0}},
      {kRussian, 29, 0, {2, -2, -1, 0}},      // no white man on the last row
      {kSpantsiretti, 5, 0, {1, 2, -2, 0}},
      {kSpantsiretti, 36, 0, {2, -2, -1, 0}},
      {kInternational, 46, 1, {-1, -2, 2, 0}},
      {kCanadian, 6, 0, {1, 2, -2, 0}},
      {kCanadian, 67, 0, {2, -2, -1, 0}},
      {kCanadian, 66, 0, {1, 2, -2, -1, 0}},
  };
  for (const auto& c : cases) {
    int8_t code = 0;
    for (int expected : c.codes) {
      code = NextSetupPiece(code, c.square, c.button, c.t);
      EXPECT_EQ(code, expected) << int(c.t) << " square " << c.square << " button " << c.button;
    }
  }
  EXPECT_EQ(NextSetupPiece(2, 14, 2, kRussian), 0);  // middle button: empty
}

TEST(StatusBar, MaterialWithKingsAndTempo) {
  TBoard b;
  b.b[0] = 1;    // white man, row 0
  b.b[13] = 1;   // white man on 14, row 3
  b.b[20] = 2;   // white king
  b.b[31] = -1;  // black man on 32, its row 0
  b.b[16] = -1;  // black man on 17, its row 3
  b.b[17] = -2;
  b.b[18] = -2;
  EXPECT_EQ(MaterialText(b, kRussian), " 1+2 vs 2+2  (0)");
  b.b[16] = 0;
  EXPECT_EQ(MaterialText(b, kRussian), " 1+2 vs 2+1  (+3)");
  b.b[13] = 0;
  EXPECT_EQ(MaterialText(b, kRussian), " 1+1 vs 2+1  (0)");
  b.b[0] = 0;
  b.b[20] = 0;
  b.b[5] = -1;  // black man on 6: row 1 from White, row 6 from Black
  EXPECT_EQ(MaterialText(b, kRussian), " 0 vs 2+2  (-6)");
}

}  // namespace
}  // namespace veltra
