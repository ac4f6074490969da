// Legality of the moves of a stored game, for "Check database".
//
// A move of the tree is legal when its origin and landing squares are those
// of a legal move of its position (what the move texts compare). Quiet moves
// and single captures, nearly every move of real games, are answered by the
// engine's bitboard generator: such a move o-d is legal when one of the
// listed positions has the mover's piece moved from o to d and as many
// opposing pieces fewer as the move takes. That is several times quicker
// than listing the moves with their paths and notation flags. Captures of
// two pieces or more, and the variants the bitboard generator does not
// serve, compare the paths listed by the mailbox generator (without the
// notation flags). The two generators list the same positions for every
// position (movegen_check), so the answer is the same either way.
#include <algorithm>
#include <vector>

#include "database/db_maint.h"
#include "engine/board/bitboard.h"
#include "engine/board/movegen64.h"
#include "rules/movegen.h"

namespace veltra {

namespace {

// Bit of square `sq` (1-based) in the engine layout of a board of `squares`.
uint64_t squareBit(int sq, int squares) {
  switch (squares) {
    case 32: return uint64_t{1} << SquareToBit32[static_cast<size_t>(sq - 1)];
    case 40: return uint64_t{1} << SquareToBit40[static_cast<size_t>(sq - 1)];
    default: return uint64_t{1} << SquareToBit50[static_cast<size_t>(sq - 1)];
  }
}

// A position of the replay: the board, the side to move and, for the
// variants the bitboard generator serves, the same position as bit sets
// (white in w, black in b), kept up to date square by square.
struct TReplay {
  int32_t node;
  TDColor side;
  TBitBoard64 bits;
  TBoard board;
};

// Plays `m` (squares checked) in `r`: the board through MakeMove, the bit
// sets copied from the squares the move touched.
void playMove(const TMove& m, TReplay& r, TypeOfGame t, bool bitboard) {
  MakeMove(m, r.board, t);
  r.side = Opponent(r.side);
  if (!bitboard) return;
  const int squares = VariantRules[t].SquareCount;
  for (int i = 0; i < m.SquaresUsed(); ++i) {
    const int sq = m.mv[static_cast<size_t>(i)];
    const uint64_t bit = squareBit(sq, squares);
    const int8_t code = r.board.b[static_cast<size_t>(sq - 1)];
    r.bits.w = code > 0 ? r.bits.w | bit : r.bits.w & ~bit;
    r.bits.b = code < 0 ? r.bits.b | bit : r.bits.b & ~bit;
    r.bits.k = code == 2 || code == -2 ? r.bits.k | bit : r.bits.k & ~bit;
  }
}

// The legal moves of one position, found when a move of it is first tested.
// One object serves position after position (its lists are large).
class TPositionMoves {
 public:
  void Reset(const TReplay& r, TypeOfGame t, bool bitboard) {
    r_ = &r;
    t_ = t;
    bitboard_ = bitboard;
    count64_ = count_ = -1;
  }

  // `m` (its squares on the board) is a legal move of the position.
  bool Legal(const TMove& m) { return bitboard_ && m.lt <= 1 ? listed64(m) : pathListed(m); }

 private:
  // A quiet move or a single capture has its path in the position it leads
  // to: legal when a listed position has the mover's piece moved from the
  // origin to the landing square and m.lt opposing pieces fewer.
  bool listed64(const TMove& m) {
    if (count64_ < 0) {
      pos_ = r_->bits;
      if (r_->side == black) FlipBit64(pos_, t_);
      GenerateMoves64(pos_, list64_, count64_, t_);
    }
    const int squares = VariantRules[t_].SquareCount;
    uint64_t from = squareBit(m.mv[0], squares), to = squareBit(m.Dest(), squares);
    if (r_->side == black) {
      from = TurnSet64(from, VariantRules[t_].FlipShift);
      to = TurnSet64(to, VariantRules[t_].FlipShift);
    }
    const uint64_t after = (pos_.w & ~from) | to;
    const int opponents = PopCount64(pos_.b) - m.lt;
    return std::any_of(list64_.begin(), list64_.begin() + count64_, [after, opponents](const TBitBoard64& p) {
      return p.w == after && PopCount64(p.b) == opponents;
    });
  }

