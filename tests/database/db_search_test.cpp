// Searching the game list: header criteria, the position walk with its
// reversed test and combination filter, the pattern board editor, the
// search for draws, and the pruned walk against the full walk.
#include "database/db_search.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "db_test_util.h"
#include "database/db_transfer.h"
#include "rules/notation.h"

namespace veltra::dbsearch {
namespace {

using dbtest::pdnGame;
using dbtest::TempDir;

int sq(const char* name, TypeOfGame t = kRussian) { return SquareFromName(name, t); }

// Records what a search shows and cancels after a given number of updates.
class RecordingProgress : public TProgress {
 public:
  void Open(const std::string& caption, const std::string& text, int64_t max) override {
    captions.push_back(caption);
    texts.push_back(text);
    maximum = max;
  }
  void SetText(const std::string& text) override { texts.push_back(text); }
  void Update(int64_t done) override {
    updates.push_back(done);
    if (cancelAfter >= 0 && static_cast<int64_t>(updates.size()) > cancelAfter) cancelled = true;
  }
  bool Cancelled() const override { return cancelled; }
  void Close() override { closed = true; }

  std::vector<std::string> captions, texts;
  std::vector<int64_t> updates;
  int64_t maximum = 0;
  int64_t cancelAfter = -1;
  bool cancelled = false, closed = false;
};

std::vector<int32_t> numbers(const TGameList& list) {
  std::vector<int32_t> out;
  for (int32_t i = 1; i <= list.Length(); ++i) out.push_back(list[i].num);
  return out;
}

std::vector<int32_t> gotomoves(const TGameList& list) {
  std::vector<int32_t> out;
  for (int32_t i = 1; i <= list.Length(); ++i) out.push_back(list[i].gotomove);
  return out;
}

// A small database whose games differ in one header field at a time.
class SearchFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CreateDatabase(dir_.path("s.vmd"), db_));
    // 1: Ivanov - Petrov, white won, Cup in Moscow, 2005, annotated.
    add("Ivanov", "Petrov", kResultWhiteWins, "Cup", "Moscow", 2005, "Sidorov");
    // 2: Petrov - Ivanov, black won, Open in Riga, 1999.
    add("Petrov", "Ivanov", kResultBlackWins, "Open", "Riga", 1999);
    // 3: a draw in 2010.
    add("Smirnov", "Kuznetsov", kResultDraw, "Cup", "", 2010);
    // 4: a white win on time, white player with a capital inside the text.
    add("Ivanova", "Orlov", kResultWhiteOnTime, "Open", "", 2001);
    // 5: marked as deleted.
    add("Orlov", "Smirnov", kResultNone, "", "", 0, "", "1. c3-d4 f6-g5 *", kHdrDeleted);
    // 6: a comment; 7: a variation; 8: an International game.
    add("Orlov", "Petrov", kResultDraw, "", "", 2003, "", "1. c3-d4 {good} f6-g5 *");
    add("Orlov", "Ivanov", kResultDraw, "", "", 2004, "", "1. c3-d4 f6-g5 (1... b6-a5) 2. g3-h4 *");
    TGame intl = pdnGame("1. 32-28 19-23 *", kInternational);
    intl.WhiteName = "Kuznetsov";
    intl.BlackName = "Orlov";
    intl.Header.Result = kResultBlackWins;
    ASSERT_TRUE(WriteGame(intl, 0, db_, true));
    db_.DBSize = IndexRecordCount(db_);
  }
  void TearDown() override { CloseDatabase(db_); }

  void add(const std::string& white, const std::string& black, uint8_t result, const std::string& tourn,
           const std::string& site, int year, const std::string& annotator = "",
           const std::string& moves = "1. c3-d4 f6-g5 2. g3-h4 *", uint8_t flags = 0) {
    TGame g = pdnGame(moves);
    g.WhiteName = white;
    g.BlackName = black;
    g.Tournament = tourn;
    g.Site = site;
    g.AnnotatorName = annotator;
    g.Header.Result = result;
    g.Header.Date.Year = static_cast<uint16_t>(year);
    g.Header.Flags = flags;
    ASSERT_TRUE(WriteGame(g, 0, db_, true));
    db_.DBSize = IndexRecordCount(db_);
  }

  std::vector<int32_t> search(const std::function<void(TSearchInfo&)>& set) {
    TSearchInfo info;
    set(info);
    TNullProgress progress;
    const TSearchResult r = Search(db_, info, list_, progress, 1);
    EXPECT_TRUE(r.ok) << r.error;
    return numbers(list_);
  }

  TempDir dir_;
  TVeltraDB db_;
  TGameList list_;
};

