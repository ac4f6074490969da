#include "database/db_maint.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "db_test_util.h"

namespace veltra {
namespace {

namespace fs = std::filesystem;
using dbtest::readBytes;

// A progress that records what it was told and cancels after `cancelAt` updates.
class TRecordingProgress : public TProgress {
 public:
  void Open(const std::string& caption, const std::string& text, int64_t maximum) override {
    captions.push_back(caption + "|" + text + "|" + std::to_string(maximum));
  }
  void SetText(const std::string&) override {}
  void Update(int64_t) override { ++updates; }
  bool Cancelled() const override { return cancelAt > 0 && updates >= cancelAt; }
  void Close() override {}
  std::vector<std::string> captions;
  int updates = 0;
  int cancelAt = 0;
};

class MaintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DBSettings = TDBSettings();
    base = dir.path("club");
    ASSERT_TRUE(CreateDatabase(base, db));
  }
  void TearDown() override { CloseDatabase(db); }
  // Appends n games "W<k> - B<k>" with tournament "Cup <k % 2>".
  void addGames(int n, const std::string& moves = "1. c3-d4 f6-g5 2. g3-h4 *") {
    for (int k = 1; k <= n; ++k) {
      TGame g = dbtest::pdnGame(moves);
      g.WhiteName = "W" + std::to_string(db.DBSize + 1);
      g.BlackName = "B" + std::to_string(db.DBSize + 1);
      g.Tournament = "Cup " + std::to_string((db.DBSize + 1) % 2);
      ASSERT_TRUE(WriteGame(g, 0, db, false)) << db.LastError;
      db.DBSize = IndexRecordCount(db);
    }
    ASSERT_TRUE(SaveDBNames(db));
  }
  TGameHeader header(int32_t n) {
    TGameHeader h;
    EXPECT_TRUE(ReadListHeader(n, h, db));
    return h;
  }
  void putHeader(int32_t n, const TGameHeader& h) { ASSERT_TRUE(ReplaceRecord(db, n, h)); }
  void mark(std::initializer_list<int32_t> games) {
    for (int32_t n : games) {
      TGameHeader h = header(n);
      h.Flags |= kHdrDeleted;
      putHeader(n, h);
    }
  }
  std::vector<std::string> whites() {
    std::vector<std::string> names;
    TGame g;
    for (int32_t n = 1; n <= IndexRecordCount(db); ++n) {
      EXPECT_TRUE(ReadGame(db, n, false, g)) << db.LastError;
      names.push_back(g.WhiteName);
    }
    return names;
  }
  dbtest::TempDir dir;
  std::string base;
  TVeltraDB db;
  TRecordingProgress progress;
};

TEST_F(MaintTest, RepairAppendsPlaceholdersForMissingEntries) {
  addGames(5);  // players W1, B1, the empty annotator, W2..W5, B2..B5: 11 entries
  ASSERT_EQ(db.DBNames.Count(), 11);
  TGameHeader h = header(3);
  h.White.NameIndex = 13;
  putHeader(3, h);
  std::vector<std::string> messages;
  ASSERT_TRUE(RepairDatabaseHeaders(db, messages)) << db.LastError;
  EXPECT_EQ(messages, (std::vector<std::string>{"Tournaments are Ok", "Sites are Ok", "Done!"}));
  ASSERT_EQ(db.DBNames.Count(), 14);
  EXPECT_EQ(db.DBNames[11], "Player#2");
  EXPECT_EQ(db.DBNames[12], "Player#1");
  EXPECT_EQ(db.DBNames[13], "Player#0");
  // Written at once: another handle reads them.
  TVeltraDB other;
  ASSERT_TRUE(OpenDatabase(base, other, false));
  TGame g;
  ASSERT_TRUE(ReadGame(other, 3, false, g));
  EXPECT_EQ(g.WhiteName, "Player#0");
  CloseDatabase(other);
  // A second run finds every table right.
  messages.clear();
  ASSERT_TRUE(RepairDatabaseHeaders(db, messages));
  EXPECT_EQ(messages, (std::vector<std::string>{"Names are Ok", "Tournaments are Ok", "Sites are Ok", "Done!"}));
  // An index no table can reach adds nothing.
  h.Black.NameIndex = 2000000000;
  putHeader(3, h);
  messages.clear();
  ASSERT_TRUE(RepairDatabaseHeaders(db, messages));
  EXPECT_EQ(db.DBNames.Count(), 14);
}

