#include <gtest/gtest.h>

#include <random>

#include "rules/position_text.h"
#include "test_util.h"

namespace veltra {
namespace {

using testing::makeBoard;

TEST(PositionText, StartPositionFens) {
  EXPECT_EQ(PositionToFen(StartPosition(kRussian), white, kRussian),
            "[FEN \"W:Wa1,c1,e1,g1,b2,d2,f2,h2,a3,c3,e3,g3:Bb6,d6,f6,h6,a7,c7,e7,g7,b8,d8,f8,h8.\"]");
  EXPECT_EQ(PositionToFenValue(StartPosition(kInternational), white, kInternational),
            "W:W46,47,48,49,50,41,42,43,44,45,36,37,38,39,40,31,32,33,34,35:"
            "B16,17,18,19,20,11,12,13,14,15,6,7,8,9,10,1,2,3,4,5.");
  EXPECT_EQ(PositionToFen(StartPosition(kItalian), black, kItalian, true).rfind("[Posizione \"B:W", 0), 0u);
}

TEST(PositionText, ColourWordsAndEmptyLists) {
  // Thai: White without pieces, Black men on the Thai squares 1 and 2.
  const TBoard thai = makeBoard({{29, -1}, {30, -1}});
  EXPECT_EQ(PositionToFenValue(thai.b, white, kThai), "W:W:B1,2.");
  // Pool calls internal White Black.
  const TBoard pool = makeBoard({{1, 1}, {32, -2}});
  const std::string fen = PositionToFenValue(pool.b, white, kPool);
  EXPECT_EQ(fen, "B:B4:WK29.");
  TBrd back;
  TDColor side = black;
  FenToPosition(kPool, fen, back, side);
  EXPECT_EQ(side, white);
  EXPECT_EQ(back, pool.b);
  // International with a king: W:WK46,47:B5.
  FenToPosition(kInternational, "W:WK46,47:B5.", back, side);
  EXPECT_EQ(side, white);
  EXPECT_EQ(back, makeBoard({{1, 2}, {2, 1}, {50, -1}}).b);
}

TEST(PositionText, FenRoundTripsInEveryVariant) {
  std::mt19937 rng(7);
  const int8_t codes[] = {0, 0, 0, 1, 2, -1, -2};
  for (int t = 1; t <= kVariantCount; ++t) {
    const TypeOfGame v = static_cast<TypeOfGame>(t);
    for (int n = 0; n < 50; ++n) {
      TBrd b{};
      for (int s = 0; s < VariantRules[t].SquareCount; ++s) b[s] = codes[rng() % 7];
      const TDColor side = (n % 2) ? black : white;
      for (bool pcn : {false, true}) {
        PoolChessNotation = pcn;
        TBrd back;
        TDColor backSide;
        FenToPosition(v, PositionToFenValue(b, side, v), back, backSide);
        EXPECT_EQ(back, b) << VariantName(v);
        EXPECT_EQ(backSide, side) << VariantName(v);
      }
      PoolChessNotation = false;
    }
  }
}

TEST(PositionText, HostileFenTextNeverCrashes) {
  std::mt19937 rng(99);
  const std::string alphabet = "WBK:,.0123456789abcdefghk -\"[]";
  for (int t = 1; t <= kVariantCount; ++t) {
    for (int n = 0; n < 300; ++n) {
      std::string text;
      const int len = static_cast<int>(rng() % 40);
      for (int i = 0; i < len; ++i) text += alphabet[rng() % alphabet.size()];
      TBrd b;
      TDColor side;
      FenToPosition(static_cast<TypeOfGame>(t), text, b, side);
      for (int s = VariantRules[t].SquareCount; s < kMaxSquares; ++s) ASSERT_EQ(b[s], 0);
      std::string error;
      ReadFenStrict(static_cast<TypeOfGame>(t), text, b, side, &error);
    }
  }
  TBrd b;
  TDColor side;
  std::string error;
  EXPECT_FALSE(ReadFenStrict(kRussian, "W:Wz9:B1", b, side, &error));
  EXPECT_FALSE(ReadFenStrict(kRussian, "X:W1:B2", b, side, &error));
  EXPECT_FALSE(ReadFenStrict(kInternational, "W:W51:B1", b, side, &error));
  EXPECT_TRUE(ReadFenStrict(kInternational, "[FEN \"W:W31,32:B19.\"]", b, side, &error));
  EXPECT_FALSE(ReadFenStrict(kRussian, "", b, side, &error));
  EXPECT_FALSE(ReadFenStrict(kRussian, " [FEN \"\"] ", b, side, &error));
}

// A FEN wrapped in its tag again and again is unwrapped a few levels and then
// refused, however deep the nesting: no recursion down the text.
TEST(PositionText, NestedFenTagsAreBounded) {
  auto nested = [](int levels) {
    std::string text = "W:Wc3:Bd4.";
    for (int i = 0; i < levels; ++i) text = "[FEN \"" + text + "\"]";
    return text;
  };
  TBrd b;
  TDColor side;
  std::string error;
  for (int levels : {1, 2}) {
    ASSERT_TRUE(ReadFenStrict(kRussian, nested(levels), b, side, &error)) << levels << ": " << error;
    EXPECT_EQ(b, makeBoard({{10, 1}, {14, -1}}).b);
  }
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += "[FEN \"";
  deep += "W:Wc3:Bd4.";
  for (const std::string& text : {nested(50), " " + deep}) {
    EXPECT_FALSE(ReadFenStrict(kRussian, text, b, side, &error));
    EXPECT_NE(error.find("nested"), std::string::npos) << error;
  }
}

TEST(PositionText, SplitTagLineAndPaste) {
  std::string tag, value;
  ASSERT_TRUE(SplitTagLine("  [FEN \"W:W21,22:B1.\"]  ", tag, value));
  EXPECT_EQ(tag, "FEN");
  EXPECT_EQ(value, "W:W21,22:B1.");
  ASSERT_TRUE(SplitTagLine("[Event Moscow]", tag, value));
  EXPECT_EQ(tag, "Event");
  EXPECT_EQ(value, "Moscow");
  EXPECT_FALSE(SplitTagLine("nothing", tag, value));
  // Lines cut short anywhere around the quote give empty parts, never a read
  // past either end.
  const struct {
    const char* line;
    const char* tag;
  } odd[] = {{"\"", ""}, {"[\"", ""}, {"[\"]", ""}, {" \" ", ""}, {"[a \"b", "a"}, {"[ab \"\"]", "ab"}};
  for (const auto& c : odd) {
    tag = value = "x";
    ASSERT_TRUE(SplitTagLine(c.line, tag, value)) << c.line;
    EXPECT_EQ(tag, c.tag) << c.line;
    EXPECT_EQ(value, "") << c.line;
  }
  ASSERT_TRUE(SplitTagLine("[a b]", tag, value));
  EXPECT_EQ(tag, "a");
  EXPECT_EQ(value, "b");

  TBrd b = StartPosition(kRussian);
  TDColor side = white;
  EXPECT_FALSE(PasteFen("[Event \"W:Wa1:Bh8.\"]", kRussian, b, side));
  EXPECT_EQ(b, StartPosition(kRussian));
  EXPECT_TRUE(PasteFen("[Posizione \"B:Wa1:Bh8.\"]", kRussian, b, side));
  EXPECT_EQ(side, black);
  EXPECT_EQ(b, makeBoard({{1, 1}, {32, -1}}).b);
}

TEST(PositionText, NotationText) {
  const TBoard board = makeBoard({{1, 1}, {2, 2}, {32, -1}});
  EXPECT_EQ(PositionToNotationText(board.b, white, kRussian), "White moves: White a1,Kc1; Black h8");
  EXPECT_EQ(PositionToNotationText(board.b, white, kEnglish), "Black moves: Black 4,K3; White 29");
}

TEST(PositionText, DiagramText) {
  std::string empty8 = "5111111116\r\n";
  for (int r = 0; r < 8; ++r) empty8 += r % 2 == 0 ? "4 i i i i3\r\n" : "4i i i i 3\r\n";
  empty8 += "7222222228\r\n";
  EXPECT_EQ(PositionToDiagramText(EmptyPosition(), kRussian), empty8);

  // A white man on a1 sits in the bottom-left corner; Italian boards are
  // drawn mirrored, so the same square is the bottom-right corner.
  const TBoard a1 = makeBoard({{1, 1}, {32, -2}});
  const std::string russian = PositionToDiagramText(a1.b, kRussian);
  EXPECT_NE(russian.find("4f i i i 3\r\n7"), std::string::npos);
  EXPECT_EQ(russian.substr(12, 12), "4 i i i a3\r\n");
  const std::string italian = PositionToDiagramText(a1.b, kItalian);
  EXPECT_NE(italian.find("4 i i i f3\r\n7"), std::string::npos);
  EXPECT_EQ(italian.substr(12, 12), "4a i i i 3\r\n");
  // English draws internal White as black men.
  EXPECT_NE(PositionToDiagramText(a1.b, kEnglish).find("4e i i i 3"), std::string::npos);
  // Board sizes: lines and widths.
  for (TypeOfGame t : {kSpantsiretti, kInternational, kCanadian}) {
    const std::string d = PositionToDiagramText(StartPosition(t), t);
    const size_t lines = static_cast<size_t>(std::count(d.begin(), d.end(), '\n'));
    EXPECT_EQ(lines, static_cast<size_t>(BoardRanks(t) + 2));
    EXPECT_EQ(d.find('\r'), static_cast<size_t>(BoardFiles(t) + 2));
  }
}

}  // namespace
}  // namespace veltra
