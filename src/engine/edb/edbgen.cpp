#include "engine/edb/edbgen.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "engine/edb/edbgen_internal.h"
#include "rules/notation.h"

namespace veltra {

namespace {

constexpr int kLostNow = -255;

}  // namespace

// The signed value s of a stored code.
int EdbValueOfCode(int code, TEdbKind kind) {
  if (kind == kEdbWdl) return code == 1 ? kLostNow : code == 2 ? 254 : 0;
  if (code == 0 || code == 255) return 0;
  return (code & 1) ? code - 256 : 256 - code;
}

// The code of a signed value s.
int EdbCodeOfValue(int s, TEdbKind kind) {
  if (s == 0) return 0;
  const int a = s < 0 ? -s : s;
  if (kind == kEdbWdl) return (a & 1) ? 1 : 2;
  return a == 1 ? 253 : 256 - a;
}

// The squares of a set, highest first.
int SquaresDescending(uint64_t set, uint64_t* out) {
  int n = 0;
  while (set) {
    const uint64_t top = uint64_t{1} << HighestBit64(set);
    out[n++] = top;
    set &= ~top;
  }
  return n;
}

// Every position obtained from z by moving one W king backward along a
// diagonal onto empty squares (king moves are reversible).
int KingPredecessorsOf(const TBitBoard64& z, TypeOfGame t, TBitBoard64* out) {
  const uint64_t all = VariantRules[t].AllSquares;
  const uint64_t empty = all & ~(z.w | z.b);
  const uint64_t kings = z.w & z.k;
  int n = 0;
  auto add = [&](uint64_t from, uint64_t to) {
    TBitBoard64 p = z;
    p.w ^= from | to;
    p.k ^= from | to;
    out[n++] = p;
  };
  if (VariantRules[t].ShortKings) {
    static constexpr int kDirs[4] = {5, 6, -5, -6};
    for (int d : kDirs) {
      for (uint64_t ks = kings; ks; ks &= ks - 1) {
        const uint64_t from = ks & (0 - ks);
        const uint64_t to = d > 0 ? from << d : from >> -d;
        if (to & empty) add(from, to);
      }
    }
    return n;
  }
  static constexpr int kDirs[4] = {6, -6, 5, -5};
  for (uint64_t ks = kings; ks; ks &= ks - 1) {
    const uint64_t from = ks & (0 - ks);
    for (int d : kDirs) {
      for (uint64_t to = d > 0 ? from << d : from >> -d; to & empty; to = d > 0 ? to << d : to >> -d) add(from, to);
    }
  }
  return n;
}

const std::vector<int32_t>& EdbMenEntries(int n, int sum) {
  // Built once per slice table; the table is rebuilt only while nothing runs.
  static uint32_t builtFor = 0;
  static std::array<std::array<std::vector<int32_t>, 64>, 8> entries;
  static std::mutex lock;
  static const std::vector<int32_t> kEmptySet{0};
  static const std::vector<int32_t> kNone;
  if (n == 0) return kEmptySet;
  if (n < 0 || n > 7 || sum < 0 || sum >= 64) return kNone;
  std::lock_guard<std::mutex> g(lock);
  if (builtFor != SliceTableGeneration()) {
    for (auto& row : entries) {
      for (auto& v : row) v.clear();
    }
    for (size_t s = 1; s < SliceTable.size(); ++s) {
      const TMenSlice& e = SliceTable[s];
      if (e.Men != 0) entries[e.MenCount][e.Sum].push_back(static_cast<int32_t>(s));
    }
    builtFor = SliceTableGeneration();
  }
  return entries[n][sum];
}

std::string EdbTimeText(int64_t hundredths) {
  const int64_t secs = hundredths / 100;
  char buf[48];
  std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", static_cast<long long>(secs / 3600),
                static_cast<long long>(secs / 60 % 60), static_cast<long long>(secs % 60));
  return buf;
}

