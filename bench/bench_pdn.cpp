// PDN reader and writer speed: games per second over a generated file of
// Russian and International games (random legal moves, comments and a
// variation in each game).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "game/pdn_file.h"
#include "game/pdn_writer.h"
#include "rules/movegen.h"

#include "random_games.h"

namespace {

using namespace veltra;

TGame randomGame(TypeOfGame t, uint32_t seed, int plies) { return bench::RandomGame(t, seed, plies); }

const std::string& benchFile() {
  static const std::string path = [] {
    const std::string p = "/tmp/veltra_bench_games.pdn";
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    for (uint32_t i = 0; i < 2000; ++i) WritePdnGame(randomGame(i % 2 ? kInternational : kRussian, i + 1, 80), out);
    return p;
  }();
  return path;
}

void BM_ReadPdnFile(benchmark::State& state) {
  const std::string& path = benchFile();
  int64_t games = 0;
  for (auto _ : state) {
    TPdnFileReader reader;
    reader.Open(path, nullptr);
    TGame game;
    while (ReadNextPdnGame(reader, game, kRussian)) ++games;
  }
  state.counters["games/s"] = benchmark::Counter(static_cast<double>(games), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReadPdnFile)->Unit(benchmark::kMillisecond);

void BM_WritePdnGame(benchmark::State& state) {
  const TGame g = randomGame(kInternational, 7, 80);
  int64_t games = 0;
  for (auto _ : state) {
    std::string out;
    WritePdnGame(g, out);
    benchmark::DoNotOptimize(out);
    ++games;
  }
  state.counters["games/s"] = benchmark::Counter(static_cast<double>(games), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WritePdnGame);

}  // namespace

BENCHMARK_MAIN();
