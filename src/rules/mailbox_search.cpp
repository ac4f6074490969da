#include "rules/mailbox_search.h"

#include <chrono>
#include <utility>

namespace veltra {

std::atomic<int32_t> StopSearch{0};
std::atomic<uint64_t> EvalCounter{0};
std::atomic<int64_t> SearchStartTime{0};
std::atomic<int64_t> SearchTimeLimit{INT64_MAX / 4};  // no limit until a driver sets one

int64_t NowHundredths() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count() / 10;
}

namespace {
constexpr int16_t kWindow = 2000;
// Deepest ply searched: beyond it a position is scored as it stands, even
// with captures pending, as in the bitboard search.
constexpr int kHardPlyLimit = 98;
// Nodes between two looks at the clock.
constexpr uint32_t kClockInterval = 1024;
}  // namespace

int16_t MailboxEval(TDColor side, const TNewBoard& nb, TypeOfGame t) {
  CountEvaluation();
  const TVariantRules& r = VariantRules[t];
  const int n = r.SquareCount;
  const int mirror = r.FirstCell + r.LastCell;
  int whiteScore = 0, blackScore = 0;
  for (int i = r.FirstCell; i <= r.LastCell; ++i) {
    switch (nb[i]) {
      case 1: whiteScore += 100 + (10 * i) / n; break;
      case 2: whiteScore += 300 + (10 * i) / n; break;
      case -1: blackScore += 100 + (10 * (mirror - i)) / n; break;
      case -2: blackScore += 300 + (10 * (mirror - i)) / n; break;
      default: break;
    }
  }
  return static_cast<int16_t>(side == white ? whiteScore - blackScore : blackScore - whiteScore);
}

void SortByScore(int count, TMoveList& list, int16_t* scores) {
  for (int i = 0; i < count - 1; ++i) {
    int best = i;
    for (int j = i + 1; j < count; ++j) {
      if (scores[j] > scores[best]) best = j;
    }
    if (best != i) {
      std::swap(list[i], list[best]);
      std::swap(scores[i], scores[best]);
    }
  }
}

int16_t MailboxSearch(const TNewBoard& nb, int16_t alpha, int16_t beta, TypeOfGame t, TDColor side,
                      uint8_t depthLimit, uint8_t ply) {
  // The clock is read every so many nodes wherever they are: a long chain of
  // captures past the depth limit never reaches an ordering pass, and a time
  // limit must end it all the same.
  thread_local uint32_t nodes = 0;
  if (++nodes % kClockInterval == 0) CheckSearchTime();
  if (StopRequested()) return 0;
  // 1. The moves; none: the side to move has lost.
  TMoveListBuffer buffer;
  TMoveList& list = buffer.list();
  int count = 0;
  GenerateNewBoardMoves(nb, side, list, t, count);
  if (count == 0) return static_cast<int16_t>(ply - 2001);
  const TDColor other = Opponent(side);
  const uint8_t next = static_cast<uint8_t>(ply < 255 ? ply + 1 : 255);
  // 2. Move ordering by a one-ply search that still follows captures; the
  // time check of the search driver's limit goes with it.
  if (depthLimit > ply + 3) {
    CheckSearchTime();
    int16_t scores[kMaxMoves];
    for (int i = 0; i < count; ++i) {
      TNewBoard child = nb;
      MakeNewBoardMove(list[i], child, t);
      scores[i] = static_cast<int16_t>(-MailboxSearch(child, -kWindow, kWindow, t, other, next, next));
      if (StopRequested()) return 0;
    }
    SortByScore(count, list, scores);
  }
  // 3. The moves in order; at the depth limit only captures go on, and not
  // past the hard ply limit.
  const bool quietHere = list[0].lt == 0;
  const bool leaves = (ply >= depthLimit && quietHere) || ply >= kHardPlyLimit;
  int16_t best = alpha;
  for (int i = 0; i < count; ++i) {
    TNewBoard child = nb;
    MakeNewBoardMove(list[i], child, t);
    int16_t score;
    if (leaves) {
      score = static_cast<int16_t>(-MailboxEval(other, child, t));
    } else {
      score = static_cast<int16_t>(-MailboxSearch(child, static_cast<int16_t>(-beta), static_cast<int16_t>(-best), t,
                                                  other, depthLimit, next));
    }
    if (score > best) best = score;
    if (StopRequested()) return 0;
    if (best >= beta) break;
  }
  // 4.
  return best;
}

}  // namespace veltra
