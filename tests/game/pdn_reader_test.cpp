#include "game/pdn_reader.h"

#include <gtest/gtest.h>

#include "rules/notation.h"
#include "rules/position_text.h"

namespace veltra {
namespace {

TGame read(const std::vector<std::string>& tags, const std::string& moves, TypeOfGame variant = kRussian,
           TPdnReadResult* result = nullptr) {
  TGame g;
  const TPdnReadResult r = ReadPdnGame(tags, moves, g, variant);
  if (result) *result = r;
  return g;
}

// The main line as full-notation texts.
std::string mainLine(const TGame& g) {
  const auto kids = ChildLists(g);
  std::string s;
  for (int32_t n = 0; !kids[n].empty();) {
    n = kids[n][0];
    s += (s.empty() ? "" : " ") + MoveToText(g.Moves[n], g.Header.TypeOfGame, kNotationFull, "x");
  }
  return s;
}

TEST(PdnTags, NamesDatesRoundsAndEvent) {
  struct Case {
    std::vector<std::string> tags;
    std::string white, black, event, site;
    TDateRec date;
    int round, subround;
  };
  const Case cases[] = {
      {{"[Black \"B1\"]", "[White \"W1\"]"}, "B1", "W1", "", "", {0, 0, 0}, 0, 0},
      {{"[Date \"2005.03.14\"]"}, "", "", "", "", {14, 3, 2005}, 0, 0},
      {{"[Date \"14.03.2005\"]"}, "", "", "", "", {14, 3, 2005}, 0, 0},
      {{"[Date \"13-01-1996\"]"}, "", "", "", "", {13, 1, 1996}, 0, 0},
      {{"[Date \"1999\"]"}, "", "", "", "", {0, 0, 1999}, 0, 0},
      {{"[Date \"3000.??.??\"]"}, "", "", "", "", {0, 0, 2100}, 0, 0},
      {{"[Anno \"2005\"]", "[Round \"3.2\"]"}, "", "", "", "", {0, 0, 2005}, 3, 2},
      {{"[Day \"7\"]", "[Month \"5\"]", "[Year \"1999\"]", "[Round \"?\"]"}, "", "", "", "", {7, 5, 1999}, 0, 0},
      {{"[Event \"Cup, game 12; Riga\"]"}, "", "", "Cup, game xx; Riga", "", {0, 0, 0}, 0, 0},
      {{"[Event \"Riga; Cup, game 12\"]"}, "", "", "Riga; Cup, game 12", "", {0, 0, 0}, 0, 0},
      {{"[Event \"?\"]", "[Site \"?\"]"}, "", "", "", "", {0, 0, 0}, 0, 0},
      {{"[Site \"Riga\"]", "[TimeControl \"40/90\"]"}, "", "", "", "Riga40/90", {0, 0, 0}, 0, 0},
      {{"[Bianco \"A\"]", "[Nero \"B\"]", "[Dati \"T\"]", "[Apertura \"0028\"]"}, "A", "B", "T", "0028", {0, 0, 0}, 0, 0},
      {{"[Event= \"E\"]", "[event \"The \\\"Big\\\" one\"]"}, "", "", "The \"Big\" one", "", {0, 0, 0}, 0, 0},
  };
  for (const Case& c : cases) {
    const TGame g = read(c.tags, "");
    const std::string where = c.tags.front();
    EXPECT_EQ(g.WhiteName, c.white) << where;
    EXPECT_EQ(g.BlackName, c.black) << where;
    EXPECT_EQ(g.Tournament, c.event) << where;
    EXPECT_EQ(g.Site, c.site) << where;
    EXPECT_EQ(g.Header.Date.Day, c.date.Day) << where;
    EXPECT_EQ(g.Header.Date.Month, c.date.Month) << where;
    EXPECT_EQ(g.Header.Date.Year, c.date.Year) << where;
    EXPECT_EQ(g.Header.Round, c.round) << where;
    EXPECT_EQ(g.Header.Subround, c.subround) << where;
  }
}

TEST(PdnTags, Results) {
  const std::pair<std::vector<std::string>, int> cases[] = {
      {{"[Result \"1-0\"]"}, 1},
      {{"[Result \"2 : 0\"]"}, 1},
      {{"[Result \"1/2-1/2\"]"}, 2},
      {{"[Result \"1-1\"]"}, 2},
      {{"[Result \"0-2\"]"}, 3},
      {{"[Esito \"0:1\"]"}, 3},
      {{"[Risultato \"1-0\"]"}, 1},
      {{"[Result \"2-0t\"]"}, 4},
      {{"[Result \"0-1t\"]"}, 5},
      {{"[Result \"*\"]"}, 0},
      {{"[Result \"won\"]"}, 0},
      {{"[Termination \"time forfeit\"]", "[Result \"1-0\"]"}, 4},
      {{"[Result \"1-0\"]", "[Termination \"time forfeit\"]"}, 1},
      {{"[Termination \"time forfeit\"]", "[Result \"0-2\"]"}, 5},
      {{"[Termination \"Normal\"]", "[Result \"0-2\"]"}, 3},
  };
  for (const auto& [tags, result] : cases) EXPECT_EQ(read(tags, "").Header.Result, result) << tags.back();
  for (const char* r : {"1:0", "0-2t", "1/2-1/2", "*", "2-0"}) EXPECT_TRUE(IsResultText(r)) << r;
  for (const char* r : {"1 - 0", "=", "3-0", "1-0 "}) EXPECT_FALSE(IsResultText(r)) << r;
}

TEST(PdnTags, GameTypeSelectsTheVariant) {
  const std::pair<const char*, TypeOfGame> cases[] = {
      {"[GameType \"20,W,10,10,N2,0\"]", kInternational}, {"[GameType \"21\"]", kEnglish},
      {"[GameType \"22\"]", kItalian},  {"[GameType \"23\"]", kPool},     {"[GameType \"24\"]", kSpanish},
      {"[GameType \"25\"]", kRussian},  {"[GameType \"26\"]", kBrazilian}, {"[GameType \"27\"]", kCanadian},
      {"[GameType \"29\"]", kCzech},    {"[GameType \"31\"]", kThai},     {"[GameType \"40\"]", kFrisian},
      {"[GameType \"41\"]", kSpantsiretti}, {"[GameType \"97\"]", kBrazilian}, {"[GameType \"x\"]", kBrazilian},
  };
  for (const auto& [tag, variant] : cases) EXPECT_EQ(read({tag}, "", kBrazilian).Header.TypeOfGame, variant) << tag;
}

TEST(PdnTags, StartPositions) {
  // Thai without FEN starts from its own position.
  TGame thai = read({"[GameType \"31\"]"}, "");
  TBrd b;
  UnpackBoard(thai.StartBoard, b);
  EXPECT_EQ(b, StartPosition(kThai));
  // A FEN read with the variant of a GameType tag that comes after it.
  TGame late = read({"[FEN \"B:W32,31:B1.\"]", "[GameType \"20\"]"}, "");
  UnpackBoard(late.StartBoard, b);
  TBrd want{};
  TDColor side;
  FenToPosition(kInternational, "B:W32,31:B1.", want, side);
  EXPECT_EQ(b, want);
  EXPECT_EQ(late.Header.FirstMove, black);
  // Square ranges and "?" for the side, as other programs write them.
  TGame ranges = read({"[GameType \"20\"]", "[FEN \"?:W31-33,K40:B1-3\"]"}, "");
  UnpackBoard(ranges.StartBoard, b);
  FenToPosition(kInternational, "W:W31,32,33,K40:B1,2,3", want, side);
  EXPECT_EQ(b, want);
  EXPECT_EQ(ranges.Header.FirstMove, white);
  // Posizione is the Italian FEN tag.
  TGame ital = read({"[GameType \"22\"]", "[Posizione \"B:W28:B5.\"]"}, "");
  EXPECT_EQ(ital.Header.FirstMove, black);
}

TEST(PdnMoves, CommentsMarksAndReplies) {
  const TGame g = read({}, "1. c3-d4 {good} $1 f6-g5");
  ASSERT_EQ(mainLine(g), "c3-d4 f6-g5");
  EXPECT_EQ(g.CommentsAft[1], "good");
  EXPECT_EQ(MoveMark(g.Moves[1]), 2);
  // Comments before, nested braces, codes for both marks; a comment after
  // the codes belongs before the next move.
  const TGame h = read({}, "{intro {nested}} 1.c3-d4 $3 $16 {before} f6-g5 $99 $13 2. g3-h4 {a}{b} *");
  ASSERT_EQ(mainLine(h), "c3-d4 f6-g5 g3-h4");
  EXPECT_EQ(h.CommentsBef[1], "intro {nested}");
  EXPECT_EQ(h.Moves[1].comm, 1 + 16 * 1);
  EXPECT_EQ(h.CommentsBef[2], "before");
  EXPECT_EQ(PositionMark(h.Moves[2]), 7);
  EXPECT_EQ(h.CommentsAft[3], "ab");
}

TEST(PdnMoves, VariationsReplaceTheLastMove) {
  const TGame g = read({}, "1. c3-d4 f6-g5 ( 1... b6-a5 2. d4-c5 ( 2. g3-h4 ) d6xb4 ) ( f6-e5 ) 2. g3-h4 *");
  EXPECT_EQ(mainLine(g), "c3-d4 f6-g5 g3-h4");
  TMoveChildren c;
  GetChildren(1, g, c);
  ASSERT_EQ(c.count, 3);
  EXPECT_EQ(MoveToText(g.Moves[c.idx[2]], kRussian, 0, "x"), "b6-a5");
  EXPECT_EQ(MoveToText(g.Moves[c.idx[3]], kRussian, 0, "x"), "f6-e5");
  const int32_t a5 = c.idx[2];
  GetChildren(a5, g, c);
  ASSERT_EQ(c.count, 2);
  EXPECT_EQ(MoveToText(g.Moves[c.idx[2]], kRussian, 0, "x"), "g3-h4");
  EXPECT_EQ(g.Moves[c.idx[2]].main, 0);
}

TEST(PdnMoves, ParenthesesGluedToMoves) {
  // Most files write variations without blanks inside the parentheses.
  TPdnReadResult r;
  const TGame g = read({}, "1. c3-d4 f6-e5 (1... f6-g5 2. g3-h4) 2. d4xf6 g7xe5 (!?) (2... e7xg5) *", kRussian, &r);
  EXPECT_FALSE(r.error) << r.stoppedAt;
  EXPECT_EQ(mainLine(g), "c3-d4 f6-e5 d4xf6 g7xe5");
  TMoveChildren c;
  GetChildren(1, g, c);
  ASSERT_EQ(c.count, 2);
  EXPECT_EQ(MoveToText(g.Moves[c.idx[2]], kRussian, 0, "x"), "f6-g5");
}

TEST(PdnMoves, CommentsGluedToMovesAndAfterMoveNumbers) {
  // Other programs glue comments to moves and put them after a move number.
  TPdnReadResult r;
  const TGame g = read({"[GameType \"20\"]"}, "1. 32-28{?} 19-23 2.{a}{b} 28x19{c}14x23 3. ... {end of the game} *",
                       kInternational, &r);
  EXPECT_FALSE(r.error) << r.stoppedAt;
  EXPECT_EQ(mainLine(g), "32-28 19-23 28x19 14x23");
  EXPECT_EQ(g.CommentsAft[1], "?");
  EXPECT_EQ(g.CommentsBef[3], "ab");
  EXPECT_EQ(g.CommentsAft[3], "c");
  EXPECT_EQ(g.CommentsAft[4], "end of the game");
}

TEST(PdnMoves, NotationForms) {
  struct Case {
    TypeOfGame variant;
    std::vector<std::string> tags;
    std::string text, line;
  };
  const Case cases[] = {
      // Full, short and capture forms, upper case, ":" paths and glued numbers.
      {kRussian, {}, "1.C3-D4 f6-e5 2.d4:f6 g7xe5 3. bc3 h8-g7", "c3-d4 f6-e5 d4xf6 g7xe5 b2-c3 h8-g7"},
      {kRussian, {"[FEN \"W:Wc3:Bd4,f6,f4.\"]"}, "1. c3:e5:g3 *", "c3xg3"},
      {kRussian, {"[FEN \"W:Wc3:Bd4,f6,f4.\"]"}, "1. c3xg3xd4xf4", "c3xg3"},
      {kInternational, {"[GameType \"20\"]"}, "1.32-28 19-23 2.28x19 14x23 3. 34-30 $1", "32-28 19-23 28x19 14x23 34-30"},
      // Other programs' forms: glued strength signs, a move split after its separator.
      {kInternational, {"[GameType \"20\"]"}, "1. 32-28!? 18-23 (!?) 2. 37-32?? 12- 18", "32-28 18-23 37-32 12-18"},
      {kInternational, {"[GameType \"20\"]"}, "12...32-28 17-21 2. 28-22 18x27 3. 31x 22", "32-28 17-21 28-22 18x27 31x22"},
      // Pool and English in algebraic notation.
      {kPool, {}, "1. c3-d4 f6-g5", "11-15 22-17"},
      {kEnglish, {}, "1. 11-15 23-19 2. 8-11*", "11-15 23-19 08-11"},
      {kEnglish, {}, "1. c3-d4 b6-c5 2. d4xb6 a7xc5", "11-15 24-19 15x24 28x19"},
      {kRussian, {}, "1. 24-20 11-16 2. 20:11 7:16", "g3-h4 f6-g5 h4xf6 e7xg5"},
  };
  for (const Case& c : cases) {
    TPdnReadResult r;
    const TGame g = read(c.tags, c.text, c.variant, &r);
    EXPECT_FALSE(r.error) << c.text << ": " << r.stoppedAt;
    EXPECT_EQ(mainLine(g), c.line) << c.text;
  }
  const TGame marks = read({"[GameType \"20\"]"}, "1. 32-28!? 18-23 (?\?) 2. 37-32?", kInternational);
  EXPECT_EQ(MoveMark(marks.Moves[1]), 3);
  EXPECT_EQ(MoveMark(marks.Moves[2]), 6);
  EXPECT_EQ(MoveMark(marks.Moves[3]), 5);
}

TEST(PdnMoves, CaptureWrittenJumpByJump) {
  // One capture over two pieces written as two moves, across a move number.
  const TGame g = read({"[FEN \"W:Wc3,h2:Bd4,f6,a7.\"]"}, "1. c3xe5 2. e5xg7 a7-b6", kRussian);
  EXPECT_EQ(mainLine(g), "c3xg7 a7-b6");
}

TEST(PdnMoves, UnreadableMoveKeepsTheRestInAComment) {
  TPdnReadResult r;
  const TGame g = read({}, "1. c3-d4 f6-g5 2. d4-e6 g5-h4 ( 2... x ) 1-0", kRussian, &r);
  EXPECT_TRUE(r.error);
  EXPECT_EQ(r.stoppedAt, "d4-e6 g5-h4 ( 2... x ) 1-0");
  EXPECT_EQ(mainLine(g), "c3-d4 f6-g5");
  EXPECT_EQ(g.CommentsAft[2], "* d4-e6 g5-h4 ( 2... x ) 1-0");
  EXPECT_EQ(g.Header.Flags & kHdrDeleted, kHdrDeleted);
  // A result or a move number is no error.
  TPdnReadResult ok;
  read({}, "1. c3-d4 2-0", kRussian, &ok);
  EXPECT_FALSE(ok.error);
  // Parentheses glued to moves are read: the game stops at the unreadable
  // move after the variation, not at the "(".
  TPdnReadResult glued;
  const TGame v = read({}, "1. c3-d4 f6-g5 (f6-e5) 2. d4-e6 g5-h4", kRussian, &glued);
  EXPECT_TRUE(glued.error);
  EXPECT_EQ(glued.stoppedAt, "d4-e6 g5-h4");
  EXPECT_EQ(mainLine(v), "c3-d4 f6-g5");
  EXPECT_EQ(v.Header.LastMove, 3) << "the variation f6-e5 is kept";
}

TEST(PdnMoves, BallotTokensChangeTheStart) {
  const TGame g = read({}, "c3>d4 f6>g5 1. g3-h4");
  TBrd b;
  UnpackBoard(g.StartBoard, b);
  TBrd want = StartPosition(kRussian);
  want[SquareFromName("c3", kRussian) - 1] = 0;
  want[SquareFromName("d4", kRussian) - 1] = 1;
  want[SquareFromName("f6", kRussian) - 1] = 0;
  want[SquareFromName("g5", kRussian) - 1] = -1;
  EXPECT_EQ(b, want);
  EXPECT_EQ(mainLine(g), "g3-h4");
  const TGame w = read({}, "- f6>g5 1. c3-d4");
  UnpackBoard(w.StartBoard, b);
  EXPECT_EQ(b[SquareFromName("g5", kRussian) - 1], -1);
  EXPECT_EQ(mainLine(w), "c3-d4");
}

TEST(PdnMoves, DeepNestingAndStrayParentheses) {
  std::string text = "1. c3-d4 ";
  for (int i = 0; i < 15000; ++i) text += "( ";
  text += "a3-b4";
  for (int i = 0; i < 15000; ++i) text += " )";
  text += " f6-g5 ) ) 2. g3-h4";
  TPdnReadResult r;
  const TGame g = read({}, text, kRussian, &r);
  EXPECT_FALSE(r.error) << r.stoppedAt.substr(0, 40);
  EXPECT_EQ(mainLine(g), "c3-d4 f6-g5 g3-h4");
}

}  // namespace
}  // namespace veltra
