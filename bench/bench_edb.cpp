// Endgame database speed: probes per second on generated Russian files
// (up to four pieces, made once in a temporary folder), and a sequential pass
// over as many bytes as the generator's values of those databases take.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <random>

#include "engine/edb/edbgen.h"

namespace veltra {
namespace {

struct Files {
  std::string root;
  std::vector<TBitBoard64> positions;  // probe positions: no capture for either side
  uint64_t workBytes = 0;              // WDL bytes of all generated databases (with mirrors)

  Files() {
    std::string pattern = (std::filesystem::temp_directory_path() / "veltra-bench-edb-XXXXXX").string();
    root = ::mkdtemp(pattern.data()) ? pattern + "/" : std::string("./");
    TEdbGenOptions opt;
    opt.root = root;
    opt.threads = 2;
    TEdbGenerator gen(opt, {});
    gen.FullGeneration(4);
    workBytes = static_cast<uint64_t>(gen.stats().positions) / 4;
    EdbSettings.EDPath = root;
    ResetEdb();
    std::mt19937_64 rng(11);
    const TypeOfGame t = kRussian;
    while (positions.size() < 4096) {
      // Two to four pieces on random squares; men off their last rows.
      TBitBoard64 p{};
      const int n = 2 + static_cast<int>(rng() % 3);
      for (int i = 0; i < n; ++i) {
        const int sq = static_cast<int>(rng() % 32);
        const uint64_t bit = uint64_t{1} << SquareToBit32[sq];
        if ((p.w | p.b) & bit) continue;
        const bool white = i == 0 || (i != 1 && rng() % 2);
        const bool king = rng() % 2 || (white ? sq >= 28 : sq < 4);
        (white ? p.w : p.b) |= bit;
        if (king) p.k |= bit;
      }
      TBitBoard64 turned = p;
      FlipBit64(turned, t);
      if (p.w == 0 || p.b == 0 || HasCapture64(p, t) || HasCapture64(turned, t)) continue;
      positions.push_back(p);
    }
  }
  ~Files() {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
};

Files& files() {
  static Files f;
  return f;
}

void BM_ProbeEDB(benchmark::State& state) {
  Files& f = files();
  size_t i = 0;
  int64_t hits = 0;
  for (auto _ : state) {
    int value = 0;
    hits += ProbeEDB(f.positions[i++ & 4095], kRussian, 20, value);
    benchmark::DoNotOptimize(value);
  }
  state.counters["hit%"] = benchmark::Counter(100.0 * static_cast<double>(hits) / static_cast<double>(state.iterations()), benchmark::Counter::kAvgThreads);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ProbeEDB)->Threads(1)->Threads(2);

// The bound of generation: one sequential read of every byte of the values.
void BM_SequentialPass(benchmark::State& state) {
  std::vector<uint8_t> bytes(files().workBytes, 0x5a);
  for (auto _ : state) {
    uint64_t sum = 0;
    for (uint8_t b : bytes) sum += b;
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * bytes.size() * 4));
}
BENCHMARK(BM_SequentialPass);

}  // namespace
}  // namespace veltra

BENCHMARK_MAIN();
