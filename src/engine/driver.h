// The search driver: turns the search into an engine.
//
// It takes the current position of a game, lists the root moves with the
// mailbox generator, searches them with growing depth (5, 7, 9, ...) until
// the depth or time budget is spent, keeps the best move first, extracts the
// principal variation, and publishes its progress in `SearchInfo`, which the
// user interface reads under `EngineLock`. The bitboard search serves the
// "Veltra 3.0" engine; the mailbox search the "Veltra 2.11" engine (the only
// one for Frisian and Canadian).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "engine/engine_file.h"
#include "engine/score_text.h"
#include "game/game.h"
#include "rules/movegen.h"

namespace veltra {

struct TSearchHistory;

inline constexpr const char* kEngineTypeBitboard = "Veltra 3.0";
inline constexpr const char* kEngineTypeMailbox = "Veltra 2.11";

// A principal variation: moves 1..Length of Mvs.
struct TPV {
  uint8_t Length = 0;
  std::array<TMove, 102> Mvs{};
};

struct TRootMoveInfo {
  std::string PVs;  // PV text
  TEval Eval;       // value window
  TPV PV;
  // Its lower bound is at least the first move's after the last iteration
  // (the results grid marks these moves).
  bool AsGoodAsFirst = false;
};

// The search information shown by the game window. Every write by the
// driver happens under EngineLock; the reader clears `Updated`.
struct TSearchInfo {
  std::string EngineType;     // "Veltra 3.0" or "Veltra 2.11" (set by the caller)
  std::string EngineNm;       // name of the parameter set in use (set by the caller)
  std::string Depth;          // current iteration depth
  std::string DepthProgress;  // " (3/9)"
  std::string Speed;          // "1234kN/s"
  std::string PV;             // principal variation of the best move
  std::string Time;           // elapsed seconds, "12.05"
  std::string Edb;            // "hits (files, MB MB)"
  uint16_t CurrentGamePos = 0;
  TEval Eval;                 // value window of the best move
  bool Updated = false;
  std::atomic<bool> AnalyseAll{false};  // set by the user interface: exact values for every root move
  uint8_t TotalMoves = 0;
  uint8_t CurrentMove = 0;
  TPV TempPV;
  std::array<TRootMoveInfo, kMaxMoves> Moves;
};

extern TSearchInfo SearchInfo;
extern std::mutex EngineLock;

// Searches the game's current position. `bestMove` receives the chosen move
// whenever the choice changes, written under EngineLock so that another
// thread can read it. Times in hundredths of a second.
void SearchDriver(const TGame& game, TMove& bestMove, uint8_t maxDepth, bool force, const TEngineParams& engine,
                  int64_t maxTime, int64_t targetTime);

// Gives the running search new limits, its time counted from now: it starts
// no iteration deeper than `maxDepth` nor after `targetTime` / 2, stops at
// `maxTime` (hundredths), and with `force` false ends after one iteration
// when only one move is legal. A search on the player's time becomes the
// engine's search for its move this way when the player makes the expected
// move. False when no search has taken its limits yet (it is starting, or
// none runs); the caller tries again.
bool RetimeSearch(uint8_t maxDepth, bool force, int64_t maxTime, int64_t targetTime);

// Value of the position after a root move for its side to move. With a
// history (the bitboard engine only), lines that repeat a position or reach
// the move limit score as draws.
int16_t RootSearch(const TBoard& board, int16_t alpha, int16_t beta, const int32_t excluded[2], uint8_t flip,
                   uint8_t depth, uint8_t ply, TypeOfGame t, uint8_t engine,
                   const TSearchHistory* history = nullptr);

// 1-based index among the bitboard moves of the root position of the
// position after `move`; 0 when none matches.
int BestMoveIndex64(const TBoard& root, TDColor side, const TMove& move, TypeOfGame t);

// Move-number prefix of half-move a: "12." for odd a, "12..." for even a
// when it is the first move of a text, else nothing.
std::string MoveNumberPrefix(int a, bool first);

}  // namespace veltra
