// The bitboard move generator: perft from the start positions with the
// bitboard and the mailbox generators at the same depth, and single calls of
// GenerateMoves64.
#include <benchmark/benchmark.h>

#include "engine/board/bitboard.h"
#include "engine/board/movegen64.h"
#include "engine/board/perft64.h"
#include "rules/perft.h"

namespace {

using veltra::TypeOfGame;

void setLeaves(benchmark::State& state, uint64_t leaves) {
  state.counters["leaves"] = static_cast<double>(leaves);
  state.counters["leaves/s"] =
      benchmark::Counter(static_cast<double>(leaves) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
}

// mode 0: duplicates removed, every leaf visited; 1: --bulk; 2: --bulk --raw.
void bitboardPerft(benchmark::State& state, TypeOfGame t, int depth, int mode) {
  veltra::init64masks();
  veltra::TBitBoard64 pos;
  veltra::BoardToBit64(veltra::StartBoard(t), pos, t);
  uint64_t leaves = 0;
  for (auto _ : state) {
    leaves = veltra::Perft64(pos, depth, t, mode == 2, mode >= 1);
    benchmark::DoNotOptimize(leaves);
  }
  setLeaves(state, leaves);
}

void mailboxPerft(benchmark::State& state, TypeOfGame t, int depth) {
  const veltra::TBoard board = veltra::StartBoard(t);
  uint64_t leaves = 0;
  for (auto _ : state) {
    leaves = veltra::Perft(board, veltra::white, depth, t);
    benchmark::DoNotOptimize(leaves);
  }
  setLeaves(state, leaves);
}

void generateStart(benchmark::State& state, TypeOfGame t) {
  veltra::init64masks();
  veltra::TBitBoard64 pos;
  veltra::BoardToBit64(veltra::StartBoard(t), pos, t);
  veltra::MoveList64 list;
  int count = 0;
  for (auto _ : state) {
    veltra::GenerateMoves64(pos, list, count, t);
    benchmark::DoNotOptimize(count);
    benchmark::DoNotOptimize(list.data());
  }
  state.counters["moves"] = count;
}

BENCHMARK_CAPTURE(bitboardPerft, international_d8_bulk_raw, veltra::kInternational, 8, 2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bitboardPerft, international_d8_bulk, veltra::kInternational, 8, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bitboardPerft, international_d8, veltra::kInternational, 8, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(mailboxPerft, international_d8, veltra::kInternational, 8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bitboardPerft, russian_d10_bulk_raw, veltra::kRussian, 10, 2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bitboardPerft, russian_d10, veltra::kRussian, 10, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(mailboxPerft, russian_d10, veltra::kRussian, 10)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bitboardPerft, english_d10_bulk_raw, veltra::kEnglish, 10, 2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bitboardPerft, english_d10, veltra::kEnglish, 10, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(mailboxPerft, english_d10, veltra::kEnglish, 10)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(generateStart, international, veltra::kInternational);
BENCHMARK_CAPTURE(generateStart, russian, veltra::kRussian);

}  // namespace

BENCHMARK_MAIN();
