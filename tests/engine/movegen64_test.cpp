#include "engine/board/movegen64.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/board/movegen64_impl.h"
#include "engine/board/movegen_check.h"

namespace veltra {
namespace {

// Internal square number of a square given as file letter and rank ("c3");
// the 10x8 board has no file j.
int sq(const std::string& name, TypeOfGame t) {
  int file = name[0] - 'a';
  if (t == kSpantsiretti && name[0] == 'k') file = 9;
  const int rank = std::stoi(name.substr(1)) - 1;
  const int w = SquaresPerRow(t);
  EXPECT_EQ(file % 2, rank % 2) << name << " is not a playable square";
  return rank * w + (file - rank % 2) / 2 + 1;
}

struct Piece {
  const char* square;
  int code;
};

TBoard makeBoard(TypeOfGame t, std::initializer_list<Piece> pieces) {
  TBoard board;
  for (const Piece& p : pieces) board.b[sq(p.square, t) - 1] = static_cast<int8_t>(p.code);
  return board;
}

TBitBoard64 bits(const TBoard& board, TypeOfGame t) {
  TBitBoard64 pos;
  BoardToBit64(board, pos, t);
  return pos;
}

// The position after White moves from `from` to `to` taking `taken`; the
// piece is crowned on White's last row, or anywhere when `crowned` is set.
TBitBoard64 after(TBoard board, TypeOfGame t, const char* from, const char* to,
                  std::initializer_list<const char*> taken = {}, bool crowned = false) {
  const int f = sq(from, t) - 1, d = sq(to, t) - 1;
  int8_t code = board.b[f];
  board.b[f] = 0;
  for (const char* x : taken) board.b[sq(x, t) - 1] = 0;
  if (crowned || IsPromotionSquare(d + 1, white, t)) code = 2;
  board.b[d] = code;
  return bits(board, t);
}

std::vector<TBitBoard64> generate(const TBoard& board, TypeOfGame t) {
  MoveList64 list;
  int count = 0;
  GenerateMoves64(bits(board, t), list, count, t);
  return {list.begin(), list.begin() + count};
}

using Moves = std::vector<TBitBoard64>;

TEST(Movegen64, QuietMovesInGenerationOrder) {
  const TBoard start = StartBoard(kRussian);
  // Every man to +6 (up-right), then every man to +5 (up-left).
  EXPECT_EQ(generate(start, kRussian),
            (Moves{after(start, kRussian, "a3", "b4"), after(start, kRussian, "c3", "d4"),
                   after(start, kRussian, "e3", "f4"), after(start, kRussian, "g3", "h4"),
                   after(start, kRussian, "c3", "b4"), after(start, kRussian, "e3", "d4"),
                   after(start, kRussian, "g3", "f4")}));

  // A flying king slides +6, -6, +5, -5, nearest square first.
  const TBoard king = makeBoard(kRussian, {{"d4", 2}, {"h8", -1}, {"h2", 1}});
  EXPECT_EQ(generate(king, kRussian),
            (Moves{after(king, kRussian, "h2", "g3"), after(king, kRussian, "d4", "e5"),
                   after(king, kRussian, "d4", "f6"), after(king, kRussian, "d4", "g7"),
                   after(king, kRussian, "d4", "c3"),
                   after(king, kRussian, "d4", "b2"), after(king, kRussian, "d4", "a1"),
                   after(king, kRussian, "d4", "c5"), after(king, kRussian, "d4", "b6"),
                   after(king, kRussian, "d4", "a7"), after(king, kRussian, "d4", "e3"),
                   after(king, kRussian, "d4", "f2"), after(king, kRussian, "d4", "g1")}));

  // Short kings: direction by direction (+5, +6, -5, -6), kings from the lowest bit.
  const TBoard shortKings = makeBoard(kEnglish, {{"c3", 2}, {"e3", 2}});
  EXPECT_EQ(generate(shortKings, kEnglish),
            (Moves{after(shortKings, kEnglish, "c3", "b4"), after(shortKings, kEnglish, "e3", "d4"),
                   after(shortKings, kEnglish, "c3", "d4"), after(shortKings, kEnglish, "e3", "f4"),
                   after(shortKings, kEnglish, "c3", "d2"), after(shortKings, kEnglish, "e3", "f2"),
                   after(shortKings, kEnglish, "c3", "b2"), after(shortKings, kEnglish, "e3", "d2")}));

  // A man moving to the last row is crowned.
  const TBoard promote = makeBoard(kInternational, {{"c9", 1}});
  EXPECT_EQ(generate(promote, kInternational),
            (Moves{after(promote, kInternational, "c9", "d10"), after(promote, kInternational, "c9", "b10")}));
  EXPECT_NE(generate(promote, kInternational)[0].k, 0u);
}

TEST(Movegen64, ManCaptureDirectionOrder) {
  // Russian tries -5, +5, -6, +6 (down-right, up-left, down-left, up-right).
  const TBoard r = makeBoard(kRussian, {{"d4", 1}, {"e3", -1}, {"c5", -1}, {"c3", -1}, {"e5", -1}});
  EXPECT_EQ(generate(r, kRussian),
            (Moves{after(r, kRussian, "d4", "f2", {"e3"}), after(r, kRussian, "d4", "b6", {"c5"}),
                   after(r, kRussian, "d4", "b2", {"c3"}), after(r, kRussian, "d4", "f6", {"e5"})}));
  // International tries -6, +6, -5, +5.
  const TBoard i = makeBoard(kInternational, {{"e5", 1}, {"f4", -1}, {"d6", -1}, {"d4", -1}, {"f6", -1}});
  EXPECT_EQ(generate(i, kInternational),
            (Moves{after(i, kInternational, "e5", "c3", {"d4"}), after(i, kInternational, "e5", "g7", {"f6"}),
                   after(i, kInternational, "e5", "g3", {"f4"}), after(i, kInternational, "e5", "c7", {"d6"})}));
  // Men that capture only forward ignore the pieces behind them.
  const TBoard c = makeBoard(kCzech, {{"d4", 1}, {"e3", -1}, {"c5", -1}, {"c3", -1}, {"e5", -1}});
  EXPECT_EQ(generate(c, kCzech), (Moves{after(c, kCzech, "d4", "b6", {"c5"}), after(c, kCzech, "d4", "f6", {"e5"})}));
}

TEST(Movegen64, CaptureRulesPerVariant) {
  struct Case {
    const char* what;
    TypeOfGame t;
    TBoard board;
    Moves expected;
  };
  const TBoard contact = makeBoard(kRussian, {{"c3", 1}, {"d4", -1}, {"g3", 1}});
  const TBoard crown = makeBoard(kRussian, {{"b6", 1}, {"c7", -1}, {"f6", -1}});
  const TBoard crownPool = makeBoard(kPool, {{"b6", 1}, {"c7", -1}, {"f6", -1}});
  const TBoard majority = makeBoard(kInternational, {{"c3", 1}, {"d4", -1}, {"f6", -1}, {"b4", -1}, {"b6", -1}, {"d8", -1}});
  const TBoard italianKing = makeBoard(kItalian, {{"c3", 1}, {"d4", -2}});
  const TBoard italianEqual = makeBoard(kItalian, {{"e1", 2}, {"f2", -1}, {"a3", 1}, {"b4", -1}});
  const TBoard italianOrder = makeBoard(kItalian, {{"e3", 2}, {"d4", -2}, {"b6", -1}, {"f4", -1}, {"f6", -2}});
  const TBoard czech = makeBoard(kCzech, {{"a3", 2}, {"c3", 1}, {"b2", -1}, {"d4", -1}, {"f6", -1}});
  const TBoard farLanding = makeBoard(kRussian, {{"a1", 2}, {"c3", -1}, {"f4", -1}});
  const TBoard thai = makeBoard(kThai, {{"a1", 2}, {"c3", -1}});
  const TBoard spanish = makeBoard(kSpanish, {{"c3", 1}, {"b4", -1}, {"d4", -2}});
  const Case cases[] = {
      {"capture is compulsory", kRussian, contact, {after(contact, kRussian, "c3", "e5", {"d4"})}},
      {"Russian man crowned mid-capture goes on as a flying king", kRussian, crown,
       {after(crown, kRussian, "b6", "g5", {"c7", "f6"}, true), after(crown, kRussian, "b6", "h4", {"c7", "f6"}, true)}},
      {"Pool man crowned at the end", kPool, crownPool, {after(crownPool, kPool, "b6", "d8", {"c7"})}},
      {"International majority", kInternational, majority,
       {after(majority, kInternational, "c3", "e9", {"b4", "b6", "d8"})}},
      {"Italian man does not take a king", kItalian, italianKing, {after(italianKing, kItalian, "c3", "b4")}},
      {"Italian king capture beats a man capture of equal length", kItalian, italianEqual,
       {after(italianEqual, kItalian, "e1", "g3", {"f2"})}},
      {"Italian king taken first wins", kItalian, italianOrder, {after(italianOrder, kItalian, "e3", "a7", {"d4", "b6"})}},
      {"Czech king capture takes priority", kCzech, czech, {after(czech, kCzech, "a3", "c1", {"b2"})}},
      {"flying king lands where it can go on", kRussian, farLanding,
       {after(farLanding, kRussian, "a1", "g3", {"c3", "f4"}), after(farLanding, kRussian, "a1", "h2", {"c3", "f4"})}},
      {"Thai king lands right behind", kThai, thai, {after(thai, kThai, "a1", "d4", {"c3"})}},
      {"Spanish takes the king", kSpanish, spanish, {after(spanish, kSpanish, "c3", "e5", {"d4"})}},
      {"no move", kRussian, makeBoard(kRussian, {{"a1", 1}, {"b2", -1}, {"c3", -1}}), {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(generate(c.board, c.t), c.expected) << c.what;
    EXPECT_EQ(CompareGenerators(c.board, white, c.t), "") << c.what;
    EXPECT_EQ(HasCapture64(bits(c.board, c.t), c.t) != 0,
              !c.expected.empty() && c.expected[0].b != bits(c.board, c.t).b)
        << c.what;
  }
}

TEST(Movegen64, CaptureSets) {
  const TBoard board = makeBoard(kRussian, {{"a1", 2}, {"c3", -1}, {"e3", 1}, {"f4", -1}, {"b6", 1}, {"a7", -1}});
  const TBitBoard64 pos = bits(board, kRussian);
  auto bit = [](const char* s) { return uint64_t{1} << SquareToBit32[sq(s, kRussian) - 1]; };
  EXPECT_EQ(MenCaptureSet(pos, kRussian), bit("e3"));  // b6 cannot take a7: nothing behind it
  EXPECT_EQ(KingCaptureSet(pos, kRussian), bit("a1"));
  EXPECT_EQ(HasCapture64(pos, kRussian), bit("e3"));
  // Forward-only men: e3 takes f4 forward; a man behind a black man takes nothing.
  const TBitBoard64 back = bits(makeBoard(kEnglish, {{"e3", 1}, {"d2", -1}}), kEnglish);
  EXPECT_EQ(MenCaptureSet(back, kEnglish), 0u);
  EXPECT_EQ(MenCaptureSet(back, kRussian), bit("e3"));
  // Black men take toward lower bits; in Italian a black man never takes a king.
  const TBitBoard64 threat = bits(makeBoard(kItalian, {{"d4", 2}, {"e5", -1}, {"c5", -1}}), kItalian);
  EXPECT_EQ(OpponentCaptureSet(threat, kItalian), 0u);
  EXPECT_EQ(OpponentCaptureSet(threat, kCzech), bit("e5") | bit("c5"));
  EXPECT_EQ(OpponentCaptureSet(threat, kEnglish), bit("e5") | bit("c5"));
  // A black flying king takes from a distance; a short king does not.
  const TBitBoard64 far = bits(makeBoard(kRussian, {{"d4", 1}, {"h8", -2}}), kRussian);
  EXPECT_EQ(OpponentCaptureSet(far, kRussian), bit("h8"));
  EXPECT_EQ(OpponentCaptureSet(far, kEnglish), 0u);
}

// A shorter list (the search's) holds the first moves of the full list,
// also when it fills up among the slides of the kings.
TEST(Movegen64, ShortListKeepsTheFirstMoves) {
  constexpr int kRoom = 100;
  TBoard kings;
  for (int s : {1, 2, 3, 4, 5, 6, 15, 16, 25, 26, 35, 36, 45, 46, 47, 48, 49, 50}) kings.b[s - 1] = 2;
  TBoard captures = kings;
  for (int s : {12, 39}) captures.b[s - 1] = -1;
  for (const TBoard& board : {kings, captures}) {
    const Moves full = generate(board, kInternational);
    TBitBoard64 list[kRoom];
    bool overflow = false;
    const int n = mg64::generate<kInternational, kRoom>(bits(board, kInternational), list, overflow);
    ASSERT_EQ(n, std::min<int>(kRoom, static_cast<int>(full.size())));
    EXPECT_EQ(overflow, full.size() > kRoom);
    EXPECT_EQ(Moves(list, list + n), Moves(full.begin(), full.begin() + n));
  }
  EXPECT_GT(generate(kings, kInternational).size(), static_cast<size_t>(kRoom));
}

TEST(Movegen64, UnservedVariantsGenerateNothing) {
  TBitBoard64 pos;
  BoardToBit64(StartBoard(kFrisian), pos, kFrisian);
  MoveList64 list;
  int count = 5;
  GenerateMoves64(pos, list, count, kFrisian);
  EXPECT_EQ(count, 0);
  GenerateMoves64(pos, list, count, kCanadian);
  EXPECT_EQ(count, 0);
}

}  // namespace
}  // namespace veltra
