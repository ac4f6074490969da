// The layout of the game tree panel.
//
// The panel shows a game as wrapped text beside the board: "[#]" for the
// start position, the moves with their numbers and marks, the variations in
// brackets or parentheses, the comments and the result. `DoBuildGameTree`
// turns the game into a list of items, each a piece of text at a line and an
// x position, measured once in the panel font. Painting, scrolling, the
// highlight of the current move and the hit test work from that list alone
// and measure nothing.
//
// Geometry of the panel: the header takes the top 60 pixels; the tree area
// starts 10 pixels from the left; the layout width is the client width - 27
// (the margin and the 16-pixel scroll bar); a line is as high as a space in
// the normal style + 2.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "app/settings.h"
#include "game/game.h"
#include "platform/text_measure.h"

namespace veltra {

inline constexpr int kTreeMaxItems = 100000;   // the layout never holds more items
inline constexpr int kTreeHeaderHeight = 60;   // pixels above the tree area
inline constexpr int kTreeLeft = 10;           // x of the tree area in the panel
inline constexpr int kTreeWidthMargin = 27;    // client width - layout width
inline constexpr int kTreeIndentStep = 15;     // a bracketed variation line is indented this much more
inline constexpr int kTreeScrollBarWidth = 16;
inline constexpr int kTreeScrollBarTop = 61;

// What an item shows, which decides its style and colour.
enum TTreeAttrib : uint8_t {
  kTreeMainLine = 0,       // bold, GameColorMainLine
  kTreeFirstVariation = 1, // normal, GameColorSecondLine
  kTreeDeepVariation = 2,  // italic, GameColorThirdLine
  kTreeComment = 3,        // normal, GameColorComment
};

// One piece of text of the layout.
struct TTreeItem {
  std::string Text;      // UTF-8, as drawn
  int posstart = 0;      // x of the left edge in the tree area
  int posend = 0;        // posstart + width of the text
  int line = 0;          // from 0
  int32_t moverel = 0;   // the move the item stands for; 0 for items that are no move
  uint8_t attrib = kTreeMainLine;
  uint8_t flags = 0;     // the move's notation flags
};

// The settings the layout reads.
struct TGameTreeOptions {
  int Notation = 0;           // 0 Full, 1 Short, 2 Extra Short
  std::string TakeChar = ":"; // capture sign
  bool Line3InLine = true;    // simple sub-variations of a first-level variation in parentheses
  int ResType = 1;            // result style
  std::string CodePage = "CP1251";  // of the comments
};
TGameTreeOptions GameTreeOptions(const TSettings& s);

// The style an item is measured and drawn in.
TTextStyle TreeItemStyle(uint8_t attrib);

// The texts of the panel's header, still 8-bit.
struct TGameTreeHeader {
  std::string FNames;       // White - Black
  std::string FTournament;  // the event line
  std::string FGameNum;     // " 12 " for a game from a database, else empty
  bool FDel = false;        // the game is marked deleted
  bool FSel = false;        // the game is selected in the game list
};
TGameTreeHeader ReadGameHeader(const TGame& game);

class TGameTree {
 public:
  // Lays the game out for a panel of the given client size.
  void DoBuildGameTree(const TGame& game, const TGameTreeOptions& options, const TTextMeasure& measure,
                       int clientWidth, int clientHeight);

  const std::vector<TTreeItem>& GameTree() const { return items_; }
  int GameTreeSize() const { return static_cast<int>(items_.size()); }
  int32_t ShowInit() const { return showInit_; }
  // The game needed more than kTreeMaxItems items: the last item is "..."
  // and the rest, the result included, is left out.
  bool Truncated() const { return truncated_; }
  int LineHeight() const { return lineHeight_; }
  int LastLine() const { return items_.empty() ? 0 : items_.back().line; }
  // Whole lines the tree area shows (V).
  int VisibleLines() const { return visibleLines_; }

  // The scroll bar: shown when the lines do not fit; its positions run from
  // 0 to MaxShowLine, a page is V lines.
  bool ScrollBarVisible() const { return scrollBarVisible_; }
  int MaxShowLine() const { return maxShowLine_; }

  // The first line shown for a scroll position; with forceScroll, the line
  // that brings the first item of curMovPos into view (it becomes the first
  // line when above the view, the last line when below).
  int FirstVisibleLine(int scrollPos, bool forceScroll, int32_t curMovPos) const;
  // The items [first, second) to draw when firstLine is the first line shown.
  std::pair<int, int> ItemsToDraw(int firstLine) const;
  // The move of the item under (x, y): x relative to the tree area, y to
  // the panel. Items that are no move give 0 (the start position); no item,
  // or a point outside the lines shown, gives -1.
  int32_t GetMoveClick(int x, int y, int scrollPos) const;

 private:
  int firstItemOnLine(int line) const;

  std::vector<TTreeItem> items_;
  int32_t showInit_ = 0;
  bool truncated_ = false;
  int lineHeight_ = 1;
  int visibleLines_ = 0;
  bool scrollBarVisible_ = false;
  int maxShowLine_ = 0;
};

}  // namespace veltra
