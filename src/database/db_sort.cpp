#include "database/db_sort.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "game/work_file.h"

namespace veltra {

namespace {

// Ranks of the entries of a name table by their text lowered in A to Z
// only, compared byte by byte: equal texts share a rank. The last element
// ranks "ERROR!!!", the text of an index outside the table.
std::vector<int32_t> nameRanks(const std::vector<std::string>& texts) {
  std::vector<std::string> lowered;
  lowered.reserve(texts.size() + 1);
  for (const std::string& t : texts) lowered.push_back(t);
  lowered.emplace_back(kTextNameError);
  for (std::string& s : lowered) {
    for (char& c : s) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
  }
  std::vector<int32_t> order(lowered.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int32_t>(i);
  auto less = [&](int32_t a, int32_t b) {
    const std::string& x = lowered[static_cast<size_t>(a)];
    const std::string& y = lowered[static_cast<size_t>(b)];
    return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end(), [](char p, char q) {
      return static_cast<uint8_t>(p) < static_cast<uint8_t>(q);
    });
  };
  std::sort(order.begin(), order.end(), less);
  std::vector<int32_t> rank(lowered.size());
  int32_t r = 0;
  for (size_t i = 0; i < order.size(); ++i) {
    if (i > 0 && less(order[i - 1], order[i])) ++r;
    rank[static_cast<size_t>(order[i])] = r;
  }
  return rank;
}

int64_t rankOf(const std::vector<int32_t>& ranks, int32_t index) {
  return index >= 0 && static_cast<size_t>(index) + 1 < ranks.size() ? ranks[static_cast<size_t>(index)] : ranks.back();
}

}  // namespace

int SortKeyFromText(const std::string& text, const std::array<std::string, kSortKeyCount + 1>& texts) {
  for (int k = 1; k <= kSortKeyCount; ++k) {
    if (texts[static_cast<size_t>(k)] == text) return k;
  }
  return 0;
}

TSortResult SortGameList(const TVeltraDB& db, TGameList& list, const std::vector<int>& keys) {
  TSortResult result;
  const int32_t length = list.Length();
  const size_t k = keys.size();
  if (length < 2 || k == 0) return result;
  // Names ranked once per table entry.
  std::vector<int32_t> players, tournaments, sites;
  for (int key : keys) {
    if ((key == kSortWhite || key == kSortBlack || key == kSortAnnotator) && players.empty()) {
      players = nameRanks(db.DBNames.Entries());
    } else if (key == kSortTournament && tournaments.empty()) {
      std::vector<std::string> masked;
      masked.reserve(static_cast<size_t>(db.DBTourn.Count()));
      for (int32_t i = 0; i < db.DBTourn.Count(); ++i) masked.push_back(TournamentName(db, i));
      tournaments = nameRanks(masked);
    } else if (key == kSortSite && sites.empty()) {
      sites = nameRanks(db.DBSites.Entries());
    }
  }
  // The key values of every entry, row by row; an unknown key has none.
  std::vector<int64_t> values(static_cast<size_t>(length) * k, 0);
  std::vector<TDBListRec> entries = list.Entries();
  TGameHeader h;
  for (int32_t e = 0; e < length; ++e) {
    if (!ReadListHeader(entries[static_cast<size_t>(e)].num, h, db)) {
      result.ok = false;
      result.error = "cannot read game " + std::to_string(entries[static_cast<size_t>(e)].num) + " of " + db.DBNameIdx;
      return result;
    }
    int64_t* row = &values[static_cast<size_t>(e) * k];
    for (size_t j = 0; j < k; ++j) {
      switch (keys[j]) {
        case kSortTournament: row[j] = rankOf(tournaments, h.TournamentIndex); break;
        case kSortRound: row[j] = int64_t{h.Round} * 1000 + h.Subround; break;
        case kSortDate: row[j] = h.Date.Day + int64_t{h.Date.Month} * 1000 + int64_t{h.Date.Year} * 1000000; break;
        case kSortWhite: row[j] = rankOf(players, h.White.NameIndex); break;
        case kSortBlack: row[j] = rankOf(players, h.Black.NameIndex); break;
        case kSortSite: row[j] = rankOf(sites, h.SiteIndex); break;
        case kSortAnnotator: row[j] = rankOf(players, h.AnnotatorIndex); break;
        case kSortResult: row[j] = h.Result; break;
        case kSortLength: row[j] = h.GameLength; break;
        default: break;
      }
    }
  }
  // Entries carry the row of their keys while they are exchanged.
  struct Item {
    TDBListRec rec;
    int32_t row;
  };
  std::vector<Item> items(static_cast<size_t>(length));
  for (int32_t e = 0; e < length; ++e) items[static_cast<size_t>(e)] = {entries[static_cast<size_t>(e)], e};
  auto greater = [&](int32_t x, int32_t y) {
    const int64_t* a = &values[static_cast<size_t>(x) * k];
    const int64_t* b = &values[static_cast<size_t>(y) * k];
    for (size_t j = 0; j < k; ++j) {
      if (keys[j] < 1 || keys[j] > kSortKeyCount) {
        result.keyError = true;
        continue;
      }
      if (a[j] != b[j]) return a[j] > b[j];
    }
    return false;
  };
  // sort(lo, hi): the smaller part first by recursion, the larger by the
  // loop, which orders exactly as recursing on both does.
  auto sort = [&](auto&& self, int32_t lo, int32_t hi) -> void {
    while (lo < hi) {
      // 1. The pivot, read once.
      const int32_t pivot = items[static_cast<size_t>((lo + hi) / 2)].row;
      int32_t a = lo, b = hi;
      // 2. Partition.
      do {
        while (greater(pivot, items[static_cast<size_t>(a)].row)) ++a;
        while (greater(items[static_cast<size_t>(b)].row, pivot)) --b;
        if (a <= b) {
          std::swap(items[static_cast<size_t>(a)], items[static_cast<size_t>(b)]);
          ++a;
          --b;
        }
      } while (a <= b);
      // 3. Both parts.
      if (b - lo < hi - a) {
        if (lo < b) self(self, lo, b);
        lo = a;
      } else {
        if (a < hi) self(self, a, hi);
        hi = b;
      }
    }
  };
  sort(sort, 0, length - 1);
  for (int32_t e = 0; e < length; ++e) entries[static_cast<size_t>(e)] = items[static_cast<size_t>(e)].rec;
  list.Assign(std::move(entries));
  return result;
}

bool SaveListOrder(TVeltraDB& db, TGameList& list, std::vector<int32_t>* newNumbers) {
  if (!DatabaseWritable(db)) return false;
  LockDatabase(db);
  ApplyJournal(db);
  const int32_t size = IndexRecordCount(db);
  auto fail = [&](const std::string& text) {
    UnlockDatabase(db);
    db.LastError = text;
    return false;
  };
  // Every game exactly once, or games would be lost.
  if (list.Length() != size || db.DBSize != size) return fail("the list does not hold every game of " + db.DBNameIdx);
  std::vector<int32_t> number(static_cast<size_t>(size) + 1, 0);
  for (int32_t e = 1; e <= size; ++e) {
    const int32_t n = list[e].num;
    if (n < 1 || n > size || number[static_cast<size_t>(n)] != 0) {
      return fail("the list does not hold every game of " + db.DBNameIdx);
    }
    number[static_cast<size_t>(n)] = e;
  }
  // The records in list order into a new file beside the index.
  const std::string temp = db.DBNameIdx + ".new";
  const int fd = CreateWorkFile(temp);
  if (fd < 0) return fail("cannot write " + temp + ": " + std::strerror(errno));
  constexpr int32_t kChunk = 4096;
  std::vector<uint8_t> bytes(static_cast<size_t>(kChunk) * kGameHeaderBytes);
  bool ok = true;
  for (int32_t from = 1; from <= size && ok; from += kChunk) {
    const int32_t count = std::min(kChunk, size - from + 1);
    for (int32_t i = 0; i < count && ok; ++i) {
      ok = db.DBIdx.ReadAt(static_cast<int64_t>(list[from + i].num - 1) * kGameHeaderBytes,
                           bytes.data() + static_cast<size_t>(i) * kGameHeaderBytes, kGameHeaderBytes);
    }
    const size_t n = static_cast<size_t>(count) * kGameHeaderBytes;
    for (size_t done = 0; ok && done < n;) {
      const ssize_t w = ::write(fd, bytes.data() + done, n - done);
      if (w < 0 && errno == EINTR) continue;
      ok = w > 0;
      if (ok) done += static_cast<size_t>(w);
    }
  }
  const std::string error = std::strerror(errno ? errno : EIO);
  ok = ok && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  if (!ok || ::rename(temp.c_str(), db.DBNameIdx.c_str()) != 0) {
    ::unlink(temp.c_str());
    return fail("cannot write " + temp + ": " + error);
  }
  // The handle now reads the new index.
  if (!db.DBIdx.Open(db.DBNameIdx, false)) {
    db.LockDepth = 0;
    db.DBOpened = false;
    db.LastError = "cannot open " + db.DBNameIdx + ": " + std::strerror(errno);
    return false;
  }
  // The lock went with the old file; a caller's outer lock is taken again.
  db.LockDepth = std::max(db.LockDepth - 1, 0);
  if (db.LockDepth > 0) db.DBIdx.Lock();
  if (newNumbers) *newNumbers = std::move(number);
  list.Reset(size);
  return true;
}

}  // namespace veltra
