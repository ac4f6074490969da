// Hash tables of search results: the transposition table and the learning
// table share one form.
//
// A table is a power-of-two array of 32-byte slots, each holding a position
// with the bounds, depth and best moves found for it. The index of a position
// is the exclusive-or of 24 random keys, one per byte of its three sets; the
// keys lie below the table size, so the index needs no reduction. With
// `Replace` set a position has exactly one slot; otherwise slots are scanned
// upward from the index (linear probing) to the position or the first empty
// slot, and the table takes no new position once half of it is counted.
//
// Search threads probe and store without a common lock. Every slot carries
// a sequence count in the top byte of its first word, above the highest bit a
// board uses (a per-slot sequence lock in the slot's own cache line): a writer
// makes it odd, writes the slot and makes it even again; a reader takes the
// slot only when that word was even and unchanged around its reads, so a probe
// never returns a mixture of two entries. Writers of one slot exclude each
// other on the same word; a probe locks nothing, and a store locks only the
// slot it writes. A table that is replaced while threads may still read it
// (growth of the learning table during a search) is retired, not freed, until
// `ReleaseRetired` runs at a point where no search runs.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/board/bitboard.h"

namespace veltra {

// One result: the record of the tables and of the learning files.
// File form, 32 bytes, little-endian:
//   0  pos.w     u64  pieces of the side to move (0: an empty slot)
//   8  pos.b     u64  pieces of the other side
//   16 pos.k     u64  kings of either side
//   24 minval    i16  lower bound of the value
//   26 maxval    i16  upper bound of the value (equal to minval: exact)
//   28 depth     u8   remaining depth of the search that produced it, plus one
//   29 bestmove  u8   1-based index of the best move in the bitboard move list (0: none)
//   30 bestmove2 u8   the previous best move
//   31 used      u8   learning table: 255 learned here (to be exported), 0 loaded
struct THashRec64 {
  TBitBoard64 pos;
  int16_t minval = 0;
  int16_t maxval = 0;
  uint8_t depth = 0;
  uint8_t bestmove = 0;
  uint8_t bestmove2 = 0;
  uint8_t used = 0;
  friend bool operator==(const THashRec64&, const THashRec64&) = default;
};
static_assert(sizeof(THashRec64) == 32);

constexpr size_t kHashRecBytes = 32;
void PackHashRec(const THashRec64& r, uint8_t* out);
THashRec64 UnpackHashRec(const uint8_t* in);

// A slot in memory: the record as four words (w with the sequence count in
// its top byte, b, k, the rest), never split across two cache lines.
struct alignas(32) THashSlot {
  std::array<std::atomic<uint64_t>, 4> word;
};
static_assert(sizeof(THashSlot) == 32);

// The sequence count's place in the first word of a slot; no board has a
// square there, and a position with a piece there is never stored.
constexpr int kSlotSeqShift = 56;
constexpr uint64_t kSlotPosMask = (uint64_t{1} << kSlotSeqShift) - 1;
inline bool StorableInSlot(const TBitBoard64& pos) { return pos.w != 0 && (pos.w & ~kSlotPosMask) == 0; }

// One allocation of slots with the keys that index it.
struct THashTable {
  explicit THashTable(int32_t maxSize);
  int32_t MaxSize;                                        // a power of two
  std::array<std::array<uint32_t, 24>, 256> Keys{};       // [byte value][key position]
  std::unique_ptr<THashSlot[]> Positions;                 // MaxSize slots
};

// Smallest and largest table sizes the program makes.
constexpr int32_t kMinHashSize = 1024;
constexpr int32_t kMaxHashSize = 1 << 28;

class THash {
 public:
  THash();
  THash(const THash&) = delete;
  THash& operator=(const THash&) = delete;

  bool Replace = false;                // 1: one slot per index, 0: linear probing
  std::atomic<int32_t> CurSize{0};     // fill count as the storing rules count it
  std::atomic<int32_t> Occupied{0};    // slots holding a position

  THashTable& Table() const { return *table_.load(std::memory_order_acquire); }
  int32_t MaxSize() const { return Table().MaxSize; }

