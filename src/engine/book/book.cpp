// Opening book: the file, lookups, move choice and hand editing.
#include "engine/book/book.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <cstdio>
#include <fstream>
#include <mutex>

#include "rules/movegen.h"
#include "rules/notation.h"

namespace veltra {

const std::array<const char*, 8> BookMarkSymbols = {"#", "!!", "!", "!?", "", "?!", "?", "??"};

TBookSettings BookSettings;
std::atomic<bool> BookOpen{false};
std::vector<std::string> BookComments{std::string()};
std::string BookMessage;
std::function<void(int64_t)> BookWriteHook;

namespace {

std::recursive_mutex bookLock;
int bookFd = -1;
int32_t bookCount = 0;
std::string bookPath;

void put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v & 0xFF);
  p[1] = static_cast<uint8_t>(v >> 8);
}
uint16_t get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

bool readExact(int fd, int64_t offset, uint8_t* data, size_t n) {
  size_t done = 0;
  while (done < n) {
    const ssize_t r = ::pread(fd, data + done, n - done, offset + static_cast<int64_t>(done));
    if (r <= 0) return false;
    done += static_cast<size_t>(r);
  }
  return true;
}

bool writeExact(int fd, int64_t offset, const uint8_t* data, size_t n) {
  size_t done = 0;
  while (done < n) {
    const ssize_t w = ::pwrite(fd, data + done, n - done, offset + static_cast<int64_t>(done));
    if (w <= 0) return false;
    done += static_cast<size_t>(w);
  }
  return true;
}

void setError(std::string* error, const std::string& text) {
  if (error) *error = text;
}

std::string commentsPath(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + ".cbn";
  return path.substr(0, dot) + ".cbn";
}

// The file itself, or a file of the same folder whose name differs only in
// case (books written on other systems: Books/russian.cbk for Russian.cbk).
std::string existingPath(const std::string& path) {
  std::error_code ec;
  if (std::filesystem::exists(path, ec)) return path;
  const std::filesystem::path p(path);
  const std::filesystem::path folder = p.has_parent_path() ? p.parent_path() : std::filesystem::path(".");
  const auto lower = [](std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
  };
  const std::string wanted = lower(p.filename().string());
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    if (lower(entry.path().filename().string()) == wanted) return entry.path().string();
  }
  return path;
}

// Reads the comment lines. A record names a line by a 16-bit number, so
// lines past 65,536 are never shown and are not read; a line is kept up to
// 4 KiB. Returns a note when the file held more than that.
std::string readComments(const std::string& path) {
  const std::string cbn = existingPath(commentsPath(path));
  std::FILE* in = std::fopen(cbn.c_str(), "rb");
  if (!in) return std::string();
  std::vector<std::string> lines;
  std::string line;
  bool cut = false, more = false;
  char buffer[65536];
  size_t got;
  while (!more && (got = std::fread(buffer, 1, sizeof buffer, in)) > 0) {
    for (size_t i = 0; i < got; ++i) {
      if (buffer[i] != '\n') {
        if (line.size() < kMaxBookCommentBytes) {
          line += buffer[i];
        } else {
          cut = true;
        }
        continue;
      }
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(std::move(line));
      line.clear();
      if (lines.size() == kMaxBookComments) {
        more = i + 1 < got || std::fgetc(in) != EOF;
        break;
      }
    }
  }
  if (!more && !line.empty()) lines.push_back(std::move(line));
  std::fclose(in);
  if (!lines.empty()) BookComments = std::move(lines);
  std::string note;
  if (more) note = cbn + ": only the first " + std::to_string(kMaxBookComments) + " comment lines are read";
  if (cut) note += std::string(note.empty() ? cbn + ": " : "; ") + "comment lines are cut at " +
                   std::to_string(kMaxBookCommentBytes) + " bytes";
  return note;
}

// What makes record n no book record, or empty: every packed byte holds
// three squares in base 5 (at most 124), the counters stay within their cap,
// the mark is one of 0..7, and the records ascend by position.
std::string recordFault(const TOpen& r, const TOpen* previous) {
  for (uint8_t b : r.position) {
    if (b > 124) return "a packed square byte " + std::to_string(b) + " above 124";
  }
  if (r.wh > kBookCounterCap || r.dr > kBookCounterCap || r.bl > kBookCounterCap) return "a game count above 65500";
  if (r.sign > 7) return "a mark " + std::to_string(r.sign) + " above 7";
  // The side to move (stored as White) has a piece; neither side has more
  // than the 30 of the largest board.
  TBrd board{};
  UnpackBoard(r.position, board);
  int white = 0, black = 0;
  for (int j = 0; j < 72; ++j) {
    white += board[static_cast<size_t>(j)] > 0;
    black += board[static_cast<size_t>(j)] < 0;
  }
  if (white == 0) return "a position without a piece of the side to move";
  if (white > 30 || black > 30) return "a position with more than 30 pieces of one side";
  if (previous && PositionBefore(r.position, previous->position)) return "positions out of order";
  return std::string();
}

