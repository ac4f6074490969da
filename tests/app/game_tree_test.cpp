#include "app/game_tree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace veltra {
namespace {

// Every character 5 pixels wide, lines 10 pixels high: an item at x is at
// column x / 5 of the pictures below, and the 15-pixel indent is 3 columns.
constexpr int kCharWidth = 5;
constexpr int kLineHeight = 10;

// Spanish squares are shown as their own numbers, so a move is "12-16".
TGame newGame() {
  TGame g;
  ClearGame(g, kSpanish);
  return g;
}

int32_t add(TGame& g, int32_t parent, int from, int to, bool isMain = true) {
  TMove m;
  m.mv[0] = static_cast<uint8_t>(from);
  m.mv[1] = static_cast<uint8_t>(to);
  return AppendMove(g, m, parent, isMain);
}

TGameTreeOptions shortNotation() {
  TGameTreeOptions o;
  o.Notation = 1;
  o.ResType = 0;
  return o;
}

// Client width for a layout width of `columns` characters.
int clientWidth(int columns) { return columns * kCharWidth + kTreeWidthMargin; }
// Client height showing `lines` lines.
int clientHeight(int lines) { return kTreeHeaderHeight + lines * kLineHeight; }

TGameTree layout(const TGame& g, int columns = 80, int lines = 40, const TGameTreeOptions& o = shortNotation()) {
  TGameTree tree;
  tree.DoBuildGameTree(g, o, TFixedTextMeasure(kCharWidth, kLineHeight), clientWidth(columns), clientHeight(lines));
  return tree;
}

// The layout as lines of text, each item at its column.
std::vector<std::string> picture(const TGameTree& tree) {
  std::vector<std::string> lines;
  for (const TTreeItem& item : tree.GameTree()) {
    if (static_cast<int>(lines.size()) <= item.line) lines.resize(item.line + 1);
    std::string& l = lines[item.line];
    const size_t column = static_cast<size_t>(item.posstart / kCharWidth);
    EXPECT_GE(column, l.size()) << "items overlap: " << item.Text;
    l.resize(std::max(l.size(), column), ' ');
    l += item.Text;
  }
  return lines;
}

const TTreeItem& itemOf(const TGameTree& tree, const std::string& text) {
  for (const TTreeItem& item : tree.GameTree()) {
    if (item.Text == text) return item;
  }
  ADD_FAILURE() << "no item " << text;
  static const TTreeItem none;
  return none;
}

// Middle of an item as a press on the panel would give it (x in the tree
// area, y in the panel) with the view starting at line `first`.
std::pair<int, int> pressOn(const TTreeItem& item, int first = 0) {
  return {(item.posstart + item.posend) / 2, kTreeHeaderHeight + (item.line - first) * kLineHeight + 3};
}

TEST(TreeLayout, EmptyGameShowsStartAndResult) {
  struct Case {
    int resType, result;
    const char* line;
  };
  for (const Case c : {Case{0, 0, "[#]  *"}, Case{0, 2, "[#]  ="}, Case{1, 2, "[#]  1-1"}, Case{1, 5, "[#]  0-2t"}}) {
    TGame g = newGame();
    g.Header.Result = static_cast<uint8_t>(c.result);
    TGameTreeOptions o = shortNotation();
    o.ResType = c.resType;
    const TGameTree tree = layout(g, 80, 40, o);
    EXPECT_EQ(picture(tree), std::vector<std::string>{c.line});
    EXPECT_EQ(tree.GameTree()[0].attrib, kTreeMainLine);
    EXPECT_FALSE(tree.ScrollBarVisible());
  }
}

TEST(TreeLayout, MoveNumbersFollowTheFirstSideAndTheNumbering) {
  struct Case {
    uint8_t firstMove, numerationFrom;
    const char* line;
  };
  for (const Case c : {Case{white, 0, "[#] 1.12-16 21-17 2.9-13  *"}, Case{black, 0, "[#] 1...12-16 2.21-17 9-13  *"},
                       Case{white, 10, "[#] 6.12-16 21-17 7.9-13  *"}, Case{black, 9, "[#] 6.12-16 21-17 7.9-13  *"}}) {
    TGame g = newGame();
    g.Header.FirstMove = c.firstMove;
    g.Header.NumerationFrom = c.numerationFrom;
    add(g, add(g, add(g, 0, 12, 16), 21, 17), 9, 13);
    EXPECT_EQ(picture(layout(g)), std::vector<std::string>{c.line}) << int{c.firstMove} << " " << int{c.numerationFrom};
  }
}

TEST(TreeLayout, MarksFollowTheMoveAndFullNotationPads) {
  TGame g = newGame();
  const int32_t a = add(g, 0, 5, 9);
  const int32_t b = add(g, a, 21, 17);
  SetMark(g, a, 1, 2);  // !
  SetMark(g, a, 2, 1);  // +-
  SetMark(g, b, 2, 6);  // x
  TGameTreeOptions o = shortNotation();
  o.Notation = 0;
  EXPECT_EQ(picture(layout(g, 80, 40, o)), std::vector<std::string>{"[#] 1.05-09!+- 21-17 x  *"});
}

TEST(TreeLayout, CommentsWrapAtTheLastBreakThatFits) {
  struct Case {
    const char* comment;
    std::vector<std::string> picture;
  };
  const Case cases[] = {
      // Broken after the blank and after the comma; the next move goes on
      // on the comment's last line.
      {"This is a long comment, which wraps.",
       {"[#] 1.12-16 This is ", "a long comment, ", "which wraps. 21-17", " *"}},
      // No break character: cut where the width ends.
      {"abcdefghijklmnopqrstuvwxyz0123456789", {"[#] 1.12-16 abcdefgh", "ijklmnopqrstuvwxyz01", "23456789 21-17  *"}},
      // Control characters count as blanks; blanks around the pieces go.
      {"one\ttwo\r\n   three-four", {"[#] 1.12-16 one two ", "three-four 21-17  *"}},
  };
  for (const Case& c : cases) {
    TGame g = newGame();
    const int32_t a = add(g, 0, 12, 16);
    add(g, a, 21, 17);
    g.CommentsAft[a] = c.comment;
    const TGameTree tree = layout(g, 20);
    EXPECT_EQ(picture(tree), c.picture) << c.comment;
    EXPECT_EQ(tree.GameTree()[2].attrib, kTreeComment);
    EXPECT_EQ(tree.GameTree()[2].moverel, 0);
  }
  // A line already full to its edge: the comment starts on the next line
  // instead of putting a character past the edge (under the scroll bar).
  TGame g = newGame();
  const int32_t b = add(g, add(g, 0, 12, 16), 21, 17);
  g.CommentsAft[b] = "note";
  const TGameTree tree = layout(g, 18);
  EXPECT_EQ(picture(tree), (std::vector<std::string>{"[#] 1.12-16 21-17", "note  *"}));
}

TEST(TreeLayout, GameCommentsAndCommentsBeforeAMove) {
  TGame g = newGame();
  const int32_t a = add(g, 0, 12, 16);
  g.CommentsBef[0] = "Intro";
  g.CommentsAft[0] = "Game";
  g.CommentsBef[a] = "Before";
  EXPECT_EQ(picture(layout(g)), std::vector<std::string>{"Intro [#] Game Before 1.12-16  *"});
}

// 1.12-16 21-17 2.9-13, with the variation 1...22-18 2.10-14, which has the
// sub-variations 2.11-15 and 2.7-11 (a further move 20-16 after 2.7-11 when
// `deepSub` is set, so that sub-variation has a branch of its own).
TGame variationGame(bool deepSub) {
  TGame g = newGame();
  const int32_t a = add(g, 0, 12, 16);
  add(g, add(g, a, 21, 17), 9, 13);
  const int32_t v = add(g, a, 22, 18, false);
  add(g, v, 10, 14);
  add(g, v, 11, 15, false);
  const int32_t w = add(g, v, 7, 11, false);
  if (deepSub) {
    add(g, w, 20, 16);
    add(g, w, 19, 15, false);
  }
  return g;
}

TEST(TreeLayout, VariationsInBlocksAndInline) {
  struct Case {
    bool line3InLine, deepSub;
    std::vector<std::string> picture;
    uint8_t subAttrib;  // of the sub-variation's move 2.11-15
  };
  const Case cases[] = {
      {true, false, {"[#] 1.12-16 21-17", "   [ 1...22-18 2.10-14 ( 2.11-15 ; 2.7-11 ) ]", "2.9-13  *"},
       kTreeDeepVariation},
      {false,
       false,
       {"[#] 1.12-16 21-17", "   [ 1...22-18 2.10-14", "      [ 2.11-15 ]", "      [ 2.7-11 ]", "   ]", "2.9-13  *"},
       kTreeDeepVariation},
      {true,
       true,
       {"[#] 1.12-16 21-17", "   [ 1...22-18 2.10-14", "      [ 2.11-15 ]", "      [ 2.7-11 20-16 ( 2...19-15 ) ]",
        "   ]", "2.9-13  *"},
       kTreeFirstVariation},
  };
  for (const Case& c : cases) {
    TGameTreeOptions o = shortNotation();
    o.Line3InLine = c.line3InLine;
    const TGameTree tree = layout(variationGame(c.deepSub), 80, 40, o);
    EXPECT_EQ(picture(tree), c.picture) << c.line3InLine << c.deepSub;
    EXPECT_EQ(itemOf(tree, "1...22-18").attrib, kTreeFirstVariation);
    EXPECT_EQ(itemOf(tree, "2.11-15").attrib, c.subAttrib);
    EXPECT_EQ(itemOf(tree, "2.9-13").attrib, kTreeMainLine);
  }
}

// A variation inside a variation inside ... `depth` levels deep.
TGame nestedGame(int depth) {
  TGame g = newGame();
  int32_t node = add(g, 0, 12, 16);
  for (int i = 0; i < depth; ++i) {
    add(g, node, 21, 17);
    node = add(g, node, 22, 18, false);
  }
  return g;
}

TEST(TreeLayout, DeepVariationsStayInsideTheWidth) {
  // Indenting 15 pixels a level would run past the panel (or, kept in a
  // byte, jump back to the left); it stops at half the width.
  const int columns = 60;
  const TGameTree tree = layout(nestedGame(40), columns);
  int lastIndent = 0;
  for (const TTreeItem& item : tree.GameTree()) {
    if (item.Text != "[") continue;
    EXPECT_GE(item.posstart, lastIndent);
    EXPECT_LE(item.posstart, columns * kCharWidth / 2);
    lastIndent = item.posstart;
  }
  EXPECT_EQ(lastIndent, 150);
  EXPECT_FALSE(tree.Truncated());
}

// A main line of `moves` moves, four to a line at 24 columns.
TGame longGame(int moves) {
  TGame g = newGame();
  int32_t node = 0;
  for (int i = 0; i < moves; ++i) node = add(g, node, 12 + i % 2, 16 + i % 2);
  return g;
}

TEST(TreeLayout, ScrollingBringsTheCurrentMoveIntoView) {
  const TGame g = longGame(80);  // three moves a line at 24 columns
  const TGameTree tree = layout(g, 24, 5);
  ASSERT_TRUE(tree.ScrollBarVisible());
  EXPECT_EQ(tree.VisibleLines(), 5);
  EXPECT_EQ(tree.MaxShowLine(), tree.LastLine() - 5 + 1);

  const TTreeItem& move = itemOf(tree, "26.12-16");
  const int32_t current = move.moverel;
  const int line = move.line;
  ASSERT_EQ(current, 51);
  ASSERT_GT(line, 5);
  ASSERT_LT(line, tree.MaxShowLine());
  // Below the view: it becomes the last line shown.
  EXPECT_EQ(tree.FirstVisibleLine(0, true, current), line - 4);
  // Above the view: it becomes the first line.
  EXPECT_EQ(tree.FirstVisibleLine(tree.MaxShowLine(), true, current), line);
  // In the view, or without forcing: the scroll position stays (within range).
  EXPECT_EQ(tree.FirstVisibleLine(line - 2, true, current), line - 2);
  EXPECT_EQ(tree.FirstVisibleLine(1000, false, current), tree.MaxShowLine());

  const auto [from, to] = tree.ItemsToDraw(line - 4);
  EXPECT_EQ(tree.GameTree()[from].line, line - 4);
  EXPECT_EQ(tree.GameTree()[to - 1].line, line);
  EXPECT_EQ(tree.GameTree()[to].line, line + 1);

  // A panel that holds every line hides the scroll bar and draws everything.
  const TGameTree tall = layout(g, 24, 100);
  EXPECT_FALSE(tall.ScrollBarVisible());
  EXPECT_EQ(tall.FirstVisibleLine(7, true, current), 0);
  EXPECT_EQ(tall.ItemsToDraw(0), std::make_pair(0, tall.GameTreeSize()));
}

TEST(TreeLayout, PressesFindTheMoveUnderThem) {
  TGame g = newGame();
  const int32_t a = add(g, 0, 12, 16);
  const int32_t b = add(g, a, 21, 17);
  g.CommentsAft[a] = "A comment";
  for (int32_t i = 0, n = b; i < 30; ++i) n = add(g, n, 9, 13);
  const TGameTree tree = layout(g, 80, 1);
  ASSERT_TRUE(tree.ScrollBarVisible());
  struct Case {
    const char* item;
    int32_t move;
  };
  for (const Case c : {Case{"[#]", 0}, Case{"1.12-16", a}, Case{"A comment", 0}, Case{"21-17", b}, Case{" *", 0}}) {
    const TTreeItem& item = itemOf(tree, c.item);
    const auto [x, y] = pressOn(item, item.line);
    EXPECT_EQ(tree.GetMoveClick(x, y, item.line), c.move) << c.item;
    EXPECT_EQ(tree.GetMoveClick(item.posstart, y, item.line), c.move) << c.item;
    EXPECT_EQ(tree.GetMoveClick(item.posend, y, item.line), c.move) << c.item;
  }
  const TTreeItem& first = itemOf(tree, "1.12-16");
  const auto [x, y] = pressOn(first);
  EXPECT_EQ(tree.GetMoveClick(first.posend + 2, y, 0), -1);  // between two items
  EXPECT_EQ(tree.GetMoveClick(x, kTreeHeaderHeight, 0), -1);  // the header
  EXPECT_EQ(tree.GetMoveClick(x, y + kLineHeight, 0), -1);    // below the one line shown
}

TEST(TreeLayout, HugeGamesAreCutAtTheItemLimit) {
  // A move and a comment per move: more items than the list holds.
  TGame g = newGame();
  int32_t node = 0;
  for (int i = 0; i < kMaxGameMoves - 1; ++i) {
    node = add(g, node, 12, 16);
    g.CommentsAft[node] = "c";
  }
  const TGameTree tree = layout(g, 80, 40);
  EXPECT_TRUE(tree.Truncated());
  ASSERT_EQ(tree.GameTreeSize(), kTreeMaxItems);
  EXPECT_EQ(tree.GameTree().back().Text, "...");
  EXPECT_EQ(tree.GameTree().back().moverel, 0);
  EXPECT_EQ(tree.GameTree()[kTreeMaxItems - 2].Text, "c");

  // One endless comment without a break: cut as well.
  TGame c = newGame();
  c.CommentsAft[0] = std::string(2'000'000, 'w');
  const TGameTree cut = layout(c, 20, 40);
  EXPECT_TRUE(cut.Truncated());
  EXPECT_EQ(cut.GameTreeSize(), kTreeMaxItems);

  // Variations nested as deep as the tree allows lay out without recursion.
  const TGameTree deep = layout(nestedGame(kMaxGameMoves / 2 - 1), 80, 40);
  EXPECT_GT(deep.GameTreeSize(), kMaxGameMoves);
}

TEST(TreeLayout, HeaderTexts) {
  TGame g = newGame();
  g.WhiteName = "Ann";
  g.BlackName = "Bob";
  g.Tournament = "Open Cup";
  g.Header.Round = 3;
  EXPECT_EQ(ReadGameHeader(g).FNames, "Ann - Bob");
  EXPECT_EQ(ReadGameHeader(g).FTournament, "Open Cup [3]");
  EXPECT_EQ(ReadGameHeader(g).FGameNum, "");
  EXPECT_FALSE(ReadGameHeader(g).FDel);
  g.DBGameNo = 12;
  g.Header.Flags = kHdrDeleted;
  g.Selected = true;
  const TGameTreeHeader h = ReadGameHeader(g);
  EXPECT_EQ(h.FGameNum, " 12 ");
  EXPECT_TRUE(h.FDel);
  EXPECT_TRUE(h.FSel);
}

}  // namespace
}  // namespace veltra