TEST_F(MaintTest, QuickThenFullCleanUp) {
  addGames(5);
  mark({2, 4});
  const auto movesBefore = fs::file_size(base + ".vmm");
  int32_t removed = 0;
  ASSERT_TRUE(QuickCleanUp(db, &removed)) << db.LastError;
  EXPECT_EQ(removed, 2);
  EXPECT_EQ(db.DBSize, 3);
  EXPECT_EQ(whites(), (std::vector<std::string>{"W1", "W3", "W5"}));
  EXPECT_EQ(fs::file_size(base + ".vmm"), movesBefore);
  EXPECT_EQ(fs::file_size(base + ".vmd"), 3u * kGameHeaderBytes);

  mark({3});
  const TCleanUpResult full = FullCleanUp(db, progress);
  ASSERT_TRUE(full.ok) << full.error;
  EXPECT_EQ(full.removed, 1);
  ASSERT_TRUE(db.DBOpened);
  EXPECT_EQ(db.DBSize, 2);
  EXPECT_EQ(whites(), (std::vector<std::string>{"W1", "W3"}));
  int64_t blocks = 0;
  for (int32_t n = 1; n <= 2; ++n) blocks += header(n).Length;
  EXPECT_EQ(static_cast<int64_t>(fs::file_size(base + ".vmm")), 1 + blocks);
  // Only the names in use, in order of first use.
  EXPECT_EQ(db.DBNames.Entries(), (std::vector<std::string>{"W1", "B1", "", "W3", "B3"}));
  EXPECT_EQ(db.DBTourn.Entries(), (std::vector<std::string>{"Cup 1"}));
  for (const char* ext : {".vmd", ".vmn", ".vmm", ".vmc"}) EXPECT_FALSE(fs::exists(base + "_tmp" + ext)) << ext;
  EXPECT_FALSE(fs::exists(base + ".vmc"));
  EXPECT_EQ(progress.captions.back(), "Copy games|Copying...|2");
}

TEST_F(MaintTest, FullCleanUpKeepsTheDatabaseWhenAGameCannotBeRead) {
  addGames(3);
  TGameHeader h = header(2);
  h.Length = 1 << 30;  // its moves lie beyond the file
  putHeader(2, h);
  const std::string indexBefore = readBytes(base + ".vmd");
  const TCleanUpResult full = FullCleanUp(db, progress);
  EXPECT_FALSE(full.ok);
  EXPECT_NE(full.error.find("game 2 of"), std::string::npos) << full.error;
  EXPECT_EQ(readBytes(base + ".vmd"), indexBefore);
  EXPECT_FALSE(fs::exists(base + "_tmp.vmd"));
  EXPECT_TRUE(db.DBOpened);
}