// Reads and checks the records of an open book file; `out` (when given)
// receives them. False with `error` at the first record that is no record.
bool scanRecords(int fd, int64_t records, const std::string& path, std::vector<TOpen>* out, std::string& error) {
  std::vector<uint8_t> chunk(static_cast<size_t>(kOpenBytes) * 4096);
  TOpen previous;
  int64_t done = 0;
  while (done < records) {
    const int64_t n = std::min<int64_t>(records - done, 4096);
    if (!readExact(fd, done * kOpenBytes, chunk.data(), static_cast<size_t>(n * kOpenBytes))) {
      error = "cannot read " + path;
      return false;
    }
    for (int64_t i = 0; i < n; ++i) {
      std::array<uint8_t, kOpenBytes> rec{};
      std::copy_n(chunk.begin() + i * kOpenBytes, kOpenBytes, rec.begin());
      const TOpen r = DeserializeOpen(rec);
      const std::string fault = recordFault(r, done + i > 0 ? &previous : nullptr);
      if (!fault.empty()) {
        error = path + ": not a book: record " + std::to_string(done + i + 1) + " has " + fault;
        return false;
      }
      if (out) out->push_back(r);
      previous = r;
    }
    done += n;
  }
  return true;
}

// Lower bound of the position among records 1..count: the first record not
// below it (count + 1 when none). Bounded whatever the file's order.
int32_t lowerBound(const TPackedBoardNew& position) {
  int32_t lo = 1, hi = bookCount + 1;
  while (lo < hi) {
    const int32_t mid = (lo + hi) / 2;
    TOpen r;
    if (!ReadBookRecord(mid, r)) return hi;
    if (PositionBefore(r.position, position)) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo;
}

}  // namespace

void SerializeOpen(const TOpen& r, std::array<uint8_t, kOpenBytes>& out) {
  std::copy(r.position.begin(), r.position.end(), out.begin());
  put16(&out[24], r.wh);
  put16(&out[26], r.dr);
  put16(&out[28], r.bl);
  put16(&out[30], static_cast<uint16_t>(r.eval));
  out[32] = r.sign;
  out[33] = 0;
  put16(&out[34], r.comm);
}

TOpen DeserializeOpen(const std::array<uint8_t, kOpenBytes>& in) {
  TOpen r;
  std::copy(in.begin(), in.begin() + 24, r.position.begin());
  r.wh = get16(&in[24]);
  r.dr = get16(&in[26]);
  r.bl = get16(&in[28]);
  r.eval = static_cast<int16_t>(get16(&in[30]));
  r.sign = in[32];
  r.pad = 0;
  r.comm = get16(&in[34]);
  return r;
}

void BookClose() {
  std::lock_guard lock(bookLock);
  if (bookFd >= 0) ::close(bookFd);
  bookFd = -1;
  bookCount = 0;
  bookPath.clear();
  BookOpen = false;
}

bool BookIni(const std::string& requested) {
  std::lock_guard lock(bookLock);
  BookClose();
  BookComments.assign(1, std::string());
  BookMessage.clear();
  if (requested.empty()) return false;
  const std::string path = existingPath(requested);
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    BookMessage = path + ": not a book file";
    return false;
  }
  const int64_t records = st.st_size / kOpenBytes;
  if (records > INT32_MAX) {
    ::close(fd);
    BookMessage = path + ": too large for a book";
    return false;
  }
  std::string error;
  if (!scanRecords(fd, records, path, nullptr, error)) {
    ::close(fd);
    BookMessage = error;
    return false;
  }
  if (st.st_size % kOpenBytes != 0) {
    BookMessage = path + ": size " + std::to_string(st.st_size) + " is not a multiple of 36; opened with its " +
                  std::to_string(records) + " whole records, the last " + std::to_string(st.st_size % kOpenBytes) +
                  " bytes are ignored";
  }
  bookFd = fd;
  bookCount = static_cast<int32_t>(records);
  bookPath = path;
  BookOpen = true;
  const std::string note = readComments(path);
  if (!note.empty()) BookMessage += (BookMessage.empty() ? "" : "; ") + note;
  return true;
}