std::string EdbPositionText(const TBitBoard64& pos, TypeOfGame t) {
  TBrd b{};
  Bit64toBoard(pos, b, t);
  std::string text;
  static const char* kLabels[4] = {"W:", " WK:", " B:", " BK:"};
  static const int kCodes[4] = {1, 2, -1, -2};
  for (int g = 0; g < 4; ++g) {
    text += kLabels[g];
    for (int s = 1; s <= VariantRules[t].SquareCount; ++s) {
      if (b[s - 1] == kCodes[g]) text += SquareName(s, t, kNotationShort) + ",";
    }
  }
  return text;
}

void ForEachEdbClass(TypeOfGame t, int total, const std::function<void(const TEdbClass&)>& f) {
  const int limit = EdbSideLimit(t);
  for (int pw = (total + 1) / 2; pw <= total - 1; ++pw) {
    const int pb = total - pw;
    if (pw > limit || pb > limit) continue;
    for (int wk = pw; wk >= 0; --wk) {
      for (int bk = pb; bk >= 0; --bk) {
        if (pw == pb && wk < bk) continue;
        const int wm = pw - wk, bm = pb - bk;
        for (int sb = EdbMaxSum(bm, t) * (bm > 0); sb >= (bm > 0 ? EdbMinSum(bm, t) : 0); --sb) {
          for (int sw = EdbMaxSum(wm, t) * (wm > 0); sw >= (wm > 0 ? EdbMinSum(wm, t) : 0); --sw) {
            f(TEdbClass{wm, bm, wk, bk, sw, sb});
          }
        }
      }
    }
  }
}

TEdbGenerator::TEdbGenerator(const TEdbGenOptions& options, TEdbLogFn log)
    : opt_(options), log_(std::move(log)), slots_(new Slot[kEdbSlots]) {
  opt_.threads = std::clamp(opt_.threads, 1, 16);
  if (!opt_.root.empty() && opt_.root.back() != '/') opt_.root += '/';
  init64masks();
  BuildSliceTable(opt_.variant);
  for (int k = 0; k < opt_.threads; ++k) threads_.push_back(std::make_unique<Thread>());
}

TEdbGenerator::~TEdbGenerator() = default;

void TEdbGenerator::log(const std::string& text) {
  if (log_) log_(text);
}

void TEdbGenerator::fail(const std::string& text) {
  if (failed_.exchange(true)) return;
  log(text);
}

bool TEdbGenerator::prepareFolders() {
  // Frisian and Canadian have no bitboard form and no databases: no folders.
  if (!IsBitboardVariant(opt_.variant)) {
    fail("No endgame databases for " + std::string(VariantName(opt_.variant)));
    return false;
  }
  const std::string base = opt_.root + std::string(VariantName(opt_.variant));
  std::error_code ec;
  for (const char* sub : {"/WDL/GEN", "/MTW/GEN"}) {
    if (!std::filesystem::create_directories(base + sub, ec) && ec) {
      fail("Cannot create the folder " + base + sub);
      return false;
    }
  }
  return true;
}

// ---- Work values --------------------------------------------------------------

uint8_t* TEdbGenerator::findData(int32_t number, uint64_t* size) {
  uint32_t s = EdbSlotHash(number);
  for (int k = 0; k < kEdbSlots; ++k, s = s + 1 == kEdbSlots ? 0 : s + 1) {
    const int32_t held = slots_[s].fMask.load(std::memory_order_acquire);
    if (held == 0) return nullptr;
    if (held == number) {
      if (size) *size = slots_[s].size;
      return slots_[s].c.load(std::memory_order_acquire);
    }
  }
  return nullptr;
}

uint8_t* TEdbGenerator::dataOf(const TEdbKey& key) {
  uint8_t* p = findData(key.number, nullptr);
  if (p) return p;
  std::lock_guard<std::mutex> g(lock_);
  p = findData(key.number, nullptr);  // repeated under the lock
  if (p || failed_) return p;
  const std::string path = EdbFileName(opt_.root, key.cls, opt_.variant, opt_.kind, "GEN/");
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) {
    fail("Needed file " + path + " does not exists!");
    return nullptr;
  }
  if (!loadWorkFile(path, key.number, key.cls)) return nullptr;
  return findData(key.number, nullptr);
}