TEST_F(MaintTest, FullDiskAndDamagedSourcesLeaveTheMainDatabaseWhole) {
  addGames(4);
  mark({2});
  // The disk fills while the new files are written.
  DBWriteFaultHook = [](size_t n) { return n / 2; };
  const TCleanUpResult full = FullCleanUp(db, progress);
  DBWriteFaultHook = nullptr;
  EXPECT_FALSE(full.ok);
  EXPECT_FALSE(full.error.empty());
  EXPECT_FALSE(fs::exists(base + "_tmp.vmm"));
  ASSERT_TRUE(db.DBOpened);
  EXPECT_EQ(whites(), (std::vector<std::string>{"W1", "W3", "W4"}));  // as the quick clean-up left it
  // A source that is not a database, and an unreadable PDN file, are named and skipped.
  dbtest::writeBytes(dir.path("junk.vmd"), std::string(200, '\x07'));
  dbtest::writeBytes(dir.path("junk.vmn"), "^x\r\n");
  dbtest::writeBytes(dir.path("junk.vmm"), std::string(1, '\x1e') + std::string(100, '\xff'));
  const TTransferResult merged = MergeDatabases(db, {dir.path("junk.vmd"), dir.path("none.pdn")}, kRussian, progress);
  ASSERT_EQ(merged.errors.size(), 2u);
  EXPECT_NE(merged.errors[0].find("junk.vmd"), std::string::npos) << merged.errors[0];
  EXPECT_NE(merged.errors[1].find("none.pdn"), std::string::npos) << merged.errors[1];
  EXPECT_EQ(whites(), (std::vector<std::string>{"W1", "W3", "W4"}));
}

TEST_F(MaintTest, ReplacementLeftMidwayIsFinishedOnOpen) {
  addGames(2);
  TVeltraDB temp;
  ASSERT_TRUE(CreateDatabase(base + "_tmp", temp));
  TGame g = dbtest::namedGame("New", "Game");
  ASSERT_TRUE(WriteGame(g, 0, temp, true));
  ASSERT_TRUE(CloseDatabase(temp));
  ASSERT_TRUE(CloseDatabase(db));
  // Died after the mark and the first rename.
  ASSERT_TRUE(WriteReplacementMark(base));
  fs::rename(base + "_tmp.vmd", base + ".vmd");
  ASSERT_TRUE(OpenDatabase(base, db, false));
  EXPECT_EQ(db.DBSize, 1);
  EXPECT_EQ(whites(), (std::vector<std::string>{"New"}));
  EXPECT_FALSE(fs::exists(base + ".vmc"));
  EXPECT_FALSE(fs::exists(base + "_tmp.vmm"));
  // Leftover new files without the mark are not used, and go; so do the
  // work files of an index or names rewrite that died.
  ASSERT_TRUE(CreateDatabase(base + "_tmp", temp));
  ASSERT_TRUE(CloseDatabase(temp));
  ASSERT_TRUE(CloseDatabase(db));
  dbtest::writeBytes(base + ".vmd.new", std::string(88, 'x'));
  dbtest::writeBytes(base + ".vmn.tmp", "^x\r\n");
  ASSERT_TRUE(OpenDatabase(base, db, false));
  EXPECT_EQ(db.DBSize, 1);
  for (const std::string ext : {"_tmp.vmd", "_tmp.vmn", "_tmp.vmm", ".vmd.new", ".vmn.tmp"}) {
    EXPECT_FALSE(fs::exists(base + ext)) << ext;
  }
}

TEST_F(MaintTest, AReplacementMarkBesideIncompleteFilesKeepsTheDatabase) {
  addGames(2);
  ASSERT_TRUE(CloseDatabase(db));
  std::vector<std::string> messages;
  DBSettings.ShowMessage = [&](const std::string& text) { messages.push_back(text); };
  // An empty mark beside junk; then a proper mark whose files changed since.
  const std::string exts[] = {".vmd", ".vmn", ".vmm"};
  const std::string junk[] = {std::string(50, '\x07'), "^x\r\n", std::string(1, '\x1e')};
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 3; ++i) dbtest::writeBytes(base + "_tmp" + exts[i], junk[i]);
    if (round == 0) {
      dbtest::writeBytes(base + ".vmc", "");
    } else {
      ASSERT_TRUE(WriteReplacementMark(base));
      dbtest::writeBytes(base + "_tmp.vmm", std::string(3, '\x1e'));
    }
    messages.clear();
    ASSERT_TRUE(OpenDatabase(base, db, false)) << db.LastError;
    EXPECT_EQ(whites(), (std::vector<std::string>{"W1", "W2"}));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("kept"), std::string::npos) << messages[0];
    EXPECT_TRUE(fs::exists(base + ".vmc"));
    EXPECT_TRUE(fs::exists(base + "_tmp.vmd"));
    ASSERT_TRUE(CloseDatabase(db));
  }
}

