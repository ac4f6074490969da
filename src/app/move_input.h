// Moves from the user's presses and keys, the piece edit of the set-up
// mode, and the texts of the status bar.
//
// Presses on the board go into a ring of the last 41 squares. A move is
// found by walking back from the latest press and keeping the legal moves
// that contain each pressed square (each square of a move counts once), until
// at most one is left; ambiguous captures are then settled by the order of
// the presses: the from-square and every landing square, the latest press
// being the final landing square.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "rules/movegen.h"

namespace veltra {

struct TClickRing {
  static constexpr int kSize = 41;
  std::array<uint8_t, kSize> Squares{};  // 0 = empty entry
  int Pos = 0;                           // next entry to write

  void Push(uint8_t square) {
    Squares[Pos] = square;
    Pos = (Pos + 1) % kSize;
  }
  void Clear() { *this = TClickRing(); }
  // The k-th latest press (k = 0: the latest).
  uint8_t Latest(int k) const { return Squares[((Pos - 1 - k) % kSize + kSize) % kSize]; }
};

// The move the presses determine among the legal moves list[0..count-1]
// (duplicates already removed): its index, or -1 when none or several.
int ResolveClickRing(const TClickRing& ring, const TMoveList& list, int count);

// What the board marks while a move is being entered: the piece picked up
// (the latest press on the origin of a legal move, when the presses after it
// all lie on moves from there) and the squares its moves can end on.
struct TInputMarks {
  int Selected = 0;
  std::vector<int> Targets;
};
TInputMarks InputMarksFor(const TClickRing& ring, const TMoveList& list, int count);

// The longest text the user can type for a move; further keys are ignored.
inline constexpr size_t kMaxTypedMove = 128;

// The legal moves of the side to move with duplicate captures removed.
int LegalMoves(const TBoard& board, TDColor side, TypeOfGame t, TMoveList& list);

// The set-up mode's piece edit: the code after a press with `button` (0 left
// +1, 1 right -1, 2 middle empty) in the cycle empty -> white man -> white
// king -> black king -> black man -> empty. A man is never put on the row
// where it would be crowned: that code is passed over in the same direction.
int8_t NextSetupPiece(int8_t code, int square, int button, TypeOfGame t);

// Status bar panel 1: " 2+5 vs 6  (+3)": for each side its kings followed by
// "+" when it has kings, then its men; then the tempo (the rows of side 0's
// men counted from its first row, minus the same for side 1).
std::string MaterialText(const TBoard& board, TypeOfGame t);
int TempoCount(const TBoard& board, TypeOfGame t);

}  // namespace veltra
