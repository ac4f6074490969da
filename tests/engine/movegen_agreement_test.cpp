// The bitboard generator against the mailbox generator: random games and perft.
#include <gtest/gtest.h>

#include "engine/board/movegen_check.h"
#include "engine/board/perft64.h"
#include "rules/perft.h"
#include "rules/position_text.h"

namespace veltra {
namespace {

constexpr TypeOfGame kServed[] = {kRussian, kEnglish, kBrazilian, kPool,         kItalian,
                                  kInternational, kCzech, kSpanish, kSpantsiretti, kThai};

TEST(MovegenAgreement, RandomGamesWithKingEndgames) {
  for (TypeOfGame t : kServed) {
    // 48 games of up to 300 plies: a few thousand positions, a good part of
    // them from the king endgames that the games drift into.
    const MovegenCheckResult r = CheckMovegenRandomGames(t, 48, 0x5EED0000u + t, 300);
    EXPECT_EQ(r.mismatches, 0u) << VariantName(t) << "\n" << r.firstMismatch;
    EXPECT_GT(r.positions, 2000u) << VariantName(t);
    EXPECT_GT(r.kingPositions, r.positions / 4) << VariantName(t);
    EXPECT_GT(r.captures, 300u) << VariantName(t);
  }
}

TEST(MovegenAgreement, PerftEqualsMailboxPerft) {
  for (TypeOfGame t : kServed) {
    const int depth = VariantRules[t].SquareCount == 32 ? 6 : 5;
    const TBoard board = StartBoard(t);
    TBitBoard64 pos;
    BoardToBit64(board, pos, t);
    for (bool raw : {false, true}) {
      const uint64_t expected = Perft(board, white, depth, t, raw);
      EXPECT_EQ(Perft64(pos, depth, t, raw, false), expected) << VariantName(t) << " raw " << raw;
      EXPECT_EQ(Perft64(pos, depth, t, raw, true), expected) << VariantName(t) << " raw " << raw;
    }
  }
}

TEST(MovegenAgreement, PerftFromKingPositions) {
  struct Case {
    TypeOfGame t;
    const char* fen;
    int depth;
  };
  const Case cases[] = {
      {kRussian, "W:WKa1,Kc3,e3,g3,b2:BKh8,Kf6,b6,d6,a7,e7", 5},
      {kInternational, "B:WK46,K28,32,33,38,43:BK5,K19,17,18,12,8", 4},
      {kPool, "W:WKd4,c3,a3,g3:BKb8,f6,g7,h6,d6", 5},
      {kBrazilian, "B:WKa1,Kb2,c3:BKh8,Kg7,f6,d6", 5},
      {kThai, "W:WKa1,Kc3,e3:BKh8,f6,b6,d6", 6},
      {kItalian, "W:WKc1,Ke3,g3:BKf6,Kb6,d6,h6", 6},
      {kSpantsiretti, "W:WKa1,c3,e3:BKk8,f6,b6,d6", 5},
  };
  for (const Case& c : cases) {
    TBoard board;
    TDColor side;
    std::string error;
    ASSERT_TRUE(ReadFenStrict(c.t, c.fen, board.b, side, &error)) << c.fen << ": " << error;
    TBitBoard64 pos;
    BoardToBit64(board, pos, c.t);
    if (side == black) FlipBit64(pos, c.t);
    for (bool raw : {false, true}) {
      EXPECT_EQ(Perft64(pos, c.depth, c.t, raw, true), Perft(board, side, c.depth, c.t, raw)) << c.fen << " raw " << raw;
    }
  }
}

}  // namespace
}  // namespace veltra