TEST_F(MaintTest, WorkFilesNeverWriteThroughAPlantedLink) {
  const std::string victim = dir.path("victim.txt");
  dbtest::writeBytes(victim, "keep me");
  for (const char* name : {".vmd.new", ".vmn.tmp", "_tmp.vmd", "_tmp.vmn", "_tmp.vmm", "_tmp.vmn.tmp", ".vmc"}) {
    fs::create_symlink(victim, base + name);
  }
  addGames(3);  // the names are written through their work file
  mark({2});
  int32_t removed = 0;
  ASSERT_TRUE(QuickCleanUp(db, &removed)) << db.LastError;
  EXPECT_EQ(removed, 1);
  mark({1});
  const TCleanUpResult full = FullCleanUp(db, progress);
  ASSERT_TRUE(full.ok) << full.error;
  EXPECT_EQ(whites(), (std::vector<std::string>{"W3"}));
  EXPECT_EQ(readBytes(victim), "keep me");
}

TEST_F(MaintTest, DeletePhysicallyDropsTheSelectedGames) {
  addGames(5);
  TGameList list;
  list.Reset(5);
  int32_t removed = -1;
  ASSERT_TRUE(DeleteGamesPhysically(db, list, &removed));  // no selection: nothing
  EXPECT_EQ(removed, 0);
  EXPECT_EQ(IndexRecordCount(db), 5);
  list.SetSelected(1, true);
  list.SetSelected(4, true);
  ASSERT_TRUE(DeleteGamesPhysically(db, list, &removed));
  EXPECT_EQ(removed, 2);
  EXPECT_EQ(whites(), (std::vector<std::string>{"W2", "W3", "W5"}));
}

TEST_F(MaintTest, CheckMarksDamagedGamesAndCountsDamagedHeaders) {
  addGames(4);
  // Game 2: a move that is not legal; game 3: a square off the board; game 4:
  // its block beyond the file; game 1: a tournament index outside the table.
  TGame g;
  ASSERT_TRUE(ReadGame(db, 2, false, g));
  g.Moves[2].mv[1] = 5;  // f6 to a square on White's side
  ASSERT_TRUE(WriteGame(g, 2, db, false));
  ASSERT_TRUE(ReadGame(db, 3, false, g));
  g.Moves[1].mv[1] = 40;
  ASSERT_TRUE(WriteGame(g, 3, db, false));
  TGameHeader h = header(4);
  h.Offset = 1 << 30;
  putHeader(4, h);
  h = header(1);
  h.TournamentIndex = 99;
  putHeader(1, h);
  std::vector<std::string> log;
  const TCheckResult r = CheckDatabase(db, progress, [&](const std::string& line) { log.push_back(line); });
  EXPECT_TRUE(r.error.empty()) << r.error;
  EXPECT_EQ(r.checked, 4);
  EXPECT_EQ(r.damagedGames, 3);
  EXPECT_EQ(r.damagedHeaders, 1);
  EXPECT_EQ(r.Summary(), "Found 3 damaged games, 1 damaged headers.");
  EXPECT_EQ(log, (std::vector<std::string>{"Damaged moves in Game: #2", "Damaged moves in Game: #3"}));
  EXPECT_EQ(header(1).Flags & kHdrDeleted, 0);
  for (int32_t n : {2, 3, 4}) EXPECT_NE(header(n).Flags & kHdrDeleted, 0) << n;
  EXPECT_EQ(progress.captions.front(), "Database check|Checking...|4");
}

