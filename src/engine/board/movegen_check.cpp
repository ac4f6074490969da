#include "engine/board/movegen_check.h"

#include <algorithm>
#include <tuple>
#include <vector>

#include "engine/board/bitboard.h"
#include "engine/board/movegen64.h"
#include "rules/movegen.h"
#include "rules/position_text.h"

namespace veltra {
namespace {

bool lessBoard(const TBitBoard64& a, const TBitBoard64& b) {
  return std::tie(a.w, a.b, a.k) < std::tie(b.w, b.b, b.k);
}

void sortUnique(std::vector<TBitBoard64>& v) {
  std::sort(v.begin(), v.end(), lessBoard);
  v.erase(std::unique(v.begin(), v.end()), v.end());
}

// The position of the engine form as FEN, `side` being the side that is W.
std::string fenOf(TBitBoard64 pos, TDColor side, TDColor toMove, TypeOfGame t) {
  if (side == black) FlipBit64(pos, t);
  TBrd b;
  Bit64toBoard(pos, b, t);
  return PositionToFen(b, toMove, t);
}

// splitmix64: a small generator whose sequence is the same on every platform.
uint64_t nextRandom(uint64_t& state) {
  uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// True when the side to move in `board` has a capture.
bool mustCapture(const TBoard& board, TDColor side, TypeOfGame t, TMoveList& scratch) {
  int count = 0;
  GenerateMoves(board, side, scratch, t, count);
  return count > 0 && scratch[0].lt > 0;
}

// A random move, most of the time one that gives the opponent no capture:
// games then last long enough to reach king endgames with many pieces.
int pickMove(const TBoard& board, TDColor side, const TMoveList& moves, int count, TypeOfGame t, uint64_t& state,
             TMoveList& scratch) {
  int pick = static_cast<int>(nextRandom(state) % static_cast<uint64_t>(count));
  if (nextRandom(state) % 8 == 0) return pick;
  for (int tries = 0; tries < 8; ++tries) {
    TBoard next = board;
    MakeMove(moves[pick], next, t);
    if (!mustCapture(next, Opponent(side), t, scratch)) return pick;
    pick = static_cast<int>(nextRandom(state) % static_cast<uint64_t>(count));
  }
  return pick;
}

}  // namespace

std::string CompareGenerators(const TBoard& board, TDColor side, TypeOfGame t) {
  TMoveList moves;
  int count = 0;
  GenerateMoves(board, side, moves, t, count);
  std::vector<TBitBoard64> expected;
  bool mailboxCaptures = false;
  for (int i = 0; i < count; ++i) {
    TBoard next = board;
    MakeMove(moves[i], next, t);
    TBitBoard64 pos;
    BoardToBit64(next, pos, t);
    if (side == black) FlipBit64(pos, t);
    expected.push_back(pos);
    mailboxCaptures |= moves[i].lt > 0;
  }

  TBitBoard64 pos;
  BoardToBit64(board, pos, t);
  if (side == black) FlipBit64(pos, t);
  MoveList64 list;
  int count64 = 0;
  GenerateMoves64(pos, list, count64, t);
  std::vector<TBitBoard64> got(list.begin(), list.begin() + count64);
  sortUnique(expected);
  sortUnique(got);

  const bool mustCapture = HasCapture64(pos, t) != 0;
  if (expected == got && mustCapture == mailboxCaptures) return {};
  std::string text = "position " + PositionToFen(board.b, side, t) + ": mailbox " + std::to_string(expected.size()) +
                     " positions, bitboard " + std::to_string(got.size());
  if (mustCapture != mailboxCaptures) text += mustCapture ? "; HasCapture64 set" : "; HasCapture64 empty";
  std::vector<TBitBoard64> only;
  std::set_difference(expected.begin(), expected.end(), got.begin(), got.end(), std::back_inserter(only), lessBoard);
  for (const auto& p : only) text += "\n  only mailbox: " + fenOf(p, side, Opponent(side), t);
  only.clear();
  std::set_difference(got.begin(), got.end(), expected.begin(), expected.end(), std::back_inserter(only), lessBoard);
  for (const auto& p : only) text += "\n  only bitboard: " + fenOf(p, side, Opponent(side), t);
  return text;
}

MovegenCheckResult CheckMovegenRandomGames(TypeOfGame t, int games, uint64_t seed, int maxPlies) {
  init64masks();
  MovegenCheckResult result;
  uint64_t state = seed;
  TMoveList moves;
  TMoveList scratch;
  for (int game = 0; game < games; ++game) {
    TBoard board = StartBoard(t);
    TDColor side = white;
    for (int ply = 0; ply < maxPlies; ++ply) {
      ++result.positions;
      const bool kings = std::any_of(board.b.begin(), board.b.end(), [](int8_t c) { return c == 2 || c == -2; });
      if (kings) ++result.kingPositions;
      const std::string diff = CompareGenerators(board, side, t);
      if (!diff.empty()) {
        if (result.mismatches++ == 0) result.firstMismatch = diff;
      }
      int count = 0;
      GenerateMoves(board, side, moves, t, count);
      if (count == 0) break;
      if (moves[0].lt > 0) ++result.captures;
      MakeMove(moves[pickMove(board, side, moves, count, t, state, scratch)], board, t);
      side = Opponent(side);
    }
  }
  return result;
}

}  // namespace veltra
