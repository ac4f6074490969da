// Hash tables: record form, index, both storing schemes, and probes running
// against concurrent stores (run under ThreadSanitizer in the tsan build).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "engine/search/hash.h"
#include "engine/search/learn.h"

namespace veltra {
namespace {

THashRec64 rec(uint64_t w, uint64_t b, int16_t minval, int16_t maxval, uint8_t depth, uint8_t best = 0) {
  THashRec64 r;
  r.pos = {w, b, 0};
  r.minval = minval;
  r.maxval = maxval;
  r.depth = depth;
  r.bestmove = best;
  return r;
}

// Every key 0: every position has index 0, so positions collide on purpose.
void zeroKeys(THash& h) {
  for (auto& row : h.Table().Keys) row.fill(0);
}

TEST(HashRecord, FileFormIsLittleEndian) {
  THashRec64 r;
  r.pos = {0x0102030405060708ull, 0x1112131415161718ull, 0x2122232425262728ull};
  r.minval = -2;
  r.maxval = 0x1234;
  r.depth = 15;
  r.bestmove = 3;
  r.bestmove2 = 4;
  r.used = 255;
  uint8_t bytes[32];
  PackHashRec(r, bytes);
  EXPECT_EQ(bytes[0], 0x08);
  EXPECT_EQ(bytes[7], 0x01);
  EXPECT_EQ(bytes[16], 0x28);
  EXPECT_EQ(bytes[24], 0xFE);
  EXPECT_EQ(bytes[25], 0xFF);
  EXPECT_EQ(bytes[26], 0x34);
  EXPECT_EQ(bytes[27], 0x12);
  EXPECT_EQ(bytes[28], 15);
  EXPECT_EQ(bytes[29], 3);
  EXPECT_EQ(bytes[30], 4);
  EXPECT_EQ(bytes[31], 255);
  EXPECT_EQ(UnpackHashRec(bytes), r);
}

TEST(HashTable, IndexUsesTheKeysOfEveryByte) {
  THash h;
  h.Allocate(1 << 12);
  zeroKeys(h);
  h.Table().Keys[0x05][3 * 7 + 0] = 0x11;  // byte 0 of w is 5
  h.Table().Keys[0x80][3 * 0 + 2] = 0x300;  // byte 7 of k is 0x80
  EXPECT_EQ(HashIndex(h, TBitBoard64{5, 0, 0}), 0x11u);
  EXPECT_EQ(HashIndex(h, TBitBoard64{5, 0, 0x8000000000000000ull}), 0x311u);
  GenerateHashKeys(h);
  for (uint64_t w = 1; w < 2000; w += 7) EXPECT_LT(HashIndex(h, TBitBoard64{w, w << 20, 0}), 4096u);
}

TEST(HashTable, MainTableSizeFromMegabytes) {
  EXPECT_EQ(MainHashSizeFor(128), 4194304);
  EXPECT_EQ(MainHashSizeFor(1), 32768);
  EXPECT_EQ(MainHashSizeFor(3), 131072);
  EXPECT_EQ(MainHashSizeFor(0), kMinHashSize);
}

TEST(HashTable, ReplaceSchemeKeepsTheDeeperEntry) {
  THash h;
  h.Replace = true;
  zeroKeys(h);
  THashRec64 out;
  StoreHash(h, rec(1, 2, -5, 5, 6, 1));
  // Another position, shallower: nothing changes.
  StoreHash(h, rec(3, 4, 0, 0, 5, 2));
  EXPECT_TRUE(ProbeHash(h, TBitBoard64{1, 2, 0}, out));
  EXPECT_FALSE(ProbeHash(h, TBitBoard64{3, 4, 0}, out));
  EXPECT_EQ(out.pos, (TBitBoard64{1, 2, 0}));  // the slot reached
  // Another position of equal depth does not replace it either; a deeper one does.
  StoreHash(h, rec(3, 4, 0, 0, 6, 2));
  EXPECT_TRUE(ProbeHash(h, TBitBoard64{1, 2, 0}, out));
  StoreHash(h, rec(3, 4, 0, 0, 7, 2));
  EXPECT_TRUE(ProbeHash(h, TBitBoard64{3, 4, 0}, out));
  EXPECT_FALSE(ProbeHash(h, TBitBoard64{1, 2, 0}, out));
  // The same position at equal depth replaces, keeping the old best move second.
  StoreHash(h, rec(3, 4, 9, 9, 7, 5));
  ASSERT_TRUE(ProbeHash(h, TBitBoard64{3, 4, 0}, out));
  EXPECT_EQ(out.minval, 9);
  EXPECT_EQ(out.bestmove, 5);
  EXPECT_EQ(out.bestmove2, 2);
  EXPECT_EQ(h.CurSize.load(), 0);
}

TEST(HashTable, ProbingSchemeIntersectsBoundsAndScansPastOthers) {
  THash h;
  zeroKeys(h);
  THashRec64 out;
  StoreHash(h, rec(1, 2, 0, 0, 3));
  StoreHash(h, rec(5, 6, -2000, 40, 8, 3));  // collides: goes to slot 1
  StoreHash(h, rec(5, 6, 10, 2000, 8, 4));   // equal depth: bounds intersect
  ASSERT_TRUE(ProbeHash(h, TBitBoard64{5, 6, 0}, out));
  EXPECT_EQ(out.minval, 10);
  EXPECT_EQ(out.maxval, 40);
  EXPECT_EQ(out.bestmove, 4);
  EXPECT_EQ(out.bestmove2, 3);
  // A deeper result replaces the bounds; a shallower one is dropped.
  StoreHash(h, rec(5, 6, 20, 20, 9, 4));
  StoreHash(h, rec(5, 6, -7, -7, 2, 1));
  ASSERT_TRUE(ProbeHash(h, TBitBoard64{5, 6, 0}, out));
  EXPECT_EQ(out.minval, 20);
  EXPECT_EQ(out.depth, 9);
  EXPECT_EQ(h.CurSize.load(), 2);
  EXPECT_FALSE(ProbeHash(h, TBitBoard64{7, 7, 0}, out));
  EXPECT_EQ(out.pos.w, 0u);  // the empty slot that ended the scan
}

TEST(HashTable, ProbingSchemeStopsAtHalfFill) {
  THash h;
  const int32_t half = h.MaxSize() / 2;
  for (int32_t i = 1; i <= h.MaxSize(); ++i) StoreHash(h, rec(static_cast<uint64_t>(i), 0, 0, 0, 1));
  EXPECT_EQ(h.CurSize.load(), half);
  // Entries already there are still updated.
  THashRec64 out;
  ASSERT_TRUE(ProbeHash(h, TBitBoard64{1, 0, 0}, out));
  StoreHash(h, rec(1, 0, 33, 33, 4));
  ASSERT_TRUE(ProbeHash(h, TBitBoard64{1, 0, 0}, out));
  EXPECT_EQ(out.minval, 33);
  ClearHash(h);
  EXPECT_EQ(h.CurSize.load(), 0);
  EXPECT_FALSE(ProbeHash(h, TBitBoard64{1, 0, 0}, out));
}

// Concurrent stores and probes. Each stored entry carries bounds tied to its
// position (tag * 256 + a version); a probe that returned the position of one
// entry with the values of another would break that relation. Positions share their w and b words
// and differ in k, so a mixture would still pass the position comparison.
struct Writer {
  static int16_t tag(const TBitBoard64& p) { return static_cast<int16_t>((p.k >> 8) & 0x3F); }
  static THashRec64 entry(const TBitBoard64& p, int version, uint8_t depth) {
    THashRec64 r;
    r.pos = p;
    r.minval = static_cast<int16_t>(tag(p) * 256 + version);
    r.maxval = static_cast<int16_t>(r.minval + 1);
    r.depth = depth;
    r.bestmove = static_cast<uint8_t>(version);
    r.bestmove2 = r.bestmove;
    return r;
  }
  static bool consistent(const THashRec64& r) {
    return r.minval / 256 == tag(r.pos) && r.maxval / 256 == tag(r.pos);
  }
};

TEST(HashConcurrencyTsan, ProbesNeverReturnMixedEntries) {
  for (bool replace : {true, false}) {
    THash h;
    h.Replace = replace;
    for (auto& row : h.Table().Keys) row.fill(0);
    // Eight indexes (byte 2 of k) for 64 positions: slots change hands all the time.
    for (int j = 0; j < 8; ++j) h.Table().Keys[j][3 * 5 + 2] = static_cast<uint32_t>(j);
    std::vector<TBitBoard64> positions;
    for (uint64_t j = 0; j < 64; ++j) positions.push_back(TBitBoard64{0x3, 0x300, (j << 8) | (j & 7) << 16});
    std::atomic<bool> stop{false};
    std::atomic<int64_t> found{0}, broken{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t) {
      threads.emplace_back([&, t] {
        for (int i = 0; i < 20000; ++i) {
          const TBitBoard64& p = positions[static_cast<size_t>(i * 7 + t) % positions.size()];
          StoreHash(h, Writer::entry(p, (i + t) % 200, static_cast<uint8_t>(1 + (i % 3 == 0))));
        }
      });
    }
    for (int t = 0; t < 2; ++t) {
      threads.emplace_back([&, t] {
        THashRec64 out;
        for (int i = 0; !stop.load() || i < 1000; ++i) {
          if (ProbeHash(h, positions[static_cast<size_t>(i * 5 + t) % positions.size()], out)) {
            ++found;
            if (!Writer::consistent(out)) ++broken;
          }
        }
      });
    }
    for (int t = 0; t < 3; ++t) threads[static_cast<size_t>(t)].join();
    stop = true;
    for (size_t t = 3; t < threads.size(); ++t) threads[t].join();
    EXPECT_EQ(broken.load(), 0) << "replace " << replace;
    EXPECT_GT(found.load(), 0);
  }
}

// The slot protocol itself: one slot changing hands between positions all
// the time while probes read it.
TEST(HashConcurrencyTsan, SlotChangingHandsIsNeverReadTorn) {
  THash h;
  h.Replace = true;
  for (auto& row : h.Table().Keys) row.fill(0);
  std::vector<TBitBoard64> positions;
  for (uint64_t j = 0; j < 4; ++j) positions.push_back(TBitBoard64{0x3, 0x300, j << 8});
  std::atomic<bool> done{false};
  std::atomic<int64_t> found{0}, broken{0};
  std::thread writer([&] {
    THashTable& t = h.Table();
    for (int i = 0; i < 200000; ++i) {
      const uint32_t seq = LockHashSlot(t, 0);
      WriteLockedSlot(t, 0, Writer::entry(positions[static_cast<size_t>(i) % 4], i % 200, 1));
      UnlockHashSlot(t, 0, seq);
    }
    done = true;
  });
  std::thread reader([&] {
    THashRec64 out;
    for (int i = 0; !done.load(); ++i) {
      if (ProbeHash(h, positions[static_cast<size_t>(i) % 4], out)) {
        ++found;
        if (!Writer::consistent(out)) ++broken;
      }
    }
  });
  writer.join();
  reader.join();
  EXPECT_EQ(broken.load(), 0);
}

TEST(HashConcurrencyTsan, LearningStoresAndProbesRunTogether) {
  THash h;
  std::vector<std::thread> threads;
  std::atomic<int64_t> broken{0};
  for (int t = 0; t < 3; ++t) {
    threads.emplace_back([&, t] {
      THashRec64 out;
      for (int i = 0; i < 20000; ++i) {
        const TBitBoard64 p{static_cast<uint64_t>(1 + (i % 500)), 0x300, static_cast<uint64_t>(i % 500) << 8};
        if (t == 0) {
          StoreLearnEntry(h, Writer::entry(p, i % 500 % 200, 20), -32000);
        } else if (ProbeHash(h, p, out) && !(out.minval / 256 == Writer::tag(out.pos) && out.used == 255)) {
          ++broken;
        }
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(broken.load(), 0);
  EXPECT_LE(h.Occupied.load(), LearnFillLimit(h.MaxSize()));
}

}  // namespace
}  // namespace veltra
