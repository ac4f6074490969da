#include "app/move_input.h"

#include <algorithm>
#include <vector>

namespace veltra {
namespace {

struct Candidate {
  int index;
  uint64_t matched;  // squares of the move already matched by a press (bit j: mv[j])
};

// From-square and landing squares of a capture, in order.
int capturePath(const TMove& m, std::array<uint8_t, kMaxCaptured + 1>& path) {
  const int jumps = m.lt <= kMaxCaptured ? m.lt : kMaxCaptured;
  path[0] = m.mv[0];
  for (int j = 1; j <= jumps; ++j) path[j] = m.mv[2 * j];
  return jumps + 1;
}

}  // namespace

TInputMarks InputMarksFor(const TClickRing& ring, const TMoveList& list, int count) {
  auto isOrigin = [&](uint8_t square) {
    for (int i = 0; i < count; ++i)
      if (list[i].mv[0] == square) return true;
    return false;
  };
  // 1. The latest press on an origin.
  int k = 0;
  for (; k < TClickRing::kSize && ring.Latest(k) != 0 && !isOrigin(ring.Latest(k)); ++k) {
  }
  if (k == TClickRing::kSize || ring.Latest(k) == 0) return {};
  const uint8_t origin = ring.Latest(k);
  // 2. Its moves that hold every later press.
  TInputMarks marks;
  for (int i = 0; i < count; ++i) {
    const TMove& m = list[i];
    if (m.mv[0] != origin) continue;
    const int used = m.lt <= kMaxCaptured ? m.SquaresUsed() : 2 * kMaxCaptured + 1;
    bool fits = true;
    for (int j = 0; j < k && fits; ++j) fits = std::find(m.mv.begin() + 1, m.mv.begin() + used, ring.Latest(j)) != m.mv.begin() + used;
    const int dest = m.Dest();
    if (fits && std::find(marks.Targets.begin(), marks.Targets.end(), dest) == marks.Targets.end()) marks.Targets.push_back(dest);
  }
  if (!marks.Targets.empty()) marks.Selected = origin;
  return marks;
}

int ResolveClickRing(const TClickRing& ring, const TMoveList& list, int count) {
  // 1. Every legal move is a candidate.
  std::vector<Candidate> candidates;
  candidates.reserve(count);
  for (int i = 0; i < count; ++i) candidates.push_back({i, 0});
  // 2. Back from the latest press, keep the moves that still have the square.
  std::vector<Candidate> kept;
  for (int k = 0; k < TClickRing::kSize; ++k) {
    const uint8_t square = ring.Latest(k);
    kept.clear();
    if (square != 0) {
      for (Candidate c : candidates) {
        const TMove& m = list[c.index];
        const int used = m.lt <= kMaxCaptured ? m.SquaresUsed() : 2 * kMaxCaptured + 1;
        for (int j = 0; j < used; ++j) {
          if (!(c.matched >> j & 1) && m.mv[j] == square) {
            c.matched |= uint64_t{1} << j;
            kept.push_back(c);
            break;
          }
        }
      }
    }
    candidates.swap(kept);
    if (candidates.size() <= 1) break;
  }
  if (candidates.size() == 1) return candidates[0].index;
  // 3. Captures: the from-square and the landing squares pressed in order.
  if (count > 0 && list[0].lt > 0) {
    std::array<uint8_t, kMaxCaptured + 1> path{};
    for (int i = 0; i < count; ++i) {
      const int n = capturePath(list[i], path);
      bool same = true;
      for (int k = 0; k < n && same; ++k) same = path[n - 1 - k] == ring.Latest(k);
      if (same) return i;
    }
  }
  return -1;
}

int LegalMoves(const TBoard& board, TDColor side, TypeOfGame t, TMoveList& list) {
  int count = 0;
  if (!IsValidVariant(t)) return 0;
  GenerateMoves(board, side, list, t, count);
  removedoublemoves(count, list, board, t);
  return count;
}

int8_t NextSetupPiece(int8_t code, int square, int button, TypeOfGame t) {
  if (button == 2) return 0;
  if (button != 0 && button != 1) return code;
  const int step = button == 0 ? 1 : -1;
  int v = code >= -2 && code <= 2 ? code : 0;
  for (int tries = 0; tries < 5; ++tries) {
    v += step;
    if (v > 2) v = -2;
    if (v < -2) v = 2;
    // A man on the row where it would be crowned is passed over.
    if (v == 1 && IsPromotionSquare(square, white, t)) continue;
    if (v == -1 && IsPromotionSquare(square, black, t)) continue;
    break;
  }
  return static_cast<int8_t>(v);
}

int TempoCount(const TBoard& board, TypeOfGame t) {
  if (!IsValidVariant(t)) return 0;
  const int perRow = SquaresPerRow(t);
  const int rows = Rules(t).SquareCount / perRow;
  int tempo = 0;
  for (int sq = 1; sq <= Rules(t).SquareCount; ++sq) {
    const int row = (sq - 1) / perRow;
    if (board.b[sq - 1] == 1) tempo += row;
    if (board.b[sq - 1] == -1) tempo -= rows - 1 - row;
  }
  return tempo;
}

std::string MaterialText(const TBoard& board, TypeOfGame t) {
  const TPieceCount c = CountPieces(board.b);
  auto side = [](int kings, int men) {
    return (kings > 0 ? std::to_string(kings) + "+" : std::string()) + std::to_string(men);
  };
  const int tempo = TempoCount(board, t);
  return " " + side(c.whiteKings, c.whiteMen) + " vs " + side(c.blackKings, c.blackMen) + "  (" +
         (tempo > 0 ? "+" : "") + std::to_string(tempo) + ")";
}

}  // namespace veltra