TEST_F(MaintTest, AnIndexCutInsideARecordIsReportedAndItsGamesStillRead) {
  addGames(3);
  ASSERT_TRUE(CloseDatabase(db));
  fs::resize_file(base + ".vmd", 2 * kGameHeaderBytes + 40);
  std::vector<std::string> messages;
  DBSettings.ShowMessage = [&](const std::string& text) { messages.push_back(text); };
  ASSERT_TRUE(OpenDatabase(base, db, false));
  EXPECT_EQ(whites(), (std::vector<std::string>{"W1", "W2"}));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("record of game 3 (40 bytes"), std::string::npos) << messages[0];
  std::vector<std::string> log;
  const TCheckResult r = CheckDatabase(db, progress, [&](const std::string& line) { log.push_back(line); });
  EXPECT_EQ(r.checked, 2);
  EXPECT_EQ(r.damagedGames, 1);
  EXPECT_TRUE(r.cutRecord);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("ends inside the record of game 3"), std::string::npos) << log[0];
  // The next game stored takes the place of the cut record.
  addGames(1);
  EXPECT_EQ(fs::file_size(base + ".vmd"), 3u * kGameHeaderBytes);
  EXPECT_EQ(whites(), (std::vector<std::string>{"W1", "W2", "W3"}));
  EXPECT_FALSE(CheckDatabase(db, progress, nullptr).cutRecord);
}

TEST(MaintMoves, ValidGamesWithVariationsPass) {
  TGame g = dbtest::pdnGame("1. c3-d4 f6-g5 (1... b6-a5 2. d4-c5 d6:b4 3. a3:c5) 2. g3-h4 *");
  EXPECT_TRUE(GameMovesValid(g));
  TGame english = dbtest::pdnGame("1. 11-15 23-19 2. 8-11 22-17 *", kEnglish);
  EXPECT_TRUE(GameMovesValid(english));
  g.Moves[3].parent = 3;  // a node that is its own parent hangs from nothing
  EXPECT_FALSE(GameMovesValid(g));
}

TEST_F(MaintTest, CheckStopsWhenCancelled) {
  addGames(250);
  progress.cancelAt = 1;
  const TCheckResult r = CheckDatabase(db, progress, nullptr);
  EXPECT_TRUE(r.cancelled);
  EXPECT_EQ(r.checked, 99);
}

TEST_F(MaintTest, CopyAndMerge) {
  addGames(3);
  // Copy games 3 and 1 into a new database.
  TVeltraDB target;
  ASSERT_TRUE(CreateDatabase(dir.path("copy"), target));
  TTransferResult copied = CopyGames(db, {3, 1}, target, progress);
  EXPECT_TRUE(copied.ok);
  EXPECT_EQ(copied.games, 2);
  ASSERT_TRUE(CloseDatabase(target));
  // Merge: that database, a PDN file, a file of another kind, a missing
  // database and the main database itself.
  dbtest::writeBytes(dir.path("more.pdn"), "[White \"P1\"]\n[Black \"P2\"]\n\n1. c3-d4 f6-g5 *\n");
  dbtest::writeBytes(dir.path("notes.txt"), "text");
  const TTransferResult merged = MergeDatabases(
      db, {dir.path("copy.vmd"), dir.path("more.PDN"), dir.path("notes.txt"), dir.path("missing.vmd"), base + ".vmd"},
      kRussian, progress);
  EXPECT_TRUE(merged.ok);
  EXPECT_EQ(merged.games, 0 + 2);  // more.PDN does not exist under that case
  EXPECT_EQ(merged.errors.size(), 3u);
  dbtest::writeBytes(dir.path("more.PDN"), readBytes(dir.path("more.pdn")));
  const TTransferResult again = MergeDatabases(db, {dir.path("more.PDN")}, kRussian, progress);
  EXPECT_EQ(again.games, 1);
  EXPECT_EQ(db.DBSize, 6);
  EXPECT_EQ(whites(), (std::vector<std::string>{"W1", "W2", "W3", "W3", "W1", "P1"}));
}