bool TEdbGenerator::loadWorkFile(const std::string& path, int32_t number, const TEdbClass& c) {
  const uint64_t n = EdbPositionCount(c, opt_.variant);
  const uint64_t size = opt_.kind == kEdbWdl ? (n + 3) / 4 : n;
  std::vector<uint8_t> bytes;
  std::string error;
  if (!ReadWorkFile(path, size, bytes, error)) {
    fail(error);
    return false;
  }
  auto owner = std::make_unique<uint8_t[]>(size);
  std::copy(bytes.begin(), bytes.end(), owner.get());
  if (!claimSlot(number, std::move(owner), size)) {
    fail("Error loading " + path + " (no free slot)");
    return false;
  }
  bytesLoaded_ += size;
  return true;
}

// Callers hold the lock or run alone.
bool TEdbGenerator::claimSlot(int32_t number, std::unique_ptr<uint8_t[]> data, uint64_t size) {
  auto& slots = slots_;
  uint32_t s = EdbSlotHash(number);
  for (int k = 0; k < kEdbSlots; ++k, s = s + 1 == kEdbSlots ? 0 : s + 1) {
    const int32_t held = slots[s].fMask.load();
    if (held != 0 && held != number) continue;
    slots[s].size = size;
    slots[s].c.store(data.get(), std::memory_order_release);
    slots[s].owner = std::move(data);
    slots[s].fMask.store(number, std::memory_order_release);
    return true;
  }
  return false;
}

void TEdbGenerator::dropSlot(int32_t number) {
  uint32_t s = EdbSlotHash(number);
  for (int k = 0; k < kEdbSlots; ++k, s = s + 1 == kEdbSlots ? 0 : s + 1) {
    if (slots_[s].fMask.load() == 0) return;
    if (slots_[s].fMask.load() != number) continue;
    // Keeps the number (so the scan chain stays intact) but frees the data.
    bytesLoaded_ -= std::min<size_t>(bytesLoaded_, slots_[s].size);
    slots_[s].c.store(nullptr);
    slots_[s].owner.reset();
    slots_[s].size = 0;
    return;
  }
}

void TEdbGenerator::dropAll() {
  for (int s = 0; s < kEdbSlots; ++s) {
    slots_[s].fMask.store(0);
    slots_[s].c.store(nullptr);
    slots_[s].owner.reset();
    slots_[s].size = 0;
  }
  bytesLoaded_ = 0;
}

int TEdbGenerator::ReadWorkValue(const TBitBoard64& x) {
  if (x.w == 0) return kLostNow;
  TEdbKey key;
  if (!EdbLocate(x, opt_.variant, key)) {
    fail("Needed base for " + EdbPositionText(x, opt_.variant) + " not found!");
    return 0;
  }
  const uint8_t* data = dataOf(key);
  if (!data) return 0;
  return readValue(data, EdbPositionIndex(x, key, opt_.variant));
}

bool TEdbGenerator::storeCode(uint8_t* data, uint64_t index, int code, bool onlyIfUnresolved) {
  if (opt_.kind == kEdbMtw) {
    std::atomic_ref<uint8_t> a(data[index]);
    uint8_t old = a.load(std::memory_order_relaxed);
    do {
      if (onlyIfUnresolved && old != 0) return false;
    } while (!a.compare_exchange_weak(old, static_cast<uint8_t>(code)));
    return true;
  }
  std::atomic_ref<uint8_t> a(data[index >> 2]);
  const int shift = 2 * static_cast<int>(index & 3);
  uint8_t old = a.load();
  uint8_t next;
  do {
    if (onlyIfUnresolved && ((old >> shift) & 3) != 0) return false;
    next = static_cast<uint8_t>((old & ~(3 << shift)) | (code << shift));
  } while (!a.compare_exchange_weak(old, next));
  return true;
}

void TEdbGenerator::WriteWorkValue(const TBitBoard64& x, int s, bool mark) {
  TEdbKey key;
  uint8_t* data = EdbLocate(x, opt_.variant, key) ? findData(key.number, nullptr) : nullptr;
  if (!data) {
    fail("Write error: Needed base not opened!");
    return;
  }
  const int code = mark ? (opt_.kind == kEdbWdl ? 3 : 255) : EdbCodeOfValue(s, opt_.kind);
  storeCode(data, EdbPositionIndex(x, key, opt_.variant), code, false);
}

}  // namespace veltra
