#include "database/db_access.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "db_test_util.h"

namespace veltra {
namespace {

using dbtest::readBytes;
using dbtest::writeBytes;

class DatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DBSettings = TDBSettings();
    DBSettings.ShowMessage = [this](const std::string& text) { messages.push_back(text); };
    base = dir.path("games");
  }
  void TearDown() override {
    CloseDatabase(db);
    DBSettings = TDBSettings();
  }
  // A database of the given games, closed again.
  void makeDatabase(std::vector<TGame> games) {
    ASSERT_TRUE(CreateDatabase(base + ".vmd", db));
    for (TGame& g : games) ASSERT_TRUE(WriteGame(g, 0, db, false)) << db.LastError;
    ASSERT_TRUE(CloseDatabase(db));
  }
  TGameHeader record(int32_t n) {
    TGameHeader h;
    EXPECT_TRUE(ReadListHeader(n, h, db));
    return h;
  }

  dbtest::TempDir dir;
  std::string base;
  TVeltraDB db;
  std::vector<std::string> messages;
};

TEST_F(DatabaseTest, NewDatabaseFiles) {
  ASSERT_TRUE(CreateDatabase(base + ".vmd", db));
  EXPECT_TRUE(db.DBOpened);
  EXPECT_EQ(db.DBType, 30);
  EXPECT_EQ(db.DBSize, 0);
  ASSERT_TRUE(CloseDatabase(db));
  EXPECT_EQ(readBytes(base + ".vmd"), "");
  EXPECT_EQ(readBytes(base + ".vmm"), "\x1e");
  EXPECT_TRUE(std::filesystem::exists(base + ".vmn"));
  EXPECT_EQ(readBytes(base + ".vmn"), "");
  EXPECT_TRUE(DatabaseExists(base + ".vmm"));
}

TEST_F(DatabaseTest, OpensByAnyOfItsNames) {
  makeDatabase({dbtest::namedGame("Ivanov", "Petrov")});
  for (const std::string& path : std::vector<std::string>{base + ".vmd", base + ".vmm", base + ".vmn", base}) {
    ASSERT_TRUE(OpenDatabase(path, db, false)) << path;
    EXPECT_EQ(db.DBSize, 1);
    EXPECT_EQ(db.DBCurPos, 1);
    EXPECT_EQ(db.DBNameIdx, base + ".vmd");
  }
}

TEST_F(DatabaseTest, MissingFileOffersANewDatabase) {
  makeDatabase({dbtest::namedGame("Ivanov", "Petrov")});
  std::filesystem::remove(base + ".vmn");
  EXPECT_FALSE(OpenDatabase(base + ".vmd", db, true));
  EXPECT_FALSE(db.DBOpened);
  std::vector<std::string> asked;
  auto answer = [&asked](bool ok) {
    return [&asked, ok](const std::string& q) {
      asked.push_back(q);
      return ok;
    };
  };
  EXPECT_FALSE(OpenOrCreateDatabase(base + ".vmd", db, answer(false)));
  EXPECT_EQ(readBytes(base + ".vmd").size(), 88u);  // nothing touched on Cancel
  EXPECT_TRUE(OpenOrCreateDatabase(base + ".vmd", db, answer(true)));
  EXPECT_EQ(asked, (std::vector<std::string>{"Create new database?", "Create new database?"}));
  EXPECT_EQ(db.DBSize, 0);
  EXPECT_EQ(readBytes(base + ".vmd"), "");
  EXPECT_EQ(readBytes(base + ".vmm"), "\x1e");
  EXPECT_TRUE(messages.empty());
}

TEST_F(DatabaseTest, WrongVersionByteIsRefused) {
  for (char version : {'\x13', '\x1f', '\0'}) {
    makeDatabase({});
    writeBytes(base + ".vmm", std::string(1, version));
    messages.clear();
    EXPECT_FALSE(OpenDatabase(base, db, true));
    EXPECT_FALSE(db.DBOpened);
    EXPECT_EQ(messages, std::vector<std::string>{"Wrong database type"});
    EXPECT_FALSE(OpenOrCreateDatabase(base, db, [](const std::string&) { return true; }));
    EXPECT_EQ(messages.back(), "Cannot open the database.");
    EXPECT_EQ(readBytes(base + ".vmm"), std::string(1, version));
  }
}