std::string BookPath() {
  std::lock_guard lock(bookLock);
  return bookPath;
}

int32_t BookRecordCount() {
  std::lock_guard lock(bookLock);
  return bookCount;
}

bool ReadBookRecord(int32_t n, TOpen& out) {
  std::lock_guard lock(bookLock);
  if (bookFd < 0 || n < 1 || n > bookCount) return false;
  std::array<uint8_t, kOpenBytes> buf{};
  if (!readExact(bookFd, static_cast<int64_t>(n - 1) * kOpenBytes, buf.data(), buf.size())) return false;
  out = DeserializeOpen(buf);
  return true;
}

int32_t FindBookRecord(const TPackedBoardNew& position) {
  std::lock_guard lock(bookLock);
  if (!BookOpen) return 0;
  const int32_t n = lowerBound(position);
  TOpen r;
  return ReadBookRecord(n, r) && r.position == position ? n : 0;
}

TPackedBoardNew BookKey(const TBoard& board, TDColor side, TypeOfGame t) {
  TBoard b = board;
  if (side == black) TurnBoard(b.b, t);
  TPackedBoardNew packed{};
  PackBoard(b, packed);
  return packed;
}

namespace {

int roundedPercent(double part, double whole) { return whole > 0 ? static_cast<int>(std::lround(part / whole * 100.0)) : 0; }

// Step 3 of the lookup for one entry whose resulting position is record r.
void fillFromRecord(TOpenMoveEntry& e, const TOpen& r) {
  e.col = kBookMove;
  e.wh = r.wh;
  e.bl = r.bl;
  e.dr = r.dr;
  e.sign = r.sign;
  if (r.sign < BookMarkSymbols.size()) e.move += BookMarkSymbols[r.sign];
  const int v = r.eval == kBookNoEval ? 0 : r.eval;
  e.eval = static_cast<int16_t>(-v);
  if (v >= 71) {
    e.move += " -";
    e.col = kBookBad;
  } else if (v >= 26) {
    e.move += " <";
    e.col = kBookBad;
  } else if (v < -70) {
    e.move += " +";
    e.col = kBookGood;
  } else if (v < -25) {
    e.move += " >";
    e.col = kBookGood;
  }
  const int games = e.wh + e.bl + e.dr;
  if (games > 0) {
    e.qual = static_cast<uint8_t>(std::lround((2.0 * e.bl + e.dr) / games * 50.0));
    e.stat = "+" + std::to_string(e.bl) + "-" + std::to_string(e.wh) + "=" + std::to_string(e.dr);
  } else {
    e.qual = 50;
  }
}

// Step 5: the class from the mark and the statistics.
void classify(TOpenMoveEntry& e) {
  if (e.col == kBookMove) {
    if (e.sign >= 1 && e.sign <= 3) e.col = kBookGood;
    else if (e.sign > 4) e.col = kBookBad;
  }
  if (e.col == kBookMove && ((e.qual > 50 && e.freq > 19) || (e.qual > 69 && e.freq > 9))) e.col = kBookGood;
  if (e.col == kBookMove && e.qual < 33) e.col = kBookBad;
  if (e.sign == 0) e.sign = 4;
}

}  // namespace

bool BookMoveBefore(const TOpenMoveEntry& a, const TOpenMoveEntry& b) {
  if (a.eb == 3 && b.eb < 3) return true;
  if (a.col != b.col) return a.col > b.col;
  if (a.eval != b.eval) return a.eval > b.eval;
  if (a.sign != b.sign) return a.sign < b.sign;
  return a.freq + a.qual > b.freq + b.qual;
}

