#include "engine/search/learn.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <vector>

#include "engine/engine_file.h"

namespace veltra {

THash LearnHash;

namespace fs = std::filesystem;

namespace {

constexpr int16_t kNoStaticScore = -32000;
constexpr size_t kChunkRecords = 4096;

TLearnLog gLog;
std::string gFolder;
// Variant whose learning base is loaded (0: none yet); records that cannot
// be positions of its board are skipped when files are loaded.
TypeOfGame gVariant = 0;
// Serialises the file work: loading, writing and growth.
std::recursive_mutex gFileMutex;

void log(const std::string& text) {
  if (gLog) gLog(text);
}

bool plausible(const TBitBoard64& p, TypeOfGame t) {
  if (!StorableInSlot(p) || (p.w & p.b) != 0 || (p.k & ~(p.w | p.b)) != 0) return false;
  return !IsBitboardVariant(t) || ((p.w | p.b) & ~VariantRules[t].AllSquares) == 0;
}

bool startsWithIgnoringCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(s[i])) != std::tolower(static_cast<unsigned char>(prefix[i]))) {
      return false;
    }
  }
  return true;
}

bool endsWithIgnoringCase(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && startsWithIgnoringCase(s.substr(s.size() - suffix.size()), suffix);
}

std::vector<std::string> sortedEntries(const std::string& folder, bool wantFolders) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code tec;
    const bool isFolder = it->is_directory(tec);
    if (isFolder ? wantFolders : (!wantFolders && it->is_regular_file(tec))) {
      names.push_back(it->path().filename().string());
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

uint64_t fileSize(const std::string& path) {
  std::error_code ec;
  const uint64_t size = fs::file_size(path, ec);
  return ec ? 0 : size;
}

bool regularFile(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

// One record of a file: into the slot holding its position when that result
// is shallower, else into the first empty slot from its index.
void loadRecord(THash& h, THashRec64 r, bool own, TLearnLoadStats& stats) {
  r.used = own ? 0 : 255;
  THashTable& t = h.Table();
  const uint32_t mask = static_cast<uint32_t>(t.MaxSize - 1);
  uint32_t i = HashIndex(t, r.pos);
  for (int32_t n = 0; n < t.MaxSize; ++n, i = (i + 1) & mask) {
    const uint32_t seq = LockHashSlot(t, i);
    const THashRec64 cur = ReadLockedSlot(t, i);
    const bool same = cur.pos == r.pos;
    if (cur.pos.w == 0) {
      if (h.Occupied.load(std::memory_order_relaxed) < LearnFillLimit(t.MaxSize)) {
        ++stats.added;
        h.CurSize.fetch_add(1, std::memory_order_relaxed);
        h.Occupied.fetch_add(1, std::memory_order_relaxed);
        WriteLockedSlot(t, i, r);
      }
    } else if (same && cur.depth < r.depth) {
      ++stats.updated;
      WriteLockedSlot(t, i, r);
    }
    UnlockHashSlot(t, i, seq);
    if (cur.pos.w == 0 || same) return;
  }
}

int32_t learnSizeFor(uint64_t totalBytes) {
  int64_t size = kLearnStartSize;
  while (static_cast<uint64_t>(size) * 32 < 2 * totalBytes && size < kLearnMaxSize) size *= 2;
  return static_cast<int32_t>(size);
}

void allocateLearn(int32_t size) {
  while (!LearnHash.Allocate(size) && size > kMinHashSize) size /= 2;
}

}  // namespace

void SetLearnLog(TLearnLog logFn) { gLog = std::move(logFn); }
void SetLearnProgramFolder(std::string folder) { gFolder = std::move(folder); }
const std::string& LearnProgramFolder() { return gFolder; }

std::string LearnOwnPath(TypeOfGame t) { return gFolder + "Learn/" + std::string(VariantName(t)) + ".lrn"; }
std::string LearnExportPath(TypeOfGame t) {
  return gFolder + "Learn/Export/" + std::string(VariantName(t)) + ".lrn";
}

int32_t LearnFillLimit(int32_t maxSize) { return maxSize - maxSize / 4; }

LearnStoreResult StoreLearnEntry(THash& h, THashRec64 e, int16_t staticScore) {
  if (!StorableInSlot(e.pos)) return LearnStoreResult::Present;
  THashTable& t = h.Table();
  const uint32_t mask = static_cast<uint32_t>(t.MaxSize - 1);
  uint32_t i = HashIndex(t, e.pos);
  // 1. The position's slot or the first empty one.
  e.used = 255;
  for (int32_t n = 0; n < t.MaxSize; ++n, i = (i + 1) & mask) {
    const uint32_t seq = LockHashSlot(t, i);
    const THashRec64 cur = ReadLockedSlot(t, i);
    // 2. Known positions stay as they are.
    if (cur.pos == e.pos) {
      UnlockHashSlot(t, i, seq);
      return LearnStoreResult::Present;
    }
    if (cur.pos.w != 0) {
      UnlockHashSlot(t, i, seq);
      continue;
    }
    // 3. A new entry; counted when it tells the evaluation something new.
    if (h.Occupied.load(std::memory_order_relaxed) >= LearnFillLimit(t.MaxSize)) {
      UnlockHashSlot(t, i, seq);
      return LearnStoreResult::Full;
    }
    const int s = staticScore;
    const bool counted = s == kNoStaticScore || (s > e.maxval + 50 && e.maxval < 100) ||
                         (s < e.minval - 50 && e.minval > -100);
    WriteLockedSlot(t, i, e);
    h.Occupied.fetch_add(1, std::memory_order_relaxed);
    if (counted) h.CurSize.fetch_add(1, std::memory_order_relaxed);
    UnlockHashSlot(t, i, seq);
    return counted ? LearnStoreResult::Counted : LearnStoreResult::Stored;
  }
  return LearnStoreResult::Full;
}

void StoreLearn(const THashRec64& e, int16_t staticScore, TypeOfGame t) {
  const LearnStoreResult r = StoreLearnEntry(LearnHash, e, staticScore);
  const bool overHalf = static_cast<int64_t>(LearnHash.CurSize.load(std::memory_order_relaxed)) * 100 / 50 >
                        LearnHash.MaxSize();
  if (!((r == LearnStoreResult::Counted && overHalf) || r == LearnStoreResult::Full)) return;
  // Another thread busy with the files grows the table or has just done so.
  std::unique_lock lock(gFileMutex, std::try_to_lock);
  if (!lock.owns_lock()) return;
  GrowLearnHash(t);
  if (r == LearnStoreResult::Full) StoreLearnEntry(LearnHash, e, staticScore);
}

TLearnLoadStats LoadLearnFile(const std::string& path, bool own) {
  std::lock_guard lock(gFileMutex);
  TLearnLoadStats stats;
  if (!regularFile(path)) return stats;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return stats;
  stats.opened = true;
  std::vector<uint8_t> buf(kChunkRecords * kHashRecBytes);
  size_t have = 0;
  for (;;) {
    const size_t n = std::fread(buf.data() + have, 1, buf.size() - have, f);
    have += n;
    const size_t whole = have / kHashRecBytes;
    for (size_t j = 0; j < whole; ++j) {
      ++stats.records;
      const THashRec64 r = UnpackHashRec(buf.data() + j * kHashRecBytes);
      if (plausible(r.pos, gVariant)) loadRecord(LearnHash, r, own, stats);
    }
    // A tail shorter than a record stays for the next read, or is ignored.
    const size_t rest = have - whole * kHashRecBytes;
    std::copy(buf.begin() + static_cast<ptrdiff_t>(whole * kHashRecBytes),
              buf.begin() + static_cast<ptrdiff_t>(have), buf.begin());
    have = rest;
    if (n == 0) break;
  }
  std::fclose(f);
  log(" Loaded " + path + ", sz=" + std::to_string(stats.records) + ", upd=" + std::to_string(stats.updated) +
      ", new=" + std::to_string(stats.added) + ", tot=" + std::to_string(LearnHash.Occupied.load()));
  return stats;
}

bool WriteLearnFile(const std::string& path, bool all) {
  std::lock_guard lock(gFileMutex);
  std::error_code ec;
  fs::create_directories(gFolder + "Learn/Export", ec);
  const fs::path parent = fs::path(path).parent_path();
  if (!parent.empty()) fs::create_directories(parent, ec);
  TReplacingFile file(path);
  const THashTable& t = LearnHash.Table();
  std::string chunk;
  int64_t saved = 0;
  uint8_t bytes[kHashRecBytes];
  for (int32_t i = 0; i < t.MaxSize; ++i) {
    THashRec64 r;
    while (!ReadHashSlot(t, static_cast<uint32_t>(i), r)) {
    }
    if (r.pos.w == 0 || (!all && r.used == 0)) continue;
    PackHashRec(r, bytes);
    chunk.append(reinterpret_cast<const char*>(bytes), kHashRecBytes);
    ++saved;
    if (chunk.size() >= kChunkRecords * kHashRecBytes) {
      file.write(chunk);
      chunk.clear();
    }
  }
  file.write(chunk);
  std::string error;
  if (!file.commit(&error)) {
    log(" WriteHash:" + path + " , failed: " + error);
    return false;
  }
  log(" WriteHash:" + path + (all ? " , imported, saved=" : " , not imported, saved=") + std::to_string(saved));
  return true;
}

void LoadHashBase(TypeOfGame t) {
  std::lock_guard lock(gFileMutex);
  const std::string name(VariantName(t));
  // 1.
  log("LoadHashBase " + name);
  // 2. The import folder and the folders directly below it.
  const std::string importRoot = gFolder + "Learn/Import/";
  std::vector<std::string> folders{""};
  for (const std::string& f : sortedEntries(importRoot, true)) folders.push_back(f + "/");
  // 3. The files to load and their total size.
  std::vector<std::string> files, imported;
  uint64_t total = 0;
  if (regularFile(LearnOwnPath(t))) {
    files.push_back(LearnOwnPath(t));
    total += fileSize(LearnOwnPath(t));
  }
  for (const std::string& f : folders) {
    for (const std::string& entry : sortedEntries(importRoot + f, false)) {
      if (!startsWithIgnoringCase(entry, name) || !endsWithIgnoringCase(entry, ".lrn")) continue;
      files.push_back(importRoot + f + entry);
      imported.push_back(files.back());
      total += fileSize(files.back());
    }
  }
  const std::string exportPath = LearnExportPath(t);
  if (regularFile(exportPath)) {
    total += fileSize(exportPath);
    log(" " + exportPath);
  }
  // 4. Size and allocate the table; the previous tables are no longer read.
  const int32_t size = learnSizeFor(total);
  log(" Size=" + std::to_string(total / 1048576) + "MB ,hashsize=" + std::to_string(size));
  LearnHash.Replace = false;
  allocateLearn(size);
  LearnHash.ReleaseRetired();
  gVariant = t;
  // 5.
  for (const std::string& path : files) LoadLearnFile(path, true);
  // 6. Merge the imports into the own file; they are removed once it is safely written.
  if (!imported.empty() && WriteLearnFile(LearnOwnPath(t), true)) {
    std::error_code ec;
    for (const std::string& path : imported) fs::remove(path, ec);
  }
  // 7.
  LoadLearnFile(exportPath, false);
}

void GrowLearnHash(TypeOfGame t) {
  std::lock_guard lock(gFileMutex);
  const int32_t size = LearnHash.MaxSize() * 2;
  if (size > kLearnMaxSize) return;
  log("Increate LearnHashSize");
  // The entries learned here go to the export file first; without it the
  // table keeps its size rather than lose them.
  if (!WriteLearnFile(LearnExportPath(t), false)) return;
  log(" IncLearnHashSize=" + std::to_string(size));
  allocateLearn(size);
  LoadLearnFile(LearnOwnPath(t), true);
  LoadLearnFile(LearnExportPath(t), false);
}

void SwitchLearnVariant(TypeOfGame from, TypeOfGame to) {
  if (from == to) return;
  std::lock_guard lock(gFileMutex);
  WriteLearnFile(LearnExportPath(from), false);
  LoadHashBase(to);
}

}  // namespace veltra
