/*
 * Maintains the open database kept in a TVeltraDB: it checks games and headers, adds placeholder
 * names for missing table entries, removes games by rewriting the index file, rebuilds the whole
 * database, copies or merges games, and zips the files as a backup. Index work runs under
 * LockDatabase/UnlockDatabase with the journal applied first, so records are read as they now
 * stand. A full clean-up runs the quick clean-up, copies every game into a new database named with
 * "_tmp", writes a replacement mark with the new file sizes, renames the files over the old ones
 * and opens the database again. CompleteDatabaseReplacement can also finish the renames of an
 * earlier run that died after its mark, or delete new files that no run holds.
 */
#include "database/db_maint.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <thread>

#include "database/db_format.h"
#include "database/db_search.h"
#include "database/db_transfer.h"
#include "game/work_file.h"

namespace veltra {

namespace {

// Progress is updated and cancellation checked only at multiples of this count, e.g. at games 100,
// 200 and so on.
constexpr int kProgressStep = 100;

// A failure that left errno at 0 still yields an error text and not the text for 0.
std::string errnoText() { return std::strerror(errno ? errno : EIO); }

bool fileExists(const std::string& path) {
  // Any entry that stat accepts counts, whatever its kind; unlike fileSize below, symbolic links
  // are followed.
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

// Forces a file (or a folder's entries) to the disk.
bool syncPath(const std::string& path, bool folder = false) {
  // O_DIRECTORY lets fsync flush a folder's entries, which makes renames and new files last;
  // read-only access is enough for fsync.
  const int fd = ::open(path.c_str(), (folder ? O_DIRECTORY : 0) | O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

std::string folderOf(const std::string& path) {
  // A bare name such as "games.vmd" has an empty parent, so "." is used and syncPath still opens
  // the current folder.
  const std::string parent = std::filesystem::path(path).parent_path().string();
  return parent.empty() ? "." : parent;
}

// ---- Index rewriting ----------------------------------------------------------------

// Rewrites the index file keeping, in order, the records `keep` accepts
// (given the game number and the 88 record bytes). The new index is written
// beside the old one and renamed over it.
template <typename Keep>
bool rewriteIndex(TVeltraDB& db, Keep keep, int32_t* removedOut) {
  // Zeroed first, so every failure reports no removed games.
  if (removedOut) *removedOut = 0;
  if (!DatabaseWritable(db)) return false;
  LockDatabase(db);
  ApplyJournal(db);
  auto fail = [&](const std::string& text) {
    UnlockDatabase(db);
    db.LastError = text;
    return false;
  };
  // Counted after the journal is applied, from the index file itself.
  const int32_t size = IndexRecordCount(db);
  // The new index sits beside the old one, so the final rename replaces it in one step.
  const std::string temp = db.DBNameIdx + ".new";
  const int fd = CreateWorkFile(temp);
  if (fd < 0) return fail("cannot write " + temp + ": " + errnoText());
  constexpr int32_t kChunk = 4096;
  // The work runs in chunks of 4096 records, e.g. 10000 records are read as 4096, 4096 and 1808.
  std::vector<uint8_t> in(static_cast<size_t>(kChunk) * kGameHeaderBytes), out(in.size());
  int32_t kept = 0;
  bool ok = true;
  // Cleared so that the error text names a failure of this loop, or EIO.
  errno = 0;
  for (int32_t from = 1; from <= size && ok; from += kChunk) {
    const int32_t count = std::min(kChunk, size - from + 1);
    ok = db.DBIdx.ReadAt(static_cast<int64_t>(from - 1) * kGameHeaderBytes, in.data(),
                         static_cast<size_t>(count) * kGameHeaderBytes);
    size_t n = 0;
    for (int32_t i = 0; i < count && ok; ++i) {
      const uint8_t* record = in.data() + static_cast<size_t>(i) * kGameHeaderBytes;
      // keep gets the 1-based game number, from + i.
      if (!keep(from + i, record)) continue;
      std::memcpy(out.data() + n, record, kGameHeaderBytes);
      n += kGameHeaderBytes;
      ++kept;
    }
    // Partial writes continue where they stopped and EINTR is retried; a write of 0 bytes counts
    // as a failure so the loop cannot spin.
    for (size_t done = 0; ok && done < n;) {
      const ssize_t w = ::write(fd, out.data() + done, n - done);
      if (w < 0 && errno == EINTR) continue;
      ok = w > 0;
      if (ok) done += static_cast<size_t>(w);
    }
  }
  // Taken before close, unlink or fsync can change errno.
  const std::string error = errnoText();
  // When every record is kept, the old index, DBSize and DBCurPos stay as they were.
  if (ok && kept == size) {  // nothing to remove: the old index stays
    ::close(fd);
    ::unlink(temp.c_str());
    UnlockDatabase(db);
    return true;
  }
  // The data reaches the disk before the rename, and a failed close also counts as a failure.
  ok = ok && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  // On any failure the temporary file goes and the old index stays in place.
  if (!ok || ::rename(temp.c_str(), db.DBNameIdx.c_str()) != 0) {
    ::unlink(temp.c_str());
    return fail("cannot write " + db.DBNameIdx + ": " + error);
  }
  // The folder is synced so that the rename itself lasts.
  syncPath(folderOf(db.DBNameIdx), true);
  // The handle reads the new index; the lock went with the old file.
  if (!db.DBIdx.Open(db.DBNameIdx, false)) {
    // Without a handle the database counts as closed and no lock level is held, since the old
    // handle's lock is gone.
    db.LockDepth = 0;
    db.DBOpened = false;
    db.LastError = "cannot open " + db.DBNameIdx + ": " + errnoText();
    return false;
  }
  // Gives up this function's own lock level; outer lock levels still held are taken again on the
  // new handle.
  db.LockDepth = std::max(db.LockDepth - 1, 0);
  if (db.LockDepth > 0) db.DBIdx.Lock();
  db.DBSize = kept;
  // Stays within the new size, e.g. current 12 with 9 kept becomes 9; with nothing kept it becomes
  // 1.
  db.DBCurPos = std::clamp(db.DBCurPos, 1, std::max(kept, 1));
  if (removedOut) *removedOut = size - kept;
  return true;
}

// The replacement mark and the new files of a full clean-up.
std::string replacementMark(const std::string& base) { return base + ".vmc"; }
// The order of a mark's lines: the index file first and the moves file last, as
// CompleteDatabaseReplacement checks them.
const char* const kExtensions[] = {".vmd", ".vmn", ".vmm"};

}  // namespace

bool SetDeletionMark(TVeltraDB& db, int32_t n) {
  // The flags byte alone: a single byte is written whole or not at all, so
  // it needs no journal.
  LockDatabase(db);
  ApplyJournal(db);
  // Record n starts (n - 1) records into the file, so game 1's flags byte is at kFlagsOffset
  // itself.
  const int64_t at = static_cast<int64_t>(n - 1) * kGameHeaderBytes + kFlagsOffset;
  uint8_t flags = 0;
  // The range is checked against the index file, not DBSize; n outside it fails with no read.
  bool ok = n >= 1 && n <= IndexRecordCount(db) && db.DBIdx.ReadAt(at, &flags, 1);
  // A game that already has the mark needs no write and counts as success.
  if (ok && !(flags & kHdrDeleted)) {
    flags |= kHdrDeleted;
    ok = db.DBIdx.WriteAt(at, &flags, 1);
  }
  if (!ok) db.LastError = "cannot write game " + std::to_string(n) + " of " + db.DBNameIdx;
  UnlockDatabase(db);
  return ok;
}

bool ReadStoredGame(TVeltraDB& db, int32_t n, TGame& game, std::string& error) {
  TGameHeader h;
  // An unreadable header, an invalid variant or an unreadable game all give the same message.
  if (!ReadListHeader(n, h, db) || !IsValidVariant(h.TypeOfGame) || !ReadGame(db, n, false, game)) {
    error = "game " + std::to_string(n) + " of " + db.DBNameIdx + " cannot be read";
    return false;
  }
  game.Header.TypeOfGame = h.TypeOfGame;
  // A tournament index outside the table leaves game.Tournament unchanged.
  if (h.TournamentIndex >= 0 && h.TournamentIndex < db.DBTourn.Count()) game.Tournament = db.DBTourn[h.TournamentIndex];
  return true;
}

// ---- Check database ------------------------------------------------------------------

std::string TCheckResult::Summary() const {
  return "Found " + std::to_string(damagedGames) + " damaged games, " + std::to_string(damagedHeaders) +
         " damaged headers.";
}

TCheckResult CheckDatabase(TVeltraDB& db, TProgress& progress, const std::function<void(const std::string&)>& log) {
  TCheckResult r;
  // Checking sets deletion marks, so it needs a writable database.
  if (!DatabaseWritable(db)) {
    r.error = db.LastError;
    return r;
  }
  SyncDBNames(db);
  // Every record in the index file is checked, whatever DBSize said before.
  db.DBSize = IndexRecordCount(db);
  progress.Open("Database check", "Checking...", db.DBSize);
  const int64_t movesSize = db.DBMain.Size();
  // Only 0..Count() - 1 are valid, so -1 also counts as outside.
  auto outside = [](int32_t index, const TNameTable& table) { return index < 0 || index >= table.Count(); };
  // Games are read and replayed in batches, by as many threads as there are
  // cores (each with its own game and buffer); the marks, the log lines and
  // the progress follow in game order on this thread.
  enum : uint8_t { kSound, kUnreadable, kBadMoves };
  // hardware_concurrency may return 0, which becomes 1 thread; at most 8 are used.
  const int threads = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
  constexpr int32_t kBatch = 4000;  // a multiple of the progress step
  std::vector<uint8_t> bytes(static_cast<size_t>(kBatch) * kGameHeaderBytes);
  std::vector<TGameHeader> headers(kBatch);
  std::vector<uint8_t> state(kBatch);
  // One game and one buffer per thread, so the threads share neither.
  std::vector<TGame> games(static_cast<size_t>(threads));
  std::vector<std::vector<uint8_t>> buffers(static_cast<size_t>(threads));
  for (int32_t from = 1; from <= db.DBSize && !r.cancelled && r.error.empty(); from += kBatch) {
    const int32_t count = std::min(kBatch, db.DBSize - from + 1);
    // A short read ends the check with no error; the games before it keep their results.
    if (!db.DBIdx.ReadAt(static_cast<int64_t>(from - 1) * kGameHeaderBytes, bytes.data(),
                         static_cast<size_t>(count) * kGameHeaderBytes)) {
      break;  // the index got shorter meanwhile
    }
    // The headers are decoded here before the workers start, and they only read them.
    for (int32_t i = 0; i < count; ++i) {
      std::array<uint8_t, kGameHeaderBytes> record;
      std::memcpy(record.data(), bytes.data() + static_cast<size_t>(i) * kGameHeaderBytes, kGameHeaderBytes);
      headers[static_cast<size_t>(i)] = HeaderFromBytes(record);
    }
    // 1. Read; 2. the moves.
    auto work = [&](int t) {
      // Thread t takes every threads-th game from t, e.g. with 3 threads thread 1 takes 1, 4, 7,
      // so each state slot has one writer.
      for (int32_t i = t; i < count; i += threads) {
        TGame& game = games[static_cast<size_t>(t)];
        const bool read = dbsearch::ReadGameForSearch(db, from + i, headers[static_cast<size_t>(i)], game,
                                                      buffers[static_cast<size_t>(t)], movesSize);
        state[static_cast<size_t>(i)] = !read ? kUnreadable : GameMovesValid(game) ? kSound : kBadMoves;
      }
    };
    std::vector<std::thread> helpers;
    // This thread works as thread 0; the joins come before any state is read.
    for (int t = 1; t < threads; ++t) helpers.emplace_back(work, t);
    work(0);
    for (std::thread& h : helpers) h.join();
    // The lock is held for the whole batch while SetDeletionMark takes it again inside.
    LockDatabase(db);
    for (int32_t i = 0; i < count; ++i) {
      const int32_t n = from + i;
      if (n % kProgressStep == 0) {
        progress.Update(n);
        // On cancel, the marks already set stay.
        if (progress.Cancelled()) {
          r.cancelled = true;
          break;
        }
      }
      ++r.checked;
      const TGameHeader& h = headers[static_cast<size_t>(i)];
      // Unreadable games are counted and marked like bad ones, but only bad moves are logged.
      if (state[static_cast<size_t>(i)] != kSound) {
        if (state[static_cast<size_t>(i)] == kBadMoves && log) log(kTextDamagedMoves + std::to_string(n));
        ++r.damagedGames;
        if (!SetDeletionMark(db, n)) {
          r.error = db.LastError;
          break;
        }
      }
      // 3. Names shown as "ERROR!!!".
      if (outside(h.White.NameIndex, db.DBNames) || outside(h.Black.NameIndex, db.DBNames) ||
          outside(h.AnnotatorIndex, db.DBNames) || outside(h.TournamentIndex, db.DBTourn) ||
          outside(h.SiteIndex, db.DBSites)) {
        ++r.damagedHeaders;
      }
    }
    UnlockDatabase(db);
  }
  if (!r.cancelled && r.error.empty()) {
    // Looked for only after a full, uncancelled run with no error; it counts as one more damaged
    // game.
    if (const std::string cut = IndexCutRecordText(db); !cut.empty()) {
      r.cutRecord = true;
      ++r.damagedGames;
      if (log) log(cut);
    }
  }
  progress.Update(r.checked);
  progress.Close();
  return r;
}

// ---- Repair database headers ------------------------------------------------------

bool RepairDatabaseHeaders(TVeltraDB& db, std::vector<std::string>& messages) {
  if (!DatabaseWritable(db)) return false;
  LockDatabase(db);
  ApplyJournal(db);
  SyncDBNames(db);
  // Highest index of each table that a record uses; indexes beyond what a
  // table can hold are left out (no placeholder can reach them).
  const int32_t cap = static_cast<int32_t>(kMaxNameEntries);
  int32_t maxPlayer = -1, maxTourn = -1, maxSite = -1;
  auto note = [cap](int32_t& max, int32_t index) {
    if (index >= 0 && index < cap) max = std::max(max, index);
  };
  const int32_t size = IndexRecordCount(db);
  constexpr int32_t kChunk = 4096;
  std::vector<uint8_t> bytes(static_cast<size_t>(kChunk) * kGameHeaderBytes);
  for (int32_t from = 1; from <= size; from += kChunk) {
    const int32_t count = std::min(kChunk, size - from + 1);
    // A failed read gives up the lock before returning.
    if (!db.DBIdx.ReadAt(static_cast<int64_t>(from - 1) * kGameHeaderBytes, bytes.data(),
                         static_cast<size_t>(count) * kGameHeaderBytes)) {
      UnlockDatabase(db);
      db.LastError = "cannot read " + db.DBNameIdx;
      return false;
    }
    for (int32_t i = 0; i < count; ++i) {
      std::array<uint8_t, kGameHeaderBytes> record;
      std::memcpy(record.data(), bytes.data() + static_cast<size_t>(i) * kGameHeaderBytes, kGameHeaderBytes);
      const TGameHeader h = HeaderFromBytes(record);
      note(maxPlayer, h.White.NameIndex);
      note(maxPlayer, h.Black.NameIndex);
      note(maxTourn, h.TournamentIndex);
      note(maxSite, h.SiteIndex);
    }
  }
  struct Table {
    TNameTable& table;
    int32_t needed;
    const char* ok;
    const char* placeholder;
  };
  // needed is the highest index plus 1, e.g. highest player index 41 needs 42 names.
  const Table tables[] = {{db.DBNames, maxPlayer + 1, kTextNamesOk, "Player#"},
                          {db.DBTourn, maxTourn + 1, kTextTournamentsOk, "Event#"},
                          {db.DBSites, maxSite + 1, kTextSitesOk, "Site#"}};
  for (const Table& t : tables) {
    const int32_t n = t.table.Count();
    // A table already larger than needed is left as it is and gets no message.
    if (t.needed == n) {
      messages.push_back(t.ok);
    } else if (t.needed > n) {
      // Adds needed - n placeholders numbered downward, e.g. n 40 and needed 42 add "Player#1"
      // then "Player#0".
      for (int32_t k = t.needed - n - 1; k >= 0; --k) t.table.Add(t.placeholder + std::to_string(k));
    }
  }
  // Marked changed and saved in every case, also when no table grew.
  db.DBChanged = true;
  const bool ok = SaveDBNames(db);
  UnlockDatabase(db);
  // The done message follows only a successful save.
  if (ok) messages.push_back(kTextDone);
  return ok;
}

// ---- Removing games -------------------------------------------------------------------

bool QuickCleanUp(TVeltraDB& db, int32_t* removed) {
  return rewriteIndex(
      db, [](int32_t, const uint8_t* record) { return (record[kFlagsOffset] & kHdrDeleted) == 0; }, removed);
}

bool DeleteGamesPhysically(TVeltraDB& db, const TGameList& list, int32_t* removed) {
  if (removed) *removed = 0;
  // Without a selection nothing is removed; unlike "Delete", the current game is not used.
  if (list.SelectedCount() == 0) return true;
  // The first entry naming each game decides.
  std::vector<int8_t> drop(static_cast<size_t>(std::max(IndexRecordCount(db), 0)) + 1, -1);
  for (int32_t e = 1; e <= list.Length(); ++e) {
    const int32_t n = list[e].num;
    // With duplicates the first entry decides, e.g. game 7 listed unselected then selected is
    // kept.
    if (n >= 1 && static_cast<size_t>(n) < drop.size() && drop[static_cast<size_t>(n)] < 0) {
      drop[static_cast<size_t>(n)] = list[e].selected ? 1 : 0;
    }
  }
  return rewriteIndex(
      db,
      [&drop](int32_t n, const uint8_t*) {
        // Games past the table, or not in the list, are kept.
        return static_cast<size_t>(n) >= drop.size() || drop[static_cast<size_t>(n)] != 1;
      },
      removed);
}

namespace {

// The first line of a mark file.
constexpr const char* kMarkHeader = "Veltra replacement";

bool fileSize(const std::string& path, int64_t& size) {
  struct stat st {};
  // lstat does not follow links, so only a regular file itself gives a size.
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  size = static_cast<int64_t>(st.st_size);
  return true;
}

// The sizes a mark records, by extension; false for a mark that is not one.
bool readMark(const std::string& mark, int64_t sizes[3]) {
  std::FILE* f = std::fopen(mark.c_str(), "rb");
  if (!f) return false;
  char line[128];
  // A mark holds this header line, then one "extension size" line per file in kExtensions order.
  bool ok = std::fgets(line, sizeof line, f) && std::string(line) == std::string(kMarkHeader) + "\n";
  for (int i = 0; i < 3 && ok; ++i) {
    char ext[8] = {};
    long long size = -1;
    // %7s fits ext, 7 characters and the terminator.
    ok = std::fgets(line, sizeof line, f) && std::sscanf(line, "%7s %lld", ext, &size) == 2 &&
         std::string(ext) == kExtensions[i] && size >= 0;
    sizes[i] = size;
  }
  std::fclose(f);
  return ok;
}

// A new database that no running clean-up holds (the clean-up keeps its
// moves file locked from creation to the last rename).
bool leftoverUnheld(const std::string& tempMoves) {
  // A missing file, or a symbolic link refused by O_NOFOLLOW, holds nothing.
  const int fd = ::open(tempMoves.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT || errno == ELOOP;
  // A running clean-up holds the exclusive lock, so the non-blocking try fails and the files count
  // as held.
  const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  ::close(fd);  // releases the lock
  return free;
}

}  // namespace

bool WriteReplacementMark(const std::string& base) {
  const std::string tempBase = base + "_tmp";
  std::string text = std::string(kMarkHeader) + "\n";
  for (const char* ext : kExtensions) {
    int64_t size = 0;
    // Each new file must exist as a regular file; its size goes into the mark.
    if (!fileSize(tempBase + ext, size)) return false;
    text += std::string(ext) + " " + std::to_string(size) + "\n";
  }
  const std::string mark = replacementMark(base);
  const int fd = CreateWorkFile(mark);
  if (fd < 0) return false;
  // A partial write counts as failure; fsync makes the mark's contents last.
  bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  // Syncing the folder makes the mark's entry last before any rename starts.
  return ok && syncPath(folderOf(base), true);
}

// An empty result means nothing was left to do or the replacement finished; other text explains
// why the files stay.
std::string CompleteDatabaseReplacement(const std::string& base) {
  const std::string mark = replacementMark(base);
  const std::string tempBase = base + "_tmp";
  if (!fileExists(mark)) {
    // The new files of a clean-up that died before its mark.
    if (leftoverUnheld(tempBase + ".vmm")) {
      for (const char* ext : kExtensions) ::unlink((tempBase + ext).c_str());
      ::unlink((tempBase + ".vmn.tmp").c_str());
    }
    return std::string();
  }
  // The new files are complete once the mark exists: each is found under
  // its temporary name or, already renamed, under its final one, with the
  // size the mark recorded.
  int64_t sizes[3];
  bool complete = readMark(mark, sizes);
  for (int i = 0; i < 3 && complete; ++i) {
    int64_t size = -1;
    const std::string temp = tempBase + kExtensions[i];
    // A file still under its temporary name, or already renamed to its final one, counts when its
    // size matches, so a run that stopped between renames can resume.
    complete = (fileSize(temp, size) || fileSize(base + kExtensions[i], size)) && size == sizes[i];
  }
  // The index must hold whole records and the moves file must not be empty.
  complete = complete && sizes[0] % kGameHeaderBytes == 0 && sizes[2] >= 1;
  // Nothing is renamed and the mark stays, so the old database is kept.
  if (!complete) {
    return "The interrupted clean-up of " + base + " left files that are not complete: the database is kept as it is; " +
           mark + " and " + tempBase + ".* are left for inspection";
  }
  for (const char* ext : kExtensions) {
    const std::string temp = tempBase + ext;
    // A failed rename returns before the mark goes, so the next call tries again.
    if (fileExists(temp) && ::rename(temp.c_str(), (base + ext).c_str()) != 0) {
      return "cannot finish the interrupted clean-up of " + base + ": " + errnoText();  // tried again next time
    }
  }
  // The renames reach the disk before the mark is removed.
  syncPath(folderOf(base), true);
  ::unlink(mark.c_str());
  return std::string();
}

TCleanUpResult FullCleanUp(TVeltraDB& db, TProgress& progress) {
  TCleanUpResult r;
  // 1. The quick clean-up.
  if (!QuickCleanUp(db, &r.removed)) {
    r.error = db.LastError;
    return r;
  }
  const std::string path = db.DBNameIdx;
  const std::string base = DatabaseBaseName(path);
  const std::string tempBase = base + "_tmp";
  // Kept to restore the current game after the files are replaced.
  const int32_t current = db.DBCurPos;
  // 2. A new database beside it, with every game. Leftovers of a run that
  // died go first; the new moves file stays locked until the last rename,
  // so that no other handle takes the new files for leftovers.
  for (const char* ext : kExtensions) ::unlink((tempBase + ext).c_str());
  TVeltraDB temp;
  if (!CreateDatabase(tempBase + ".vmd", temp)) {
    r.error = temp.LastError;
    for (const char* ext : kExtensions) ::unlink((tempBase + ext).c_str());
    return r;
  }
  struct THold {
    int fd;
    // Closing the descriptor on every return ends the lock; the lock stays with the moves file
    // across its rename.
    ~THold() {
      if (fd >= 0) ::close(fd);
    }
  } hold{::open((tempBase + ".vmm").c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC)};
  // When open fails the copy runs without the lock.
  if (hold.fd >= 0) ::flock(hold.fd, LOCK_EX);
  auto discard = [&](const std::string& error) {
    CloseDatabase(temp);
    for (const char* ext : kExtensions) ::unlink((tempBase + ext).c_str());
    r.error = error;
    progress.Close();
    return r;
  };
  db.DBSize = IndexRecordCount(db);
  progress.Open("Copy games", "Copying...", db.DBSize);
  TGame game;
  // Games are copied in index order; one unreadable game stops the whole clean-up.
  for (int32_t n = 1; n <= db.DBSize; ++n) {
    std::string error;
    if (!ReadStoredGame(db, n, game, error)) return discard(error + " (Check database marks such games deleted)");
    if (!WriteGame(game, 0, temp, false)) return discard(temp.LastError);
    if (n % kProgressStep == 0) {
      progress.Update(n);
      if (progress.Cancelled()) {
        r.cancelled = true;
        // A cancel leaves an empty error and the old database as it was.
        return discard(std::string());
      }
    }
  }
  progress.Close();
  // 3. The new files complete on the disk before anything is replaced.
  if (!CloseDatabase(temp)) return discard(temp.LastError);
  for (const char* ext : kExtensions) {
    if (!syncPath(tempBase + ext)) return discard("cannot write " + tempBase + ext + ": " + errnoText());
  }
  // 4. The old database closed, the mark, the renames, the mark removed.
  CloseDatabase(db);
  const std::string mark = replacementMark(base);
  // Without a mark the new files go and the old database is opened again unchanged.
  if (!WriteReplacementMark(base)) {
    ::unlink(mark.c_str());
    for (const char* ext : kExtensions) ::unlink((tempBase + ext).c_str());
    r.error = "cannot write " + mark + ": " + errnoText();
    OpenDatabase(path, db, false);
    return r;
  }
  const std::string problem = CompleteDatabaseReplacement(base);
  // 5. Opened again on the new files.
  if (!OpenDatabase(path, db, false)) {
    r.error = db.LastError.empty() ? "cannot open " + path : db.LastError;
    return r;
  }
  // e.g. current 500 with 480 games left becomes 480.
  db.DBCurPos = std::clamp(current, 1, std::max(db.DBSize, 1));
  r.games = db.DBSize;
  // Only a removed mark proves that every rename finished.
  r.ok = !fileExists(mark);
  if (!r.ok) r.error = problem.empty() ? "cannot rename the files of " + tempBase : problem;
  return r;
}

// ---- Copy and merge -------------------------------------------------------------------

TTransferResult CopyGames(TVeltraDB& from, const std::vector<int32_t>& numbers, TVeltraDB& to, TProgress& progress) {
  TTransferResult r;
  progress.Open("Copy games", "Copying...", static_cast<int64_t>(numbers.size()));
  TGame game;
  int64_t done = 0;
  for (int32_t n : numbers) {
    std::string error;
    // An unreadable game is skipped with its message; a failed write stops the copy.
    if (!ReadStoredGame(from, n, game, error)) {
      ++r.skipped;
      r.errors.push_back(error);
    } else if (!WriteGame(game, 0, to, false)) {
      r.ok = false;
      r.errors.push_back(to.LastError);
      break;
    } else {
      ++r.games;
    }
    // done counts skipped games too, so progress follows the numbers given.
    if (++done % kProgressStep == 0) {
      progress.Update(done);
      if (progress.Cancelled()) {
        r.cancelled = true;
        break;
      }
    }
  }
  // Names are saved in every case, also after a cancel or a failed write.
  if (!SaveDBNames(to)) {
    r.ok = false;
    r.errors.push_back(to.LastError);
  }
  to.DBSize = IndexRecordCount(to);
  progress.Close();
  return r;
}

TTransferResult MergeDatabases(TVeltraDB& db, const std::vector<std::string>& files, TypeOfGame variant,
                               TProgress& progress) {
  TTransferResult r;
  if (!DatabaseWritable(db)) {
    r.ok = false;
    r.errors.push_back(db.LastError);
    return r;
  }
  std::error_code ec;
  // The main index's path with links and dots resolved, to spot the main database given under
  // another path.
  const auto mainFile = std::filesystem::weakly_canonical(db.DBNameIdx, ec);
  for (const std::string& file : files) {
    if (r.cancelled || !r.ok) break;
    std::string ext = std::filesystem::path(file).extension().string();
    // Lowercased so "GAMES.PDN" is taken as ".pdn".
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".pdn") {
      progress.Open("Copy games", "Copying: " + file, 100);
      const TImportResult imported = ImportPdnFile(file, db, variant, [&](const TImportProgress& p) {
        // Progress is in percent, e.g. 3 MB read of 12 MB gives 25.
        if (p.fileSize > 0) progress.Update(static_cast<int64_t>(p.bytesRead * 100 / p.fileSize));
        return !progress.Cancelled();
      });
      progress.Close();
      r.games += imported.games;
      // A cancelled import stops the loop before the next file.
      r.cancelled = imported.cancelled;
      if (!imported.ok) r.errors.push_back(file + ": " + imported.error);
      continue;
    }
    // Files of any other kind are passed over with no message.
    if (ext != ".vmd") continue;
    const std::string sourceIndex = DatabaseBaseName(file) + ".vmd";
    if (std::filesystem::weakly_canonical(sourceIndex, ec) == mainFile) {
      r.errors.push_back(file + ": the main database itself is not merged into itself");
      continue;
    }
    TVeltraDB source;
    if (!DatabaseExists(file) || !OpenDatabase(file, source, true)) {
      r.errors.push_back(file + ": " + (source.LastError.empty() ? "cannot open the database" : source.LastError));
      continue;
    }
    progress.Open("Copy games", "Copying: " + file, source.DBSize);
    TGame game;
    for (int32_t n = 1; n <= source.DBSize; ++n) {
      std::string error;
      if (!ReadStoredGame(source, n, game, error)) {
        ++r.skipped;
        r.errors.push_back(error);
      } else if (!WriteGame(game, 0, db, false)) {
        r.ok = false;
        r.errors.push_back(db.LastError);
        break;
      } else {
        ++r.games;
      }
      // Progress counts this source's games and restarts for each file.
      if (n % kProgressStep == 0) {
        progress.Update(n);
        if (progress.Cancelled()) {
          r.cancelled = true;
          break;
        }
      }
    }
    progress.Close();
    CloseDatabase(source);
  }
  if (!SaveDBNames(db)) {
    r.ok = false;
    r.errors.push_back(db.LastError);
  }
  // DBSize is refreshed from the index file after the games were appended.
  db.DBSize = IndexRecordCount(db);
  return r;
}

// ---- Backup ------------------------------------------------------------------------------

std::string BackupFileName(const std::string& movesPath, const std::tm& local) {
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d %H%M%S", &local);
  // The moves file's name without extension, a space, then the local time as "YYYYMMDD HHMMSS".
  return std::filesystem::path(movesPath).stem().string() + " " + stamp + ".zip";
}

bool BackupDatabase(TVeltraDB& db, const std::string& zipPath, TProgress& progress, std::string& error) {
  if (!db.DBOpened) {
    error = DBSettings.DatabaseNotOpenedText;
    return false;
  }
  const std::string path = db.DBNameIdx;
  // The index, names and moves files, in that order.
  const std::string files[] = {db.DBNameIdx, db.DBNameNames, db.DBNameMain};
  progress.Open("Copy database", "Copying...", 3);
  // The database is closed while it is zipped and opened again at the end, whatever the outcome.
  CloseDatabase(db);
  int code = 0;
  // An existing archive of that name is replaced.
  zip_t* archive = ::zip_open(zipPath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  bool ok = archive != nullptr;
  if (!ok) {
    zip_error_t ze;
    ::zip_error_init_with_code(&ze, code);
    error = "cannot write " + zipPath + ": " + ::zip_error_strerror(&ze);
    ::zip_error_fini(&ze);
  }
  for (int i = 0; ok && i < 3; ++i) {
    const std::string& file = files[i];
    // A missing file stops the backup with an error.
    zip_source_t* source = fileExists(file) ? ::zip_source_file(archive, file.c_str(), 0, -1) : nullptr;
    const std::string name = std::filesystem::path(file).filename().string();
    const zip_int64_t index = source ? ::zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE) : -1;
    if (index < 0) {
      // The archive owns a source once it is added; only a source that failed to add is freed
      // here.
      if (source) ::zip_source_free(source);
      error = "cannot read " + file + ": " + ::zip_strerror(archive);
      ok = false;
    } else {
      ::zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 0);
      progress.Update(i + 1);
    }
  }
  // libzip reads the files and writes the archive only here, on close.
  if (ok && ::zip_close(archive) != 0) {
    error = "cannot write " + zipPath + ": " + ::zip_strerror(archive);
    ok = false;
  }
  // Discarding after a failure leaves no archive written.
  if (!ok && archive) ::zip_discard(archive);  // nothing written
  progress.Close();
  // A failed reopen is reported only when the backup itself succeeded; otherwise the backup's
  // error is kept.
  if (!OpenDatabase(path, db, false) && ok) {
    error = "cannot open " + path + " again: " + db.LastError;
    return false;
  }
  return ok;
}

}  // namespace veltra