void BookLookup(TypeOfGame t, TOpenMoves& out, const TBoard& board, TDColor side) {
  std::lock_guard lock(bookLock);
  // 1. The comment of the position itself.
  out.Op_moves = 0;
  out.openposcomm.clear();
  if (BookOpen) {
    TOpen r;
    const int32_t n = FindBookRecord(BookKey(board, side, t));
    if (n > 0 && ReadBookRecord(n, r) && r.comm != 0) {
      out.openposcomm = r.comm < BookComments.size() ? BookComments[r.comm] : kTextCbnMissing;
    }
  }
  // 2. The legal moves, each with the position it leads to.
  static thread_local TMoveList list;
  int count = 0;
  GenerateMoves(board, side, list, t, count);
  removedoublemoves(count, list, board, t);
  count = std::min(count, kMaxBookEntries);
  out.Op_moves = static_cast<uint8_t>(count);
  int64_t allGames = 0;
  for (int k = 0; k < count; ++k) {
    TOpenMoveEntry& e = out.openmoves[k + 1];
    e = TOpenMoveEntry{};
    e.num = static_cast<uint8_t>(k);
    e.move = MoveDisplayText(list[k], t);
    TBoard after = board;
    MakeMove(list[k], after, t);
    // 3. The book data of the resulting position (the opponent stored as White).
    if (BookOpen) {
      const int32_t n = FindBookRecord(BookKey(after, Opponent(side), t));
      TOpen r;
      if (n > 0 && ReadBookRecord(n, r)) fillFromRecord(e, r);
    }
    allGames += e.wh + e.bl + e.dr;
  }
  // 4. Frequencies; 5. classes.
  for (int k = 1; k <= count; ++k) {
    TOpenMoveEntry& e = out.openmoves[k];
    e.freq = static_cast<uint8_t>(roundedPercent(e.wh + e.bl + e.dr, static_cast<double>(allGames)));
    classify(e);
  }
  // 6. Selection sort by BookMoveBefore.
  for (int i = 1; i < count; ++i) {
    int best = i;
    for (int j = i + 1; j <= count; ++j) {
      if (BookMoveBefore(out.openmoves[j], out.openmoves[best])) best = j;
    }
    if (best != i) std::swap(out.openmoves[i], out.openmoves[best]);
  }
  // 7. No book.
  if (!BookOpen && count > 0) out.openmoves[1].stat = kTextNoBook;
}

int BookCandidates(const TOpenMoves& moves, int level) {
  const int n = moves.Op_moves;
  if (n == 0) return 0;
  const uint8_t first = moves.openmoves[1].col;
  int c = 0;
  switch (level) {
    case 0:
      return first == kBookMove || first == kBookGood ? 1 : 0;
    case 1:
      while (c < n && moves.openmoves[c + 1].col == kBookGood) ++c;
      return c > 0 ? c : (first == kBookMove ? 1 : 0);
    default:
      while (c < n && moves.openmoves[c + 1].col > kBookBad) ++c;
      return c;
  }
}

int ChooseBookMove(const TOpenMoves& moves, int level, std::mt19937& random) {
  const int c = BookCandidates(moves, level);
  if (c == 0) return 0;
  return std::uniform_int_distribution<int>(1, c)(random);
}

bool BookApplies(bool useBook, bool analysisMode, const TBoard& board, int moveNumber) {
  return useBook && BookOpen && !analysisMode && CountPieces(board.b).allPieces >= BookSettings.BookMinDraughts &&
         BookSettings.BookMaxMoves >= moveNumber / 2;
}

bool ReadBookFile(const std::string& path, std::vector<TOpen>& out, int64_t* tornBytes, std::string* error) {
  out.clear();
  if (tornBytes) *tornBytes = 0;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    setError(error, "cannot open " + path);
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    setError(error, path + ": not a book file");
    return false;
  }
  const int64_t records = st.st_size / kOpenBytes;
  if (tornBytes) *tornBytes = st.st_size % kOpenBytes;
  out.reserve(static_cast<size_t>(std::min<int64_t>(records, 1 << 20)));
  std::string fault;
  const bool ok = scanRecords(fd, records, path, &out, fault);
  ::close(fd);
  if (!ok) {
    out.clear();
    setError(error, fault);
  }
  return ok;
}

bool WriteBookFile(const std::string& path, const TOpen* records, size_t count, std::string* error) {
  // A new file beside the book (same folder, so the rename cannot cross file systems).
  std::string temp = path + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) {
    setError(error, "cannot create a new file beside " + path);
    return false;
  }
  ::fchmod(fd, 0644);
  std::vector<uint8_t> chunk;
  chunk.reserve(static_cast<size_t>(kOpenBytes) * 4096);
  bool ok = true;
  int64_t offset = 0;
  for (size_t i = 0; i < count && ok; ++i) {
    std::array<uint8_t, kOpenBytes> rec{};
    SerializeOpen(records[i], rec);
    chunk.insert(chunk.end(), rec.begin(), rec.end());
    if (chunk.size() >= static_cast<size_t>(kOpenBytes) * 4096 || i + 1 == count) {
      ok = writeExact(fd, offset, chunk.data(), chunk.size());
      offset += static_cast<int64_t>(chunk.size());
      chunk.clear();
      if (BookWriteHook) BookWriteHook(offset);
    }
  }
  ok = ok && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  if (ok && std::rename(temp.c_str(), path.c_str()) != 0) ok = false;
  if (!ok) {
    ::unlink(temp.c_str());
    setError(error, "cannot write " + path);
    return false;
  }
  // The rename itself reaches the disk with the folder.
  const size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  const int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}