TEST_F(SearchFixture, HeaderCriteria) {
  struct Case {
    const char* what;
    std::function<void(TSearchInfo&)> set;
    std::vector<int32_t> expected;
  };
  const std::vector<Case> cases = {
      {"no criteria", [](TSearchInfo&) {}, {1, 2, 3, 4, 5, 6, 7, 8}},
      {"only draws", [](TSearchInfo& s) { s.rescheck = {false, false, true, false, false, false}; }, {3, 6, 7}},
      {"white ivan", [](TSearchInfo& s) { s.name[0] = "ivan"; }, {1, 4}},
      // Swapped colours: game 2 has Ivanov as Black and a black win, read as a
      // white win; game 7 is a draw; game 4 as black would need "0-1t".
      {"white ivan, ignore colors", [](TSearchInfo& s) { s.name[0] = "ivan"; s.ignorecol = true; }, {1, 2, 4, 7}},
      {"white ivan, ignore colors, only white wins",
       [](TSearchInfo& s) {
         s.name[0] = "ivan";
         s.ignorecol = true;
         s.rescheck = {false, true, false, false, false, false};
       },
       {1, 2}},
      {"both names", [](TSearchInfo& s) { s.name = {"orlov", "petrov"}; }, {6}},
      {"both names swapped, ignore colors",
       [](TSearchInfo& s) {
         s.name = {"petrov", "orlov"};
         s.ignorecol = true;
       },
       {6}},
      {"tournament", [](TSearchInfo& s) { s.tourn = "cu"; }, {1, 3}},
      {"site", [](TSearchInfo& s) { s.site = "riga"; }, {2}},
      {"annotator", [](TSearchInfo& s) { s.annot = "sido"; }, {1}},
      {"years", [](TSearchInfo& s) { s.yearstart = 2001; s.yearend = 2005; }, {1, 4, 6, 7}},
      {"length 2 moves", [](TSearchInfo& s) { s.movestart = 2; s.moveend = 2; }, {1, 2, 3, 4, 7}},
      {"deleted", [](TSearchInfo& s) { s.deleted = true; }, {5}},
      {"variant International", [](TSearchInfo& s) { s.variantchecked = true; s.variant = kInternational - 1; }, {8}},
      {"comments", [](TSearchInfo& s) { s.comments = true; }, {6}},
      {"variations", [](TSearchInfo& s) { s.variations = true; }, {7}},
      {"uncommented", [](TSearchInfo& s) { s.uncommented = true; }, {1, 2, 3, 4, 5, 8}},
  };
  for (const Case& c : cases) EXPECT_EQ(search(c.set), c.expected) << c.what;
  // A header search lists its games at the start position.
  search([](TSearchInfo& s) { s.name[0] = "ivan"; });
  EXPECT_EQ(gotomoves(list_), (std::vector<int32_t>{0, 0}));
}

TEST_F(SearchFixture, ProgressAndCancel) {
  RecordingProgress progress;
  TSearchInfo info;
  Search(db_, info, list_, progress, 1);
  EXPECT_EQ(progress.captions, std::vector<std::string>{"Search"});
  EXPECT_EQ(progress.texts.front(), "Searching...");
  EXPECT_EQ(progress.texts.back(), "Searching, found 0...");
  EXPECT_EQ(progress.maximum, 8);
  EXPECT_TRUE(progress.closed);
  // Cancelled at once: no hits.
  RecordingProgress cancelling;
  cancelling.cancelAfter = 0;
  const TSearchResult r = Search(db_, info, list_, cancelling, 1);
  EXPECT_TRUE(r.cancelled);
  EXPECT_EQ(list_.Length(), 0);
}

