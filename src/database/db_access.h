// Access to a game database: the handle `TVeltraDB` and its operations.
//
// A handle opens one database (three files with one base name, see
// db_format.h and db_names.h) and reads and writes whole games, header
// records alone, and the three name tables. Each handle has its own read and
// encode buffers, so handles may be used by different threads at the same
// time (one thread per handle; the main window's handle and an engine-game
// thread's handle, for example).
//
// Nothing is lost when the program dies. Writes go in this order:
//   1. new names are appended as lines to the names file (an entry's index
//      is its position among the lines of its tag, so appending keeps every
//      index; the canonical order is restored when the file is rewritten
//      whole, through a temporary file and a rename);
//   2. the game block is written into space no header refers to (the end of
//      the moves file);
//   3. the 88-byte index record is written last.
// At every instant each index record refers to a complete block and to names
// on disk; what a dying write leaves is unreferenced space.
// A write holds an advisory lock on the index file, and first reloads the
// name tables when another handle or process changed the names file, so
// several handles may write to one database. A block rewritten
// in place is first stored at the end and referenced there, then copied into
// its old place and referenced again, and the end copy is cut off.
// The record count is the index file's size div 88, so a torn last record is
// not a game and is overwritten by the next append. A record overwritten in
// place goes through a small journal file first (db_journal.cpp).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "database/db_format.h"
#include "database/db_names.h"
#include "game/game.h"

namespace veltra {

// Settings the database layer reads; the settings layer sets them.
struct TDBSettings {
  bool LoadRusAsPool = false;      // "LoadRusAsPool": Russian games are read as Pool
  std::string CodePage = "CP1251";  // 8-bit code page of names (case-insensitive lookups)
  bool SyncWrites = false;         // flush to the disk between the steps of a write
  bool SyncNames = true;           // flush a rewritten names file before it replaces the old
  // Shows a fixed message to the user; unset means the message is dropped.
  std::function<void(const std::string&)> ShowMessage;
  // Language texts 87, 306 and 307, set with the language.
  std::string DatabaseNotOpenedText = "Database not opened.";
  std::string CreateNewDatabaseText = "Create new database?";
  std::string CannotOpenDatabaseText = "Cannot open the database.";
};
extern TDBSettings DBSettings;

// Fixed texts.
inline constexpr const char* kTextWrongDatabaseType = "Wrong database type";
inline constexpr const char* kTextErrorConverting = "Error converting Database!";
inline constexpr const char* kTextUnsupportedGameType = "Unsupported GameType.\rPlease, download new version!";
inline constexpr const char* kTextNameError = "ERROR!!!";

// One file of a database, read and written at explicit offsets.
class TDBFile {
 public:
  TDBFile() = default;
  ~TDBFile() { Close(); }
  TDBFile(const TDBFile&) = delete;
  TDBFile& operator=(const TDBFile&) = delete;

  // Opens for reading and writing, or for reading only when writing is not
  // allowed (`readOnly` then set). `create` truncates or creates the file.
  bool Open(const std::string& path, bool create, bool* readOnly = nullptr);
  // Opens for appending, creating the file when missing.
  bool OpenAppend(const std::string& path);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  // Current size, or -1.
  int64_t Size() const;
  // Exactly n bytes at offset, or false.
  bool ReadAt(int64_t offset, void* data, size_t n) const;
  // All n bytes at offset (or at the end for an append file), or false.
  bool WriteAt(int64_t offset, const void* data, size_t n);
  bool Append(const void* data, size_t n) { return WriteAt(-1, data, n); }
  bool Truncate(int64_t size);
  bool Sync();
  // Advisory lock of the whole file, shared by every handle and process.
  bool Lock();
  void Unlock();

 private:
  int fd_ = -1;
};

// Test hook: when set, a write of n bytes puts only the returned number of
// bytes on disk and fails when that is fewer, as a full disk does.
extern std::function<size_t(size_t)> DBWriteFaultHook;
// Test hook: called right after a write the fault hook cut short (a test
// process ends itself there, as a process killed in the middle of a write).
extern std::function<void()> DBShortWriteHook;

class TVeltraDB {
 public:
  TVeltraDB();
  TVeltraDB(const TVeltraDB&) = delete;
  TVeltraDB& operator=(const TVeltraDB&) = delete;

  bool DBOpened = false;
  std::string DBNameIdx;    // index file (.vmd)
  std::string DBNameNames;  // names file (.vmn)
  std::string DBNameMain;   // moves file (.vmm)
  TDBFile DBIdx;            // index file, 88-byte records
  TDBFile DBIdx2;           // index file of a legacy database, 52-byte records
  TNameTable DBNames;       // players
  TNameTable DBTourn;       // tournaments
  TNameTable DBSites;       // sites
  TDBFile DBMain;           // moves file
  TDBFile DBNameFile;       // names file, open for appending new lines
  int32_t DBCurPos = 0;     // current entry of the game list (1-based)
  int32_t DBSize = 0;       // number of games
  uint8_t DBType = 0;       // format version of the moves file
  bool DBChanged = false;   // the names file is not the tables in canonical order

  // Beyond the record.
  bool ReadOnly = false;    // the files could be opened for reading only
  std::string LastError;    // text of the last failure