TEST_F(DatabaseTest, NamesAreInternedWithoutRegardToCase) {
  DBSettings.CodePage = "CP1251";
  makeDatabase({dbtest::namedGame("Ivanov", "\xC8\xE2\xE0\xED")});  // "Иван"
  ASSERT_TRUE(OpenDatabase(base, db, false));
  EXPECT_FALSE(db.DBChanged);
  TGame g = dbtest::namedGame("ivanov", "\xE8\xE2\xE0\xED");  // "иван"
  g.AnnotatorName = "IVANOV";
  ASSERT_TRUE(WriteGame(g, 0, db, false));
  EXPECT_EQ(g.Header.White.NameIndex, 0);
  EXPECT_EQ(g.Header.Black.NameIndex, 1);
  EXPECT_EQ(g.Header.AnnotatorIndex, 0);
  EXPECT_FALSE(db.DBChanged);
  TGame back;
  ASSERT_TRUE(ReadGame(db, 2, false, back));
  EXPECT_EQ(back.WhiteName, "Ivanov");
}

TEST_F(DatabaseTest, NewNamesReachTheFileBeforeTheRecordThatUsesThem) {
  makeDatabase({dbtest::namedGame("Ivanov", "Petrov")});
  ASSERT_TRUE(OpenDatabase(base, db, false));
  TGame g = dbtest::namedGame("Sidorov", "Ivanov");
  g.Tournament = "Cup";
  ASSERT_TRUE(WriteGame(g, 0, db, false));
  EXPECT_TRUE(db.DBChanged);
  // Another handle, as after the program died here, sees every name.
  TVeltraDB other;
  ASSERT_TRUE(OpenDatabase(base, other, false));
  TGame back;
  ASSERT_TRUE(ReadGame(other, 2, false, back));
  EXPECT_EQ(back.WhiteName, "Sidorov");
  EXPECT_EQ(back.BlackName, "Ivanov");
  EXPECT_EQ(back.Tournament, "Cup");
  CloseDatabase(other);
  // Closing restores the canonical order of the lines.
  ASSERT_TRUE(CloseDatabase(db));
  EXPECT_EQ(readBytes(base + ".vmn"), "^Ivanov\r\n^Petrov\r\n^\r\n^Sidorov\r\n*\r\n*Cup\r\n@\r\n");
}

TEST_F(DatabaseTest, ReplaceInPlaceOrAtTheEnd) {
  std::vector<TGame> games;
  for (int i = 0; i < 5; ++i) games.push_back(dbtest::namedGame("W", "B", "1. c3-d4 f6-g5 2. g3-f4 g7-f6 *"));
  makeDatabase(games);
  ASSERT_TRUE(OpenDatabase(base, db, false));
  const TGameHeader before = record(5);
  const int64_t size = db.DBMain.Size();

  TGame shorter = dbtest::namedGame("W", "B", "1. c3-d4 *");
  ASSERT_TRUE(WriteGame(shorter, 5, db, true));
  EXPECT_EQ(record(5).Offset, before.Offset);
  EXPECT_LT(record(5).Length, before.Length);
  EXPECT_EQ(db.DBMain.Size(), size);

  TGame longer = dbtest::namedGame("W", "B", "1. c3-d4 f6-g5 2. g3-f4 g7-f6 3. b2-c3 h8-g7 *");
  ASSERT_TRUE(WriteGame(longer, 5, db, true));
  EXPECT_EQ(record(5).Offset, size);
  EXPECT_EQ(db.DBMain.Size(), size + record(5).Length);
  EXPECT_EQ(IndexRecordCount(db), 5);
  TGame back;
  ASSERT_TRUE(ReadGame(db, 5, false, back));
  EXPECT_EQ(MainLineLength(back), 6);
  ASSERT_TRUE(ReadGame(db, 4, false, back));
  EXPECT_EQ(MainLineLength(back), 4);
}

TEST_F(DatabaseTest, GameRecordClaimingMoreMovesThanItHolds) {
  ASSERT_TRUE(CreateDatabase(base, db));
  TGame g = dbtest::namedGame("W", "B");
  g.Header.LastMove = 50;
  ASSERT_TRUE(WriteGame(g, 0, db, false));
  TGame empty;  // never cleared: no moves at all
  empty.Header.TypeOfGame = kRussian;
  empty.Header.LastMove = 3;
  ASSERT_TRUE(WriteGame(empty, 0, db, false));
  TGame back;
  ASSERT_TRUE(ReadGame(db, 1, false, back)) << db.LastError;
  EXPECT_EQ(back.Header.LastMove, 2);
  EXPECT_EQ(MainLineLength(back), 2);
  ASSERT_TRUE(ReadGame(db, 2, false, back)) << db.LastError;
  EXPECT_EQ(back.Header.LastMove, 0);
}