size_t SortAndMergeBook(std::vector<TOpen>& records, const std::function<void(int stage)>& stage) {
  // Sorting: introsort (quicksort that falls back to heapsort), never quadratic.
  if (stage) stage(3);
  std::sort(records.begin(), records.end(),
            [](const TOpen& a, const TOpen& b) { return PositionBefore(a.position, b.position); });
  // Merging equal neighbours into the first of each group.
  if (stage) stage(4);
  size_t out = 0;
  for (size_t i = 0; i < records.size();) {
    TOpen merged = records[i];
    uint32_t wh = merged.wh, dr = merged.dr, bl = merged.bl;
    size_t j = i + 1;
    for (; j < records.size() && records[j].position == merged.position; ++j) {
      const TOpen& r = records[j];
      wh = std::min<uint32_t>(wh + r.wh, kBookCounterCap);
      dr = std::min<uint32_t>(dr + r.dr, kBookCounterCap);
      bl = std::min<uint32_t>(bl + r.bl, kBookCounterCap);
      merged.sign = std::max(merged.sign, r.sign);
      merged.comm = std::max(merged.comm, r.comm);
      if (merged.eval == kBookNoEval) merged.eval = r.eval;
    }
    merged.wh = static_cast<uint16_t>(std::min<uint32_t>(wh, kBookCounterCap));
    merged.dr = static_cast<uint16_t>(std::min<uint32_t>(dr, kBookCounterCap));
    merged.bl = static_cast<uint16_t>(std::min<uint32_t>(bl, kBookCounterCap));
    records[out++] = merged;
    i = j;
  }
  records.resize(out);
  return out;
}

namespace {

// Sets one field of the position's record, inserting the record when missing.
bool editRecord(const TPackedBoardNew& position, const std::function<void(TOpen&)>& change, int fieldOffset,
                int fieldBytes, std::string* error) {
  std::lock_guard lock(bookLock);
  if (!BookOpen) {
    setError(error, "no book is open");
    return false;
  }
  const int32_t place = lowerBound(position);
  TOpen r;
  if (ReadBookRecord(place, r) && r.position == position) {
    // The record exists: only the field's bytes are written, in place.
    change(r);
    std::array<uint8_t, kOpenBytes> buf{};
    SerializeOpen(r, buf);
    const int64_t offset = static_cast<int64_t>(place - 1) * kOpenBytes + fieldOffset;
    if (writeExact(bookFd, offset, buf.data() + fieldOffset, static_cast<size_t>(fieldBytes)) && ::fsync(bookFd) == 0) {
      return true;
    }
    setError(error, "cannot write " + bookPath);
    return false;
  }
  // Missing: the records from its place on move up by one; the file is
  // rewritten whole so that a crash leaves the old or the new book.
  std::vector<TOpen> all;
  if (!ReadBookFile(bookPath, all, nullptr, error)) return false;
  all.resize(std::min<size_t>(all.size(), static_cast<size_t>(bookCount)));
  TOpen fresh;
  fresh.position = position;
  change(fresh);
  all.insert(all.begin() + std::min<int64_t>(place - 1, static_cast<int64_t>(all.size())), fresh);
  const std::string path = bookPath;
  if (!WriteBookFile(path, all.data(), all.size(), error)) return false;
  const std::vector<std::string> comments = BookComments;
  BookIni(path);
  BookComments = comments;
  return BookOpen;
}

}  // namespace

bool SetBookEval(const TPackedBoardNew& position, int16_t value, std::string* error) {
  return editRecord(position, [value](TOpen& r) { r.eval = value; }, 30, 2, error);
}

bool SetBookSign(const TPackedBoardNew& position, uint8_t mark, std::string* error) {
  return editRecord(position, [mark](TOpen& r) { r.sign = mark; }, 32, 1, error);
}

}  // namespace veltra
