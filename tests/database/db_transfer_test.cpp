#include "database/db_transfer.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "db_test_util.h"
#include "game/pdn_writer.h"

namespace veltra {
namespace {

namespace fs = std::filesystem;
using dbtest::readBytes;

class TransferTest : public ::testing::Test {
 protected:
  void SetUp() override { DBSettings = TDBSettings(); }
  void TearDown() override {
    CloseDatabase(db);
    CloseDatabase(again);
  }
  // Imports the file into a new database named `name`.
  TImportResult importInto(TVeltraDB& target, const std::string& name, const std::string& pdn, TypeOfGame v) {
    EXPECT_TRUE(CreateDatabase(dir.path(name), target));
    return ImportPdnFile(pdn, target, v);
  }
  static std::vector<int32_t> all(const TVeltraDB& d) {
    std::vector<int32_t> n(static_cast<size_t>(d.DBSize));
    for (size_t i = 0; i < n.size(); ++i) n[i] = static_cast<int32_t>(i + 1);
    return n;
  }
  // The same game: moves, variations, comments and header fields.
  static void expectSameGame(const TGame& a, const TGame& b, const std::string& where) {
    std::string ta, tb;
    WritePdnGame(a, ta);
    WritePdnGame(b, tb);
    EXPECT_EQ(ta, tb) << where;
    EXPECT_EQ(a.WhiteName, b.WhiteName) << where;
    EXPECT_EQ(a.Tournament, b.Tournament) << where;
    EXPECT_EQ(a.StartBoard, b.StartBoard) << where;
    const TGameHeader& x = a.Header;
    const TGameHeader& y = b.Header;
    EXPECT_EQ(x.TypeOfGame, y.TypeOfGame) << where;
    EXPECT_EQ(x.Result, y.Result) << where;
    EXPECT_EQ(x.FirstMove, y.FirstMove) << where;
    EXPECT_EQ(x.GameLength, y.GameLength) << where;
    EXPECT_EQ(x.Flags & 0x7F, y.Flags & 0x7F) << where;
    EXPECT_EQ(x.Date.Year, y.Date.Year) << where;
    EXPECT_EQ(x.Round, y.Round) << where;
  }
  // Import, export, import the export again: the same games.
  void roundTrip(const std::string& pdn, TypeOfGame v, int64_t* games = nullptr) {
    const TImportResult first = importInto(db, "first", pdn, v);
    ASSERT_TRUE(first.ok) << pdn << ": " << first.error;
    std::string error;
    const std::string exported = dir.path("export.pdn");
    fs::remove(exported);
    ASSERT_TRUE(ExportPdnGames(db, all(db), exported, error)) << error;
    const TImportResult second = importInto(again, "second", exported, v);
    ASSERT_TRUE(second.ok) << second.error;
    ASSERT_EQ(second.games, first.games) << pdn;
    TGame a, b;
    for (int32_t n = 1; n <= db.DBSize; ++n) {
      ASSERT_TRUE(ReadGame(db, n, false, a));
      ASSERT_TRUE(ReadGame(again, n, false, b));
      expectSameGame(a, b, pdn + " game " + std::to_string(n));
    }
    if (games) *games += first.games;
    CloseDatabase(db);
    CloseDatabase(again);
  }