TEST_F(DatabaseTest, TournamentNamesAreMasked) {
  const std::pair<std::string, std::string> cases[] = {
      {"Open, game 12; round 3", "Open, game xx; round 3"},
      {"Cup, game 7", "Cup, game x"},
      {"Cup; final, game 7", "Cup; final, game 7"},
      {"Cup", "Cup"},
  };
  std::vector<TGame> games;
  for (const auto& c : cases) {
    games.push_back(dbtest::namedGame("W", "B"));
    games.back().Tournament = c.first;
  }
  makeDatabase(games);
  ASSERT_TRUE(OpenDatabase(base, db, false));
  for (int32_t n = 1; n <= 4; ++n) {
    TGame g;
    ASSERT_TRUE(ReadGame(db, n, false, g));
    EXPECT_EQ(g.Tournament, cases[n - 1].second);
    EXPECT_EQ(db.DBTourn[n - 1], cases[n - 1].first);  // the table keeps the text
  }
}

TEST_F(DatabaseTest, NamesOutsideTheirTablesReadAsError) {
  makeDatabase({dbtest::namedGame("W", "B"), dbtest::namedGame("W", "B"), dbtest::namedGame("W", "B")});
  std::string index = readBytes(base + ".vmd");
  index[0] = 5;      // White.NameIndex 5
  index[15] = '\x80';  // Black.NameIndex negative
  writeBytes(base + ".vmd", index);
  ASSERT_TRUE(OpenDatabase(base, db, false));
  TGame g;
  ASSERT_TRUE(ReadGame(db, 1, false, g));
  EXPECT_EQ(g.WhiteName, "ERROR!!!");
  EXPECT_EQ(g.BlackName, "ERROR!!!");
  EXPECT_EQ(MainLineLength(g), 2);
}

// An index that is not the index of the moves and names files beside it
// (random bytes, another database's index, a legacy index of garbage) is not
// opened, nor converted, nor written into; the files stay as they were.
TEST_F(DatabaseTest, AnIndexOfOtherFilesIsNotOpened) {
  std::vector<TGame> many;
  for (int i = 0; i < 12; ++i) many.push_back(dbtest::namedGame("White " + std::to_string(i), "Black"));
  makeDatabase(many);
  const std::string bigIndex = readBytes(base + ".vmd");
  std::string noise(88 * 40, '\0');
  uint32_t x = 12345;
  for (char& c : noise) c = static_cast<char>((x = x * 1103515245 + 12345) >> 24);
  const struct {
    const char* what;
    std::string index;
    uint8_t version;
  } cases[] = {
      {"random bytes", noise, 30},
      {"the index of a larger database", bigIndex, 30},
      {"a legacy index of random bytes", noise.substr(0, 52 * 40), 25},
  };
  for (const auto& c : cases) {
    makeDatabase({dbtest::namedGame("Ivanov", "Petrov")});
    writeBytes(base + ".vmd", c.index);
    std::string moves = readBytes(base + ".vmm");
    moves[0] = static_cast<char>(c.version);
    writeBytes(base + ".vmm", moves);
    const std::string names = readBytes(base + ".vmn");
    EXPECT_FALSE(OpenDatabase(base, db, true)) << c.what;
    EXPECT_NE(db.LastError.find("not the index of this database"), std::string::npos) << c.what << ": " << db.LastError;
    EXPECT_FALSE(db.DBOpened) << c.what;
    EXPECT_FALSE(OpenOrCreateDatabase(base, db, [](const std::string&) { return true; })) << c.what;
    EXPECT_EQ(readBytes(base + ".vmd"), c.index) << c.what;
    EXPECT_EQ(readBytes(base + ".vmm"), moves) << c.what;
    EXPECT_EQ(readBytes(base + ".vmn"), names) << c.what;
    EXPECT_FALSE(std::filesystem::exists(base + ".vmd.old")) << c.what;
  }
}

