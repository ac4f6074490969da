#include <gtest/gtest.h>

#include "rules/board.h"

namespace veltra {
namespace {

// Record sizes and field offsets are checked where the records are declared;
// here the squares a move uses, up to the largest capture and beyond it in a
// damaged record, which must never read past the move's square bytes.
TEST(Records, MoveSquaresInUse) {
  TMove m;
  m.mv[0] = 9;
  m.mv[1] = 13;
  EXPECT_EQ(m.Dest(), 13);
  EXPECT_EQ(m.SquaresUsed(), 2);
  for (uint8_t i = 0; i < m.mv.size(); ++i) m.mv[i] = i;
  m.lt = 2;
  EXPECT_EQ(m.Dest(), 4);
  EXPECT_EQ(m.SquaresUsed(), 5);
  m.lt = kMaxCaptured;
  EXPECT_EQ(m.Dest(), 50);
  EXPECT_LE(m.SquaresUsed(), static_cast<int>(m.mv.size()));
  m.lt = 200;
  EXPECT_EQ(m.Dest(), 50);
}

TEST(Records, PackStartPosition) {
  TPackedBoardNew packed;
  PackBoard(StartBoard(kRussian), packed);
  const TPackedBoardNew expected = {93, 93, 93, 93, 62, 62, 37, 31, 31, 31, 56, 62,
                                    62, 62, 62, 62, 62, 62, 62, 62, 62, 62, 62, 62};
  EXPECT_EQ(packed, expected);
}

TEST(Records, PackRoundTripsEveryBoard) {
  for (int t = 1; t <= kVariantCount; ++t) {
    TBoard board = StartBoard(static_cast<TypeOfGame>(t));
    board.b[0] = 2;
    board.b[VariantRules[t].SquareCount - 1] = -2;
    board.nmpiece = {5, 7};
    TPackedBoardNew packed;
    PackBoard(board, packed);
    TBrd back;
    UnpackBoard(packed, back);
    EXPECT_EQ(back, board.b) << t;
    if (VariantRules[t].SquareCount <= 50) {
      TPackedBoard old;
      PackBoardOld(board, old);
      UnpackBoardOld(old, back);
      EXPECT_EQ(back, board.b) << t;
    }
  }
}

TEST(Records, UnpackDamagedBytesGivesOnlyValidCodes) {
  TPackedBoardNew packed;
  packed.fill(255);
  TBrd b;
  UnpackBoard(packed, b);
  for (int8_t c : b) EXPECT_TRUE(c >= -2 && c <= 2);
}

TEST(Records, TurnBoardAndMove) {
  TBoard board = StartBoard(kRussian);
  board.b.fill(0);
  board.b[0] = 1;
  TBrd turned = board.b;
  TurnBoard(turned, kRussian);
  EXPECT_EQ(turned[31], -1);
  EXPECT_EQ(turned[0], 0);
  TurnBoard(turned, kRussian);
  EXPECT_EQ(turned, board.b);

  TMove m;
  m.lt = 1;
  m.mv[0] = 1;
  m.mv[1] = 6;
  m.mv[2] = 10;
  TurnMove(m, kRussian);
  EXPECT_EQ(m.mv[0], 32);
  EXPECT_EQ(m.mv[1], 27);
  EXPECT_EQ(m.mv[2], 23);
}

TEST(Records, MailboxLayout) {
  TNewBoard nb;
  BoardToNewBoard(StartBoard(kInternational), nb, kInternational);
  for (int cell : {13, 17, 20, 24, 26, 30, 33, 37}) EXPECT_EQ(nb[cell], 1) << cell;
  for (int cell : {18, 19, 25, 31, 32, 0, 12, 91}) EXPECT_EQ(nb[cell], kOffBoard) << cell;
  EXPECT_EQ(nb[26], 1);  // square 1 + 13 is square 11

  uint8_t cell = 40;
  CellToSquare(cell, kRussian);
  EXPECT_EQ(cell, 32);
  cell = 84;
  CellToSquare(cell, kCanadian);
  EXPECT_EQ(cell, 72);
  EXPECT_EQ(SquareCell(1, kInternational), 13);
  EXPECT_EQ(SquareCell(50, kInternational), 76);
  for (int s = 67; s <= 72; ++s) EXPECT_GT(SquareCell(s, kCanadian), VariantRules[kCanadian].HighRowBound);
  // Steps off the 8x8 board land on off-board cells.
  EXPECT_EQ(MailboxValid32[5 + 4], 0);
  EXPECT_EQ(MailboxValid32[40 + 5], 0);
  EXPECT_EQ(MailboxValid50[17 + 1], 0);
}

TEST(Records, NmpieceGoesToMailbox) {
  TBoard board;
  board.b[9] = 2;
  board.nmpiece = {10, 0};
  board.nmcount = {3, 1};
  TNewBoard nb;
  BoardToNewBoard(board, nb, kFrisian);
  EXPECT_EQ(nb[92], SquareCell(10, kFrisian));
  EXPECT_EQ(nb[93], 0);
  EXPECT_EQ(nb[94], 3);
  EXPECT_EQ(nb[95], 1);
}

TEST(Records, StartPositionsAndCensus) {
  const TPieceCount thai = CountPieces(StartPosition(kThai));
  EXPECT_EQ(thai.whiteMen, 8);
  EXPECT_EQ(thai.blackMen, 8);
  EXPECT_EQ(StartPosition(kThai)[24], -1);
  const TPieceCount canadian = CountPieces(StartPosition(kCanadian));
  EXPECT_EQ(canadian.whitePieces, 30);
  EXPECT_EQ(canadian.blackPieces, 30);
  EXPECT_EQ(canadian.allPieces, 60);
  const TPieceCount sp = CountPieces(StartPosition(kSpantsiretti));
  EXPECT_EQ(sp.whiteMen, 15);
}

TEST(Records, ValidMove) {
  TMove m;
  m.mv[0] = 9;
  m.mv[1] = 0;
  EXPECT_FALSE(ValidMove(m, kRussian));
  m.mv[1] = 13;
  EXPECT_TRUE(ValidMove(m, kRussian));
  m.mv[1] = 33;
  EXPECT_FALSE(ValidMove(m, kRussian));
  EXPECT_TRUE(ValidMove(m, kInternational));
  m.lt = 26;
  EXPECT_FALSE(ValidMove(m, kInternational));
}

}  // namespace
}  // namespace veltra
