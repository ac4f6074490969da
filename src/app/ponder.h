// Pondering in Play mode: after the engine's move, the engine searches on
// the player's time the position after the reply it expects (the second move
// of its principal variation). `TPonder` is the game window's record of it:
//
//   idle --Begin--> pondering on P --the player plays P------> hit (the running
//                                  |                            search becomes
//                                  |                            the engine's move)
//                                  +--another move, take-back,
//                                     new game, mode change,
//                                     set-up, end of game-----> miss (stopped)
//
// The window asks it what a player's move means (`Outcome`) and ends it; the
// engine workers do the searching (TEngineControl::StartPonder, PonderHit,
// StopPonder). A ponder search never plays a move by itself, never moves the
// clock and shows nothing until it is hit.
#pragma once

#include <cstdint>
#include <optional>

#include "game/game.h"

namespace veltra {

// The reply the engine expects after its move `played`: the second move of
// its line, when the line starts with `played` and that move is legal in the
// position after it (`after`, `toMove` to move).
std::optional<TMove> ExpectedReply(const TMove& played, const TMove* line, int lineLength, const TBoard& after,
                                   TDColor toMove, TypeOfGame t);

class TPonder {
 public:
  enum class Outcome { kNone, kHit, kMiss };

  // After the engine's move: pondering starts on `reply` when the option is
  // on, the window is in Play mode and the game goes on. `gameIndex` and the
  // game's current node (the engine's move) mark where it belongs. True when
  // the window is to start the ponder search.
  bool Begin(bool enabled, bool playMode, int gameIndex, const TGame& game, const std::optional<TMove>& reply);
  // What the game's current position means for a ponder search: kHit when
  // its last move is the expected reply to the engine's move, kMiss for any
  // other position while pondering, kNone when not pondering. Either way the
  // record is idle afterwards (on a hit the search is the engine's now).
  Outcome PlayerMoved(int gameIndex, const TGame& game);
  // Ends pondering (the search is stopped by the caller).
  void End() { active_ = false; }
  bool Active() const { return active_; }
  const TMove& Reply() const { return reply_; }
  int GameIndex() const { return game_; }
  int32_t Node() const { return node_; }

 private:
  bool active_ = false;
  int game_ = 0;
  int32_t node_ = 0;  // the engine's move
  TMove reply_;
};

}  // namespace veltra
