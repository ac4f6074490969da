#include <gtest/gtest.h>

#include "rules/mailbox_search.h"
#include "test_util.h"

namespace veltra {
namespace {

using testing::makeBoard;

TNewBoard mailbox(const TBoard& board, TypeOfGame t) {
  TNewBoard nb;
  BoardToNewBoard(board, nb, t);
  return nb;
}

TEST(MailboxSearch, StartPositionsEvaluateEven) {
  for (int t = 1; t <= kVariantCount; ++t) {
    const TypeOfGame v = static_cast<TypeOfGame>(t);
    const TNewBoard nb = mailbox(StartBoard(v), v);
    EXPECT_EQ(MailboxEval(white, nb, v), 0) << VariantName(v);
    EXPECT_EQ(MailboxEval(black, nb, v), 0) << VariantName(v);
  }
  // A white king on a1 against a black man on h8: 300 + 10*5/32 - (100 + 10*(5+40-40)/32).
  const TNewBoard nb = mailbox(makeBoard({{1, 2}, {32, -1}}), kRussian);
  EXPECT_EQ(MailboxEval(white, nb, kRussian), 301 - 101);
  EXPECT_EQ(MailboxEval(black, nb, kRussian), -(301 - 101));
}

TEST(MailboxSearch, DecidedResultsCarryThePly) {
  StopSearch = 0;
  // No piece to move: lost at once.
  EXPECT_EQ(MailboxSearch(mailbox(makeBoard({{32, -1}}), kRussian), -2000, 2000, kRussian, white, 5, 2), -1999);
  // White takes the last black man: Black has no move at ply 3.
  EXPECT_EQ(MailboxSearch(mailbox(makeBoard({{10, 1}, {14, -1}}), kRussian), -2000, 2000, kRussian, white, 5, 2),
            2001 - 3);
  // Canadian is searched like every other board.
  const TBoard canadian = makeBoard({{1, 2}, {7, -1}});
  EXPECT_GT(MailboxSearch(mailbox(canadian, kCanadian), -2000, 2000, kCanadian, white, 3, 2), 1900);
}

TEST(MailboxSearch, PrefersWinningMaterial) {
  StopSearch = 0;
  // White to move must take d4 and stays a man up.
  const TBoard board = makeBoard({{10, 1}, {14, -1}, {3, 1}, {32, -1}});
  const int16_t v = MailboxSearch(mailbox(board, kRussian), -2000, 2000, kRussian, white, 6, 2);
  EXPECT_GT(v, 50);
  EXPECT_LT(v, 1400);
}

// Kings everywhere: captures follow captures far past the depth limit, more
// chains than any search can walk. The time limit ends the search all the
// same, although no ordering pass (where the clock used to be read) runs.
TEST(MailboxSearch, TimeLimitEndsLongCaptureChains) {
  TBoard board;
  for (int s : {1, 3, 5, 12, 14, 21, 23, 25, 32, 34, 41, 43, 45, 47, 49, 28, 30}) board.b[s - 1] = 2;
  for (int s : {2, 4, 6, 7, 8, 9, 10, 11, 13, 15, 16, 17, 18, 19, 20, 22, 24, 26, 27, 29, 31, 33, 35, 36, 37}) {
    board.b[s - 1] = -2;
  }
  StopSearch = 0;
  SearchStartTime = NowHundredths();
  SearchTimeLimit = 20;
  EXPECT_EQ(MailboxSearch(mailbox(board, kInternational), -2000, 2000, kInternational, white, 5, 2), 0);
  EXPECT_EQ(StopSearch.load(), 1);
  StopSearch = 0;
  SearchTimeLimit = INT64_MAX / 4;
}

TEST(MailboxSearch, StopRequestEndsTheSearchAtOnce) {
  StopSearch = 1;
  EvalCounter = 0;
  EXPECT_EQ(MailboxSearch(mailbox(StartBoard(kInternational), kInternational), -2000, 2000, kInternational, white,
                          12, 2),
            0);
  // Only the first child of each level was visited.
  EXPECT_LT(EvalCounter.load(), 50u);
  StopSearch = 0;
}

TEST(MailboxSearch, SortByScoreIsASelectionSort) {
  TMoveList list;
  int16_t scores[4] = {5, 9, 5, 9};
  for (int i = 0; i < 4; ++i) list[i].mv[0] = static_cast<uint8_t>(i + 1);
  SortByScore(4, list, scores);
  EXPECT_EQ(list[0].mv[0], 2);
  EXPECT_EQ(list[1].mv[0], 4);
  // The exchange moved the first 5 behind the second one.
  EXPECT_EQ(list[2].mv[0], 3);
  EXPECT_EQ(list[3].mv[0], 1);
  EXPECT_EQ(scores[0], 9);
  EXPECT_EQ(scores[3], 5);
}

}  // namespace
}  // namespace veltra
