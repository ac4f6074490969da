#include "game/rtf_writer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "game/pdn_reader.h"
#include "rules/notation.h"
#include "rules/position_text.h"

namespace veltra {
namespace {

TGame read(const std::vector<std::string>& tags, const std::string& moves, TypeOfGame variant) {
  TGame g;
  const TPdnReadResult r = ReadPdnGame(tags, moves, g, variant);
  EXPECT_FALSE(r.error) << moves << ": " << r.stoppedAt;
  return g;
}

// What a reader shows: control words, groups and line breaks taken out,
// escapes turned back into their characters, runs of blanks as one.
std::string shown(const std::string& rtf) {
  std::string s = std::regex_replace(rtf, std::regex(R"(\\(line|par)(?![a-z]) ?)"), "\x02");
  s = std::regex_replace(s, std::regex(R"(\\'bd)"), "\x01");
  s = std::regex_replace(s, std::regex(R"(\\[a-z]+-?[0-9]* ?)"), "");
  s = std::regex_replace(s, std::regex(R"(\\([\\{}]))"), "$1");
  s = std::regex_replace(s, std::regex("\x01"), "1/2");
  s = std::regex_replace(s, std::regex("\x02"), " ");
  s = std::regex_replace(s, std::regex(R"([\n ]+)"), " ");
  return s;
}

class RtfWriter : public ::testing::Test {
 protected:
  void SetUp() override {
    NotationSettings = TNotationSettings();
    GameSettings.ResType = 0;
  }
  void TearDown() override {
    NotationSettings = TNotationSettings();
    GameSettings.ResType = 0;
    GameSettings.CodePage = "CP1251";
  }
};

TEST_F(RtfWriter, PlainGameHeadingTitleMovesAndResult) {
  TGame g = read({"[White \"Ivanov\"]", "[Black \"Petrov\"]", "[Event \"Open Cup\"]", "[Site \"Riga\"]",
                  "[Round \"3.2\"]", "[Date \"1999.05.07\"]", "[Result \"1-0\"]"},
                 "1. c3-d4 f6-g5 2. b2-c3 g7-f6 1-0", kRussian);
  const std::string rtf = RtfGameText(4, g);
  EXPECT_EQ(rtf.find("\\pard\\qc\\fs28\\b 4. Ivanov - Petrov\\b0\\par\\fs24\\i Open Cup, Riga [3.2], 07.05.1999\n"
                     "\\par\\par\n\\i0\\qj "),
            0u)
      << rtf;
  EXPECT_NE(rtf.find("\\b\\i0 1.c3-d4 "), std::string::npos);
  EXPECT_EQ(shown(rtf), "4. Ivanov - Petrov Open Cup, Riga [3.2], 07.05.1999 1.c3-d4 f6-g5 2.b2-c3 g7-f6 1-0 ");
  // Short notation with ":" and the second result style.
  NotationSettings.Notation = kNotationShort;
  GameSettings.ResType = 1;
  EXPECT_NE(shown(RtfGameText(1, g)).find("1.cd4 fg5 2.bc3 gf6 2-0"), std::string::npos);
}

TEST_F(RtfWriter, VariationsAsParagraphsAndInlineAlternatives) {
  const TGame g = read({"[Result \"1/2-1/2\"]"},
                       "1. c3-d4 f6-g5 ( 1... b6-a5 2. b2-c3 ( 2. g3-h4 ) ( 2. a3-b4 ) a5-b4 ) 2. b2-c3 1/2-1/2",
                       kRussian);
  const std::string rtf = RtfGameText(1, g);
  EXPECT_NE(shown(rtf).find("1.c3-d4 f6-g5 [ 1...b6-a5 2.b2-c3 ( 2.g3-h4 ; 2.a3-b4 ) 2...a5-b4 ] 2.b2-c3 1/2-1/2"),
            std::string::npos)
      << shown(rtf);
  // The main line is bold; the variation a paragraph indented by 150 twips;
  // the short alternatives inside it italic; the main line resumes at 0.
  EXPECT_NE(rtf.find("\\b\\i0 f6-g5 \\par\\lin150 \n\\b0\\i0 [ \n\\b0\\i0 1...b6-a5 "), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("\\b0\\i ( \n\\b0\\i 2.g3-h4 \n\\b0\\i ; \n\\b0\\i 2.a3-b4 \n\\b0\\i ) "), std::string::npos);
  EXPECT_NE(rtf.find("\\b0\\i0 ] \\par\\lin0 \n\\b\\i0 2.b2-c3 "), std::string::npos);
  // A draw in the first style: the one-half sign in Times New Roman.
  EXPECT_NE(rtf.find("\\f32\\b\\'bd-\\'bd\\f0\\b0\\par\\par"), std::string::npos);
}

TEST_F(RtfWriter, LongAlternativeInsideAParagraphIsAParagraphItself) {
  const TGame g = read({}, "1. c3-d4 f6-g5 ( 1... b6-a5 2. b2-c3 ( 2. g3-h4 a5-b4 ( 2... f6-e5 ) ) a5-b4 ) *", kRussian);
  const std::string rtf = RtfGameText(1, g);
  // g3-h4 branches again, so it is no short line: a paragraph at level 2.
  EXPECT_NE(rtf.find("\\par\\lin300 \n\\b0\\i0 [ \n\\b0\\i0 2.g3-h4 "), std::string::npos) << rtf;
  EXPECT_NE(shown(rtf).find("[ 2.g3-h4 a5-b4 ( 2...f6-e5 ) ]"), std::string::npos) << shown(rtf);
}

TEST_F(RtfWriter, CommentsMarksAndDiagrams) {
  TGame g = read({}, "1. c3-d4 {good[#]strong} $1 $14 f6-g5 2. b2-c3 *", kRussian);
  g.CommentsAft[0] = "Game comment";
  g.CommentsBef[3] = "pre[#]";
  const std::string rtf = RtfGameText(1, g);
  EXPECT_NE(shown(rtf).find("Game comment 1.c3-d4!+= good "), std::string::npos) << shown(rtf);
  // The diagram after c3-d4: a white man on d4, c3 empty.
  TBoard after = GameStartBoard(g);
  after.b[9] = 0;   // c3
  after.b[13] = 1;  // d4
  const std::string diagram = RtfDiagram(after.b, kRussian);
  EXPECT_NE(rtf.find("good" + diagram + "\\lin150 strong "), std::string::npos) << rtf;
  EXPECT_EQ(diagram,
            "\\par\\keep\\f1\\qc\\i0\\b0 5111111116\\line \n"
            "4 e e e e3\\line \n4e e e e 3\\line \n4 e e e e3\\line \n4i i i i 3\\line \n"
            "4 i f i i3\\line \n4f i f f 3\\line \n4 f f f f3\\line \n4f f f f 3\\line \n"
            "7222222228\\par\\pard\\f0\\qj\n");
  // A comment before a move shows the position the move is played from:
  // here the one after f6-g5, before 2.b2-c3.
  TBoard beforeB2 = after;
  beforeB2.b[22] = 0;   // f6
  beforeB2.b[19] = -1;  // g5
  EXPECT_NE(rtf.find("pre" + RtfDiagram(beforeB2.b, kRussian) + "\\lin150  \\b\\i0 2.b2-c3 "), std::string::npos)
      << rtf;
}

TEST_F(RtfWriter, StartDiagramOnlyForOtherStartPositions) {
  // Thai starts from its own position: always a diagram.
  const TGame thai = read({"[GameType \"31\"]"}, "", kThai);
  EXPECT_NE(RtfGameText(1, thai).find("\\par\\keep\\f1"), std::string::npos);
  const TGame russian = read({}, "1. c3-d4 *", kRussian);
  EXPECT_EQ(RtfGameText(1, russian).find("\\keep"), std::string::npos);
  const TGame international = read({"[GameType \"20\"]"}, "1. 32-28 *", kInternational);
  EXPECT_EQ(RtfGameText(1, international).find("\\keep"), std::string::npos);
  const TGame fen = read({"[FEN \"W:Wa1:Bh8.\"]"}, "", kRussian);
  EXPECT_NE(RtfGameText(1, fen).find("5111111116"), std::string::npos);
}

TEST_F(RtfWriter, PoolDiagramsFollowTheBoardSettings) {
  TBrd b{};
  b[0] = 1;  // internal white man on square 1 (bottom left)
  auto bottomRow = [](const std::string& d) {
    const size_t end = d.find("3\\line \n7");
    return d.substr(end - 8, 8);
  };
  TRtfStyle style;
  EXPECT_EQ(bottomRow(RtfDiagram(b, kPool, style)), "e i i i ");  // colours swapped
  style.PoolWhiteBottom = true;
  EXPECT_EQ(bottomRow(RtfDiagram(b, kPool, style)), "f i i i ");
  style.ShowJamaican = true;  // mirrored: square 1 at the right
  EXPECT_EQ(bottomRow(RtfDiagram(b, kPool, style)), " i i i f");
  EXPECT_EQ(bottomRow(RtfDiagram(b, kEnglish, style)), "e i i i ");  // English ignores the Pool settings
}

TEST_F(RtfWriter, TextsAreEscapedNeverMarkup) {
  TGame g = read({}, "1. c3-d4 *", kRussian);
  g.WhiteName = "A\\B {x}";
  g.BlackName = "\xC8\xE2\xE0\xED\xEE\xE2";  // "Иванов" in CP1251
  g.CommentsAft[1] = "see \\par{\\b bold}\r\nnext";
  const std::string rtf = RtfGameText(1, g);
  EXPECT_NE(rtf.find("1. A\\\\B \\{x\\} - \\'c8\\'e2\\'e0\\'ed\\'ee\\'e2"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("see \\\\par\\{\\\\b bold\\}  next "), std::string::npos) << rtf;
  for (char c : rtf) EXPECT_LT(static_cast<unsigned char>(c), 128);
  EXPECT_EQ(RtfDocumentStart().find("{\\rtf\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\froman Times New Roman;}"
                                    "{\\f1\\froman Veltra Draughts;}"),
            0u);
  GameSettings.CodePage = "UTF-8";
  EXPECT_EQ(RtfDocumentStart().find("{\\rtf\\ansi\\deff0"), 0u);
  EXPECT_EQ(WindowsCodePage("windows-1252"), 1252);
}

TEST_F(RtfWriter, DeeplyNestedVariationsAreWritten) {
  // Each alternative holds a branch that is no short line: one paragraph
  // level deeper every time.
  TGame g;
  ClearGame(g, kRussian);
  TMove m;
  m.mv[0] = 9;
  m.mv[1] = 13;
  const int depth = 20000;
  int32_t alt = 0;
  for (int i = 0; i < depth; ++i) {
    AppendMove(g, m, alt, true);
    alt = AppendMove(g, m, alt, false);
  }
  const std::string rtf = RtfGameText(1, g);
  EXPECT_NE(rtf.find("\\lin" + std::to_string(150 * (depth - 1)) + " "), std::string::npos);
  EXPECT_EQ(rtf.find("\\lin" + std::to_string(150 * depth) + " "), std::string::npos);
}

TEST_F(RtfWriter, DocumentIsPutInPlaceOnlyWhenComplete) {
  const std::string dir = ::testing::TempDir() + "rtf_doc_" + std::to_string(::getpid());
  std::filesystem::create_directories(dir);
  const std::string path = dir + "/games.rtf";
  {
    std::ofstream(path) << "old";
    TRtfDocument doc;
    ASSERT_TRUE(doc.RtfBegin(path));
    doc.RtfWriteGame(1, read({}, "1. c3-d4 *", kRussian));
  }  // abandoned: the old file stays, no temporary file is left
  auto read = [](const std::string& p) {
    std::ifstream f(p);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  };
  EXPECT_EQ(read(path), "old");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 1);
  TRtfDocument doc;
  ASSERT_TRUE(doc.RtfBegin(path));
  ASSERT_TRUE(doc.RtfWriteGame(1, ::veltra::read({}, "1. c3-d4 *", kRussian)));
  ASSERT_TRUE(doc.RtfWriteGame(2, ::veltra::read({}, "1. c3-b4 *", kRussian)));
  ASSERT_TRUE(doc.RtfEnd());
  const std::string text = read(path);
  EXPECT_EQ(text.find(RtfDocumentStart()), 0u);
  EXPECT_NE(text.find("2. "), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 2), "}\n");
  std::string error;
  TRtfDocument bad;
  EXPECT_FALSE(bad.RtfBegin(dir + "/no/such/folder/x.rtf", &error));
  EXPECT_NE(error.find("x.rtf"), std::string::npos);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace veltra
