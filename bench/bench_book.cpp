// Opening book speed: sorting and merging the records of a build, and the
// lookup of a position's book moves in a large book.
//
// The records are positions of random Russian games (a fixed seed), so
// that equal positions near the start merge as in a real build.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <random>

#include "engine/book/book.h"
#include "rules/movegen.h"

namespace veltra {
namespace {

// Positions of `games` random games of up to 40 plies.
std::vector<TOpen> randomRecords(int games) {
  std::mt19937 random(12345);
  std::vector<TOpen> out;
  TMoveList list;
  for (int g = 0; g < games; ++g) {
    TBoard b = StartBoard(kRussian);
    TDColor side = white;
    for (int ply = 0; ply < 40; ++ply) {
      int count = 0;
      GenerateMoves(b, side, list, kRussian, count);
      if (count == 0) break;
      MakeMove(list[random() % count], b, kRussian);
      side = Opponent(side);
      TOpen r;
      r.position = BookKey(b, side, kRussian);
      r.eval = kBookNoEval;
      r.wh = static_cast<uint16_t>(random() % 2);
      out.push_back(r);
    }
  }
  return out;
}

void BM_SortAndMerge(benchmark::State& state) {
  const std::vector<TOpen> records = randomRecords(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::vector<TOpen> copy = records;
    benchmark::DoNotOptimize(SortAndMergeBook(copy));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(records.size()));
}
BENCHMARK(BM_SortAndMerge)->Arg(2500)->Arg(25000)->Unit(benchmark::kMillisecond);

void BM_LookupStart(benchmark::State& state) {
  std::vector<TOpen> records = randomRecords(25000);
  SortAndMergeBook(records);
  const std::string path =
      (std::filesystem::temp_directory_path() / ("veltra-bench-book-" + std::to_string(::getpid()) + ".cbk")).string();
  WriteBookFile(path, records.data(), records.size());
  BookIni(path);
  TOpenMoves moves;
  const TBoard start = StartBoard(kRussian);
  for (auto _ : state) {
    BookLookup(kRussian, moves, start, white);
    benchmark::DoNotOptimize(moves.Op_moves);
  }
  state.counters["records"] = static_cast<double>(BookRecordCount());
  BookClose();
  std::filesystem::remove(path);
}
BENCHMARK(BM_LookupStart)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace veltra

BENCHMARK_MAIN();
