// Reading and writing games and header records.
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "database/db_access.h"
#include "rules/notation.h"

namespace veltra {

namespace {

void showMessage(const std::string& text) {
  if (DBSettings.ShowMessage) DBSettings.ShowMessage(text);
}

bool fail(TVeltraDB& db, const std::string& text) {
  db.LastError = text;
  return false;
}

std::string ioError(const std::string& what, const std::string& path) {
  return what + " " + path + ": " + std::strerror(errno ? errno : EIO);
}

bool readRecord(const TVeltraDB& db, int32_t n, TGameHeader& h) {
  if (n < 1) return false;
  if (db.DBType != 0 && db.DBType < kDBFormatCurrent) {
    std::array<uint8_t, kLegacyHeaderBytes> bytes{};
    if (!db.DBIdx2.ReadAt(static_cast<int64_t>(n - 1) * kLegacyHeaderBytes, bytes.data(), bytes.size())) return false;
    h = LegacyToHeader(bytes);
    return true;
  }
  std::array<uint8_t, kGameHeaderBytes> bytes{};
  if (!db.DBIdx.ReadAt(static_cast<int64_t>(n - 1) * kGameHeaderBytes, bytes.data(), bytes.size())) return false;
  h = HeaderFromBytes(bytes);
  return true;
}

bool writeRecord(TVeltraDB& db, int32_t n, const TGameHeader& h) {
  std::array<uint8_t, kGameHeaderBytes> bytes{};
  SerializeHeader(h, bytes);
  return db.DBIdx.WriteAt(static_cast<int64_t>(n - 1) * kGameHeaderBytes, bytes.data(), bytes.size());
}

// Index of the name in the table, appending it (and its names-file line to
// the pending lines) when absent.
int32_t intern(TVeltraDB& db, int table, char tag, const std::string& name) {
  TNameTable& t = table == 0 ? db.DBNames : table == 1 ? db.DBTourn : db.DBSites;
  const std::string text = StorableName(name);
  const int32_t found = t.Find(text);
  if (found >= 0) return found;
  AppendNameLine(db.PendingNames, tag, text);
  ++db.PendingCounts[static_cast<size_t>(table)];
  db.DBChanged = true;
  return t.Add(text);
}

void internNames(TVeltraDB& db, TGameHeader& h, const std::string& white, const std::string& black,
                 const std::string& annotator, const std::string& tournament, const std::string& site) {
  h.White.NameIndex = intern(db, 0, kTagPlayer, white);
  h.Black.NameIndex = intern(db, 0, kTagPlayer, black);
  h.AnnotatorIndex = intern(db, 0, kTagPlayer, annotator);
  h.TournamentIndex = intern(db, 1, kTagTournament, tournament);
  h.SiteIndex = intern(db, 2, kTagSite, site);
}

// Appends the pending name lines to the names file. On failure the file is
// cut back and the tables are undone, so that tables and file agree.
bool flushNames(TVeltraDB& db) {
  if (db.PendingNames.empty()) return true;
  if (!db.DBNameFile.IsOpen() && !db.DBNameFile.OpenAppend(db.DBNameNames)) {
    return fail(db, ioError("cannot write", db.DBNameNames));
  }
  const int64_t before = db.DBNameFile.Size();
  std::string data;
  if (db.NamesEndInsideLine) data = "\r\n";
  data += db.PendingNames;
  if (db.DBNameFile.Append(data.data(), data.size())) {
    NoteNamesFile(db, db.NamesFileSize + data.size());
    db.PendingNames.clear();
    db.PendingCounts = {};
    db.NamesEndInsideLine = false;
    return true;
  }
  const std::string error = ioError("cannot write", db.DBNameNames);
  if (before >= 0 && db.DBNameFile.Truncate(before)) {
    db.DBNames.DropLast(db.PendingCounts[0]);
    db.DBTourn.DropLast(db.PendingCounts[1]);
    db.DBSites.DropLast(db.PendingCounts[2]);
    db.PendingNames.clear();
    db.PendingCounts = {};
  } else {
    LoadDBNames(db);
    db.DBChanged = true;
  }
  return fail(db, error);
}

void syncIfAsked(TDBFile& f) {
  if (DBSettings.SyncWrites) f.Sync();
}

bool writeBlockAt(TVeltraDB& db, int64_t offset) {
  if (db.DBMain.WriteAt(offset, db.WriteBuffer.data(), db.WriteBuffer.size())) return true;
  return fail(db, ioError("cannot write", db.DBNameMain));
}

// Replaces game n whose old record is `old`: in place when the new block
// fits, else at the end. The old game stays readable until the new one is.
bool replaceGame(TVeltraDB& db, int32_t n, TGameHeader& h, const TGameHeader& old, int64_t end) {
  // 1. The new block at the end, referenced there.
  h.Offset = static_cast<int32_t>(end);
  if (!writeBlockAt(db, end)) {
    db.DBMain.Truncate(end);
    return false;
  }
  syncIfAsked(db.DBMain);
  if (!ReplaceRecord(db, n, h)) {
    ReplaceRecord(db, n, old);
    db.DBMain.Truncate(end);
    return fail(db, ioError("cannot write", db.DBNameIdx));
  }
  syncIfAsked(db.DBIdx);
  if (old.Length < static_cast<int32_t>(db.WriteBuffer.size()) || old.Offset < 1) return true;
  // 2. It fits the old place: copy it there, reference it, drop the end copy.
  if (!writeBlockAt(db, old.Offset)) return true;  // the end copy stays in use
  syncIfAsked(db.DBMain);
  h.Offset = old.Offset;
  if (!ReplaceRecord(db, n, h)) {
    h.Offset = static_cast<int32_t>(end);
    return true;
  }
  syncIfAsked(db.DBIdx);
  db.DBMain.Truncate(end);
  return true;
}

bool appendGame(TVeltraDB& db, TGameHeader& h, int64_t end) {
  const int32_t n = IndexRecordCount(db) + 1;
  h.Offset = static_cast<int32_t>(end);
  if (!writeBlockAt(db, end)) {
    db.DBMain.Truncate(end);
    return false;
  }
  syncIfAsked(db.DBMain);
  if (!writeRecord(db, n, h)) {
    const std::string error = ioError("cannot write", db.DBNameIdx);
    db.DBIdx.Truncate(static_cast<int64_t>(n - 1) * kGameHeaderBytes);
    db.DBMain.Truncate(end);
    return fail(db, error);
  }
  return true;
}

// Holds the database's write lock for one operation.
class WriteLock {
 public:
  explicit WriteLock(TVeltraDB& db) : db_(db) { LockDatabase(db_); }
  ~WriteLock() { UnlockDatabase(db_); }
  WriteLock(const WriteLock&) = delete;
  WriteLock& operator=(const WriteLock&) = delete;