TEST_F(SearchFixture, PositionWalk) {
  const TypeOfGame t = kRussian;
  TBoard afterFirst = StartBoard(t);
  TMove m{};
  m.mv = {};
  m.mv[0] = static_cast<uint8_t>(sq("c3"));
  m.mv[1] = static_cast<uint8_t>(sq("d4"));
  MakeMove(m, afterFirst, t);
  auto variantRussian = [](TSearchInfo& s) {
    s.position = true;
    s.variantchecked = true;
    s.variant = kRussian - 1;
    s.deleted = false;
  };
  // Every square "any", White moves only: the start position of every game.
  search([&](TSearchInfo& s) {
    variantRussian(s);
    s.blackmovechecked = false;
    s.ignorecolboard = false;
  });
  EXPECT_EQ(gotomoves(list_), std::vector<int32_t>(7, 0));
  // Black moves only: the first node with Black to move in each line; the
  // game with a variation at Black's first move keeps the last match of the
  // depth-first order (after 1. c3-d4 there is only one line: node 1).
  search([&](TSearchInfo& s) {
    variantRussian(s);
    s.whitemovechecked = false;
    s.ignorecolboard = false;
  });
  EXPECT_EQ(gotomoves(list_), std::vector<int32_t>(7, 1));
  // The position after 1. c3-d4, plain.
  search([&](TSearchInfo& s) {
    variantRussian(s);
    PatternCopy(s, afterFirst.b);
    s.ignorecolboard = false;
  });
  EXPECT_EQ(numbers(list_), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(gotomoves(list_), std::vector<int32_t>(7, 1));
  // The same position turned and with colours exchanged matches only with
  // "Reversed", and only when White moves are tested (Black is to move there).
  TBrd turned = afterFirst.b;
  TurnBoard(turned, t);
  auto reversedSearch = [&](bool reversed, bool whiteMoves) {
    return search([&](TSearchInfo& s) {
      variantRussian(s);
      PatternCopy(s, turned);
      s.ignorecolboard = reversed;
      s.whitemovechecked = whiteMoves;
      s.blackmovechecked = !whiteMoves;
    });
  };
  EXPECT_EQ(reversedSearch(true, true).size(), 7u);
  EXPECT_EQ(gotomoves(list_), std::vector<int32_t>(7, 1));
  EXPECT_TRUE(reversedSearch(false, true).empty());
  EXPECT_TRUE(reversedSearch(true, false).empty());
  // "Only initial position" with the standard start lists games that start there.
  search([&](TSearchInfo& s) {
    variantRussian(s);
    s.onlyinitial = true;
    PatternStart(s);
  });
  EXPECT_EQ(numbers(list_), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7}));
  // A few squares: a white man on d4 and an empty c3, nothing else asked.
  search([&](TSearchInfo& s) {
    variantRussian(s);
    s.ignorecolboard = false;
    s.brdsearch[static_cast<size_t>(sq("d4") - 1)] = 1;
    s.brdsearch[static_cast<size_t>(sq("c3") - 1)] = 0;
  });
  EXPECT_EQ(gotomoves(list_), std::vector<int32_t>(7, 1));
}

TEST(PositionWalk, LastMatchOfTheDepthFirstOrderAndMaterialLimits) {
  // The root has two continuations; Black to move after each of them.
  TGame g = pdnGame("1. c3-d4 (1. a3-b4 b6-a5) f6-g5 2. d4-e5 *");
  TSearchInfo s;
  s.position = true;
  s.whitemovechecked = false;
  s.ignorecolboard = false;
  DeriveReversed(s);
  // Both first moves match; the variation comes later in child order.
  int32_t variation = 0;
  for (int32_t i = 1; i <= g.Header.LastMove; ++i) {
    if (g.Moves[static_cast<size_t>(i)].parent == 0 && !g.Moves[static_cast<size_t>(i)].main) variation = i;
  }
  ASSERT_GT(variation, 0);
  EXPECT_EQ(TPositionMatcher(s).Walk(g), variation);
  // Material: at most 23 pieces first holds after a capture (there is none).
  s.tot = true;
  s.totmax = 23;
  EXPECT_EQ(TPositionMatcher(s).Walk(g), -1);
  s.totmax = 24;
  s.totmin = 24;
  EXPECT_EQ(TPositionMatcher(s).Walk(g), variation);
  // A white-men limit applies to Black's men in the reversed test.
  TSearchInfo r;
  r.position = true;
  r.blackmovechecked = false;
  r.wm = true;
  r.wmmin = r.wmmax = 12;
  DeriveReversed(r);
  EXPECT_EQ(TPositionMatcher(r).Walk(g), 0);
}

