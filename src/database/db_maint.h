// Maintenance of a game database: checking every game, repairing the name
// tables, removing games marked deleted (quick and full clean-up), removing
// selected games, copying and merging games between databases, and ZIP
// backups.
//
// Crash safety. Every command leaves a database that opens and lists its
// games if the program dies at any moment:
//   - a deletion mark is one byte written in place (whole or not at all);
//   - the quick clean-up and the physical delete write the new index file
//     beside the old one and rename it over it;
//   - the full clean-up builds a whole new database B_tmp beside B, marks the
//     replacement as started with the file B.vmc, renames the three files
//     and removes the mark; a database opened with the mark present finishes
//     the renames first (CompleteDatabaseReplacement) when the new files
//     are the ones the mark describes, one opened with leftover B_tmp files
//     and no mark removes them;
//   - copies and merges append games, which the access layer makes safe;
//   - repaired names are written through a temporary names file.
// Cancelling stops the commands that work game by game between two games
// (check, copy, merge, the copying step of the full clean-up, which then
// leaves the main database as the quick clean-up made it); the quick
// clean-up, the physical delete and the backup run to their end.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "database/db_access.h"
#include "database/db_list.h"
#include "database/db_progress.h"

namespace veltra {

// Fixed texts of the commands.
inline constexpr const char* kTextNamesOk = "Names are Ok";
inline constexpr const char* kTextTournamentsOk = "Tournaments are Ok";
inline constexpr const char* kTextSitesOk = "Sites are Ok";
inline constexpr const char* kTextDone = "Done!";
inline constexpr const char* kTextDamagedMoves = "Damaged moves in Game: #";

// Byte of the deletion mark (Flags) within an index record.
constexpr int kFlagsOffset = 48;

// Sets the deletion mark of game n (kept when already set), writing the
// flags byte alone. False with db.LastError when it cannot be written.
bool SetDeletionMark(TVeltraDB& db, int32_t n);

// Game n as it is stored, for writing it again: its tournament unmasked and
// its own variant. False, with `error` naming the game and the file, when it
// cannot be read or its variant is unknown.
bool ReadStoredGame(TVeltraDB& db, int32_t n, TGame& game, std::string& error);

// ---- Check database ------------------------------------------------------------

// The moves of a game are sound: every move of the tree uses squares of the
// board and is legal in its position. (The game itself is not changed.)
bool GameMovesValid(const TGame& game);

struct TCheckResult {
  int32_t checked = 0;         // games looked at
  int32_t damagedGames = 0;    // unreadable or with damaged moves (now marked deleted)
  int32_t damagedHeaders = 0;  // games with a name index outside its table
  bool cutRecord = false;      // the index ends inside a record (counted as a damaged game)
  bool cancelled = false;
  std::string error;           // a mark could not be written (the check stopped)
  // "Found N damaged games, M damaged headers."
  std::string Summary() const;
};

// "Check database": reads every game, marks the damaged ones deleted and
// counts names shown as "ERROR!!!". `log` receives "Damaged moves in Game: #N"
// for each game whose moves are damaged, and the damage of an index that
// ends inside a record (the record cannot be read; the next game stored
// overwrites it). Progress every 100th game; stops
// between games when cancelled.
TCheckResult CheckDatabase(TVeltraDB& db, TProgress& progress, const std::function<void(const std::string&)>& log);

// ---- Repair database headers ---------------------------------------------------

// "Repair database headers": each table gets placeholder entries ("Player#k",
// "Event#k", "Site#k", k counting down to 0) up to the highest index a
// record uses; a table already long enough gives "Names are Ok" (and the
// like) when its length is exactly that. The messages in table order, then
// "Done!". The names file is written at once. False with db.LastError when
// the index or the names file cannot be read or written.
bool RepairDatabaseHeaders(TVeltraDB& db, std::vector<std::string>& messages);

// ---- Removing games ---------------------------------------------------------------

// "Quick" clean-up: the index file keeps, in order, the records whose
// deletion mark is clear; the moves file is untouched. `removed` gets the
// number of records dropped. DBSize and DBCurPos follow.
bool QuickCleanUp(TVeltraDB& db, int32_t* removed = nullptr);

// "Delete selected games (physically)": the records of the games whose list
// entry (the first entry naming them) is selected are dropped. Nothing
// happens without a selection.
bool DeleteGamesPhysically(TVeltraDB& db, const TGameList& list, int32_t* removed = nullptr);

struct TCleanUpResult {
  bool ok = false;
  bool cancelled = false;
  int32_t removed = 0;  // records dropped by the quick clean-up
  int32_t games = 0;    // games in the database afterwards
  std::string error;
};

// "Full" clean-up: the quick clean-up, then every game copied into a new
// database B_tmp beside B, which then replaces B. The result has no dead
// space and name tables holding only the names in use, in order of first
// use. The handle is open on the new files afterwards (on the old ones when
// the copy failed or was cancelled).
TCleanUpResult FullCleanUp(TVeltraDB& db, TProgress& progress);

// Finishes a full clean-up that a dead process left between its renames
// (B.vmc present): the B_tmp files still there are moved to their names.
// The mark records the size of each new file; unless every new file, under
// its temporary name or already renamed, has the size recorded, nothing is
// replaced and the files stay for inspection. Without a mark, new files
// that no running clean-up holds are leftovers and are removed, as are
// the leftover work files of the index and names rewrites. Called when a
// database is opened. Returns what the caller should be told (empty when
// there was nothing to say).
std::string CompleteDatabaseReplacement(const std::string& base);

// Writes the replacement mark B.vmc for the new files B_tmp.*, with their
// sizes, forced to the disk.
bool WriteReplacementMark(const std::string& base);

// ---- Copy and merge ------------------------------------------------------------

struct TTransferResult {
  bool ok = true;
  bool cancelled = false;
  int64_t games = 0;                // games appended
  int64_t skipped = 0;              // games that could not be read and were left out
  std::vector<std::string> errors;  // one line per file or game that failed, naming it
};

// "Copy": appends games `numbers` of `from` to the open database `to`, in
// order (progress "Copy games", "Copying..." every 100th). The target's
// names are saved at the end.
TTransferResult CopyGames(TVeltraDB& from, const std::vector<int32_t>& numbers, TVeltraDB& to, TProgress& progress);

// "Merge databases": appends every game of each file (".vmd" databases,
// converted first when legacy; ".pdn" files read with the PDN import as
// `variant`) to `db`; other extensions are skipped. A file that does not
// open is named in `errors` and skipped, so is the main database itself.
TTransferResult MergeDatabases(TVeltraDB& db, const std::vector<std::string>& files, TypeOfGame variant,
                               TProgress& progress);

// ---- Backup ------------------------------------------------------------------------

// The proposed archive name: the moves file's name without folder and
// extension, " ", the time as "YYYYMMDD HHMMSS", ".zip".
std::string BackupFileName(const std::string& movesPath, const std::tm& local);

// "Backup database": closes the database, writes a ZIP archive at `zipPath`
// (replacing a file of that name) holding the index, names and moves files
// under their bare names, deflated, and opens the database again. False with
// `error` naming the archive or the file that failed; a failed archive is
// not left behind.
bool BackupDatabase(TVeltraDB& db, const std::string& zipPath, TProgress& progress, std::string& error);

}  // namespace veltra
