#include "app/result_rules.h"

#include <algorithm>

#include "rules/draw_rules.h"
#include "rules/movegen.h"

namespace veltra {
namespace {

// The positions along the path: element i is the position after i moves.
std::vector<TBoard> pathPositions(const TGame& game, const std::vector<int32_t>& path) {
  std::vector<TBoard> boards;
  boards.reserve(path.size() + 1);
  boards.push_back(GameStartBoard(game));
  const TypeOfGame t = game.Header.TypeOfGame;
  for (int32_t node : path) {
    TBoard next = boards.back();
    if (IsValidVariant(t)) MakeMove(game.Moves[node], next, t);
    boards.push_back(next);
  }
  return boards;
}

bool isKing(int8_t code) { return code == 2 || code == -2; }

int kingMovesInRow(const TGame& game, const std::vector<int32_t>& path, const std::vector<TBoard>& boards) {
  int k = 0;
  for (size_t i = path.size(); i-- > 0;) {
    const TMove& m = game.Moves[path[i]];
    const int from = m.mv[0];
    if (m.lt != 0 || from < 1 || from > kMaxSquares || !isKing(boards[i].b[from - 1])) break;
    ++k;
  }
  return k;
}

}  // namespace

std::vector<int32_t> GamePath(const TGame& game) {
  std::vector<int32_t> path;
  const auto size = static_cast<int32_t>(game.Moves.size());
  for (int32_t i = game.CurMovPos; i > 0 && i < size && path.size() < game.Moves.size(); i = game.Moves[i].parent)
    path.push_back(i);
  std::reverse(path.begin(), path.end());
  return path;
}

bool RepetitionRuleHolds(const TGame& game) {
  const std::vector<TBoard> boards = pathPositions(game, GamePath(game));
  std::vector<TBrd> positions;
  positions.reserve(boards.size());
  for (const TBoard& b : boards) positions.push_back(b.b);
  return RepetitionRuleHolds(positions, game.Header.TypeOfGame);
}

int KingMovesInRow(const TGame& game) {
  const std::vector<int32_t> path = GamePath(game);
  return kingMovesInRow(game, path, pathPositions(game, path));
}

bool MoveLimitRuleHolds(const TGame& game) {
  const std::vector<int32_t> path = GamePath(game);
  const std::vector<TBoard> boards = pathPositions(game, path);
  return MoveLimitRuleHolds(kingMovesInRow(game, path, boards), boards.back().b, game.Header.TypeOfGame);
}

int GameEndCode(const TGame& game) {
  const TypeOfGame t = game.Header.TypeOfGame;
  if (!IsValidVariant(t)) return kGameGoesOn;
  if (DrawRuleHolds(game)) return kDrawn;
  TMoveListBuffer buffer;
  int count = 0;
  GenerateMoves(game.CurBoard, game.SideToMove, buffer.list(), t, count);
  if (count > 0) return kGameGoesOn;
  return game.SideToMove == white ? kBlackWon : kWhiteWon;
}

}  // namespace veltra