  // A new table of maxSize slots (a power of two, within the limits above),
  // empty, with fresh keys. The previous table is retired. False when the
  // memory cannot be had (the previous table stays).
  bool Allocate(int32_t maxSize);
  // Frees the retired tables; only when no thread can be reading them.
  void ReleaseRetired();
  // Exchanges the tables and counts of two tables (players of a match that
  // keep a table each). Only while no search runs.
  void Swap(THash& other);

 private:
  std::atomic<THashTable*> table_{nullptr};
  std::vector<std::unique_ptr<THashTable>> owned_;  // the current table and the retired ones
  std::mutex allocMutex_;
};

// The transposition table of the search.
extern THash MainHash;

// Fresh random keys, each below MaxSize. Only while no search runs.
void GenerateHashKeys(THash& h);
// Makes the keys that follow on this thread repeatable (benchmarks).
void SeedHashKeys(uint64_t seed);
// Index of a position: exclusive-or of Keys[byte][3 (7 - p) + s] over the
// bytes p of the sets s (w, b, k).
inline uint32_t HashIndex(const THashTable& t, const TBitBoard64& pos) {
  uint32_t index = 0;
  for (int p = 0; p < 8; ++p) {
    const int shift = 8 * p, key = 3 * (7 - p);
    index ^= t.Keys[(pos.w >> shift) & 0xFF][key] ^ t.Keys[(pos.b >> shift) & 0xFF][key + 1] ^
             t.Keys[(pos.k >> shift) & 0xFF][key + 2];
  }
  return index;
}
uint32_t HashIndex(const THash& h, const TBitBoard64& pos);
// Empties every slot (w = 0) and the counts. Only while no search runs.
void ClearHash(THash& h);

// Looks the position up. `out` receives the slot reached (an empty record
// when the slot was being written and could not be read whole).
bool ProbeHash(const THash& h, const TBitBoard64& pos, THashRec64& out);
// The same with the index already computed for the table `t` of `h`.
bool ProbeHashAt(const THash& h, const THashTable& t, uint32_t index, const TBitBoard64& pos, THashRec64& out);

// Stores a search result by the rules of the table's scheme.
void StoreHash(THash& h, THashRec64 e);
// The same with the index of e.pos already computed for the table `t` of `h`.
void StoreHashAt(THash& h, THashTable& t, uint32_t index, THashRec64 e);
// Stores into MainHash.
void StoreHash(const THashRec64& e);

// The newer search's use of the main table: a position lives in one of the
// two slots of its index pair (index with the lowest bit cleared and set,
// one cache line), and every entry carries in `used` the generation of the
// search run that wrote it. A store replaces the position's own entry, else
// an empty slot, else the slot of an older generation or of less depth, so
// the table never stops taking entries and needs no clearing between
// searches.
bool ProbeBucket(const THashTable& t, uint32_t index, const TBitBoard64& pos, THashRec64& out);
void StoreBucket(THashTable& t, uint32_t index, THashRec64 e);

// Asks the processor to load slot `index` ahead of a probe.
inline void PrefetchHashSlot(const THashTable& t, uint32_t index) { __builtin_prefetch(&t.Positions[index]); }

// Sizes, allocates, clears and keys MainHash for a memory setting in
// megabytes: the smallest power of two whose slots take at least that much.
// The previous table is freed: no search may be running.
void AllocateMainHash(int megabytes);
// The slot count AllocateMainHash uses for a memory setting.
int32_t MainHashSizeFor(int megabytes);

// Low-level slot access (learning table code and tests).
// Reads slot i whole; false when it stayed busy.
bool ReadHashSlot(const THashTable& t, uint32_t i, THashRec64& out);
// Locks slot i for writing; returns the odd sequence count to pass to
// UnlockHashSlot.
uint32_t LockHashSlot(THashTable& t, uint32_t i);
void WriteLockedSlot(THashTable& t, uint32_t i, const THashRec64& r);
THashRec64 ReadLockedSlot(const THashTable& t, uint32_t i);
void UnlockHashSlot(THashTable& t, uint32_t i, uint32_t seq);

}  // namespace veltra