TEST_F(DatabaseTest, RussianGamesReadAsPoolWhenAsked) {
  makeDatabase({dbtest::namedGame("W", "B")});
  DBSettings.LoadRusAsPool = true;
  ASSERT_TRUE(OpenDatabase(base, db, false));
  TGame g;
  ASSERT_TRUE(ReadGame(db, 1, false, g));
  EXPECT_EQ(g.Header.TypeOfGame, kPool);
  ASSERT_TRUE(WriteGame(g, 1, db, true));
  EXPECT_EQ(record(1).TypeOfGame, kPool);
}

TEST_F(DatabaseTest, UnsupportedVariantGivesAnEmptyGame) {
  makeDatabase({dbtest::namedGame("W", "B")});
  std::string index = readBytes(base + ".vmd");
  index[57] = 13;
  writeBytes(base + ".vmd", index);
  ASSERT_TRUE(OpenDatabase(base, db, false));
  TGame g;
  EXPECT_TRUE(ReadGame(db, 1, false, g));
  EXPECT_EQ(messages, std::vector<std::string>{"Unsupported GameType.\rPlease, download new version!"});
  EXPECT_EQ(g.Header.LastMove, 0);
  EXPECT_EQ(g.WhiteName, "");
}

TEST_F(DatabaseTest, OpeningLineOfRussianSetups) {
  struct Case {
    std::vector<std::pair<int, int>> moves;  // square -> square
    std::string line;
  };
  const Case cases[] = {
      {{{10, 14}, {22, 18}}, "c3>d4 d6>c5"},
      {{{10, 14}}, "c3>d4 ----"},
      {{}, ""},  // the standard start
  };
  std::vector<TGame> games;
  for (const Case& c : cases) {
    TBoard b;
    b.b = StartPosition(kRussian);
    for (auto [from, to] : c.moves) std::swap(b.b[from - 1], b.b[to - 1]);
    TGame g = dbtest::namedGame("W", "B", "*");
    PackBoard(b, g.StartBoard);
    games.push_back(g);
  }
  makeDatabase(games);
  ASSERT_TRUE(OpenDatabase(base, db, false));
  for (int32_t n = 1; n <= 3; ++n) {
    TGame g;
    ASSERT_TRUE(ReadGame(db, n, false, g));
    EXPECT_EQ(g.CommentsBef[0], cases[n - 1].line) << n;
    ASSERT_TRUE(ReadGame(db, n, true, g));  // kept: not derived again
  }
}

TEST_F(DatabaseTest, HeaderOnlyReadAndWrite) {
  makeDatabase({dbtest::namedGame("W", "B"), dbtest::namedGame("X", "Y")});
  ASSERT_TRUE(OpenDatabase(base, db, false));
  const std::string moves = readBytes(base + ".vmm");
  TQuickGameHeader qh;
  ASSERT_TRUE(ReadHeader(2, qh, db));
  EXPECT_EQ(qh.WhiteName, "X");
  qh.WhiteName = "Kuznetsov";
  qh.Site = "Riga";
  qh.Header.Result = kResultDraw;
  ASSERT_TRUE(WriteHeader(2, qh, db));
  EXPECT_FALSE(db.DBChanged);
  EXPECT_EQ(readBytes(base + ".vmm"), moves);
  TGame g;
  ASSERT_TRUE(ReadGame(db, 2, false, g));
  EXPECT_EQ(g.WhiteName, "Kuznetsov");
  EXPECT_EQ(g.Site, "Riga");
  EXPECT_EQ(g.Header.Result, kResultDraw);
  EXPECT_EQ(MainLineLength(g), 2);
  EXPECT_FALSE(WriteHeader(3, qh, db));
}