TEST_F(MaintTest, MergeConvertsAnOlderDatabaseFirst) {
  // One legacy game (format 25): c3-d4 f6-g5, Ivanov - Petrov.
  std::string record(kLegacyHeaderBytes, '\0');
  const std::string block = std::string("\x00\x98\x00\x0a\x0e\x98\x01\x16\x12", 9);
  record[8] = 1;     // black: player 1
  record[16] = 2;    // annotator: the empty name
  record[33] = kRussian;
  record[36] = 2;    // LastMove
  record[40] = 1;    // Offset
  record[44] = static_cast<char>(block.size());
  const std::string old = dir.path("old");
  dbtest::writeBytes(old + ".vmm", "\x19" + block);
  dbtest::writeBytes(old + ".vmd", record);
  dbtest::writeBytes(old + ".vmn", "^Ivanov\r\n^Petrov\r\n^\r\n*Cup\r\n@Moscow\r\n");
  const TTransferResult merged = MergeDatabases(db, {old + ".vmd"}, kRussian, progress);
  EXPECT_TRUE(merged.ok);
  EXPECT_EQ(merged.games, 1) << (merged.errors.empty() ? "" : merged.errors[0]);
  EXPECT_TRUE(fs::exists(old + ".vmd.old"));
  EXPECT_EQ(whites(), (std::vector<std::string>{"Ivanov"}));
}

TEST(MaintBackup, ProposedName) {
  std::tm t{};
  t.tm_year = 2024 - 1900;
  t.tm_mon = 2;
  t.tm_mday = 5;
  t.tm_hour = 14;
  t.tm_min = 7;
  t.tm_sec = 9;
  EXPECT_EQ(BackupFileName("/home/u/Bases/Club.vmm", t), "Club 20240305 140709.zip");
}

TEST_F(MaintTest, BackupIsAZipThatOtherToolsRead) {
  addGames(30);
  const std::string zip = dir.path("Club backup.zip");
  dbtest::writeBytes(zip, "an older file of that name");
  std::string error;
  ASSERT_TRUE(BackupDatabase(db, zip, progress, error)) << error;
  EXPECT_TRUE(db.DBOpened);
  EXPECT_EQ(db.DBSize, 30);
  const std::string quoted = "'" + zip + "'";
  if (std::system("command -v unzip >/dev/null 2>&1") == 0) {
    EXPECT_EQ(std::system(("unzip -tq " + quoted + " >/dev/null").c_str()), 0);
  }
  // Python's zipfile: the three bare names, deflated, and each file byte-equal.
  const std::string out = dir.path("restored");
  fs::create_directory(out);
  const std::string script =
      "import sys, zipfile\n"
      "z = zipfile.ZipFile(sys.argv[1])\n"
      "names = [i.filename for i in z.infolist()]\n"
      "assert names == ['club.vmd', 'club.vmn', 'club.vmm'], names\n"
      "assert all(i.compress_type == zipfile.ZIP_DEFLATED for i in z.infolist())\n"
      "assert z.testzip() is None\n"
      "z.extractall(sys.argv[2])\n";
  dbtest::writeBytes(dir.path("check.py"), script);
  if (std::system("command -v python3 >/dev/null 2>&1") == 0) {
    ASSERT_EQ(std::system(("python3 '" + dir.path("check.py") + "' " + quoted + " '" + out + "'").c_str()), 0);
    for (const char* ext : {".vmd", ".vmn", ".vmm"}) {
      EXPECT_EQ(readBytes(out + "/club" + ext), readBytes(base + ext)) << ext;
    }
  }
  // An archive that cannot be written: the database stays open and nothing is left.
  EXPECT_FALSE(BackupDatabase(db, dir.path("no/such/folder/x.zip"), progress, error));
  EXPECT_NE(error.find("x.zip"), std::string::npos) << error;
  EXPECT_TRUE(db.DBOpened);
}

}  // namespace
}  // namespace veltra
