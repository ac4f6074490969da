// The value graph: values read back from the analysis notes, the points of a
// game's main line from White's side, the layout's press mapping, and the
// pictures written.
#include "app/eval_graph.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <map>

#include "app/game_analysis.h"
#include "game/pdn_reader.h"
#include "rules/movegen.h"
#include "rules/notation.h"

namespace veltra {
namespace {

TGame russianGame(const std::string& moves) {
  TGame g;
  ClearGame(g, kRussian);
  ReadPdnGame({"[GameType \"25\"]"}, moves, g, kRussian);
  return g;
}

TEST(EvalGraph, ReadsTheAnalysisNotes) {
  struct Case {
    std::string comment;
    bool found;
    int value;
    bool decided;
  };
  const Case cases[] = {
      {"0.15/12 ", true, 15, false},
      {"-1.30/9 ", true, -130, false},
      {"x5/20 ", true, 1991, true},
      {"-x1/20 ", true, -1999, true},
      {"-xN(3)/14 ", true, -1500, true},
      {"A fine move. 0.40/11 ", true, 40, false},
      {"0.10/8 -0.25/12 ", true, -25, false},  // analysed twice: the later note
      {"", false, 0, false},
      {"0.40", false, 0, false},          // the engine move's value has no depth
      {"1.2/8 12/8 a/9 0.40/x", false, 0, false},
      {"Depth=12.0, Time=3.1 sec", false, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.comment);
    int v = 0;
    bool d = false;
    EXPECT_EQ(ParseAnalysisValue(c.comment, v, d), c.found);
    if (!c.found) continue;
    EXPECT_EQ(v, c.value);
    EXPECT_EQ(d, c.decided);
  }
  EXPECT_EQ(AnalysisValueNote(-130, 9), "-1.30/9 ");
}

TEST(EvalGraph, PointsFromWhitesSideWithGapsMarksAndDecidedResults) {
  TGame g = russianGame("1. c3-d4 f6-g5 2. g3-h4 g5-f4 3. e3xg5 h6xf4 *");
  g.CommentsAft[1] = "0.20/10 ";   // White's move: +0.20 for White
  g.CommentsAft[2] = "0.50/10 ";   // Black's move: +0.50 for Black
  g.CommentsAft[3] = "Nice.";      // no value
  g.CommentsAft[4] = "-5.00/12 ";  // Black is five men down: clipped at the top
  g.CommentsAft[5] = "x3/12 ";     // White wins
  g.CommentsAft[6] = "x2/12 ";     // Black wins: the bottom edge
  SetMark(g, 3, 1, 6);
  SetMark(g, 4, 1, 5);
  const std::vector<TGraphPoint> p = EvalGraphPoints(g);
  ASSERT_EQ(p.size(), 6u);
  EXPECT_TRUE(HasEvalGraph(p));
  const int expected[] = {20, -50, 0, kGraphClip, kGraphClip, -kGraphClip};
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(p[i].node, i + 1);
    EXPECT_EQ(p[i].known, i != 2);
    EXPECT_EQ(p[i].value, expected[i]);
    EXPECT_EQ(p[i].decided, i >= 4);
  }
  EXPECT_EQ(p[2].mark, 6);
  EXPECT_EQ(p[3].mark, 5);
  EXPECT_FALSE(HasEvalGraph(EvalGraphPoints(russianGame("1. c3-d4 *"))));
}

TEST(EvalGraph, BlackMovingFirstTurnsTheFirstValue) {
  TGame g;
  ClearGame(g, kRussian);
  ReadPdnGame({"[GameType \"25\"]", "[FEN \"B:Wa3,c3:Bb6,d6\"]"}, "1... b6-a5 2. a3-b4 *", g, kRussian);
  ASSERT_EQ(MainLineLength(g), 2);
  g.CommentsAft[1] = "0.30/9 ";
  g.CommentsAft[2] = "0.30/9 ";
  const std::vector<TGraphPoint> p = EvalGraphPoints(g);
  EXPECT_EQ(p[0].value, -30);
  EXPECT_EQ(p[1].value, 30);
}

TEST(EvalGraph, APressHitsTheNearestMove) {
  for (int count : {1, 2, 7, 120}) {
    const TGraphLayout g{400, 120, count};
    for (int i = 0; i < count; ++i) EXPECT_EQ(g.MoveAt(g.X(i)), i) << count;
    EXPECT_EQ(g.MoveAt(-50), 0);
    EXPECT_EQ(g.MoveAt(5000), count - 1);
    EXPECT_LT(g.Y(kGraphClip), g.Y(0));
    EXPECT_EQ(g.Y(900), g.Y(kGraphClip));
  }
  EXPECT_EQ((TGraphLayout{400, 120, 0}.MoveAt(10)), -1);
}

TEST(EvalGraph, AnalysisWithValueNotesGivesEveryJudgedMoveAPoint) {
  TGame g = russianGame("1. c3-d4 f6-g5 *");
  const TPositionSearch search = [](const TGame& game, int64_t, int64_t) {
    TPositionAnalysis a;
    a.depth = 10;
    TMoveList list;
    int count = 0;
    GenerateMoves(game.CurBoard, game.SideToMove, list, kRussian, count);
    for (int i = 0; i < count; ++i) {
      TAnalysedRoot r;
      r.move = list[i];
      // The game's moves are best, by a little only.
      const std::string t = MoveToText(list[i], kRussian, kNotationFull, "-");
      r.eval = static_cast<int16_t>(t == "c3-d4" || t == "f6-g5" ? 12 : 5);
      r.line = {r.move};
      a.roots.push_back(r);
    }
    std::stable_sort(a.roots.begin(), a.roots.end(), [](const TAnalysedRoot& x, const TAnalysedRoot& y) { return x.eval > y.eval; });
    return a;
  };
  TGame plain = g;
  TGameAnalysisOptions options;
  AnalyseGame(plain, options, search);
  EXPECT_FALSE(HasEvalGraph(EvalGraphPoints(plain)));
  options.noteValues = true;
  AnalyseGame(g, options, search);
  EXPECT_EQ(g.CommentsAft[1], "0.12/10 ");
  const std::vector<TGraphPoint> p = EvalGraphPoints(g);
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[0].value, 12);
  EXPECT_EQ(p[1].value, -12);
}

