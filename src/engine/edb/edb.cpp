#include "engine/edb/edb.h"

#include <filesystem>
#include <fstream>
#include <mutex>
#include <shared_mutex>
#include <random>

#include "engine/board/movegen64.h"

namespace veltra {

TEdbSettings EdbSettings;
std::vector<TMenSlice> SliceTable;

std::atomic<int64_t> EdbLoadedFiles{0};
std::atomic<int64_t> EdbBytesInUse{0};
std::atomic<int64_t> EdbHitCounter{0};
std::atomic<int32_t> EdbMaxPieces{0};

namespace {

std::mutex gLogLock;
TEdbLogFn gLog;

// Hashing keys: K1 for the slice table, K2 for the slots.
std::vector<std::array<uint32_t, 4>> gK1;
std::vector<std::array<uint32_t, 2>> gK2;

// Group sizes of the board last built, by number of men and sum.
std::array<std::array<int32_t, 64>, 8> gGroupSize{};
int gSliceSquares = 0;  // SquareCount of the board of the slice table (0: none)
std::atomic<uint32_t> gSliceGeneration{1};  // raised by every build of the table

// Loading and unloading of files are serialised by this lock.
std::mutex gLoadLock;

std::array<EDBFileRec, kEdbSlots>& slots() {
  static auto* table = new std::array<EDBFileRec, kEdbSlots>();
  return *table;
}

// The data pointer of a slot is read and replaced under one of a few
// reader-writer locks; a reader leaves with its own reference, so replacing
// or unloading never frees data that a probe is still decoding.
std::array<std::shared_mutex, 64> gDataLocks;

std::shared_mutex& dataLock(const EDBFileRec& r) {
  return gDataLocks[static_cast<size_t>(&r - slots().data()) % gDataLocks.size()];
}

std::shared_ptr<const TEdbData> loadData(const EDBFileRec& r) {
  std::shared_lock<std::shared_mutex> g(dataLock(r));
  return r.data;
}

void storeData(EDBFileRec& r, std::shared_ptr<const TEdbData> d) {
  {
    std::unique_lock<std::shared_mutex> g(dataLock(r));
    r.data.swap(d);
  }
  // The old data, if this was its last reference, is freed here, outside the lock.
}

const std::array<uint8_t, 64>& bitToSquare(int squares) {
  return squares == 50 ? BitToSquare50 : squares == 40 ? BitToSquare40 : BitToSquare32;
}

const uint8_t* squareToBit(int squares) {
  return squares == 50 ? SquareToBit50.data() : squares == 40 ? SquareToBit40.data() : SquareToBit32.data();
}

uint32_t sliceHash(uint64_t set) {
  const uint32_t lo = static_cast<uint32_t>(set), hi = static_cast<uint32_t>(set >> 32);
  return ((gK1[hi >> 16][0] | gK1[hi & 0xFFFF][1]) ^ gK1[lo >> 16][2] ^ gK1[lo & 0xFFFF][3]) % kSliceTableSize;
}

void insertSlice(const TMenSlice& e) {
  uint32_t h = sliceHash(e.Men);
  while (SliceTable[h].Men != 0) h = h + 1 == kSliceTableSize ? 0 : h + 1;
  SliceTable[h] = e;
}

// Calls f(set, n, sum) for every set of 1..maxMen men over squares 0..m-1,
// each n in descending lexicographic order of the square indexes.
template <typename F>
void forEachMenSet(int m, int w, int maxMen, const uint8_t* toBit, F&& f) {
  for (int n = 1; n <= maxMen; ++n) {
    std::array<int, 8> p{};
    for (int k = 0; k < n; ++k) p[k] = m - 1 - k;
    while (true) {
      uint64_t set = 0;
      int sum = 0;
      for (int k = 0; k < n; ++k) {
        set |= uint64_t{1} << toBit[p[k]];
        sum += p[k] / w + 1;
      }
      f(set, n, sum);
      // Next combination downward: lower the last index that can go lower.
      int k = n - 1;
      while (k >= 0 && p[k] == n - 1 - k) --k;
      if (k < 0) break;
      --p[k];
      for (int j = k + 1; j < n; ++j) p[j] = p[j - 1] - 1;
    }
  }
}

void unloadAllLocked() {
  for (EDBFileRec& r : slots()) {
    if (!r.opened.load(std::memory_order_relaxed)) continue;
    storeData(r, nullptr);
    r.opened = 0;
    r.current = 0;
    r.size = 0;
  }
  EdbLoadedFiles = 0;
  EdbBytesInUse = 0;
}

// Reads a database file whose header fits: the header is read and checked
// against the file's size, the database's block count and the memory budget
// before anything else is read. False with `missing` set when there is no
// file; else with `error` saying what is wrong.
bool readEdbImage(const std::string& path, uint64_t positions, int kind, std::vector<uint8_t>& bytes, bool& missing,
                  std::string& error) {
  std::error_code ec;
  missing = !std::filesystem::is_regular_file(path, ec);
  if (missing) return false;
  const uint64_t size = std::filesystem::file_size(path, ec);
  std::ifstream in(path, std::ios::binary);
  if (ec || !in) {
    error = "cannot be read";
    return false;
  }
  std::array<uint8_t, kEdbHeaderSize> header{};
  if (size < kEdbHeaderSize || !in.read(reinterpret_cast<char*>(header.data()), kEdbHeaderSize)) {
    error = "is damaged: shorter than its header";
    return false;
  }
  uint64_t n1 = 0, n2 = 0;
  for (int k = 7; k >= 0; --k) {
    n1 = (n1 << 8) | header[k];
    n2 = (n2 << 8) | header[8 + k];
  }
  const uint64_t body = size - kEdbHeaderSize;
  if (n1 > body || n2 != body - n1) {
    error = "is damaged: sizes in the header do not match the file size";
    return false;
  }
  if (n1 % 4 != 0 || n1 / 4 != EdbBlockCount(positions, kind)) {
    error = "is damaged: block index does not fit the database";
    return false;
  }
  if (body > static_cast<uint64_t>(EdbSettings.EDBMemory) * 1048576) {
    error = "is larger than the memory budget of " + std::to_string(EdbSettings.EDBMemory) + " MB";
    return false;
  }
  bytes.resize(size);
  std::copy(header.begin(), header.end(), bytes.begin());
  if (!in.read(reinterpret_cast<char*>(bytes.data() + kEdbHeaderSize), static_cast<std::streamsize>(body))) {
    error = "cannot be read";
    return false;
  }
  return true;
}

// Slot of `number` by scanning from its hash; -1 when the table is full.
int findSlot(int32_t number) {
  auto& table = slots();
  const uint32_t h = EdbSlotHash(number);
  for (int k = 0, s = static_cast<int>(h); k < kEdbSlots; ++k, s = s + 1 == kEdbSlots ? 0 : s + 1) {
    const int32_t held = table[s].fMask.load(std::memory_order_acquire);
    if (held == number || held == 0) return s;
  }
  return -1;
}

// Decoded blocks of one thread: a few recently used blocks, keyed by the
// serial of the loaded file and the block number.
struct BlockCache {
  static constexpr int kWays = 16;
  struct Entry {
    uint64_t serial = 0;
    uint64_t block = 0;
    bool ok = false;
    std::array<uint8_t, kWdlBlockPositions> values{};
  };
  std::array<Entry, kWays> entries;
};

thread_local std::unique_ptr<BlockCache> tCache;

const BlockCache::Entry& decodedBlock(const TEdbData& data, uint64_t serial, uint64_t block) {
  if (!tCache) tCache = std::make_unique<BlockCache>();
  BlockCache::Entry& e = tCache->entries[(block ^ (serial * 7)) % BlockCache::kWays];
  if (e.serial == serial && e.block == block) return e;
  e.serial = serial;
  e.block = block;
  const int n = EdbBlockPositions(data.positions, data.ranged, block);
  const size_t begin = static_cast<size_t>(data.i[block]);
  const size_t end = block + 1 < data.i.size() ? static_cast<size_t>(data.i[block + 1]) : data.c.size();
  const uint8_t* p = data.c.data() + begin;
  e.ok = data.ranged ? InflateBytes(p, end - begin, e.values.data(), static_cast<size_t>(n))
                     : DecodeWdlBlock(p, end - begin, n, e.values.data());
  return e;
}

}  // namespace

std::array<EDBFileRec, kEdbSlots>& EdbFiles = slots();

uint64_t NextEdbSerial() {
  static std::atomic<uint64_t> serial{0};
  return ++serial;
}

void SetEdbLog(TEdbLogFn fn) {
  std::lock_guard<std::mutex> g(gLogLock);
  gLog = std::move(fn);
}

void EdbLog(const std::string& text) {
  std::lock_guard<std::mutex> g(gLogLock);
  if (gLog) gLog(text);
}

// ---- Slices -----------------------------------------------------------------

void InitEdbKeys() {
  std::mt19937 rng(0x5EEDEDB);
  gK1.assign(65536, {});
  gK2.assign(65536, {});
  for (auto& k : gK1) {
    for (auto& v : k) v = rng() & 0x7FFFFFFF;
  }
  for (auto& k : gK2) {
    for (auto& v : k) v = rng() & 0x7FFFFFFF;
  }
}

int EdbMenSquares(TypeOfGame t) {
  if (!IsBitboardVariant(t)) return 0;
  const int squares = VariantRules[t].SquareCount;
  return squares - EdbRowSquares(t);
}

int EdbRowSquares(TypeOfGame t) { return VariantRules[t].SquareCount == 32 ? 4 : 5; }

int EdbSideLimit(TypeOfGame t) {
  if (!IsBitboardVariant(t)) return 0;
  const int squares = VariantRules[t].SquareCount;
  return squares == 32 ? 7 : squares == 40 ? 6 : 5;
}

int EdbMinSum(int n, TypeOfGame t) {
  const int g = EdbRowSquares(t);
  return n <= g ? n : 2 * n - g;
}

int EdbMaxSum(int n, TypeOfGame t) {
  const int g = EdbRowSquares(t), f = EdbMenSquares(t) / g;
  return n <= g ? n * f : f * g + (f - 1) * (n - g);
}

void BuildSliceTable(TypeOfGame t) {
  if (gK1.empty()) InitEdbKeys();
  init64masks();
  ResetEdb();
  SliceTable.assign(kSliceTableSize, TMenSlice{});
  gGroupSize = {};
  gSliceSquares = 0;
  ++gSliceGeneration;
  SliceTable[0] = TMenSlice{kEmptyMenKey, 0, 0, 0, 1};
  const int m = EdbMenSquares(t);
  if (m == 0) return;
  const int squares = VariantRules[t].SquareCount;
  const int w = EdbRowSquares(t), maxMen = EdbSideLimit(t);
  const uint8_t* toBit = squareToBit(squares);
  // 1. Count each group's size.
  forEachMenSet(m, w, maxMen, toBit, [](uint64_t, int n, int sum) { ++gGroupSize[n][sum]; });
  // 2. Assign ranks in the same order and insert.
  std::array<std::array<int32_t, 64>, 8> next{};
  forEachMenSet(m, w, maxMen, toBit, [&](uint64_t set, int n, int sum) {
    insertSlice(TMenSlice{set, static_cast<uint8_t>(n), static_cast<uint8_t>(sum), next[n][sum]++, gGroupSize[n][sum]});
  });
  gGroupSize[0][0] = 1;
  gSliceSquares = squares;
  ++gSliceGeneration;
}

int32_t SliceIndex(uint64_t men) {
  if (men == 0) return gSliceSquares ? 0 : -1;
  if (gSliceSquares == 0) return -1;
  // The table is large and its lookups miss the cache; the generator and the
  // search ask for the same few sets again and again, so each thread keeps
  // its recent answers.
  struct Recent {
    uint32_t generation = 0;
    std::array<uint64_t, 256> set{};
    std::array<int32_t, 256> entry{};
  };
  thread_local Recent recent;
  const uint32_t generation = gSliceGeneration.load(std::memory_order_relaxed);
  if (recent.generation != generation) {
    recent.set.fill(0);
    recent.generation = generation;
  }
  const size_t r = (men * 0x9E3779B97F4A7C15ull) >> 56;
  if (recent.set[r] == men) return recent.entry[r];
  uint32_t h = sliceHash(men);
  while (true) {
    const uint64_t held = SliceTable[h].Men;
    if (held == men) break;
    if (held == 0) return -1;
    h = h + 1 == kSliceTableSize ? 0 : h + 1;
  }
  recent.set[r] = men;
  recent.entry[r] = static_cast<int32_t>(h);
  return static_cast<int32_t>(h);
}

uint32_t SliceTableGeneration() { return gSliceGeneration.load(); }

int32_t SliceGroupSize(int n, int sum) {
  if (n < 0 || n > 7 || sum < 0 || sum >= 64) return 0;
  return gGroupSize[n][sum];
}

// ---- Classes, numbers and the index -----------------------------------------

int32_t DatabaseNumber(const TEdbClass& c) {
  return c.Wm * 10000000 + c.Bm * 1000000 + c.Wk * 100000 + c.Bk * 10000 + c.sW * 100 + c.sB;
}

uint64_t EdbPositionCount(const TEdbClass& c, TypeOfGame t) {
  if (gSliceSquares == 0 || gSliceSquares != VariantRules[t].SquareCount) return 0;
  const int r = gSliceSquares - c.Wm - c.Bm;
  if (c.Wk < 0 || c.Bk < 0 || c.Wk > 7 || c.Bk > 7 || r < c.Wk + c.Bk) return 0;
  const uint64_t nw = static_cast<uint64_t>(SliceGroupSize(c.Wm, c.sW));
  const uint64_t nb = static_cast<uint64_t>(SliceGroupSize(c.Bm, c.sB));
  return nw * nb * CntNum[c.Wk][r] * CntNum[c.Bk][r - c.Wk];
}

bool EdbLocate(const TBitBoard64& pos, TypeOfGame t, TEdbKey& key) {
  if (gSliceSquares == 0 || gSliceSquares != VariantRules[t].SquareCount) return false;
  const uint64_t all = VariantRules[t].AllSquares;
  if ((pos.w & pos.b) != 0 || ((pos.w | pos.b) & ~all) != 0 || (pos.k & ~(pos.w | pos.b)) != 0) return false;
  const uint64_t wMen = pos.w & ~pos.k, bMen = pos.b & ~pos.k;
  TEdbClass& c = key.cls;
  c.Wm = PopCount64(wMen);
  c.Bm = PopCount64(bMen);
  c.Wk = PopCount64(pos.w & pos.k);
  c.Bk = PopCount64(pos.b & pos.k);
  const int limit = EdbSideLimit(t);
  if (c.Wm + c.Wk > limit || c.Bm + c.Bk > limit) return false;
  key.wSlice = SliceIndex(wMen);
  key.bSlice = SliceIndex(TurnSet64(bMen, VariantRules[t].FlipShift));
  if (key.wSlice < 0 || key.bSlice < 0) return false;
  c.sW = SliceTable[key.wSlice].Sum;
  c.sB = SliceTable[key.bSlice].Sum;
  key.number = DatabaseNumber(c);
  return true;
}

uint64_t EdbPositionIndex(const TBitBoard64& pos, const TEdbKey& key, TypeOfGame t) {
  const TEdbClass& c = key.cls;
  const int r = gSliceSquares - c.Wm - c.Bm;
  const uint64_t kw = CntNum[c.Wk][r], kb = CntNum[c.Bk][r - c.Wk];
  const uint64_t nb = static_cast<uint64_t>(SliceTable[key.bSlice].GroupSize);
  uint64_t rankW = 0, rankB = 0;
  if (c.Wk + c.Bk > 0) {
    const auto& toSquare = bitToSquare(VariantRules[t].SquareCount);
    int wm = c.Wm, bm = c.Bm, wk = c.Wk, bk = c.Bk;
    for (uint64_t all = pos.w | pos.b; all != 0;) {
      const int bit = HighestBit64(all);
      const uint64_t m = uint64_t{1} << bit;
      all &= ~m;
      const int s = toSquare[bit];
      if (pos.k & m) {
        if (pos.w & m) rankW += static_cast<uint64_t>(CTable[s - 1 - wm - bm][wk--]);
        else rankB += static_cast<uint64_t>(CTable[s - 1 - wm - bm - wk][bk--]);
      } else if (pos.w & m) {
        --wm;
      } else {
        --bm;
      }
    }
  }
  const uint64_t men = static_cast<uint64_t>(SliceTable[key.wSlice].Rank) * nb +
                       static_cast<uint64_t>(SliceTable[key.bSlice].Rank);
  return ((men * kw + rankW) * kb) + rankB;
}

// ---- Files ------------------------------------------------------------------

std::string EdbRootFolder() {
  std::string root = EdbSettings.EDPath;
  if (root.empty()) return EdbSettings.ProgramFolder + "ED/";
  for (char& ch : root) {
    if (ch == '\\') ch = '/';
  }
  if (root.back() != '/') root += '/';
  return root;
}

std::string EdbFileName(const std::string& root, const TEdbClass& c, TypeOfGame t, TEdbKind kind,
                        const std::string& sub) {
  static const char kTotals[] = "0123456789ABC";
  const int total = c.Total();
  std::string name;
  name += total >= 0 && total <= 12 ? kTotals[total] : '?';
  name += '-';
  name += std::to_string(c.Wk) + std::to_string(c.Bk) + std::to_string(c.Wm) + std::to_string(c.Bm);
  name += '-' + std::to_string(c.sW) + '-' + std::to_string(c.sB);
  return root + std::string(VariantName(t)) + "/" + (kind == kEdbMtw ? "MTW/" : "WDL/") + sub + name;
}

std::string EdbFileName(const TEdbClass& c, TypeOfGame t, TEdbKind kind, const std::string& sub) {
  return EdbFileName(EdbRootFolder(), c, t, kind, sub);
}

uint32_t EdbSlotHash(int32_t number) {
  if (gK2.empty()) InitEdbKeys();
  return (gK2[0][0] ^ gK2[static_cast<uint32_t>(number) & 0xFFFF][1]) % (kEdbSlots - 1);
}

int EdbFileSlot(int32_t number) {
  if (gK2.empty()) InitEdbKeys();
  return findSlot(number);
}

void ResetEdb() {
  std::lock_guard<std::mutex> g(gLoadLock);
  for (EDBFileRec& r : slots()) {
    if (r.fMask.load(std::memory_order_relaxed) == 0) continue;
    storeData(r, nullptr);
    r.fMask = 0;
    r.size = 0;
    r.time = 0;
    r.ranged = 0;
    r.notexists[0] = 0;
    r.notexists[1] = 0;
    r.opened = 0;
    r.current = 0;
    r.ask = 0;
    r.damagedLogged = 0;
  }
  EdbLoadedFiles = 0;
  EdbBytesInUse = 0;
  EdbHitCounter = 0;
  EdbMaxPieces = 0;
}

void UnloadAllEdb() {
  std::lock_guard<std::mutex> g(gLoadLock);
  unloadAllLocked();
}

bool LoadEdbFile(const std::string& path, int32_t number, int slot, TEdbKind kind, uint64_t positions) {
  std::lock_guard<std::mutex> g(gLoadLock);
  // The slot may have been taken by another number since it was looked up.
  if (slot < 0 || slot >= kEdbSlots) return false;
  const int32_t held = EdbFiles[slot].fMask.load();
  if (held != 0 && held != number) slot = findSlot(number);
  if (slot < 0) return false;
  EDBFileRec& r = EdbFiles[slot];
  if (r.notexists[kind]) return false;
  // Repeated under the lock: another thread may have loaded it meanwhile.
  const auto present = loadData(r);
  if (present && r.fMask == number && (present->ranged == kind || present->ranged == kEdbMtw)) return true;
  r.fMask.store(number, std::memory_order_release);
  std::vector<uint8_t> image;
  bool missing = false;
  std::string error;
  if (!readEdbImage(path, positions, kind, image, missing, error)) {
    r.notexists[kind] = 1;
    if (!missing) EdbLog("Endgame database " + path + " " + error);
    return false;
  }
  if (EdbBytesInUse.load() > static_cast<int64_t>(EdbSettings.EDBMemory) * 1048576) unloadAllLocked();
  auto data = std::make_shared<TEdbData>();
  if (!ParseEdbImage(image.data(), image.size(), positions, kind, data->i, data->c, error)) {
    r.notexists[kind] = 1;
    EdbLog("Endgame database " + path + " is damaged: " + error);
    return false;
  }
  image = std::vector<uint8_t>();
  data->ranged = kind;
  data->positions = positions;
  data->path = path;
  const int64_t bytes = static_cast<int64_t>(data->c.size() + 4 * data->i.size());
  if (present) {
    EdbBytesInUse -= r.size.load();
    --EdbLoadedFiles;
  }
  storeData(r, std::move(data));
  r.ranged = kind;
  r.opened = 1;
  r.size = static_cast<int32_t>(std::min<int64_t>(bytes, INT32_MAX));
  r.time = 0;
  ++EdbLoadedFiles;
  EdbBytesInUse += bytes;
  return true;
}

std::shared_ptr<const TEdbData> EnsureEdbFile(int slot, TEdbKind wanted, const TEdbKey& key, int ply, TypeOfGame t) {
  if (slot < 0) return nullptr;
  EDBFileRec& r = EdbFiles[slot];
  const uint64_t positions = EdbPositionCount(key.cls, t);
  auto d = loadData(r);
  if (d && r.fMask.load() == key.number) {
    if (wanted == kEdbWdl || d->ranged == kEdbMtw) return d;
    if (!r.notexists[kEdbMtw]) LoadEdbFile(EdbFileName(key.cls, t, kEdbMtw), key.number, slot, kEdbMtw, positions);
    d = loadData(r);
    return r.fMask.load() == key.number ? d : nullptr;
  }
  const int kings = key.cls.Wk + key.cls.Bk;
  if (key.cls.Total() > 7 && kings > 1 && ply > 15) return nullptr;
  if (r.fMask.load() == key.number && r.notexists[wanted]) return nullptr;
  if (!LoadEdbFile(EdbFileName(key.cls, t, wanted), key.number, slot, wanted, positions)) return nullptr;
  // The file may have gone to another slot when this one was taken meanwhile.
  const int now = findSlot(key.number);
  if (now < 0) return nullptr;
  d = loadData(EdbFiles[now]);
  return d && EdbFiles[now].fMask.load() == key.number ? d : nullptr;
}

int ReadEdbValue(const TEdbData& data, uint64_t index) {
  if (index >= data.positions) return -1;
  const uint64_t per = data.ranged ? kMtwBlockPositions : kWdlBlockPositions;
  const uint64_t block = index / per;
  if (block >= data.i.size()) return -1;
  const BlockCache::Entry& e = decodedBlock(data, data.serial, block);
  if (!e.ok) return -1;
  return e.values[index % per];
}

bool ProbeEDB(const TBitBoard64& pos, TypeOfGame t, int ply, int& value, const int32_t excluded[2]) {
  // 1. W without pieces has lost.
  if (pos.w == 0) {
    value = -2000;
    return true;
  }
  // 2. - 3. Material, men entries, number and slot.
  TEdbKey key;
  if (!EdbLocate(pos, t, key)) return false;
  // No file holds a position where W must capture: the search never asks for
  // one, and any other caller would read a filled-in mark.
  if (HasCapture64(pos, t) != 0) return false;
  const int slot = EdbFileSlot(key.number);
  if (slot < 0) return false;
  // 4. The kind wanted, else the other.
  const int total = key.cls.Total();
  const TEdbKind kind = (ply < 4 || total <= 5) ? kEdbMtw : kEdbWdl;
  auto data = EnsureEdbFile(slot, kind, key, ply, t);
  if (!data) data = EnsureEdbFile(slot, kind == kEdbMtw ? kEdbWdl : kEdbMtw, key, ply, t);
  if (!data) return false;
  // 5. WDL files hold no position where either side could capture.
  if (data->ranged == kEdbWdl) {
    TBitBoard64 turned = pos;
    FlipBit64(turned, t);
    if (HasCapture64(turned, t) != 0) return false;
  }
  // 6. The stored value.
  const int code = ReadEdbValue(*data, EdbPositionIndex(pos, key, t));
  if (code < 0) {
    const int at = findSlot(key.number);
    if (at >= 0 && EdbFiles[at].damagedLogged.exchange(1) == 0) {
      EdbLog("Endgame database " + data->path + " has a damaged block");
    }
    return false;
  }
  // 7. The value for the search.
  if (data->ranged == kEdbMtw) {
    value = code == 0 ? 0 : (code & 1) ? code - 2001 : 2001 - code;
  } else if (code == 0) {
    value = 0;
  } else {
    if (excluded && ((excluded[0] != 0 && excluded[0] == key.number) || (excluded[1] != 0 && excluded[1] == key.number))) {
      return false;
    }
    value = code == 1 ? -1500 : 1500;
  }
  // 8. Statistics.
  EdbHitCounter.fetch_add(1, std::memory_order_relaxed);
  EDBFileRec& r = EdbFiles[slot];
  if (r.time.load(std::memory_order_relaxed) < 255) r.time.fetch_add(1, std::memory_order_relaxed);
  int32_t seen = EdbMaxPieces.load(std::memory_order_relaxed);
  while (total > seen && !EdbMaxPieces.compare_exchange_weak(seen, total, std::memory_order_relaxed)) {
  }
  return true;
}

}  // namespace veltra