TEST(PositionWalk, Combination) {
  // White takes two men from c3 (c3:e5:g7), Black answers.
  const std::vector<std::string> tags = {"[FEN \"W:Wc3,a1:Bd4,f6,h8\"]"};
  TGame g = pdnGame("1. c3:g7 h8:f6 *", kRussian, tags);
  ASSERT_EQ(HighestUsedNode(g), 2);
  TSearchInfo s;
  s.position = true;
  s.Comb = true;
  s.CombCnt = 2;
  s.CombFr = sq("c3");
  s.ignorecolboard = false;
  DeriveReversed(s);
  // Listed at the node before the capture: the start position.
  EXPECT_EQ(TPositionMatcher(s).Walk(g), 0);
  s.CombCnt = 3;
  EXPECT_EQ(TPositionMatcher(s).Walk(g), -1);
  s.CombCnt = 2;
  s.CombTo = sq("g7");
  EXPECT_EQ(TPositionMatcher(s).Walk(g), 0);
  s.CombTo = sq("e5");
  EXPECT_EQ(TPositionMatcher(s).Walk(g), -1);
  // The combination of the other side: Black moves only needs "Reversed".
  s.CombTo = -1;
  s.whitemovechecked = false;
  EXPECT_EQ(TPositionMatcher(s).Walk(g), -1);
  // A game that ends with the capture is found as well.
  TGame ending = pdnGame("1. c3:g7 *", kRussian, tags);
  s.whitemovechecked = true;
  s.blackmovechecked = false;
  EXPECT_EQ(TPositionMatcher(s).Walk(ending), 0);
  // Reversed: the colour-reversed game, Black taking two from f6 (the
  // square that c3 mirrors), found by the same White criteria.
  TGame blackTakes = pdnGame("1... f6:b2 2. a1:c3 *", kRussian, {"[FEN \"B:Wa1,c3,e5:Bf6,h8\"]"});
  ASSERT_EQ(HighestUsedNode(blackTakes), 2);
  s.ignorecolboard = true;
  EXPECT_EQ(TPositionMatcher(s).Walk(blackTakes), 0);
  s.ignorecolboard = false;
  EXPECT_EQ(TPositionMatcher(s).Walk(blackTakes), -1);
}

TEST(PatternBoard, ClickCycles) {
  TSearchInfo s;
  const int k = 5;
  auto cycle = [&](TPatternButton b, int clicks) {
    std::vector<int> seen;
    for (int i = 0; i < clicks; ++i) {
      PatternClick(s, k, b);
      seen.push_back(s.brdsearch[k - 1]);
    }
    return seen;
  };
  // From "any": left 1, 2, any; right -1, -2, any; middle empty, any.
  EXPECT_EQ(cycle(TPatternButton::Left, 4), (std::vector<int>{1, 2, 3, 1}));
  s.brdsearch[k - 1] = 3;
  EXPECT_EQ(cycle(TPatternButton::Right, 4), (std::vector<int>{-1, -2, 3, -1}));
  s.brdsearch[k - 1] = 3;
  EXPECT_EQ(cycle(TPatternButton::Middle, 2), (std::vector<int>{0, 3}));
  // From empty: left to a white man, right to a black man.
  s.brdsearch[k - 1] = 0;
  EXPECT_EQ(cycle(TPatternButton::Left, 1), std::vector<int>{1});
  s.brdsearch[k - 1] = 0;
  EXPECT_EQ(cycle(TPatternButton::Right, 1), std::vector<int>{-1});
  // With "Combination:" the clicks set the combination squares instead.
  s.Comb = true;
  PatternClick(s, 7, TPatternButton::Left);
  PatternClick(s, 9, TPatternButton::Right);
  EXPECT_EQ(s.CombFr, 7);
  EXPECT_EQ(s.CombTo, 9);
  PatternClick(s, 7, TPatternButton::Left);
  EXPECT_EQ(s.CombFr, -1);
  PatternClick(s, 9, TPatternButton::Middle);
  EXPECT_EQ(s.CombTo, -1);
  EXPECT_EQ(s.brdsearch[6], 3);
  // Squares off the chosen board are ignored; the buttons.
  PatternClick(s, 33, TPatternButton::Left);
  EXPECT_EQ(s.CombFr, -1);
  PatternStart(s);
  EXPECT_FALSE(s.Comb);
  EXPECT_EQ(s.brdsearch[0], 1);
  EXPECT_EQ(s.brdsearch[31], -1);
  EXPECT_EQ(s.brdsearch[40], 3);
  PatternClear(s);
  EXPECT_EQ(s.brdsearch[0], 0);
  s.Comb = true;
  s.CombFr = 4;
  PatternClean(s);
  EXPECT_EQ(s.brdsearch[0], 3);
  EXPECT_FALSE(s.Comb);
  EXPECT_EQ(s.CombFr, -1);
}

