#include "game/pdn_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include <unistd.h>

#include "game/pdn_file.h"
#include "game/pdn_reader.h"
#include "rules/notation.h"

namespace veltra {
namespace {

TGame read(const std::vector<std::string>& tags, const std::string& moves, TypeOfGame variant) {
  TGame g;
  const TPdnReadResult r = ReadPdnGame(tags, moves, g, variant);
  EXPECT_FALSE(r.error) << moves << ": " << r.stoppedAt;
  return g;
}

std::string written(const TGame& g) {
  std::string out;
  WritePdnGame(g, out);
  return out;
}

// The tree in child order with marks and comments, whatever the node numbers.
std::string treeText(const TGame& g) {
  const auto kids = ChildLists(g);
  std::string s;
  std::vector<std::pair<int32_t, int>> todo{{0, 0}};
  while (!todo.empty()) {
    const auto [node, depth] = todo.back();
    todo.pop_back();
    if (node != 0) {
      s += std::string(depth, ' ') + MoveToPathText(g.Moves[node], g.Header.TypeOfGame, 0, "x") + " " +
           std::to_string(g.Moves[node].comm) + " {" + g.CommentsBef[node] + "} {" + g.CommentsAft[node] + "}\n";
    }
    for (auto it = kids[node].rbegin(); it != kids[node].rend(); ++it) todo.push_back({*it, depth + 1});
  }
  return s;
}

// Resets the writer settings after each test.
class PdnWriter : public ::testing::Test {
 protected:
  void TearDown() override {
    GameSettings.UseItalPDN = false;
    GameSettings.ResType = 0;
  }
};

TEST_F(PdnWriter, RussianGame) {
  TGame g = read({"[White \"Ivanov\"]", "[Black \"Petrov\"]", "[Event \"Cup\"]", "[Date \"1999.05.07\"]",
                  "[Round \"3.2\"]", "[Result \"1-0\"]"},
                 "1. c3-d4 f6-e5 2. d4xf6 g7xe5 1-0", kRussian);
  g.Header.White.Rating = 2400;
  EXPECT_EQ(written(g),
            "[White \"Ivanov\"]\n[Black \"Petrov\"]\n[ELO1 \"2400\"]\n[Event \"Cup\"]\n[Site \"\"]\n"
            "[Round \"3.2\"]\n[Date \"1999.5.7\"]\n[Result \"1-0\"]\n[GameType \"25\"]\n\n"
            "1. c3-d4 f6-e5 2. d4xf6 g7xe5 1-0\n\n");
}

TEST_F(PdnWriter, InternationalGameWithMarksAndVariation) {
  TGame g = read({"[GameType \"20\"]", "[Result \"1/2-1/2\"]"},
                 "1. 32-28 {main} $3 $16 19-23 ( 18-23 { side } ) 2. 28x19 14x23", kInternational);
  const std::string body = "1. 32-28 { main } $3 $16 19-23 ( 18-23 { side } ) 2. 28x19 14x23 1/2-1/2\n\n";
  EXPECT_EQ(written(g).substr(written(g).find("\n\n") + 2), body);
  GameSettings.ResType = 1;
  EXPECT_NE(written(g).find("[Result \"1-1\"]"), std::string::npos);
  EXPECT_NE(written(g).find("14x23 1-1\n"), std::string::npos);
  // Leading zeros for squares below 10.
  TGame z = read({"[GameType \"20\"]", "[FEN \"W:W15:B2.\"]"}, "1. 15-10 02-07", kInternational);
  EXPECT_NE(written(z).find("1. 15-10 02-07 *"), std::string::npos);
}

TEST_F(PdnWriter, EnglishGameNamesAndFen) {
  TGame g = read({"[Black \"First\"]", "[White \"Second\"]", "[GameType \"21\"]", "[FEN \"W:W18:B14,K1.\"]"},
                 "1. 18x9 1-6 *", kEnglish);
  EXPECT_EQ(g.WhiteName, "First");
  EXPECT_EQ(g.Header.FirstMove, black);
  EXPECT_EQ(written(g),
            "[Black \"First\"]\n[White \"Second\"]\n[Event \"\"]\n[Site \"\"]\n[Round \"\"]\n[Date \"\"]\n"
            "[Result \"*\"]\n[GameType \"21\"]\n[Setup \"1\"]\n[FEN \"W:BK1,14:W18.\"]\n\n18x09 2. 01-06 *\n\n");
}

TEST_F(PdnWriter, ThaiGameAlwaysHasItsStart) {
  TGame g = read({"[GameType \"31\"]"}, "", kThai);
  const std::string out = written(g);
  EXPECT_NE(out.find("[GameType \"31\"]\n[Setup \"1\"]\n[FEN \"W:W"), std::string::npos) << out;
  EXPECT_NE(out.find("\"]\n\n*\n\n"), std::string::npos) << out;
  // Also from the 12-man start, which a reader would not give a Thai game.
  TGame twelve = read({"[GameType \"31\"]", "[FEN \"W:W21-32:B1-12\"]"}, "", kThai);
  const std::string fen = written(twelve);
  EXPECT_NE(fen.find("[FEN \"W:W29,30,31,32,25,26,27,28,21,22,23,24:B"), std::string::npos) << fen;
}

TEST_F(PdnWriter, ItalianTags) {
  GameSettings.UseItalPDN = true;
  TGame g = read({"[Bianco \"A\"]", "[Nero \"B\"]", "[Localita \"Roma\"]", "[Turno \"4\"]", "[Esito \"0-1\"]",
                  "[GameType \"22\"]"},
                 "1. 21-17 12-15", kItalian);
  const std::string out = written(g);
  EXPECT_EQ(out.substr(0, out.find("[GameType")),
            "[Bianco \"A\"]\n[Nero \"B\"]\n[Dati \"\"]\n[Localita \"Roma\"]\n[Turno \"4\"]\n[Anno \"\"]\n"
            "[Esito \"0-1\"]\n");
  TGame back;
  const std::vector<std::string> tags = {"[Bianco \"A\"]", "[Localita \"Roma\"]", "[Turno \"4\"]"};
  ReadPdnGame(tags, "", back, kItalian);
  EXPECT_EQ(back.Site, "Roma");
  EXPECT_EQ(back.Header.Round, 4);
}

// Each line ends at the first space at or after 70 characters past its first
// one; a text with at most 70 characters after its first stays one line.
TEST_F(PdnWriter, WrapsAtTheFirstSpaceSeventyCharactersOn) {
  std::string abcd15;
  for (int i = 0; i < 15; ++i) abcd15 += "abcd ";
  const std::string a69(69, 'a'), z90(90, 'z');
  const struct {
    std::string text;
    std::string wrapped;
  } cases[] = {
      {abcd15 + abcd15 + z90 + " end", abcd15 + "\n" + abcd15 + "\n" + z90 + " \nend\n"},
      {a69 + " b", a69 + " b\n"},
      {a69 + "a b", a69 + "a \nb\n"},
      {a69 + "a bc", a69 + "a \nbc\n"},
      {z90, z90 + "\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(WrapPdnText(c.text), c.wrapped) << c.text;
  // No line starts with "[", which would read as a tag line.
  const std::string marks = std::string(70, 'a') + " [#] b [#] " + std::string(60, 'c') + " [#] }";
  const std::string safe = WrapPdnText(marks);
  EXPECT_EQ(safe.find("\n["), std::string::npos) << safe;
}

// Comments are written as they are; only what would not read back changes.
TEST_F(PdnWriter, CommentsKeepTheirText) {
  TGame g = read({}, "1. c3-d4 f6-g5", kRussian);
  const struct {
    std::string comment;
    std::string written;
  } cases[] = {
      {"two  blanks,\ta tab", "{ two  blanks,\ta tab }"},
      {"a} b {c} {d", "{ a b {c} {d} }"},
      {"line\r\n[Event \"x\"]\nend", "{ line [Event \"x\"] end }"},
  };
  for (const auto& c : cases) {
    g.CommentsAft[1] = c.comment;
    EXPECT_NE(written(g).find("c3-d4 " + c.written + " f6-g5"), std::string::npos) << written(g);
  }
}

TEST_F(PdnWriter, BlackToMoveNumbering) {
  TGame g = read({"[FEN \"B:Wc3,a1:Bf6,h8.\"]"}, "f6-g5 2. c3-d4 g5-h4", kRussian);
  EXPECT_NE(written(g).find("\nf6-g5 2. c3-d4 g5-h4 *\n"), std::string::npos);
  g.Header.NumerationFrom = 9;
  EXPECT_NE(written(g).find("\n6. f6-g5 c3-d4 7. g5-h4 *\n"), std::string::npos);
}

// Written and read back, a game is the same: moves, variations, comments,
// marks, start position and header fields the writer writes.
TEST_F(PdnWriter, RoundTrips) {
  struct Case {
    TypeOfGame variant;
    std::vector<std::string> tags;
    std::string moves;
    int resType;
  };
  const Case cases[] = {
      {kRussian, {"[White \"W\"]", "[Black \"B\"]", "[Event \"E, game xx; S\"]", "[Site \"S\"]", "[Round \"7\"]",
                  "[Date \"2001.2.3\"]", "[Result \"1-0t\"]"},
       "{pre} 1. c3-d4 $1 {a [#]} f6-g5 $14 ( b6-a5 {v} ( b6-c5 $6 ) 2. d4-c5 ) 2. g3-h4 ( 2. a3-b4 ) 2... g5-f4 3. e3xg5 h6xf4",
       0},
      {kInternational, {"[GameType \"20\"]", "[FEN \"B:W28,K46:B19,1.\"]", "[Result \"1-1\"]"}, "1-7 2. 28-22 $3 $16", 1},
      {kEnglish, {"[GameType \"21\"]", "[Result \"0-1\"]", "[Black \"first\"]", "[White \"second\"]"}, "1. 11-15 23-19 2. 8-11", 0},
      {kThai, {"[GameType \"31\"]", "[Result \"1/2-1/2\"]"}, "1. 25-21 8-12", 0},
      {kCanadian, {"[GameType \"27\"]"}, "1. 43-37 26-32", 0},
      {kSpantsiretti, {"[GameType \"41\"]"}, "1. a3-b4 b6-a5", 0},
      {kFrisian, {"[GameType \"40\"]"}, "1. 32-28 18-23", 0},
  };
  const std::string path = ::testing::TempDir() + std::to_string(getpid()) + "_pdn_writer_round_trip.pdn";
  std::vector<TGame> games;
  {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    for (const Case& c : cases) {
      GameSettings.ResType = c.resType;
      games.push_back(read(c.tags, c.moves, c.variant));
      WritePdnGame(games.back(), file);
    }
  }
  TPdnFileReader reader;
  ASSERT_TRUE(reader.Open(path, nullptr));
  for (size_t k = 0; k < games.size(); ++k) {
    GameSettings.ResType = cases[k].resType;
    const TGame& g = games[k];
    TGame back;
    TPdnReadResult r;
    ASSERT_TRUE(ReadNextPdnGame(reader, back, kRussian, &r));
    const std::string out = written(g);
    ASSERT_FALSE(r.error) << out;
    EXPECT_EQ(written(back), out);
    EXPECT_EQ(treeText(back), treeText(g));
    EXPECT_EQ(back.StartBoard, g.StartBoard);
    EXPECT_EQ(back.Header.FirstMove, g.Header.FirstMove);
    EXPECT_EQ(back.Header.Result, g.Header.Result);
    EXPECT_EQ(back.Header.Date.Year, g.Header.Date.Year);
    EXPECT_EQ(back.Header.Round, g.Header.Round);
    EXPECT_EQ(back.Header.TypeOfGame, cases[k].variant);
    EXPECT_EQ(back.WhiteName, g.WhiteName);
    EXPECT_EQ(back.Tournament, g.Tournament);
  }
  TGame none;
  EXPECT_FALSE(ReadNextPdnGame(reader, none, kRussian));
  std::remove(path.c_str());
}

}  // namespace
}  // namespace veltra
