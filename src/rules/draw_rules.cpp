#include "rules/draw_rules.h"

namespace veltra {

bool RepetitionRuleHolds(const std::vector<TBrd>& positions, TypeOfGame t) {
  if (positions.empty()) return false;
  const int needed = t == kItalian ? 3 : 2;
  const TBrd& current = positions.back();
  int seen = 0;
  // Positions an even number of moves back have the same side to move.
  for (size_t back = 2; back < positions.size(); back += 2) {
    if (positions[positions.size() - 1 - back] == current && ++seen >= needed) return true;
  }
  return false;
}

bool MoveLimitRuleHolds(int kingMoves, const TBrd& current, TypeOfGame t) {
  switch (t) {
    case kEnglish: return kingMoves >= 100;
    case kItalian: return kingMoves >= 80;
    case kFrisian: {
      if (kingMoves >= 40) return true;
      if (kingMoves < 14) return false;
      const TPieceCount c = CountPieces(current);
      return c.whiteMen == 0 && c.blackMen == 0 &&
             ((c.whiteKings == 2 && c.blackKings == 1) || (c.whiteKings == 1 && c.blackKings == 2));
    }
    default: return kingMoves >= 40;
  }
}

}  // namespace veltra
