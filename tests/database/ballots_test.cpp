// The ballot databases shipped in data/Ballots. A new game with a ballot
// takes a random game of the variant's file and plays it in the current
// variant, so every game of a file must read, start from that variant's start
// position and be legal there, for every variant the file serves.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "database/db_access.h"
#include "db_test_util.h"
#include "rules/notation.h"

namespace veltra {
namespace {

using dbtest::TempDir;

struct BallotFile {
  const char* name;
  int plies;  // length of every opening
  std::vector<TypeOfGame> variants;
  int minGames, maxGames;
};

// The "2-move" and "Full" files of the 8x8 variants. The engine-checked files
// keep the openings that lose no material at a shallow search, so their
// counts are ranges; the English three-move deck has exactly 156 openings.
const BallotFile kBallotFiles[] = {
    {"2move", 2, {kRussian, kEnglish, kBrazilian, kPool, kCzech, kSpanish}, 30, 49},
    {"fly", 3, {kRussian, kBrazilian, kPool}, 150, 400},
    {"3move", 3, {kEnglish}, 156, 156},
    {"italianA", 2, {kItalian}, 30, 49},
    {"italianB", 3, {kItalian}, 150, 400},
    {"2thai", 2, {kThai}, 30, 49},
};

class Ballots : public ::testing::TestWithParam<BallotFile> {};

TEST_P(Ballots, EveryOpeningIsLegalInEveryVariantOfTheFile) {
  const BallotFile& f = GetParam();
  // A copy, so the shipped files are never opened for writing.
  TempDir dir;
  for (const char* ext : {".vmd", ".vmn", ".vmm"}) {
    const std::string from = std::string(VELTRA_DATA_DIR) + "Ballots/" + f.name + ext;
    ASSERT_TRUE(std::filesystem::exists(from)) << from;
    std::filesystem::copy_file(from, dir.path(std::string(f.name) + ext));
  }
  TVeltraDB db;
  ASSERT_TRUE(OpenDatabase(dir.path(std::string(f.name) + ".vmd"), db, false)) << db.LastError;
  EXPECT_EQ(db.DBType, 30);
  EXPECT_GE(db.DBSize, f.minGames);
  EXPECT_LE(db.DBSize, f.maxGames);

  std::set<std::string> seen;
  for (int32_t n = 1; n <= db.DBSize; ++n) {
    TGame game;
    ASSERT_TRUE(ReadGame(db, n, false, game)) << f.name << " game " << n;
    SCOPED_TRACE(std::string(f.name) + " game " + std::to_string(n) + " \"" + game.Tournament + "\"");
    EXPECT_FALSE(game.Tournament.empty());
    EXPECT_EQ(game.Header.Result, 0);
    // The opening alone: its main line, no variations, no other tree nodes.
    EXPECT_EQ(MainLineLength(game), f.plies);
    EXPECT_EQ(game.Header.LastMove, f.plies);
    std::string line;
    for (int32_t i = 1; i <= game.Header.LastMove; ++i) line += MoveToPathText(game.Moves[i], kRussian, kNotationFull, "x") + " ";
    EXPECT_TRUE(seen.insert(line).second) << "the same opening twice: " << line;

    for (TypeOfGame v : f.variants) {
      SCOPED_TRACE(std::string(VariantName(v)));
      TGame g = game;
      g.Header.TypeOfGame = v;
      EXPECT_EQ(GameStartBoard(g).b, StartBoard(v).b);
      EXPECT_EQ(g.Header.FirstMove, white);
      EXPECT_FALSE(CheckGameMoves(g, false));
      EXPECT_EQ(MainLineLength(g), f.plies);
    }
  }
  CloseDatabase(db);
}

INSTANTIATE_TEST_SUITE_P(Shipped, Ballots, ::testing::ValuesIn(kBallotFiles),
                         [](const ::testing::TestParamInfo<BallotFile>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace veltra