TEST(EvalGraph, PngHoldsThePicture) {
  TRgbImage img(3, 2);
  img.Set(0, 0, 0x102030);
  img.Set(2, 1, 0xFFEEDD);
  const std::string png = EncodePng(img);
  ASSERT_GT(png.size(), 40u);
  EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  EXPECT_EQ(png.substr(12, 4), "IHDR");
  const size_t idat = png.find("IDAT");
  ASSERT_NE(idat, std::string::npos);
  const uint32_t len = (uint8_t(png[idat - 4]) << 24) | (uint8_t(png[idat - 3]) << 16) | (uint8_t(png[idat - 2]) << 8) | uint8_t(png[idat - 1]);
  std::string raw(2 * (3 * 3 + 1), '\0');
  uLongf rawLen = raw.size();
  ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(raw.data()), &rawLen, reinterpret_cast<const Bytef*>(png.data() + idat + 4), len), Z_OK);
  EXPECT_EQ(rawLen, raw.size());
  EXPECT_EQ(raw.substr(0, 4), std::string("\0\x10\x20\x30", 4));
  EXPECT_EQ(raw.substr(raw.size() - 3), "\xFF\xEE\xDD");
  EXPECT_EQ(png.substr(png.size() - 8, 4), "IEND");
}

TEST(EvalGraph, PicturesShowTheMarksAndTheCurrentMove) {
  std::vector<TGraphPoint> p(4);
  for (int i = 0; i < 4; ++i) p[i] = TGraphPoint{i + 1, i != 2, false, i * 50, i == 1 ? 6 : 0};
  const TRgbImage img = RasterEvalGraph(p, 200, 100, 3);
  const TGraphLayout g{200, 100, 4};
  EXPECT_EQ(img.At(static_cast<int>(g.X(1)), static_cast<int>(g.Y(50))), 0xD02020u);  // "??"
  EXPECT_EQ(img.At(static_cast<int>(g.X(3)), 2), 0xE07000u);                           // current move
  const std::string svg = EvalGraphSvg(p, 200, 100);
  EXPECT_NE(svg.find("<title>?" "?</title>"), std::string::npos);
  EXPECT_EQ(svg.find("nan"), std::string::npos);
  std::string error;
  EXPECT_FALSE(WriteEvalGraphFile(p, "/tmp/graph.gif", error));
  EXPECT_NE(error.find("/tmp/graph.gif"), std::string::npos);
}

}  // namespace
}  // namespace veltra
