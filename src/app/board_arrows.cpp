#include "app/board_arrows.h"

#include <algorithm>

#include "rules/movegen.h"

namespace veltra {
namespace {

constexpr int kMan = 100, kKing = 300;
// Captures go on past the depth, up to this many plies.
constexpr int kMaxPly = 24;

bool sameMove(const TMove& a, const TMove& b) {
  if (a.lt != b.lt) return false;
  const int used = std::min(a.SquaresUsed(), static_cast<int>(a.mv.size()));
  return std::equal(a.mv.begin(), a.mv.begin() + used, b.mv.begin());
}

int material(const TBoard& board, TDColor side) { return MaterialValue(board, side); }

int search(const TBoard& board, TDColor side, TypeOfGame t, int depth, int ply, int alpha, int beta) {
  TMoveList list;
  int count = 0;
  GenerateMoves(board, side, list, t, count);
  if (count == 0) return -10000 + ply;  // no move: lost
  const bool captures = list[0].lt > 0;
  if ((depth <= 0 && !captures) || ply >= kMaxPly) return material(board, side);
  for (int i = 0; i < count && alpha < beta; ++i) {
    TBoard next = board;
    MakeMove(list[i], next, t);
    alpha = std::max(alpha, -search(next, Opponent(side), t, depth - 1, ply + 1, -beta, -alpha));
  }
  return alpha;
}

}  // namespace

int MaterialValue(const TBoard& board, TDColor side) {
  int v = 0;
  for (int8_t c : board.b) {
    if (c == 0 || c == 50) continue;
    const int worth = (c == 2 || c == -2) ? kKing : kMan;
    v += CellColor(c) == side ? worth : -worth;
  }
  return v;
}

std::vector<int> ArrowSquares(const TMove& m) {
  std::vector<int> squares{m.mv[0]};
  if (m.lt == 0) {
    squares.push_back(m.mv[1]);
    return squares;
  }
  const int jumps = std::min<int>(m.lt, kMaxCaptured);
  for (int i = 1; i <= jumps; ++i) squares.push_back(m.mv[2 * i]);
  return squares;
}

std::vector<TArrowPoint> ArrowPath(const TBoardGeometry& g, const std::vector<int>& squares, bool reversed) {
  std::vector<TArrowPoint> path;
  for (int s : squares) {
    const TCanvasRect r = SquareRect(g, s, reversed);
    path.push_back({r.x + r.w / 2.0, r.y + r.h / 2.0});
  }
  return path;
}

std::vector<TBoardArrow> BoardArrows(const TBoard& board, TDColor side, TypeOfGame t,
                                     const std::vector<TMove>& engineMoves, const TArrowOptions& options) {
  std::vector<TBoardArrow> arrows;
  if (!options.Show || options.Blind) return arrows;
  TMoveList list;
  int count = 0;
  GenerateMoves(board, side, list, t, count);
  for (size_t i = 0; i < engineMoves.size() && i < 2; ++i) {
    const bool legal = std::any_of(list.begin(), list.begin() + count, [&](const TMove& m) { return sameMove(m, engineMoves[i]); });
    if (!legal) continue;
    arrows.push_back({i == 0 ? TArrowKind::Best : TArrowKind::Second, ArrowSquares(engineMoves[i])});
  }
  if (options.Threat) {
    if (const std::optional<TMove> threat = ThreatMove(board, side, t)) arrows.push_back({TArrowKind::Threat, ArrowSquares(*threat)});
  }
  return arrows;
}

std::optional<TMove> ThreatMove(const TBoard& board, TDColor side, TypeOfGame t, int depth) {
  const TDColor other = Opponent(side);
  TMoveList list;
  int count = 0;
  GenerateMoves(board, other, list, t, count);
  const int now = material(board, other);
  std::optional<TMove> best;
  int bestValue = now + kMan / 2;  // a threat wins at least a man
  for (int i = 0; i < count; ++i) {
    TBoard next = board;
    MakeMove(list[i], next, t);
    const int v = -search(next, side, t, depth - 1, 1, -20000, -bestValue);
    if (v > bestValue) {
      bestValue = v;
      best = list[i];
    }
  }
  return best;
}

}  // namespace veltra
