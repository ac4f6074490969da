// Opening, creating and closing databases; the name tables.
#include "database/db_access.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "database/db_convert.h"
#include "database/db_maint.h"
#include "game/pdn_reader.h"

namespace veltra {

TDBSettings DBSettings;
TVeltraDB MainDatabase;

namespace {

bool fileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void showMessage(const std::string& text) {
  if (DBSettings.ShowMessage) DBSettings.ShowMessage(text);
}

void setNames(TVeltraDB& db, std::string_view path) {
  const std::string base = DatabaseBaseName(path);
  db.DBNameIdx = base + ".vmd";
  db.DBNameNames = base + ".vmn";
  db.DBNameMain = base + ".vmm";
}

void resetTables(TVeltraDB& db) {
  for (TNameTable* t : {&db.DBNames, &db.DBTourn, &db.DBSites}) {
    t->Clear();
    t->SetCodePage(DBSettings.CodePage);
  }
  db.PendingNames.clear();
  db.PendingCounts = {};
  db.NamesEndInsideLine = false;
  db.TooManyNames = false;
  db.NamesFileSize = 0;
  db.NamesFileInode = 0;
}

void closeFiles(TVeltraDB& db) {
  db.DBIdx.Close();
  db.DBIdx2.Close();
  db.DBMain.Close();
  db.DBNameFile.Close();
}

std::string tableEntry(const TNameTable& t, int32_t i) { return i >= 0 && i < t.Count() ? t[i] : kTextNameError; }

}  // namespace

static bool rewriteNames(TVeltraDB& db);

TVeltraDB::TVeltraDB() {
  for (TNameTable* t : {&DBNames, &DBTourn, &DBSites}) t->SetCodePage(DBSettings.CodePage);
}

bool DatabaseExists(std::string_view path) {
  const std::string base = DatabaseBaseName(path);
  return fileExists(base + ".vmd") && fileExists(base + ".vmn") && fileExists(base + ".vmm");
}

namespace {

// A record without a variant, or whose result, side or moves block lie
// outside what a record of these files can hold, or whose names lie beyond
// the names file. (A variant above 12 comes from a newer program: the game
// reads as unsupported, the record is sound.)
bool unsoundRecord(const TVeltraDB& db, const TGameHeader& h, int64_t movesSize) {
  auto beyond = [](int32_t i, const TNameTable& t) { return i < 0 || i >= t.Count(); };
  return h.TypeOfGame < 1 || h.Result > 5 || h.FirstMove > 1 || h.Offset < 1 ||
         h.Length < 0 || static_cast<int64_t>(h.Offset) + h.Length > movesSize || h.LastMove < 0 ||
         beyond(h.White.NameIndex, db.DBNames) || beyond(h.Black.NameIndex, db.DBNames) ||
         beyond(h.AnnotatorIndex, db.DBNames) || beyond(h.TournamentIndex, db.DBTourn) ||
         beyond(h.SiteIndex, db.DBSites);
}

// An index that is not the index of these moves and names files: most of
// its records (up to 4,096 of them, spread over the file) are unsound. A
// few damaged records still open, and read as errors one by one.
std::string indexProblem(const TVeltraDB& db) {
  const int32_t n = db.DBSize;
  if (n == 0) return std::string();
  const int64_t movesSize = db.DBMain.Size();
  const int32_t samples = std::min<int32_t>(n, 4096);
  int32_t bad = 0;
  for (int32_t k = 0; k < samples; ++k) {
    const int32_t g = samples == 1 ? 1 : 1 + static_cast<int32_t>(static_cast<int64_t>(k) * (n - 1) / (samples - 1));
    TGameHeader h;
    if (!ReadListHeader(g, h, db) || unsoundRecord(db, h, movesSize)) ++bad;
  }
  if (static_cast<int64_t>(bad) * 2 <= samples) return std::string();
  return db.DBNameIdx + ": not the index of this database: " + std::to_string(bad) + " of " +
         std::to_string(samples) + " game records checked point outside " + db.DBNameMain + " or " + db.DBNameNames;
}

}  // namespace

bool OpenDatabase(std::string_view path, TVeltraDB& db, bool convert) {
  // 1. A handle that is open is closed first.
  CloseDatabase(db);
  db.LastError.clear();
  // 2. File names and empty tables.
  setNames(db, path);
  resetTables(db);
  // A full clean-up that died between its renames is finished first.
  if (const std::string problem = CompleteDatabaseReplacement(DatabaseBaseName(path)); !problem.empty()) {
    showMessage(problem);
  }
  // 3. All three files must exist.
  if (!DatabaseExists(path)) {
    db.LastError = "database files missing: " + DatabaseBaseName(path);
    return false;
  }
  // 4. The moves file.
  bool readOnly = false;
  if (!db.DBMain.Open(db.DBNameMain, false, &readOnly)) {
    db.LastError = "cannot open " + db.DBNameMain + ": " + std::strerror(errno);
    return false;
  }
  // 5. Its version byte.
  uint8_t version = 0;
  if (!db.DBMain.ReadAt(0, &version, 1) || version < kDBFormatLegacyMin || version > kDBFormatCurrent) {
    db.DBMain.Close();
    db.LastError = std::string(kTextWrongDatabaseType) + ": " + db.DBNameMain;
    showMessage(kTextWrongDatabaseType);
    return false;
  }
  db.DBType = version;
  db.ReadOnly = readOnly;
  // 6. The index file.
  TDBFile& index = db.DBType == kDBFormatCurrent ? db.DBIdx : db.DBIdx2;
  bool indexReadOnly = false;
  if (!index.Open(db.DBNameIdx, false, &indexReadOnly)) {
    db.LastError = "cannot open " + db.DBNameIdx + ": " + std::strerror(errno);
    closeFiles(db);
    return false;
  }
  db.ReadOnly = db.ReadOnly || indexReadOnly;
  if (db.DBType == kDBFormatCurrent) {
    LockDatabase(db);
    ApplyJournal(db);
    // Under the lock no rewrite of the index or the names is at work: work
    // files of theirs are left by a run that died.
    if (!db.ReadOnly) {
      ::unlink((db.DBNameIdx + ".new").c_str());
      ::unlink((db.DBNameNames + ".tmp").c_str());
    }
    UnlockDatabase(db);
  }
  db.DBCurPos = 1;
  db.DBSize = IndexRecordCount(db);
  if (const std::string cut = IndexCutRecordText(db); !cut.empty()) showMessage(cut);
  // 7. The names.
  LoadDBNames(db);
  db.DBOpened = true;
  db.DBChanged = false;
  // An index that does not belong to the other two files is not opened:
  // neither listed as rows of errors nor written into.
  if (const std::string problem = indexProblem(db); !problem.empty()) {
    closeFiles(db);
    resetTables(db);
    db.DBOpened = false;
    db.LastError = problem;
    return false;
  }
  // 8. A legacy database is converted, or not left open.
  if (db.DBType < kDBFormatCurrent) {
    if (!convert) {
      CloseDatabase(db);
      db.LastError = "legacy database (format " + std::to_string(version) + ") not converted";
      return false;
    }
    return ConvertLegacyDatabase(db);
  }
  return true;
}

bool CreateDatabase(std::string_view path, TVeltraDB& db) {
  CloseDatabase(db);
  db.LastError.clear();
  setNames(db, path);
  resetTables(db);
  db.DBType = kDBFormatCurrent;
  ::unlink((DatabaseBaseName(path) + ".vmj").c_str());  // a journal of an older database of that name
  const uint8_t version = kDBFormatCurrent;
  if (!db.DBIdx.Open(db.DBNameIdx, true) || !db.DBMain.Open(db.DBNameMain, true) ||
      !db.DBMain.WriteAt(0, &version, 1)) {
    db.LastError = "cannot create " + DatabaseBaseName(path) + ": " + std::strerror(errno);
    closeFiles(db);
    return false;
  }
  db.ReadOnly = false;
  db.DBCurPos = 1;
  db.DBSize = 0;
  db.DBOpened = true;
  // An older names file of that name goes now, not at the first save, so
  // that names appended meanwhile start from an empty file.
  if (!rewriteNames(db)) {
    const std::string error = db.LastError;
    closeFiles(db);
    db.DBOpened = false;
    db.LastError = error;
    return false;
  }
  db.DBChanged = true;
  return true;
}

bool OpenOrCreateDatabase(std::string_view path, TVeltraDB& db, const TAskOkCancel& ask) {
  if (OpenDatabase(path, db, true)) return true;
  if (DatabaseExists(path)) {
    showMessage(DBSettings.CannotOpenDatabaseText);
    return false;
  }
  if (!ask || !ask(DBSettings.CreateNewDatabaseText)) return false;
  return CreateDatabase(path, db);
}

bool CloseDatabase(TVeltraDB& db) {
  if (!db.DBOpened) return true;
  const bool saved = SaveDBNames(db);
  closeFiles(db);
  resetTables(db);
  db.DBOpened = false;
  return saved;
}

bool LoadDBNames(TVeltraDB& db) {
  db.PendingNames.clear();
  db.PendingCounts = {};
  db.DBNameFile.Close();
  const TNamesFileInfo info = ReadNamesFile(db.DBNameNames, db.Tables());
  db.NamesEndInsideLine = info.endsInsideLine;
  db.TooManyNames = info.tooMany;
  db.NamesFileSize = info.size;
  db.NamesFileInode = info.inode;
  db.DBChanged = false;
  return info.ok;
}

void SyncDBNames(TVeltraDB& db) {
  // Under the lock no other handle is halfway through a line.
  LockDatabase(db);
  struct stat st {};
  const bool present = ::stat(db.DBNameNames.c_str(), &st) == 0;
  const uint64_t size = present ? static_cast<uint64_t>(st.st_size) : 0;
  const uint64_t inode = present ? static_cast<uint64_t>(st.st_ino) : 0;
  if (size != db.NamesFileSize || inode != db.NamesFileInode) {
    const bool changed = db.DBChanged;
    LoadDBNames(db);
    db.DBChanged = changed;
  }
  UnlockDatabase(db);
}

void NoteNamesFile(TVeltraDB& db, uint64_t size) {
  struct stat st {};
  if (::stat(db.DBNameNames.c_str(), &st) == 0) db.NamesFileInode = static_cast<uint64_t>(st.st_ino);
  db.NamesFileSize = size;
}

void LockDatabase(TVeltraDB& db) {
  if (db.LockDepth++ == 0) db.DBIdx.Lock();
}

void UnlockDatabase(TVeltraDB& db) {
  if (db.LockDepth > 0 && --db.LockDepth == 0) db.DBIdx.Unlock();
}

// Rewrites the names file from the tables, in canonical order.
static bool rewriteNames(TVeltraDB& db) {
  std::string error;
  db.DBNameFile.Close();
  TNamesFileInfo written;
  if (!WriteNamesFile(db.DBNameNames, db.Tables(), error, &written,
                      DBSettings.SyncNames || DBSettings.SyncWrites)) {
    db.LastError = error;
    return false;
  }
  db.PendingNames.clear();
  db.PendingCounts = {};
  db.NamesEndInsideLine = false;
  db.NamesFileSize = written.size;
  db.NamesFileInode = written.inode;
  db.DBChanged = false;
  return true;
}

bool SaveDBNames(TVeltraDB& db) {
  if (!db.DBChanged || db.ReadOnly || db.TooManyNames) return true;
  LockDatabase(db);
  // Names another handle added are taken in first; the tables hold every
  // pending line, so the whole rewrite takes them too.
  SyncDBNames(db);
  const bool ok = rewriteNames(db);
  UnlockDatabase(db);
  return ok;
}

std::string PlayerName(const TVeltraDB& db, int32_t index) { return tableEntry(db.DBNames, index); }

std::string TournamentName(const TVeltraDB& db, int32_t index) {
  if (index < 0 || index >= db.DBTourn.Count()) return kTextNameError;
  return MaskEventGameNumber(db.DBTourn[index]);
}

std::string SiteName(const TVeltraDB& db, int32_t index) { return tableEntry(db.DBSites, index); }

int32_t IndexRecordCount(const TVeltraDB& db) {
  const bool legacy = db.DBType != 0 && db.DBType < kDBFormatCurrent;
  const TDBFile& index = legacy ? db.DBIdx2 : db.DBIdx;
  const int64_t size = index.Size();
  if (size <= 0) return 0;
  const int64_t count = size / (legacy ? kLegacyHeaderBytes : kGameHeaderBytes);
  return static_cast<int32_t>(std::min<int64_t>(count, INT32_MAX));
}

int64_t IndexCutRecordBytes(const TVeltraDB& db) {
  const bool legacy = db.DBType != 0 && db.DBType < kDBFormatCurrent;
  const int64_t size = (legacy ? db.DBIdx2 : db.DBIdx).Size();
  return size <= 0 ? 0 : size % (legacy ? kLegacyHeaderBytes : kGameHeaderBytes);
}

std::string IndexCutRecordText(const TVeltraDB& db) {
  const int64_t cut = IndexCutRecordBytes(db);
  if (cut == 0) return std::string();
  return db.DBNameIdx + " is damaged: it ends inside the record of game " + std::to_string(IndexRecordCount(db) + 1) +
         " (" + std::to_string(cut) + " bytes of it); the games before it are read";
}

TDBInfo DatabaseInfo(const TVeltraDB& db) {
  TDBInfo info;
  info.games = IndexRecordCount(db);
  info.players = db.DBNames.Count();
  info.tournaments = db.DBTourn.Count();
  info.sites = db.DBSites.Count();
  info.indexBytes = std::max<int64_t>(db.DBIdx.IsOpen() ? db.DBIdx.Size() : db.DBIdx2.Size(), 0);
  info.movesBytes = std::max<int64_t>(db.DBMain.Size(), 0);
  struct stat st {};
  if (::stat(db.DBNameNames.c_str(), &st) == 0) info.namesBytes = st.st_size;
  TGameHeader h;
  for (int32_t n = 1; n <= info.games; ++n) {
    if (!ReadListHeader(n, h, db)) break;
    if (h.Offset < 1 || h.Length < 0 || static_cast<int64_t>(h.Offset) + h.Length > info.movesBytes) {
      ++info.badHeaders;
      continue;
    }
    info.usedBlockBytes += h.Length;
  }
  info.deadBytes = std::max<int64_t>(info.movesBytes - 1 - info.usedBlockBytes, 0);
  return info;
}

}  // namespace veltra