TEST_F(DatabaseTest, FailedWritesLeaveTheDatabaseReadable) {
  // Every write budget, from nothing on disk to all but the last byte.
  makeDatabase({dbtest::namedGame("Ivanov", "Petrov")});
  for (size_t budget = 0;; ++budget) {
    ASSERT_TRUE(OpenDatabase(base, db, false));
    const int32_t before = db.DBSize;
    size_t left = budget;
    DBWriteFaultHook = [&left](size_t n) {
      const size_t allowed = std::min(n, left);
      left -= allowed;
      return allowed;
    };
    TGame g = dbtest::namedGame("New" + std::to_string(budget), "Petrov");
    const bool written = WriteGame(g, 0, db, false);
    DBWriteFaultHook = nullptr;
    if (!written) {
      EXPECT_FALSE(db.LastError.empty());
    }
    CloseDatabase(db);
    // Reopened, every listed game reads with its names.
    ASSERT_TRUE(OpenDatabase(base, db, false));
    EXPECT_EQ(db.DBSize, before + (written ? 1 : 0)) << budget;
    for (int32_t n = 1; n <= db.DBSize; ++n) {
      TGame back;
      ASSERT_TRUE(ReadGame(db, n, false, back)) << budget << " " << n;
      EXPECT_NE(back.WhiteName, "ERROR!!!");
      EXPECT_EQ(back.BlackName, "Petrov");
    }
    CloseDatabase(db);
    if (written) break;
  }
  // A failed replace keeps the old game.
  ASSERT_TRUE(OpenDatabase(base, db, false));
  DBWriteFaultHook = [](size_t n) { return n / 2; };
  TGame g = dbtest::namedGame("Ivanov", "Petrov", "1. c3-d4 *");
  EXPECT_FALSE(WriteGame(g, 1, db, false));
  DBWriteFaultHook = nullptr;
  TGame back;
  ASSERT_TRUE(ReadGame(db, 1, false, back));
  EXPECT_EQ(MainLineLength(back), 2);
}

}  // namespace
}  // namespace veltra

namespace veltra {
namespace {

// Two handles used by two threads at once: an engine-game thread appending
// to its database while the window reads another.
TEST(DatabaseHandles, TwoThreadsWithHandlesOfTheirOwn) {
  dbtest::TempDir dir;
  TVeltraDB first, second;
  ASSERT_TRUE(CreateDatabase(dir.path("a"), first));
  ASSERT_TRUE(CreateDatabase(dir.path("b"), second));
  auto work = [](TVeltraDB* db, const std::string& prefix, bool* ok) {
    TGame g = dbtest::pdnGame("1. c3-d4 {x} f6-g5 ( 1... b6-a5 ) 2. g3-h4 *");
    TGame back;
    *ok = true;
    for (int i = 1; i <= 300 && *ok; ++i) {
      g.WhiteName = prefix + std::to_string(i);
      *ok = WriteGame(g, 0, *db, false) && ReadGame(*db, i, false, back) && back.WhiteName == g.WhiteName &&
            MainLineLength(back) == 3;
    }
  };
  bool okA = false, okB = false;
  std::thread a(work, &first, "A", &okA);
  std::thread b(work, &second, "B", &okB);
  a.join();
  b.join();
  EXPECT_TRUE(okA);
  EXPECT_TRUE(okB);
  CloseDatabase(first);
  CloseDatabase(second);
}

}  // namespace
}  // namespace veltra

namespace veltra {
namespace {

// Several handles writing one database, as an engine match saving into the
// database the window has open: every game keeps its own names.
TEST(DatabaseHandles, SeveralWritersOfOneDatabase) {
  dbtest::TempDir dir;
  const std::string base = dir.path("shared");
  TVeltraDB window, engine;
  ASSERT_TRUE(CreateDatabase(base, window));
  ASSERT_TRUE(OpenDatabase(base, engine, false));
  auto write = [](TVeltraDB* db, const std::string& prefix, int count, bool* ok) {
    TGame g = dbtest::pdnGame("1. c3-d4 f6-g5 *");
    *ok = true;
    for (int i = 0; i < count && *ok; ++i) {
      g.WhiteName = prefix + std::to_string(i);
      g.Tournament = prefix;
      *ok = WriteGame(g, 0, *db, i % 25 == 0);
    }
  };
  bool okA = false, okB = false;
  std::thread a(write, &window, "Window ", 200, &okA);
  std::thread b(write, &engine, "Engine ", 200, &okB);
  a.join();
  b.join();
  ASSERT_TRUE(okA && okB) << window.LastError << engine.LastError;
  ASSERT_TRUE(CloseDatabase(engine));
  ASSERT_TRUE(CloseDatabase(window));
  TVeltraDB check;
  ASSERT_TRUE(OpenDatabase(base, check, false));
  ASSERT_EQ(check.DBSize, 400);
  int window_games = 0;
  for (int32_t n = 1; n <= check.DBSize; ++n) {
    TGame g;
    ASSERT_TRUE(ReadGame(check, n, false, g));
    ASSERT_EQ(g.WhiteName.substr(0, g.Tournament.size()), g.Tournament) << n;
    window_games += g.Tournament == "Window ";
  }
  EXPECT_EQ(window_games, 200);
  EXPECT_EQ(check.DBNames.Count(), 401);  // 400 players and the empty annotator
}

}  // namespace
}  // namespace veltra
