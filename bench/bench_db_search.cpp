// Game list speed on a large database: header search, position search,
// sorting, and the first page of the list.
//
// The database is the large benchmark database of big_database.h. Generate
// one alone with
//   bench_db_search --generate PATH.vmd [--games N]
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "big_database.h"
#include "database/db_access.h"
#include "database/db_list.h"
#include "database/db_search.h"
#include "database/db_sort.h"

namespace veltra {
namespace {

using namespace dbsearch;

TVeltraDB& database() {
  static TVeltraDB db;
  if (!db.DBOpened && !OpenDatabase(bench::benchDatabase(), db, false)) {
    std::fprintf(stderr, "cannot open %s\n", bench::benchDatabase().c_str());
    std::exit(1);
  }
  return db;
}

void BM_HeaderSearch(benchmark::State& state) {
  TVeltraDB& db = database();
  TSearchInfo info;
  info.name[0] = LowerCaseName("Tinsley 1");
  info.rescheck = {false, true, false, true, false, false};
  info.yearstart = 1960;
  TGameList list;
  TNullProgress progress;
  int64_t games = 0, hits = 0;
  for (auto _ : state) {
    hits = Search(db, info, list, progress, 1).hits;
    games += db.DBSize;
  }
  state.counters["games/s"] = benchmark::Counter(static_cast<double>(games), benchmark::Counter::kIsRate);
  state.counters["hits"] = static_cast<double>(hits);
}
BENCHMARK(BM_HeaderSearch)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

// A position of the ninth move of a real game, as "Quick search" takes it.
TSearchInfo positionCriteria() {
  TVeltraDB& db = database();
  TGame g;
  ReadGame(db, 1, false, g);
  std::vector<int32_t> first;
  FirstChildren(g, first);
  int32_t node = 0;
  for (int i = 0; i < 16 && first[static_cast<size_t>(node)] != 0; ++i) node = first[static_cast<size_t>(node)];
  GoToNode(g, node);
  TSearchInfo info;
  SetQuickSearch(info, g);
  return info;
}

void BM_PositionSearch(benchmark::State& state) {
  TVeltraDB& db = database();
  const TSearchInfo info = positionCriteria();
  TGameList list;
  TNullProgress progress;
  int64_t games = 0, hits = 0;
  for (auto _ : state) {
    hits = Search(db, info, list, progress, static_cast<int>(state.range(0))).hits;
    games += db.DBSize;
  }
  state.counters["games/s"] = benchmark::Counter(static_cast<double>(games), benchmark::Counter::kIsRate);
  state.counters["hits"] = static_cast<double>(hits);
}
BENCHMARK(BM_PositionSearch)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// A few pieces on the board: most games are replayed to their end.
void BM_PatternSearch(benchmark::State& state) {
  TVeltraDB& db = database();
  TSearchInfo info;
  info.position = true;
  info.brdsearch[13] = 1;
  info.brdsearch[17] = -1;
  info.brdsearch[14] = 0;
  TGameList list;
  TNullProgress progress;
  int64_t games = 0, hits = 0;
  for (auto _ : state) {
    hits = Search(db, info, list, progress, static_cast<int>(state.range(0))).hits;
    games += db.DBSize;
  }
  state.counters["games/s"] = benchmark::Counter(static_cast<double>(games), benchmark::Counter::kIsRate);
  state.counters["hits"] = static_cast<double>(hits);
}
BENCHMARK(BM_PatternSearch)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_Sort100k(benchmark::State& state) {
  TVeltraDB& db = database();
  TGameList list;
  for (auto _ : state) {
    state.PauseTiming();
    list.Clear();
    for (int32_t n = 1; n <= std::min(db.DBSize, 100000); ++n) list.Append(n, -1);
    state.ResumeTiming();
    SortGameList(db, list, {kSortDate, kSortWhite});
  }
}
BENCHMARK(BM_Sort100k)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

// The first page of the list (40 lines) at the top, the middle and the end.
void BM_FirstPage(benchmark::State& state) {
  TVeltraDB& db = database();
  TGameList list;
  list.Reset(db.DBSize);
  TDBListView view;
  for (auto _ : state) {
    view.SetParams(17 + 40 * 15, 13, list.Length());
    view.SetPosition(static_cast<int32_t>(static_cast<int64_t>(view.MaxPosition()) * state.range(0) / 2));
    view.ReadGames(db, list, 0);
    benchmark::DoNotOptimize(view.Lines[0].Names);
  }
}
BENCHMARK(BM_FirstPage)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace veltra

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "--generate") == 0) {
    const int32_t games = argc >= 5 && std::strcmp(argv[3], "--games") == 0 ? std::atoi(argv[4]) : 1000000;
    return veltra::bench::generate(argv[2], games) ? 0 : 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
