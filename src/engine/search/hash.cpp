#include "engine/search/hash.h"

#include <algorithm>
#include <bit>
#include <random>
#include <thread>

namespace veltra {

THash MainHash;

namespace {

// Reader attempts on a slot that is being written before the probe gives up.
constexpr int kReadTries = 64;

inline void cpuPause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

uint64_t packData(const THashRec64& r) {
  return static_cast<uint64_t>(static_cast<uint16_t>(r.minval)) |
         static_cast<uint64_t>(static_cast<uint16_t>(r.maxval)) << 16 | static_cast<uint64_t>(r.depth) << 32 |
         static_cast<uint64_t>(r.bestmove) << 40 | static_cast<uint64_t>(r.bestmove2) << 48 |
         static_cast<uint64_t>(r.used) << 56;
}

THashRec64 unpackWords(uint64_t w, uint64_t b, uint64_t k, uint64_t d) {
  THashRec64 r;
  r.pos = {w, b, k};
  r.minval = static_cast<int16_t>(d & 0xFFFF);
  r.maxval = static_cast<int16_t>((d >> 16) & 0xFFFF);
  r.depth = static_cast<uint8_t>(d >> 32);
  r.bestmove = static_cast<uint8_t>(d >> 40);
  r.bestmove2 = static_cast<uint8_t>(d >> 48);
  r.used = static_cast<uint8_t>(d >> 56);
  return r;
}

std::mt19937_64& keyGenerator() {
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  return rng;
}

void fillKeys(THashTable& t) {
  std::uniform_int_distribution<uint32_t> dist(0, static_cast<uint32_t>(t.MaxSize - 1));
  for (auto& row : t.Keys) {
    for (auto& key : row) key = dist(keyGenerator());
  }
}

bool halfCounted(const THash& h, int32_t maxSize) {
  return static_cast<int64_t>(h.CurSize.load(std::memory_order_relaxed)) * 100 / 50 >= maxSize;
}

// Replace scheme: the slot of the index only.
void storeReplacing(THash& h, THashTable& t, uint32_t i, THashRec64& e) {
  const uint32_t seq = LockHashSlot(t, i);
  const THashRec64 cur = ReadLockedSlot(t, i);
  bool write = false;
  if (cur.pos.w == 0) {
    write = true;
    h.Occupied.fetch_add(1, std::memory_order_relaxed);
  } else {
    const bool same = cur.pos == e.pos;
    if (same && cur.depth <= e.depth && cur.bestmove != e.bestmove) e.bestmove2 = cur.bestmove;
    write = cur.depth < e.depth || (same && cur.depth == e.depth);
  }
  if (write) WriteLockedSlot(t, i, e);
  UnlockHashSlot(t, i, seq);
}

// Probing scheme: the position's slot or the first empty one from the index.
// The scan reads without locking; the slot found is locked and checked again,
// and the scan goes on from it when another thread took it meanwhile.
void storeProbing(THash& h, THashTable& t, uint32_t i, THashRec64& e) {
  const uint32_t mask = static_cast<uint32_t>(t.MaxSize - 1);
  for (int32_t n = 0; n < t.MaxSize;) {
    THashRec64 seen;
    if (ReadHashSlot(t, i, seen) && seen.pos.w != 0 && seen.pos != e.pos) {
      ++n;
      i = (i + 1) & mask;
      continue;
    }
    const uint32_t seq = LockHashSlot(t, i);
    const THashRec64 cur = ReadLockedSlot(t, i);
    if (cur.pos.w == 0) {
      if (!halfCounted(h, t.MaxSize)) {
        h.CurSize.fetch_add(1, std::memory_order_relaxed);
        h.Occupied.fetch_add(1, std::memory_order_relaxed);
        WriteLockedSlot(t, i, e);
      }
      UnlockHashSlot(t, i, seq);
      return;
    }
    if (cur.pos == e.pos) {
      if (cur.depth <= e.depth && cur.bestmove != e.bestmove) e.bestmove2 = cur.bestmove;
      if (cur.depth == e.depth) {
        e.minval = std::max(e.minval, cur.minval);
        e.maxval = std::min(e.maxval, cur.maxval);
      }
      if (cur.depth <= e.depth) WriteLockedSlot(t, i, e);
      UnlockHashSlot(t, i, seq);
      return;
    }
    UnlockHashSlot(t, i, seq);
  }
}

}  // namespace

void PackHashRec(const THashRec64& r, uint8_t* out) {
  const uint64_t words[4] = {r.pos.w, r.pos.b, r.pos.k, packData(r)};
  for (int j = 0; j < 4; ++j) {
    for (int byte = 0; byte < 8; ++byte) out[8 * j + byte] = static_cast<uint8_t>(words[j] >> (8 * byte));
  }
}

THashRec64 UnpackHashRec(const uint8_t* in) {
  uint64_t words[4] = {0, 0, 0, 0};
  for (int j = 0; j < 4; ++j) {
    for (int byte = 0; byte < 8; ++byte) words[j] |= static_cast<uint64_t>(in[8 * j + byte]) << (8 * byte);
  }
  return unpackWords(words[0], words[1], words[2], words[3]);
}

THashTable::THashTable(int32_t maxSize)
    : MaxSize(maxSize), Positions(std::make_unique<THashSlot[]>(static_cast<size_t>(maxSize))) {
  fillKeys(*this);
}

THash::THash() { Allocate(kMinHashSize); }

bool THash::Allocate(int32_t maxSize) {
  maxSize = std::clamp(maxSize, kMinHashSize, kMaxHashSize);
  if ((maxSize & (maxSize - 1)) != 0) maxSize = static_cast<int32_t>(std::bit_floor(static_cast<uint32_t>(maxSize)));
  std::unique_ptr<THashTable> table;
  try {
    table = std::make_unique<THashTable>(maxSize);
  } catch (const std::bad_alloc&) {
    return false;
  }
  std::lock_guard lock(allocMutex_);
  CurSize.store(0, std::memory_order_relaxed);
  Occupied.store(0, std::memory_order_relaxed);
  table_.store(table.get(), std::memory_order_release);
  owned_.push_back(std::move(table));
  return true;
}

void THash::ReleaseRetired() {
  std::lock_guard lock(allocMutex_);
  if (owned_.size() > 1) owned_.erase(owned_.begin(), owned_.end() - 1);
}

void THash::Swap(THash& other) {
  if (this == &other) return;
  std::scoped_lock lock(allocMutex_, other.allocMutex_);
  THashTable* mine = table_.load(std::memory_order_acquire);
  table_.store(other.table_.load(std::memory_order_acquire), std::memory_order_release);
  other.table_.store(mine, std::memory_order_release);
  owned_.swap(other.owned_);
  std::swap(Replace, other.Replace);
  const int32_t cur = CurSize.load(), occupied = Occupied.load();
  CurSize.store(other.CurSize.load());
  Occupied.store(other.Occupied.load());
  other.CurSize.store(cur);
  other.Occupied.store(occupied);
}

void GenerateHashKeys(THash& h) { fillKeys(h.Table()); }

void SeedHashKeys(uint64_t seed) { keyGenerator().seed(seed); }

uint32_t HashIndex(const THash& h, const TBitBoard64& pos) { return HashIndex(h.Table(), pos); }

void ClearHash(THash& h) {
  THashTable& t = h.Table();
  for (int32_t i = 0; i < t.MaxSize; ++i) t.Positions[i].word[0].store(0, std::memory_order_relaxed);
  h.CurSize.store(0, std::memory_order_relaxed);
  h.Occupied.store(0, std::memory_order_relaxed);
}

bool ReadHashSlot(const THashTable& t, uint32_t i, THashRec64& out) {
  const THashSlot& slot = t.Positions[i];
  for (int tries = 0; tries < kReadTries; ++tries) {
    const uint64_t w = slot.word[0].load(std::memory_order_acquire);
    if ((w >> kSlotSeqShift) & 1) {
      cpuPause();
      continue;
    }
    const uint64_t b = slot.word[1].load(std::memory_order_relaxed);
    const uint64_t k = slot.word[2].load(std::memory_order_relaxed);
    const uint64_t d = slot.word[3].load(std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_acquire);
    if (slot.word[0].load(std::memory_order_relaxed) == w) {
      out = unpackWords(w & kSlotPosMask, b, k, d);
      return true;
    }
  }
  out = THashRec64{};
  return false;
}

uint32_t LockHashSlot(THashTable& t, uint32_t i) {
  std::atomic<uint64_t>& word = t.Positions[i].word[0];
  uint64_t w = word.load(std::memory_order_relaxed);
  for (int spins = 0;; ++spins) {
    if (!((w >> kSlotSeqShift) & 1) &&
        word.compare_exchange_weak(w, w + (uint64_t{1} << kSlotSeqShift), std::memory_order_acquire,
                                   std::memory_order_relaxed)) {
      break;
    }
    if (spins > 100) std::this_thread::yield();
    else cpuPause();
    w = word.load(std::memory_order_relaxed);
  }
  // The odd sequence count is visible before any word of the new entry.
  std::atomic_thread_fence(std::memory_order_release);
  return static_cast<uint32_t>((w >> kSlotSeqShift) + 1) & 0xFF;
}

THashRec64 ReadLockedSlot(const THashTable& t, uint32_t i) {
  const THashSlot& slot = t.Positions[i];
  return unpackWords(slot.word[0].load(std::memory_order_relaxed) & kSlotPosMask,
                     slot.word[1].load(std::memory_order_relaxed), slot.word[2].load(std::memory_order_relaxed),
                     slot.word[3].load(std::memory_order_relaxed));
}

void WriteLockedSlot(THashTable& t, uint32_t i, const THashRec64& r) {
  THashSlot& slot = t.Positions[i];
  const uint64_t seq = slot.word[0].load(std::memory_order_relaxed) & ~kSlotPosMask;
  slot.word[0].store((r.pos.w & kSlotPosMask) | seq, std::memory_order_relaxed);
  slot.word[1].store(r.pos.b, std::memory_order_relaxed);
  slot.word[2].store(r.pos.k, std::memory_order_relaxed);
  slot.word[3].store(packData(r), std::memory_order_relaxed);
}

void UnlockHashSlot(THashTable& t, uint32_t i, uint32_t seq) {
  std::atomic<uint64_t>& word = t.Positions[i].word[0];
  const uint64_t w = word.load(std::memory_order_relaxed) & kSlotPosMask;
  word.store(w | static_cast<uint64_t>((seq + 1) & 0xFF) << kSlotSeqShift, std::memory_order_release);
}

bool ProbeHashAt(const THash& h, const THashTable& t, uint32_t i, const TBitBoard64& pos, THashRec64& out) {
  if (h.Replace) return ReadHashSlot(t, i, out) && out.pos == pos;
  const uint32_t mask = static_cast<uint32_t>(t.MaxSize - 1);
  for (int32_t n = 0; n < t.MaxSize; ++n, i = (i + 1) & mask) {
    if (!ReadHashSlot(t, i, out) || out.pos.w == 0) return false;
    if (out.pos == pos) return true;
  }
  return false;
}

bool ProbeHash(const THash& h, const TBitBoard64& pos, THashRec64& out) {
  const THashTable& t = h.Table();
  return ProbeHashAt(h, t, HashIndex(t, pos), pos, out);
}

void StoreHashAt(THash& h, THashTable& t, uint32_t i, THashRec64 e) {
  if (!StorableInSlot(e.pos)) return;  // w = 0 would read as an empty slot
  if (h.Replace) {
    storeReplacing(h, t, i, e);
  } else {
    storeProbing(h, t, i, e);
  }
}

bool ProbeBucket(const THashTable& t, uint32_t index, const TBitBoard64& pos, THashRec64& out) {
  const uint32_t first = index & ~uint32_t{1};
  for (uint32_t i = first; i <= first + 1; ++i) {
    if (ReadHashSlot(t, i, out) && out.pos == pos) return true;
  }
  return false;
}

void StoreBucket(THashTable& t, uint32_t index, THashRec64 e) {
  if (!StorableInSlot(e.pos)) return;
  const uint32_t first = index & ~uint32_t{1};
  // The slot to write: the position's own, else the weaker of the two, an
  // entry of an older run counting as weaker than any of this run.
  uint32_t target = first;
  int weakest = 1 << 30;
  bool same = false;
  for (uint32_t i = first; i <= first + 1; ++i) {
    THashRec64 cur;
    if (!ReadHashSlot(t, i, cur)) continue;
    if (cur.pos == e.pos) {
      target = i;
      same = true;
      break;
    }
    const int worth = cur.pos.w == 0 ? -1 : cur.depth + (cur.used == e.used ? 256 : 0);
    if (worth < weakest) {
      weakest = worth;
      target = i;
    }
  }
  const uint32_t seq = LockHashSlot(t, target);
  const THashRec64 cur = ReadLockedSlot(t, target);
  if (same && cur.pos == e.pos) {
    // A shallower result of the same run keeps the deeper one.
    if (cur.used == e.used && cur.depth > e.depth) {
      UnlockHashSlot(t, target, seq);
      return;
    }
    if (e.bestmove == 0) {
      e.bestmove = cur.bestmove;
      e.bestmove2 = cur.bestmove2;
    } else if (cur.bestmove != e.bestmove) {
      e.bestmove2 = cur.bestmove;
    }
  }
  WriteLockedSlot(t, target, e);
  UnlockHashSlot(t, target, seq);
}

void StoreHash(THash& h, THashRec64 e) {
  THashTable& t = h.Table();
  StoreHashAt(h, t, HashIndex(t, e.pos), e);
}

void StoreHash(const THashRec64& e) { StoreHash(MainHash, e); }

int32_t MainHashSizeFor(int megabytes) {
  int64_t size = 1;
  while (size * 32 / 1048576 < megabytes && size < kMaxHashSize) size *= 2;
  return static_cast<int32_t>(std::max<int64_t>(size, kMinHashSize));
}

void AllocateMainHash(int megabytes) {
  // When the memory cannot be had, the next smaller size is tried.
  for (int32_t size = MainHashSizeFor(megabytes); size >= kMinHashSize; size /= 2) {
    if (MainHash.Allocate(size)) break;
  }
  MainHash.ReleaseRetired();
}

}  // namespace veltra