  // Internal state of the access layer.
  TNameTables Tables() { return {&DBNames, &DBTourn, &DBSites}; }
  std::vector<uint8_t> ReadBuffer;   // one game block being read
  std::vector<uint8_t> WriteBuffer;  // one game block being written
  std::string PendingNames;          // name lines not yet appended
  std::array<size_t, 3> PendingCounts{};  // entries per table behind PendingNames
  bool NamesEndInsideLine = false;   // the names file's last line has no line break
  uint64_t NamesFileSize = 0;        // size and identity of the names file as
  uint64_t NamesFileInode = 0;       //   the tables know it
  int LockDepth = 0;                 // nesting of the write lock
  bool TooManyNames = false;         // a table passed its cap: writes are refused
};

// The main database: the one the database window shows.
extern TVeltraDB MainDatabase;

// Header record with the five names.
struct TQuickGameHeader {
  TGameHeader Header;
  std::string WhiteName, BlackName, AnnotatorName, Tournament, Site;
};

// True when the .vmd, .vmn and .vmm files of the path's base name exist.
bool DatabaseExists(std::string_view path);
// Opens the database named by any of its file names or its base name. A
// legacy database is converted with `convert`, else closed again.
bool OpenDatabase(std::string_view path, TVeltraDB& db, bool convert);
// A new empty database (format 30), truncating files of the same names.
bool CreateDatabase(std::string_view path, TVeltraDB& db);
// Asked with a question text; true for OK.
using TAskOkCancel = std::function<bool(const std::string&)>;
// OpenDatabase with conversion; a database whose files are missing is
// created when `ask` answers OK; language text 307 when it exists but did
// not open.
bool OpenOrCreateDatabase(std::string_view path, TVeltraDB& db, const TAskOkCancel& ask);
// Saves the names and closes; false when the names could not be saved (the
// handle is closed all the same).
bool CloseDatabase(TVeltraDB& db);
// Rewrites the names file in canonical order when DBChanged.
bool SaveDBNames(TVeltraDB& db);
// Fills the tables from the names file.
bool LoadDBNames(TVeltraDB& db);

// Reads game n (1-based). Without `keep` the record is reset first and the
// opening line of Russian games is derived. False, with an empty game, when
// the game cannot be read (LastError tells why).
bool ReadGame(TVeltraDB& db, int32_t n, bool keep, TGame& game);
// Stores the game as game n, or appends it when n is 0. With `saveNames` the
// names file is rewritten at once when names were added. False, with
// LastError, when the write failed; the database then still reads as before.
bool WriteGame(TGame& game, int32_t n, TVeltraDB& db, bool saveNames);

// Header record of game n with its names / replaced with the given names.
// New names are appended to the names file before the record names them;
// with `saveNames` the file is then rewritten in canonical order at once
// (batches pass false and call SaveDBNames once at their end).
bool ReadHeader(int32_t n, TQuickGameHeader& qh, TVeltraDB& db = MainDatabase);
bool WriteHeader(int32_t n, TQuickGameHeader& qh, TVeltraDB& db = MainDatabase, bool saveNames = true);
// Header record of the game a list entry names (its game number), no names.
bool ReadListHeader(int32_t gameNo, TGameHeader& h, const TVeltraDB& db = MainDatabase);

// Table entries, or "ERROR!!!" for an index outside the table. The
// tournament has a game number in its text masked.
std::string PlayerName(const TVeltraDB& db, int32_t index);
std::string TournamentName(const TVeltraDB& db, int32_t index);
std::string SiteName(const TVeltraDB& db, int32_t index);

// Opening line of a Russian game set up with 12 men a side ("c3>d4 f6>g5",
// "---- ----"); empty when the start position is not such a setup.
std::string RussianOpeningLine(const TGame& game);

// Internals shared by the access layer's files.
// The write lock of the database (nested calls are counted).
void LockDatabase(TVeltraDB& db);
void UnlockDatabase(TVeltraDB& db);
// Reloads the name tables when the names file is not the one they were read
// from (another handle appended to it or rewrote it).
void SyncDBNames(TVeltraDB& db);
// Overwrites index record n through the journal file (see db_journal.cpp).
bool ReplaceRecord(TVeltraDB& db, int32_t n, const TGameHeader& h);
// Completes a record replacement that a dead process left in the journal.
void ApplyJournal(TVeltraDB& db);
// Notes the names file as the tables now know it.
void NoteNamesFile(TVeltraDB& db, uint64_t size);

// Number of records of the index file now.
int32_t IndexRecordCount(const TVeltraDB& db);

// Bytes at the end of the index file that do not make a whole record (a
// record cut short when the file was damaged); 0 for a sound index. The
// next game stored overwrites them.
int64_t IndexCutRecordBytes(const TVeltraDB& db);

// The message for an index that ends inside a record; empty for a sound one.
std::string IndexCutRecordText(const TVeltraDB& db);

// Sizes and unused space of an open database.
struct TDBInfo {
  int32_t games = 0;
  int32_t players = 0, tournaments = 0, sites = 0;
  int64_t indexBytes = 0, namesBytes = 0, movesBytes = 0;
  int64_t usedBlockBytes = 0;  // bytes of the moves file that headers refer to
  int64_t deadBytes = 0;       // the rest after the version byte
  int32_t badHeaders = 0;      // records whose block lies outside the moves file
};
TDBInfo DatabaseInfo(const TVeltraDB& db);

}  // namespace veltra