 private:
  TVeltraDB& db_;
};

bool namesOutOfRange(const TVeltraDB& db, const TGameHeader& h) {
  auto out = [](int32_t i, const TNameTable& t) { return i >= t.Count(); };
  return out(h.White.NameIndex, db.DBNames) || out(h.Black.NameIndex, db.DBNames) ||
         out(h.AnnotatorIndex, db.DBNames) || out(h.TournamentIndex, db.DBTourn) || out(h.SiteIndex, db.DBSites);
}

bool checkWritable(TVeltraDB& db) {
  if (!db.DBOpened) return fail(db, DBSettings.DatabaseNotOpenedText);
  if (db.DBType != kDBFormatCurrent) return fail(db, "a legacy database is not written");
  if (db.ReadOnly) return fail(db, "the database is read only: " + db.DBNameIdx);
  if (db.TooManyNames) return fail(db, "the names file holds too many entries: " + db.DBNameNames);
  return true;
}

}  // namespace

bool ReadListHeader(int32_t gameNo, TGameHeader& h, const TVeltraDB& db) {
  return db.DBOpened && readRecord(db, gameNo, h);
}

bool ReadGame(TVeltraDB& db, int32_t n, bool keep, TGame& game) {
  // 1. An empty game to start from.
  if (!keep) ClearGame(game);
  // 2. Where the game comes from.
  game.DBGameNo = n;
  game.DBName = db.DBNameMain;
  if (!db.DBOpened) return fail(db, DBSettings.DatabaseNotOpenedText);
  // 3. The header record.
  if (!readRecord(db, n, game.Header)) {
    ClearGame(game);
    return fail(db, "no game " + std::to_string(n) + " in " + db.DBNameIdx);
  }
  // 4. Names (reloaded when another handle has added some since).
  const TGameHeader& h = game.Header;
  if (namesOutOfRange(db, h)) SyncDBNames(db);
  game.WhiteName = PlayerName(db, h.White.NameIndex);
  game.BlackName = PlayerName(db, h.Black.NameIndex);
  game.AnnotatorName = PlayerName(db, h.AnnotatorIndex);
  game.Tournament = TournamentName(db, h.TournamentIndex);
  game.Site = SiteName(db, h.SiteIndex);
  // 8 (checked first: the board size of the block depends on the variant).
  if (h.TypeOfGame > kVariantCount) {
    showMessage(kTextUnsupportedGameType);
    ClearGame(game);
    return true;
  }
  // 5. The block, checked against the moves file before anything is read.
  const int64_t movesSize = db.DBMain.Size();
  if (h.Offset < 1 || h.Length < 0 || static_cast<int64_t>(h.Offset) + h.Length > movesSize) {
    ClearGame(game);
    return fail(db, "game " + std::to_string(n) + ": its moves lie outside " + db.DBNameMain);
  }
  const size_t length = static_cast<size_t>(h.Length);
  if (db.ReadBuffer.size() < length) db.ReadBuffer.resize(length + 1000);
  if (!db.DBMain.ReadAt(h.Offset, db.ReadBuffer.data(), length) ||
      !DecodeGameBlock(db.ReadBuffer.data(), length, game, db.DBType < kDBFormatCurrent)) {
    ClearGame(game);
    return fail(db, "game " + std::to_string(n) + ": its moves cannot be read");
  }
  // 6. Russian read as Pool.
  if (game.Header.TypeOfGame == kRussian && DBSettings.LoadRusAsPool) game.Header.TypeOfGame = kPool;
  // 7. The opening line, and the position shown.
  if (!keep) {
    game.CommentsBef[0] = RussianOpeningLine(game);
    GoToNode(game, 0);
  }
  return true;
}

bool WriteGame(TGame& game, int32_t n, TVeltraDB& db, bool saveNames) {
  if (!checkWritable(db)) return false;
  TGameHeader& h = game.Header;
  if (!IsValidVariant(h.TypeOfGame)) return fail(db, "the game has no variant the program plays");
  const WriteLock lock(db);
  ApplyJournal(db);
  SyncDBNames(db);
  TGameHeader old;
  if (n > 0 && !readRecord(db, n, old)) return fail(db, "no game " + std::to_string(n) + " in " + db.DBNameIdx);
  // 1. Names.
  internNames(db, h, game.WhiteName, game.BlackName, game.AnnotatorName, game.Tournament, game.Site);
  // 2. The names file, now or later.
  if (saveNames && db.DBChanged && !SaveDBNames(db)) return false;
  // 3.-5. The block and the derived header fields; LastMove never names
  // more moves than the record holds.
  h.LastMove = std::clamp<int32_t>(h.LastMove, 0, std::max<int32_t>(static_cast<int32_t>(game.Moves.size()) - 1, 0));
  if (h.ShowFrom != 0 && (h.ShowFrom < 0 || h.ShowFrom >= static_cast<int32_t>(game.Moves.size()) ||
                          game.Moves[h.ShowFrom].free)) {
    h.ShowFrom = 0;
  }
  if (!EncodeGameBlock(game, db.WriteBuffer)) return fail(db, "the game holds a move that cannot be stored");
  ComputeDerivedFields(game);
  h.Length = static_cast<int32_t>(db.WriteBuffer.size());
  // Names on disk before any record refers to them.
  if (!flushNames(db)) return false;
  // 6.-7. Place, block, record.
  const int64_t end = db.DBMain.Size();
  if (end < 1) return fail(db, ioError("cannot read", db.DBNameMain));
  if (end + static_cast<int64_t>(db.WriteBuffer.size()) > INT32_MAX) return fail(db, "the moves file is full (2 GB)");
  return n > 0 ? replaceGame(db, n, h, old, end) : appendGame(db, h, end);
}

bool ReadHeader(int32_t n, TQuickGameHeader& qh, TVeltraDB& db) {
  if (!db.DBOpened) return fail(db, DBSettings.DatabaseNotOpenedText);
  if (!readRecord(db, n, qh.Header)) return fail(db, "no game " + std::to_string(n) + " in " + db.DBNameIdx);
  const TGameHeader& h = qh.Header;
  if (namesOutOfRange(db, h)) SyncDBNames(db);
  qh.WhiteName = PlayerName(db, h.White.NameIndex);
  qh.BlackName = PlayerName(db, h.Black.NameIndex);
  qh.AnnotatorName = PlayerName(db, h.AnnotatorIndex);
  qh.Tournament = TournamentName(db, h.TournamentIndex);
  qh.Site = SiteName(db, h.SiteIndex);
  return true;
}

bool WriteHeader(int32_t n, TQuickGameHeader& qh, TVeltraDB& db, bool saveNames) {
  if (!checkWritable(db)) return false;
  const WriteLock lock(db);
  ApplyJournal(db);
  SyncDBNames(db);
  if (n < 1 || n > IndexRecordCount(db)) return fail(db, "no game " + std::to_string(n) + " in " + db.DBNameIdx);
  internNames(db, qh.Header, qh.WhiteName, qh.BlackName, qh.AnnotatorName, qh.Tournament, qh.Site);
  if (!flushNames(db) || (saveNames && !SaveDBNames(db))) return false;
  if (!ReplaceRecord(db, n, qh.Header)) return fail(db, ioError("cannot write", db.DBNameIdx));
  return true;
}

std::string RussianOpeningLine(const TGame& game) {
  if (game.Header.TypeOfGame != kRussian || game.StartBoard == StandardStartPacked(kRussian)) return {};
  TBrd b{};
  UnpackBoard(game.StartBoard, b);
  const TPieceCount c = CountPieces(b);
  if (c.whiteMen != 12 || c.blackMen != 12 || c.whiteKings != 0 || c.blackKings != 0) return {};
  auto name = [](int sq) { return SquareName(sq, kRussian, 1); };
  std::string text;
  // 1. White: the square left on rows 1-3 and the square moved to.
  int count = 0, gap = 0;
  for (int sq = 1; sq <= 12; ++sq) {
    if (b[sq - 1] == 1) {
      ++count;
    } else {
      gap = sq;
    }
  }
  if (count < 11) return {};
  if (count == 12) {
    text = "---- ";
  } else {
    int to = 29;
    for (int sq = 13; sq <= 28 && to == 29; ++sq) {
      if (b[sq - 1] == 1) to = sq;
    }
    text = name(gap) + ">" + name(to) + " ";
  }
  // 2. Black likewise on rows 6-8.
  count = 0;
  gap = 0;
  for (int sq = 21; sq <= 32; ++sq) {
    if (b[sq - 1] == -1) {
      ++count;
    } else {
      gap = sq;
    }
  }
  if (count < 11) return {};
  if (count == 12) return text + "----";
  int to = 21;
  for (int sq = 1; sq <= 20 && to == 21; ++sq) {
    if (b[sq - 1] == -1) to = sq;
  }
  return text + name(gap) + ">" + name(to);
}

}  // namespace veltra