  // The origin and every landing square of `m` are those of a listed move
  // (the list holds mailbox cells).
  bool pathListed(const TMove& m) {
    if (count_ < 0) {
      TNewBoard nb;
      BoardToNewBoard(r_->board, nb, t_);
      GenerateNewBoardMoves(nb, r_->side, list_.list(), t_, count_);
    }
    for (int i = 0; i < count_; ++i) {
      const TMove& l = list_.list()[static_cast<size_t>(i)];
      if (l.lt != m.lt || CellSquare(l.mv[0], t_) != m.mv[0]) continue;
      bool same = true;
      if (l.lt == 0) {
        same = CellSquare(l.mv[1], t_) == m.mv[1];
      } else {
        for (int j = 1; j <= l.lt && same; ++j) {
          same = CellSquare(l.mv[static_cast<size_t>(2 * j)], t_) == m.mv[static_cast<size_t>(2 * j)];
        }
      }
      if (same) return true;
    }
    return false;
  }

  const TReplay* r_ = nullptr;
  TypeOfGame t_ = kRussian;
  bool bitboard_ = false;
  TBitBoard64 pos_;
  MoveList64 list64_;
  int count64_ = -1;
  TMoveListBuffer list_;
  int count_ = -1;
};

}  // namespace

bool GameMovesValid(const TGame& game) {
  static const bool tablesReady = init64masks();
  (void)tablesReady;
  const TypeOfGame t = game.Header.TypeOfGame;
  if (!IsValidVariant(t)) return false;
  const bool bitboard = IsBitboardVariant(t);
  const int32_t last = std::min<int32_t>(game.Header.LastMove, static_cast<int32_t>(game.Moves.size()) - 1);
  // Children of every node as one flat array (counting sort on the parent).
  thread_local std::vector<int32_t> start, fill, kids;
  start.assign(static_cast<size_t>(last) + 2, 0);
  int32_t inUse = 0;
  for (int32_t i = 1; i <= last; ++i) {
    const TMove& m = game.Moves[static_cast<size_t>(i)];
    if (m.free) continue;
    if (m.parent < 0 || m.parent > last || m.parent == i) return false;  // not in the tree
    ++start[static_cast<size_t>(m.parent) + 1];
    ++inUse;
  }
  for (size_t k = 1; k < start.size(); ++k) start[k] += start[k - 1];
  kids.assign(static_cast<size_t>(inUse), 0);
  fill.assign(start.begin(), start.end() - 1);
  for (int32_t i = 1; i <= last; ++i) {
    const TMove& m = game.Moves[static_cast<size_t>(i)];
    if (!m.free) kids[static_cast<size_t>(fill[static_cast<size_t>(m.parent)]++)] = i;
  }
  // Depth-first from the root: every move on the board, then legal. The
  // first child continues in place; the others wait on the stack.
  TReplay root{0, static_cast<TDColor>(game.Header.FirstMove & 1), {}, GameStartBoard(game)};
  if (bitboard) BoardToBit64(root.board, root.bits, t);
  thread_local std::vector<TReplay> todo;
  todo.assign(1, root);
  thread_local TPositionMoves legal;
  int32_t reached = 0;
  while (!todo.empty()) {
    TReplay here = todo.back();
    todo.pop_back();
    for (;;) {
      const int32_t from = start[static_cast<size_t>(here.node)], to = start[static_cast<size_t>(here.node) + 1];
      if (from == to) break;
      legal.Reset(here, t, bitboard);
      for (int32_t k = from; k < to; ++k) {
        const TMove& m = game.Moves[static_cast<size_t>(kids[static_cast<size_t>(k)])];
        if (!ValidMove(m, t) || !legal.Legal(m)) return false;
      }
      reached += to - from;
      if (reached > inUse) return false;  // a cycle of parents
      for (int32_t k = from + 1; k < to; ++k) {
        const int32_t child = kids[static_cast<size_t>(k)];
        todo.push_back(here);
        todo.back().node = child;
        playMove(game.Moves[static_cast<size_t>(child)], todo.back(), t, bitboard);
      }
      here.node = kids[static_cast<size_t>(from)];
      playMove(game.Moves[static_cast<size_t>(here.node)], here, t, bitboard);
    }
  }
  return reached == inUse;  // every move hangs from the root
}

}  // namespace veltra
