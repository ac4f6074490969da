#include "game/html_writer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "game/html_site.h"
#include "game/pdn_reader.h"
#include "rules/position_text.h"

namespace veltra {
namespace {

TGame read(const std::vector<std::string>& tags, const std::string& moves, TypeOfGame variant = kRussian) {
  TGame g;
  const TPdnReadResult r = ReadPdnGame(tags, moves, g, variant);
  EXPECT_FALSE(r.error) << moves << ": " << r.stoppedAt;
  return g;
}

struct Written {
  std::vector<std::string> lines;
  std::string text;
  std::vector<std::pair<std::string, TBrd>> pictures;  // path, position
};

Written write(const TGame& g, bool active, bool diagrams = true, const THtmlexportparams& params = {}) {
  Written w;
  THtmlStyle style;
  style.SavePicture = [&w](const TBrd& cells, TypeOfGame, const std::string& path) {
    w.pictures.push_back({path, cells});
    return true;
  };
  std::string title, error;
  int pictureNo = 0;
  EXPECT_TRUE(HtmlWriteGame(g, title, "/x/page", active, diagrams, pictureNo, params, style, w.lines, error)) << error;
  for (const std::string& line : w.lines) w.text += line + "\n";
  return w;
}

// The player table lines m[k]=["board",before,next];
std::vector<std::string> playerLines(const Written& w) {
  std::vector<std::string> out;
  for (const std::string& line : w.lines)
    if (line.rfind("m[", 0) == 0) out.push_back(line);
  return out;
}

// "before,next" of entry k.
std::string links(const Written& w, size_t k) {
  const std::string line = playerLines(w).at(k);
  return line.substr(line.find("\",") + 2, line.size() - line.find("\",") - 4);
}

TEST(HtmlWriter, PlayerTableLinksMovesAndVariations) {
  // 1.c3-d4 f6-g5 2.b2-c3, with f6-e5 as a one-move variation of Black's first move.
  const TGame g = read({"[White \"A\"]", "[Black \"B\"]"}, "1. c3-d4 f6-g5 ( f6-e5 ) 2. b2-c3 *");
  const Written w = write(g, true);
  ASSERT_EQ(playerLines(w).size(), 5u);
  EXPECT_NE(w.text.find("var totalmoves=5"), std::string::npos);
  EXPECT_EQ(links(w, 0), "0,1");
  EXPECT_EQ(links(w, 1), "0,2");  // c3-d4: before the start, next f6-g5
  EXPECT_EQ(links(w, 2), "1,4");  // f6-g5: the variation is entry 3, b2-c3 entry 4
  EXPECT_EQ(links(w, 3), "1,3");  // the variation: from the branching position, its own next
  EXPECT_EQ(links(w, 4), "2,4");  // the last move: automatic play stops there
  EXPECT_NE(w.text.find("<a href=\"javascript:to(3)\" class=\"l1\" name=\"0\">"), std::string::npos);
  EXPECT_NE(w.text.find("<div class=\"q\">"), std::string::npos);
  EXPECT_NE(w.text.find("<body onload=\"javascript:to(0)\" bgcolor=#f0f5ff>"), std::string::npos);
  EXPECT_NE(w.text.find("<b>1.c3-d4 </b>"), std::string::npos);
  EXPECT_NE(w.text.find("1...f6-e5 "), std::string::npos);
  EXPECT_NE(w.text.find("<a href=\"javascript:to(4)\" class=\"lm\" name=\"0\"><b>2.b2-c3 </b></a>"), std::string::npos);
  EXPECT_EQ(w.lines.back(), "</font></body></html>");
}

TEST(HtmlWriter, OpensAtTheViewingStart) {
  TGame g = read({}, "1. c3-d4 f6-g5 2. b2-c3 g7-f6 3. a1-b2 *");
  g.Header.ShowFrom = 4;  // the fourth move's node
  const Written w = write(g, true);
  EXPECT_NE(w.text.find("<body onload=\"javascript:to(4)\""), std::string::npos);
}

TEST(HtmlWriter, BoardStringsOfTheBoardSizes) {
  const std::string russian = HtmlBoardString(StartPosition(kRussian), kRussian, false, false);
  EXPECT_EQ(russian.substr(0, 24), std::string(24, '6'));
  EXPECT_EQ(russian.substr(2 * 12, 12), "660303030366");
  EXPECT_EQ(russian.substr(9 * 12, 12), "662020202066");
  EXPECT_EQ(russian.substr(5 * 12, 12), "661010101066");
  const std::string intl = HtmlBoardString(StartPosition(kInternational), kInternational, false, false);
  EXPECT_EQ(intl.substr(12, 12), "603030303036");
  EXPECT_EQ(intl.substr(0, 12), std::string(12, '6'));
  // English: the side that moves first is drawn as Black at the bottom.
  const std::string english = HtmlBoardString(StartPosition(kEnglish), kEnglish, false, false);
  EXPECT_EQ(english.substr(9 * 12, 12), "663030303066");
  // Italian is mirrored: the top row starts with a dark square.
  const std::string italian = HtmlBoardString(StartPosition(kItalian), kItalian, false, false);
  EXPECT_EQ(italian.substr(2 * 12, 12), "663030303066");
  // The 10x8 board: rows 0, 1, 10, 11 and columns 0, 11 are outside.
  const std::string spants = HtmlBoardString(StartPosition(kSpantsiretti), kSpantsiretti, false, false);
  EXPECT_EQ(spants.substr(2 * 12, 12), "603030303036");
  EXPECT_EQ(spants.substr(10 * 12, 12), std::string(12, '6'));
  const std::string canadian = HtmlBoardString(StartPosition(kCanadian), kCanadian, false, false);
  EXPECT_EQ(canadian.find('6'), std::string::npos);
}

TEST(HtmlWriter, DiagramCommentsShowThePositionBeforeOrAfterTheMove) {
  TGame g = read({}, "1. c3-d4 f6-g5 *");
  g.CommentsBef[1] = "before[#]";
  g.CommentsAft[2] = "after[#]end";
  const Written active = write(g, true);
  ASSERT_EQ(active.pictures.size(), 2u);
  EXPECT_EQ(active.pictures[0].first, "/x/page.files/1.gif");
  EXPECT_EQ(active.pictures[0].second, StartPosition(kRussian));
  TBoard after = StartBoard(kRussian);
  for (int32_t i : {1, 2}) MakeMove(g.Moves[i], after, kRussian);
  EXPECT_EQ(active.pictures[1].second, after.b);
  EXPECT_NE(active.text.find("<br><br><center><img src=\"1.gif\"></center><br>"), std::string::npos);
  const Written plain = write(g, false);
  EXPECT_NE(plain.text.find("<img src=\"page.files/2.gif\">"), std::string::npos);
  EXPECT_EQ(plain.text.find("javascript"), std::string::npos);
  EXPECT_NE(plain.text.find("<a class=\"lm\"><b>1.c3-d4 </b></a>"), std::string::npos);
  // Without "Insert static diagrams" the marker only goes.
  EXPECT_TRUE(write(g, false, false).pictures.empty());
}

TEST(HtmlWriter, StaticStartDiagramOnlyForAnUnusualStart) {
  TGame thai;
  ClearGame(thai, kThai);
  TBoard start = StartBoard(kThai);
  PackBoard(start, thai.StartBoard);
  EXPECT_TRUE(write(thai, false).pictures.empty());
  const TGame set = read({"[FEN \"W:Wc3:Bf6.\"]"}, "1. c3-d4 *");
  const Written w = write(set, false);
  ASSERT_EQ(w.pictures.size(), 1u);
  EXPECT_NE(w.text.find("<img src=\"page.files/1.gif\">"), std::string::npos);
}

TEST(HtmlWriter, NamesAndCommentsAreEscapedAndConverted) {
  TGame g = read({}, "1. c3-d4 *");
  g.WhiteName = "<script>alert(1)</script>";
  g.BlackName = "\xCF\xE5\xF2\xF0\xEE\xE2";  // "Петров" in CP1251
  g.Tournament = "A & B";
  g.CommentsAft[1] = "\"><img src=x onerror=alert(1)>";
  const Written w = write(g, true);
  EXPECT_EQ(w.text.find("<script>alert"), std::string::npos);
  EXPECT_NE(w.text.find("&lt;script&gt;alert(1)&lt;/script&gt; - \xD0\x9F\xD0\xB5\xD1\x82\xD1\x80\xD0\xBE\xD0\xB2"),
            std::string::npos);
  EXPECT_NE(w.text.find("A &amp; B"), std::string::npos);
  EXPECT_EQ(w.text.find("<img src=x"), std::string::npos);
  EXPECT_NE(w.text.find("&quot;&gt;&lt;img src=x onerror=alert(1)&gt;"), std::string::npos);
}

TEST(HtmlWriter, ResultsAndMarks) {
  TGame g = read({"[Result \"1/2-1/2\"]"}, "1. c3-d4! $16 1/2-1/2");
  const int style = GameSettings.ResType;
  GameSettings.ResType = 0;
  EXPECT_NE(write(g, false).text.find("<b> 1/2-1/2"), std::string::npos);
  GameSettings.ResType = 1;
  const Written w = write(g, false);
  GameSettings.ResType = style;
  EXPECT_NE(w.text.find("<b> 1-1"), std::string::npos);
  EXPECT_NE(w.text.find("1.c3-d4!+- "), std::string::npos);
}

TEST(HtmlWriter, DeeplyNestedVariationsAreWritten) {
  // A hostile PDN nests variations as deep as a game's tree allows: each
  // alternative holds a branch, so every one is a paragraph one level deeper.
  TGame g;
  ClearGame(g, kRussian);
  TMove m;
  m.mv[0] = 9;
  m.mv[1] = 13;
  const int depth = kMaxGameMoves / 2 - 1;
  int32_t alt = 0;
  for (int i = 0; i < depth; ++i) {
    ASSERT_NE(AppendMove(g, m, alt, true), 0);
    alt = AppendMove(g, m, alt, false);
    ASSERT_NE(alt, 0);
  }
  const Written w = write(g, true);
  // The deepest alternative, a single move inside a paragraph, is inline.
  EXPECT_EQ(std::count(w.lines.begin(), w.lines.end(), "<div class=\"q\">"), depth - 1);
  EXPECT_EQ(std::count(w.lines.begin(), w.lines.end(), "</div>"), depth - 1);
  // Every move has its player entry; the deepest alternative's entry is its
  // own next, its before the entry of the position it branches from.
  const std::vector<std::string> player = playerLines(w);
  ASSERT_EQ(player.size(), static_cast<size_t>(2 * depth + 1));
  EXPECT_EQ(links(w, 2 * depth), std::to_string(2 * depth - 2) + "," + std::to_string(2 * depth));
}

class HtmlSiteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("veltra_html_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    style_.SavePicture = [](const TBrd&, TypeOfGame, const std::string& path) {
      std::ofstream(path) << "GIF";
      return true;
    };
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string file(const std::string& name) const {
    std::ifstream in(dir_ / name);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::filesystem::path dir_;
  THtmlStyle style_;
};

TEST_F(HtmlSiteTest, FramedSiteOfSixGamesWithTheLargestBoardsFrames) {
  THtmlexportparams params;
  params.Title = "Club";
  THtmlSite site((dir_ / "club").string(), params, style_);
  ASSERT_TRUE(site.Begin());
  for (int k = 1; k <= 6; ++k) {
    TGame g = k == 4 ? read({"[GameType \"20\"]", "[White \"Int\"]"}, "1. 32-28 *", kInternational)
                     : read({"[White \"P" + std::to_string(k) + "\"]", "[Event \"Cup\"]"}, "1. c3-d4 *");
    ASSERT_TRUE(site.AddGame(g)) << site.Error();
  }
  ASSERT_TRUE(site.End()) << site.Error();
  for (int k = 1; k <= 6; ++k) EXPECT_TRUE(std::filesystem::exists(dir_ / ("club.files/game" + std::to_string(k) + ".htm")));
  const std::string frames = file("club.htm");
  EXPECT_NE(frames.find("<frameset frameborder=0 border=0 cols=\"345,*\">"), std::string::npos);
  EXPECT_NE(frames.find("<frameset rows=\"390,*\">"), std::string::npos);
  EXPECT_NE(frames.find("<frame src=\"club.files/game1.htm\" name=\"game\">"), std::string::npos);
  const std::string list = file("club.files/links.htm");
  EXPECT_NE(list.find("<a href=\"game6.htm\" target=game>6. P6</a> *<br>"), std::string::npos);
  EXPECT_NE(list.find("<font size=-1>(Cup)</font><br>"), std::string::npos);
  EXPECT_NE(list.find("<a href=\"club.pdn\" target=game>"), std::string::npos);
  const std::string board = file("club.files/brd.htm");
  size_t images = 0;
  for (size_t at = board.find("<img"); at != std::string::npos; at = board.find("<img", at + 1)) ++images;
  EXPECT_EQ(images, 144u);
  const std::string pdn = file("club.files/club.pdn");
  EXPECT_NE(pdn.find("[White \"P6\"]"), std::string::npos);
  // No temporary file is left.
  for (const auto& e : std::filesystem::directory_iterator(dir_ / "club.files"))
    EXPECT_EQ(e.path().filename().string().find(".htm."), std::string::npos) << e.path();
}

TEST_F(HtmlSiteTest, PlainPageHoldsEveryGameAndItsDiagrams) {
  THtmlexportparams params;
  params.JavaScript = false;
  params.Title = "T<1>";
  THtmlSite site((dir_ / "plain").string(), params, style_);
  ASSERT_TRUE(site.Begin());
  TGame g = read({"[White \"W\"]"}, "1. c3-d4 {see [#]} *");
  ASSERT_TRUE(site.AddGame(g));
  ASSERT_TRUE(site.AddGame(g));
  ASSERT_TRUE(site.End()) << site.Error();
  const std::string page = file("plain.htm");
  EXPECT_NE(page.find("<br><center><h2><b>T&lt;1&gt;</b></h2></center>"), std::string::npos);
  EXPECT_NE(page.find("<img src=\"plain.files/1.gif\">"), std::string::npos);
  EXPECT_NE(page.find("<img src=\"plain.files/2.gif\">"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(dir_ / "plain.files/2.gif"));
  EXPECT_NE(page.find("</b><br><br><hr>"), std::string::npos);
  EXPECT_NE(page.find("href=\"plain.files/plain.pdn\""), std::string::npos);
  EXPECT_EQ(page.substr(page.size() - 32), "<td></tr></table></body></html>\n");
}

TEST_F(HtmlSiteTest, AFailedPictureFailsTheExportAndLeavesNoPage) {
  THtmlexportparams params;
  params.JavaScript = false;
  style_.SavePicture = [](const TBrd&, TypeOfGame, const std::string&) { return false; };
  THtmlSite site((dir_ / "bad").string(), params, style_);
  ASSERT_TRUE(site.Begin());
  EXPECT_FALSE(site.AddGame(read({}, "1. c3-d4 {[#]} *")));
  EXPECT_NE(site.Error().find("bad.files/1.gif"), std::string::npos);
  EXPECT_FALSE(site.End());
  EXPECT_FALSE(std::filesystem::exists(dir_ / "bad.htm"));
}

}  // namespace
}  // namespace veltra