TEST(PatternBoard, ReversedPatternAndQuickSearch) {
  TSearchInfo s;
  s.board = kBoard100;
  s.brdsearch[0] = 1;
  s.brdsearch[1] = -2;
  s.brdsearch[2] = 0;
  DeriveReversed(s);
  EXPECT_EQ(s.brdsearchrev[49], -1);
  EXPECT_EQ(s.brdsearchrev[48], 2);
  EXPECT_EQ(s.brdsearchrev[47], 0);
  EXPECT_EQ(s.brdsearchrev[46], 3);
  // Quick search from an English game with Black (internal side 1) to move.
  TGame g = pdnGame("1. 11-15 *", kEnglish);
  GoToNode(g, 1);
  s.uncommented = true;
  s.name[0] = "x";
  s.tot = true;
  SetQuickSearch(s, g);
  EXPECT_EQ(s.board, kBoard64En);
  EXPECT_TRUE(s.position && s.ignorecolboard && s.uncommented);
  EXPECT_EQ(s.whitemovechecked, g.SideToMove == white);
  EXPECT_NE(s.whitemovechecked, s.blackmovechecked);
  EXPECT_TRUE(s.name[0].empty());
  EXPECT_FALSE(s.tot);
  EXPECT_EQ(s.yearend, 65535);
  for (int k = 0; k < 32; ++k) EXPECT_EQ(s.brdsearch[static_cast<size_t>(k)], g.CurBoard.b[static_cast<size_t>(k)]);
  EXPECT_EQ(s.brdsearch[32], 3);
}

TEST(SearchCriteria, ContradictoryLimitsAreReported) {
  TSearchInfo s;
  EXPECT_EQ(CheckCriteria(s), "");
  s.yearstart = 2010;
  s.yearend = 2000;
  EXPECT_NE(CheckCriteria(s), "");
  s = TSearchInfo{};
  s.rescheck.fill(false);
  EXPECT_NE(CheckCriteria(s), "");
  s = TSearchInfo{};
  s.position = true;
  s.wm = true;
  s.wmmin = 5;
  s.wmmax = 4;
  EXPECT_NE(CheckCriteria(s), "");
  s.wm = false;  // limits not in force are not checked
  EXPECT_EQ(CheckCriteria(s), "");
}

// A Russian game of king moves from a position of kings (internal square
// numbers), built without the move generator: the draw rules only look at
// the moves and the positions.
TGame kingGame(const std::vector<std::pair<int, int8_t>>& pieces, const std::vector<std::pair<int, int>>& moves) {
  TGame g;
  ClearGame(g, kRussian);
  TBoard b{};
  for (const auto& [square, code] : pieces) b.b[static_cast<size_t>(square - 1)] = code;
  PackBoard(b, g.StartBoard);
  int32_t parent = 0;
  for (const auto& [from, to] : moves) {
    TMove m{};
    m.mv[0] = static_cast<uint8_t>(from);
    m.mv[1] = static_cast<uint8_t>(to);
    parent = AppendMove(g, m, parent, true);
  }
  return g;
}

TEST(SearchForDraws, RepetitionAndMoveLimit) {
  // The start position comes back a third time after the eighth move.
  const std::vector<std::pair<int, int>> loop = {{1, 5}, {32, 28}, {5, 1}, {28, 32}};
  std::vector<std::pair<int, int>> moves;
  for (int i = 0; i < 3; ++i) moves.insert(moves.end(), loop.begin(), loop.end());
  EXPECT_EQ(FirstDrawMove(kingGame({{1, 2}, {32, -2}}, moves)), 8);
  // Italian needs a fourth time.
  TGame italian = kingGame({{1, 2}, {32, -2}}, moves);
  italian.Header.TypeOfGame = kItalian;
  EXPECT_EQ(FirstDrawMove(italian), 12);
  // The white king never comes back to a square, the black king steps to
  // and fro: the 40th king move in a row draws.
  std::vector<std::pair<int, int>> walk;
  for (int i = 0; i < 25; ++i) {
    walk.push_back({i + 1, i + 2});
    walk.push_back(i % 2 == 0 ? std::make_pair(32, 31) : std::make_pair(31, 32));
  }
  EXPECT_EQ(FirstDrawMove(kingGame({{1, 2}, {32, -2}}, walk)), 40);
  // A man move before them starts the count again.
  walk.insert(walk.begin(), {{30, 26}, {31, 27}});
  EXPECT_EQ(FirstDrawMove(kingGame({{1, 2}, {32, -2}, {30, 1}, {31, -1}}, walk)), 42);
  walk.resize(41);
  EXPECT_EQ(FirstDrawMove(kingGame({{1, 2}, {32, -2}}, walk)), -1);
  // Moves of men only: no draw.
  EXPECT_EQ(FirstDrawMove(pdnGame("1. c3-d4 f6-g5 2. d4-e5 *")), -1);
}