  dbtest::TempDir dir;
  TVeltraDB db, again;
};

TEST_F(TransferTest, ImportStoresEveryGameOfTheFile) {
  const TImportResult r = importInto(db, "club", VELTRA_FIXTURES "/db/three_games.pdn", kRussian);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.games, 3);
  EXPECT_EQ(db.DBSize, 3);
  TGame g;
  ASSERT_TRUE(ReadGame(db, 1, false, g));
  EXPECT_EQ(g.WhiteName, "Ivanov");
  EXPECT_EQ(g.Tournament, "Club, game x; final");
  EXPECT_EQ(g.Header.Flags, kHdrFewVariations | kHdrFewComments);
  EXPECT_EQ(g.Header.GameLength, 3);
  ASSERT_TRUE(ReadGame(db, 2, false, g));
  EXPECT_EQ(g.WhiteName, "Petrov");  // interned without regard to case
  ASSERT_TRUE(ReadGame(db, 3, false, g));
  EXPECT_EQ(g.Header.LastMove, 0);
  EXPECT_EQ(g.BlackName, "Sidorov");
  ASSERT_TRUE(CloseDatabase(db));
  EXPECT_EQ(readBytes(dir.path("club.vmn")), "^Ivanov\r\n^Petrov\r\n^\r\n^Sidorov\r\n*Club, game x; final\r\n*Club\r\n@\r\n");
}

TEST_F(TransferTest, ImportCommandMakesADatabaseBesideTheFile) {
  const std::string pdn = dir.path("club.pdn");
  dbtest::writeBytes(pdn, readBytes(VELTRA_FIXTURES "/db/three_games.pdn"));
  // An older database of that name is replaced.
  ASSERT_TRUE(CreateDatabase(dir.path("club.vmd"), db));
  for (int i = 0; i < 5; ++i) {
    TGame g = dbtest::namedGame("Old", "Game");
    ASSERT_TRUE(WriteGame(g, 0, db, false));
  }
  ASSERT_TRUE(CloseDatabase(db));
  std::string path;
  const TImportResult r = ImportPdnAsDatabase(pdn, kRussian, path);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(path, dir.path("club.vmd"));
  ASSERT_TRUE(OpenDatabase(path, db, false));
  EXPECT_EQ(db.DBSize, 3);
  EXPECT_EQ(db.DBNames.Find("Old"), -1);
}

TEST_F(TransferTest, ExportAppendsToAnExistingFile) {
  importInto(db, "club", VELTRA_FIXTURES "/db/three_games.pdn", kRussian);
  const std::string out = dir.path("out.pdn");
  std::string error;
  ASSERT_TRUE(ExportPdnGames(db, {1}, out, error)) << error;
  const std::string once = readBytes(out);
  ASSERT_TRUE(ExportPdnGames(db, {2, 3}, out, error)) << error;
  const std::string twice = readBytes(out);
  EXPECT_EQ(twice.substr(0, once.size()), once);
  EXPECT_GT(twice.size(), once.size());
  // A game that cannot be read fails the export and leaves the file.
  EXPECT_FALSE(ExportPdnGames(db, {9}, out, error));
  EXPECT_EQ(readBytes(out), twice);
  EXPECT_FALSE(fs::exists(out + ".tmp"));
}

// The chosen name's extension becomes ".pdn"; a ".pdn" of any case stays.
TEST_F(TransferTest, ExportNamesTheFilePdn) {
  const struct {
    const char* chosen;
    const char* written;
  } cases[] = {{"games", "games.pdn"}, {"games.txt", "games.pdn"}, {"a.b/games.PDN", "a.b/games.PDN"},
               {"club.2024.pdn", "club.2024.pdn"}, {"dir.d/games", "dir.d/games.pdn"}};
  for (const auto& c : cases) EXPECT_EQ(PdnExportPath(c.chosen), c.written);
  importInto(db, "club", VELTRA_FIXTURES "/db/three_games.pdn", kRussian);
  std::string error;
  ASSERT_TRUE(ExportPdnGames(db, {1}, dir.path("out.txt"), error)) << error;
  EXPECT_FALSE(fs::exists(dir.path("out.txt")));
  EXPECT_NE(readBytes(dir.path("out.pdn")).find("[Event "), std::string::npos);
}

TEST_F(TransferTest, FixtureRoundTrips) { roundTrip(VELTRA_FIXTURES "/db/three_games.pdn", kRussian); }

// The public collections beside the project, when they are there.
TEST_F(TransferTest, PublicCollectionsRoundTrip) {
  const fs::path root = VELTRA_PUBLIC_PDN;
  if (!fs::exists(root)) GTEST_SKIP() << "no public PDN collections at " << root;
  const std::pair<const char*, TypeOfGame> folders[] = {
      {"russian", kRussian}, {"english", kEnglish},     {"international", kInternational},
      {"italian", kItalian}, {"brazilian", kBrazilian}, {"frisian", kFrisian},
      {"other", kRussian},
  };
  int64_t games = 0;
  for (const auto& [folder, variant] : folders) {
    for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
      if (entry.path().extension() != ".pdn") continue;
      roundTrip(entry.path().string(), variant, &games);
    }
  }
  EXPECT_GT(games, 3000);
}

}  // namespace
}  // namespace veltra
