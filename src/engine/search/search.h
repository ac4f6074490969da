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
#include <functional>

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

// Techniques of the newer search, each a bit of TSearchSettings::Techniques.
enum : unsigned {
  kTechHistory = 1u << 0,       // quiet moves ordered by killers and history
  kTechReductions = 1u << 1,    // late moves searched shallower first
  kTechAspiration = 1u << 2,    // the first root move searched in a narrow window
  kTechOnePly = 1u << 3,        // iterations one ply apart (else two)
  kTechProbes = 1u << 4,        // the reduced probes of the parameter file
  kTechShallowOrder = 1u << 5,  // ordering by a captures-only search of every move
  kTechFutility = 1u << 6,      // hopeless quiet moves next to the horizon skipped
  kTechDeepReductions = 1u << 7,  // reductions that grow with depth and move number (replace bit 2's)
  kTechHorizonOrder = 1u << 8,    // beyond the horizon, moves that offer no capture scored first
  kTechNoAlphaProbe = 1u << 9,    // the reduced probe below alpha left out
  kTechStrongReductions = 1u << 10,  // with bit 128: larger reductions
  kTechDefault = kTechHistory | kTechReductions | kTechAspiration | kTechOnePly | kTechProbes | kTechDeepReductions |
                 kTechHorizonOrder | kTechStrongReductions,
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
  // The search as first built ("classic search"): every variant then uses
  // it. Off, the variants listed by NewSearchFor use the newer search.
  bool Classic = false;
  // The techniques of the newer search in use (kTech... bits), for matches
  // that weigh one technique against the others.
  unsigned Techniques = kTechDefault;
};
extern TSearchSettings SearchSettings;

// Threads started for parallel siblings (statistics).
extern std::atomic<uint64_t> ThreadStartCounter;
// Search nodes visited (statistics; the benchmark's signature).
extern std::atomic<uint64_t> NodeCounter;

// A node limit for the search (0: none): the search stops once NodeCounter
// reaches it. Set by the caller before a search.
extern std::atomic<uint64_t> SearchNodeLimit;

// Whether the driver searches variant t with the newer search: not with the
// classic search set, and only for the variants where matches showed the
// newer search the stronger one.
bool NewSearchFor(TypeOfGame t);

class THash;

// What one thread of the newer search keeps from one search call to the
// next within a run of the driver: its move-ordering tables and where it
// reports. The driver owns one per thread.
struct TSearchWorker {
  static constexpr int kPlies = 128;
  THash* hash = nullptr;                       // the table (MainHash when null)
  const std::atomic<bool>* stop = nullptr;     // a stop of this thread alone (helpers)
  int32_t history[64][64];                     // [from][to] of quiet moves
  TBitBoard64 killers[kPlies][2];              // quiet moves that refuted a sibling, per ply
  uint8_t generation = 1;                      // marks the table entries of this run
  std::function<void()> tick;                  // called every few thousand nodes (progress)
  void Clear();
};

// The newer search of the node: a principal-variation search with a table
// kept between searches, killers and history, reductions of late moves and
// the parameter file's extensions and probes. Depth, ply, window and result
// mean what they mean in AlphaBeta64.
void SearchNew64(TSearchNode& node, TSearchWorker& worker, const TSearchHistory* history = nullptr);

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
