#include "app/ponder.h"

#include "app/engine_line.h"
#include "app/move_input.h"

namespace veltra {

std::optional<TMove> ExpectedReply(const TMove& played, const TMove* line, int lineLength, const TBoard& after,
                                   TDColor toMove, TypeOfGame t) {
  if (line == nullptr || lineLength < 2 || !SameMoveSquares(line[0], played)) return std::nullopt;
  TMoveList list;
  const int count = LegalMoves(after, toMove, t, list);
  for (int i = 0; i < count; ++i) {
    if (SameMoveSquares(list[i], line[1])) return list[i];
  }
  return std::nullopt;
}

bool TPonder::Begin(bool enabled, bool playMode, int gameIndex, const TGame& game, const std::optional<TMove>& reply) {
  active_ = false;
  if (!enabled || !playMode || !reply || game.Header.Result != kResultNone) return false;
  active_ = true;
  game_ = gameIndex;
  node_ = game.CurMovPos;
  reply_ = *reply;
  return true;
}

TPonder::Outcome TPonder::PlayerMoved(int gameIndex, const TGame& game) {
  if (!active_) return Outcome::kNone;
  active_ = false;
  const int32_t at = game.CurMovPos;
  const bool inUse = at > 0 && at < static_cast<int32_t>(game.Moves.size()) && !game.Moves[at].free;
  if (gameIndex == game_ && inUse && game.Moves[at].parent == node_ && SameMoveSquares(game.Moves[at], reply_))
    return Outcome::kHit;
  return Outcome::kMiss;
}

}  // namespace veltra
