// End-to-end generation of the small endgame databases, checked against
// their own successors and against known endgame results.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>

#include "engine/edb/edbgen.h"
#include "rules/notation.h"

namespace veltra {
namespace {

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "veltra-edb-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data()) ? pattern + "/" : std::string();
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// A position with W to move from square names of the variant.
TBitBoard64 kings(TypeOfGame t, std::initializer_list<const char*> w, std::initializer_list<const char*> b) {
  TBoard board{};
  for (const char* s : w) board.b[SquareFromName(s, t) - 1] = 2;
  for (const char* s : b) board.b[SquareFromName(s, t) - 1] = -2;
  TBitBoard64 pos;
  BoardToBit64(board, pos, t);
  return pos;
}

int probe(const TBitBoard64& pos, TypeOfGame t) {
  int value = 99;
  EXPECT_TRUE(ProbeEDB(pos, t, 20, value));
  return value;
}

// Generates 2..4 pieces (WDL) of a variant in a fresh folder, checks every
// stored value against its successors and leaves the files for probing.
void generateAndCheck(TypeOfGame t, const std::string& root) {
  TEdbGenOptions opt;
  opt.variant = t;
  opt.threads = 2;
  opt.root = root;
  std::vector<std::string> lines;
  TEdbGenerator gen(opt, [&lines](const std::string& line) { lines.push_back(line); });
  ASSERT_TRUE(gen.FullGeneration(4)) << (lines.empty() ? "" : lines.back());
  EdbSettings.EDPath = root;
  ResetEdb();
  const TEdbCheckResult r = CheckEdbFiles(t, 2, 4, kEdbWdl, {});
  EXPECT_EQ(r.wrong, 0);
  EXPECT_EQ(r.unknown, 0);
  EXPECT_EQ(r.missing, 0);
  EXPECT_GT(r.positions, 1000000);
}

TEST(EdbGeneration, RussianUpToFourPiecesChecksAndKnownResults) {
  TempDir dir;
  generateAndCheck(kRussian, dir.path());
  const TypeOfGame t = kRussian;
  EXPECT_EQ(probe(kings(t, {"c1"}, {"f8"}), t), 0) << "king against king is a draw";
  // Three kings against a lone king on the long diagonal: a draw.
  EXPECT_EQ(probe(kings(t, {"c1", "e1", "g1"}, {"a1"}), t), 0);
  EXPECT_EQ(probe(kings(t, {"c1", "e1", "h2"}, {"d4"}), t), 0);
  // The strong side holds the long diagonal: the lone king cannot reach it.
  EXPECT_EQ(probe(kings(t, {"a1", "c1", "e1"}, {"a7"}), t), 1500);
}

TEST(EdbGeneration, RussianDistancesUpToThreePiecesCheck) {
  TempDir dir;
  TEdbGenOptions opt;
  opt.variant = kRussian;
  opt.kind = kEdbMtw;
  opt.threads = 2;
  opt.root = dir.path();
  TEdbGenerator gen(opt, {});
  ASSERT_TRUE(gen.FullGeneration(3));
  EdbSettings.EDPath = dir.path();
  ResetEdb();
  const TEdbCheckResult r = CheckEdbFiles(kRussian, 2, 3, kEdbMtw, {});
  EXPECT_EQ(r.wrong, 0);
  EXPECT_EQ(r.unknown, 0);
  EXPECT_GT(r.positions, 100000);
  // Flying kings: two kings do not beat one.
  int value = 99;
  ASSERT_TRUE(ProbeEDB(kings(kRussian, {"a1", "c1"}, {"f8"}), kRussian, 0, value));
  EXPECT_EQ(value, 0);
  // Taking the last piece wins in one ply; the side left without it lost at once.
  int s = 0;
  ASSERT_TRUE(EdbResolve(kings(kRussian, {"c1"}, {"d2"}), kRussian, kEdbMtw, 4, s));
  EXPECT_EQ(s, 254);
}

TEST(EdbGeneration, EnglishUpToFourPiecesChecksAndKnownResults) {
  TempDir dir;
  generateAndCheck(kEnglish, dir.path());
  const TypeOfGame t = kEnglish;
  EXPECT_EQ(probe(kings(t, {"1"}, {"30"}), t), 0) << "king against king is a draw";
  EXPECT_EQ(probe(kings(t, {"1", "3"}, {"30"}), t), 1500) << "two kings beat one";
  TBitBoard64 weak = kings(t, {"1", "3"}, {"30"});
  FlipBit64(weak, t);
  EXPECT_EQ(probe(weak, t), -1500) << "the lone king to move loses as well";
}

}  // namespace
}  // namespace veltra
