// The alpha-beta search of the "Veltra 3.0" engine.
//
// A recursive negamax search on `TBitBoard64` positions, side W to move.
// Depth is counted in plies from the root (the driver starts at ply 2);
// moves at or beyond the depth are followed only when the side to move must
// capture (quiescence), and ply 99 is the hard limit. The parameters of the
// evaluation file switch on and tune single-move extensions and two
// reduced-depth null-window probes. The search consults the transposition
// and learning tables and the endgame databases, orders moves by hash moves
// and a shallow search, can search sibling moves near the root in parallel
// threads, and obeys a time limit through the global stop request.
//
// Scores: static scores lie in -1300..1300; a side without a move at ply p
// scores p - 2001; database results are +-1500 or +-(2001 - n); a size above
// 1400 is a decided result.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/board/bitboard.h"
#include "engine/eval/eval.h"
#include "rules/search_control.h"

namespace veltra {

// The argument of one search call; the callee writes `result`.
struct TSearchNode {
  TBitBoard64 position;       // W to move once `flip` has been applied
  int16_t alpha = -2000;      // window
  int16_t beta = 2000;
  uint8_t ply = 2;            // distance from the root
  uint8_t depth = 0;          // full-width search up to this ply
  uint8_t flip = 0;           // 1: turn the position before searching
  int32_t excluded[2] = {0, 0};  // database numbers the probe must not use
  TypeOfGame variant = 0;
  uint8_t moveNumber = 0;     // 1-based index of the move that led here
  int16_t result = 0;         // the value found, from the side to move here
};

// The game before the root of a search, as far as a line of the search can
// still repeat it: the positions of the run of non-capturing king moves that
// led to the root (men never go back, and a capture changes the material for
// good), and the draw rule that counts those moves. A line that returns to a
// position of the game or of its own, or that reaches the move limit, is a
// draw: the side that is ahead steers clear of it, so it makes progress
// instead of shuffling, and the side that is behind looks for it.
struct TSearchHistory {
  static constexpr int kMaxPositions = 101;
  // pos[i]: the position i plies before the root (pos[0] the root), each
  // seen from its side to move.
  TBitBoard64 pos[kMaxPositions];
  int count = 0;      // positions in pos
  int kingMoves = 0;  // non-capturing king moves in a row that led to the root
  int moveLimit = 0;  // that many king moves in a row draw the game (0: no limit)
};

// Settings the search reads (set by the settings layer).
struct TSearchSettings {
  int ThreadsCount = 1;      // search threads for siblings near the root
  bool UseLearning = true;   // the search consults the learning table
  bool Learning = true;      // self-teaching: deep results go to the learning table
  bool HashReplace = false;  // keep the transposition table between searches
  // The driver gives the search the game's history, so repetitions and the
  // move limit score as draws (off: the search sees no draw rule).
  bool DrawRules = true;
};
extern TSearchSettings SearchSettings;

// Threads started for parallel siblings (statistics).
extern std::atomic<uint64_t> ThreadStartCounter;
// Search nodes visited (statistics; the benchmark's signature).
extern std::atomic<uint64_t> NodeCounter;

// Searches the node and fills its result; returns at once (result 0) when
// the stop request is set. With a history, the node (at ply 2) is a position
// after a move from the history's root.
void AlphaBeta64(TSearchNode& node, const TSearchHistory* history = nullptr);

// Whether the condition code held by a search parameter holds at the node's
// ply and depth.
bool ConditionHolds(int parameterValue, const TSearchNode& node);

// Plain negamax without depth limit for combination hunting: on odd plies a
// side without a capture only tries moves that let the opponent capture.
int16_t CombinationSearch(const TBitBoard64& position, int16_t alpha, int16_t beta, TypeOfGame t, bool flip,
                          uint8_t ply);

}  // namespace veltra
