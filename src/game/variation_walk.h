// The walk of a game's move tree that the RTF and HTML writers share.
//
// From a node, the line goes on through the first child (the main
// continuation); a node with more children writes, after the first child,
// its other children as alternatives: inline, as "( a ; b )" in style 2, when
// the line is inside a variation paragraph (style 1) and every alternative
// is a short line (one that goes on through single children to its end);
// otherwise each alternative is a paragraph "[ ... ]" one level deeper in
// style 1. A move needs its number ("12...") at the start of a line and
// after a branch. The main line is style 0.
//
// The walk keeps its place on an explicit stack, so a game whose variations
// nest a hundred thousand levels deep is written without exhausting the
// program's stack. It also keeps the positions around every move, so the
// writers can draw a diagram or a player entry without replaying the game.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/game.h"

namespace veltra {

// One move of the walk.
struct TWalkMove {
  int32_t node = 0;
  int style = 0;       // 0 main line, 1 variation paragraph, 2 inline variation
  int level = 0;       // nesting level of paragraphs (0 the main line)
  bool numberNeeded = false;
  int ply = 1;
  const TBoard* before = nullptr;  // the position the move is played from
  const TBoard* after = nullptr;   // the position after it
};

class TVariationWalker {
 public:
  virtual ~TVariationWalker() = default;
  virtual void OnMove(const TWalkMove& move) = 0;
  // A token without a move: "(", ";", ")" in style 2, "[" and "]" in style 1.
  virtual void OnToken(const char* token, int style, int level) = 0;
  // Paragraph alternatives at `level` (the level of the line they branch
  // from): the block begins before the first; each alternative's paragraph
  // opens before its "[" and closes after its "]".
  virtual void OnBlockStart(int /*level*/) {}
  virtual void OnParagraphOpen(int /*level*/) {}
  virtual void OnParagraphClose(int /*level*/) {}
};

// Walks the tree from the root (`kids` from ChildLists, `start` the start
// position). Moves the variant does not allow leave the position as it was.
void WalkVariations(const TGame& game, const std::vector<std::vector<int32_t>>& kids, const TBoard& start,
                    TVariationWalker& walker);

// A move's text with its number in front: "12." before a move of the side
// that moves first, "12..." before one of the other side when the move needs
// its number; ply 0 (a token) and other moves are returned as they are.
std::string NumberedMoveText(const TGame& game, const std::string& text, int ply, bool numberNeeded);

// The node starts a short line: it goes on through single children to its end.
bool StartsShortLine(const std::vector<std::vector<int32_t>>& kids, int32_t node);

}  // namespace veltra
