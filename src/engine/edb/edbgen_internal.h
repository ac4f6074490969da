// Inside of the endgame database generator: the work slots, the per-thread
// state and the small helpers its files share.
#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <vector>

#include "engine/edb/edbgen.h"

namespace veltra {

// Values of one database in memory (a work file loaded, or being generated).
struct TEdbGenerator::Slot {
  std::atomic<int32_t> fMask{0};      // database number (0 = free)
  std::atomic<uint8_t*> c{nullptr};   // the values; null when dropped
  uint64_t size = 0;
  std::unique_ptr<uint8_t[]> owner;
};

// What one generation thread keeps.
struct TEdbGenerator::Thread {
  int pass = 1;
  std::vector<TBitBoard64> queue;  // positions whose king predecessors are solved again
  bool overflow = false;           // entries were dropped
  MoveList64 moves;
  std::array<TBitBoard64, 256> preds;
  std::array<TBitBoard64, 256> qpreds;
};

// The signed value s of a stored code, and the code of s.
int EdbValueOfCode(int code, TEdbKind kind);
int EdbCodeOfValue(int s, TEdbKind kind);
// The value a position draws from a successor whose own value is v.
inline int EdbFromSuccessor(int v) { return v > 0 ? -(v - 1) : v < 0 ? (-v - 1) : 0; }

// Slice entries of the men sets with n men and the given sum, in the slot
// order of the table ({0}, the empty set, for n = 0).
const std::vector<int32_t>& EdbMenEntries(int n, int sum);

// The squares of a set, highest first; returns their number.
int SquaresDescending(uint64_t set, uint64_t* out);
// Every position from which a W king moved into z (z seen with W having moved).
int KingPredecessorsOf(const TBitBoard64& z, TypeOfGame t, TBitBoard64* out);

// Calls f(set) for every choice of k of the n sets in sq, the first on the
// first entries, the last choice moving first.
template <typename F>
void ForEachPlacement(const uint64_t* sq, int n, int k, F&& f) {
  if (k == 0) {
    f(uint64_t{0});
    return;
  }
  if (k > n) return;
  std::array<int, 8> idx{};
  for (int i = 0; i < k; ++i) idx[i] = i;
  while (true) {
    uint64_t set = 0;
    for (int i = 0; i < k; ++i) set |= sq[idx[i]];
    f(set);
    int i = k - 1;
    while (i >= 0 && idx[i] == n - k + i) --i;
    if (i < 0) return;
    ++idx[i];
    for (int j = i + 1; j < k; ++j) idx[j] = idx[j - 1] + 1;
  }
}

}  // namespace veltra