// The pruned walk finds exactly the nodes of the full walk on real games,
// and two threads list exactly what one thread lists.
TEST(PositionWalk, PrunedWalkEqualsFullWalkOnRealGames) {
  // The public collections beside the repository (VELTRA_PUBLIC_PDN names
  // another place).
  const char* env = std::getenv("VELTRA_PUBLIC_PDN");
  const std::string pdn = env && *env ? env : VELTRA_PUBLIC_PDN;
  struct Source {
    std::string file;
    TypeOfGame variant;
  };
  const std::vector<Source> sources = {{pdn + "/english/tinsley.pdn", kEnglish},
                                       {pdn + "/russian/ussr1947.pdn", kRussian},
                                       {pdn + "/international/wiersma.pdn", kInternational}};
  for (const Source& src : sources) {
    if (!std::filesystem::exists(src.file)) GTEST_SKIP() << "public PDN files not found";
    TempDir dir;
    TVeltraDB db;
    ASSERT_TRUE(CreateDatabase(dir.path("real.vmd"), db));
    ASSERT_TRUE(ImportPdnFile(src.file, db, src.variant).ok);
    db.DBSize = IndexRecordCount(db);
    ASSERT_GT(db.DBSize, 10);
    // Patterns: positions of games themselves (as "Quick search" makes
    // them), a few pieces, material limits, combinations.
    std::vector<TSearchInfo> patterns;
    TGame g;
    for (int32_t n : {1, db.DBSize / 3, db.DBSize / 2}) {
      ASSERT_TRUE(ReadGame(db, n, false, g));
      std::vector<int32_t> first;
      FirstChildren(g, first);
      int32_t node = 0;
      for (int i = 0; i < 12 && !first.empty() && first[static_cast<size_t>(node)] != 0; ++i) {
        node = first[static_cast<size_t>(node)];
      }
      GoToNode(g, node);
      TSearchInfo q;
      SetQuickSearch(q, g);
      patterns.push_back(q);
    }
    const int squares = Rules(src.variant).SquareCount;
    TSearchInfo few;
    few.position = true;
    few.board = squares == 50 ? kBoard100 : kBoard64;
    few.brdsearch[0] = 1;
    few.brdsearch[static_cast<size_t>(squares / 2)] = -1;
    few.brdsearch[static_cast<size_t>(squares / 2 - 1)] = 0;
    patterns.push_back(few);
    TSearchInfo material;
    material.position = true;
    material.wm = material.bk = true;
    material.wmmin = 5;
    material.bkmin = 1;
    patterns.push_back(material);
    TSearchInfo comb;
    comb.position = true;
    comb.Comb = true;
    comb.CombCnt = 2;
    patterns.push_back(comb);
    for (TSearchInfo& s : patterns) {
      DeriveReversed(s);
      const TPositionMatcher matcher(s);
      int32_t hits = 0;
      for (int32_t n = 1; n <= db.DBSize; ++n) {
        ASSERT_TRUE(ReadGame(db, n, true, g));
        const int32_t full = matcher.Walk(g, false);
        EXPECT_EQ(matcher.Walk(g, true), full) << src.file << " game " << n;
        hits += full >= 0;
      }
      EXPECT_GT(hits, 0) << src.file;
      TGameList one, two;
      TNullProgress progress;
      Search(db, s, one, progress, 1);
      Search(db, s, two, progress, 2);
      EXPECT_EQ(one.Entries().size(), static_cast<size_t>(hits));
      EXPECT_EQ(numbers(one), numbers(two));
      EXPECT_EQ(gotomoves(one), gotomoves(two));
    }
    CloseDatabase(db);
  }
}

}  // namespace
}  // namespace veltra::dbsearch
