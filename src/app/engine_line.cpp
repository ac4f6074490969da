#include "app/engine_line.h"

#include <algorithm>

#include "app/move_input.h"
#include "rules/movegen.h"

namespace veltra {
namespace {

bool inUse(const TGame& g, int32_t node) {
  return node >= 0 && node < static_cast<int32_t>(g.Moves.size()) && (node == 0 || !g.Moves[node].free);
}

// The position at a node and its side to move; false when the node's chain
// of parents does not lead to the start.
bool positionAt(const TGame& g, int32_t node, TBoard& board, TDColor& side) {
  std::vector<int32_t> path;
  for (int32_t at = node; at != 0; at = g.Moves[at].parent) {
    if (!inUse(g, at) || path.size() >= g.Moves.size()) return false;
    path.push_back(at);
  }
  board = GameStartBoard(g);
  side = g.Header.FirstMove == black ? black : white;
  for (auto it = path.rbegin(); it != path.rend(); ++it) {
    MakeMove(g.Moves[*it], board, g.Header.TypeOfGame);
    side = Opponent(side);
  }
  return true;
}

}  // namespace

bool SameMoveSquares(const TMove& a, const TMove& b) {
  return a.lt == b.lt && a.lt <= kMaxCaptured && std::equal(a.mv.begin(), a.mv.begin() + a.SquaresUsed(), b.mv.begin());
}

int32_t AddEngineLine(TGame& game, int32_t node, const std::vector<TMove>& line) {
  TBoard board;
  TDColor side = white;
  if (!positionAt(game, node, board, side)) return 0;
  const TypeOfGame t = game.Header.TypeOfGame;
  int32_t at = node;
  for (const TMove& m : line) {
    TMoveList list;
    const int count = LegalMoves(board, side, t, list);
    const auto legal = std::find_if(list.begin(), list.begin() + count, [&](const TMove& l) { return SameMoveSquares(l, m); });
    if (legal == list.begin() + count) break;
    const int32_t added = AddMove(game, *legal, at);
    if (added == 0) break;
    MakeMove(*legal, board, t);
    side = Opponent(side);
    at = added;
  }
  return at == node ? 0 : at;
}

}  // namespace veltra
