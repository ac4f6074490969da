// Maintenance commands on the large database (big_database.h): "Check
// database", the quick and the full clean-up, and "Match games" with and
// without "Fast". Each command runs once on a fresh copy of the database;
// the copy (and, for the clean-ups, marking every tenth game deleted) is not
// timed. Run one with --benchmark_filter, e.g.
//   bench_db_maint --benchmark_filter=Check
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "big_database.h"
#include "database/db_access.h"
#include "database/db_maint.h"
#include "database/db_tools.h"

namespace veltra {
namespace {

namespace fs = std::filesystem;

// A copy of the large database in a folder of its own, open; every
// `markEvery`th game marked deleted (none for 0). Removed with the object.
class TWorkCopy {
 public:
  explicit TWorkCopy(int markEvery) {
    const std::string source = bench::benchDatabase();
    dir_ = fs::temp_directory_path() / ("veltra-bench-maint-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    const std::string base = DatabaseBaseName(source);
    for (const char* ext : {".vmd", ".vmn", ".vmm"}) {
      fs::copy_file(base + ext, dir_ / (std::string("work") + ext), fs::copy_options::overwrite_existing);
    }
    if (!OpenDatabase((dir_ / "work.vmd").string(), db, false)) {
      std::fprintf(stderr, "cannot open the copy of %s\n", source.c_str());
      std::exit(1);
    }
    if (markEvery > 0) {
      LockDatabase(db);
      for (int32_t n = markEvery; n <= db.DBSize; n += markEvery) SetDeletionMark(db, n);
      UnlockDatabase(db);
    }
  }
  ~TWorkCopy() {
    CloseDatabase(db);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  TWorkCopy(const TWorkCopy&) = delete;
  TWorkCopy& operator=(const TWorkCopy&) = delete;

  TVeltraDB db;

 private:
  fs::path dir_;
};

void gamesPerSecond(benchmark::State& state, int64_t games) {
  state.counters["games"] = static_cast<double>(games);
  state.counters["games/s"] = benchmark::Counter(static_cast<double>(games), benchmark::Counter::kIsRate);
}

void BM_Check(benchmark::State& state) {
  TWorkCopy copy(0);
  TNullProgress progress;
  TCheckResult r;
  for (auto _ : state) r = CheckDatabase(copy.db, progress, nullptr);
  gamesPerSecond(state, r.checked);
  state.counters["damaged"] = static_cast<double>(r.damagedGames);
}
BENCHMARK(BM_Check)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_QuickCleanUp(benchmark::State& state) {
  TWorkCopy copy(10);
  const int64_t games = copy.db.DBSize;
  int32_t removed = 0;
  for (auto _ : state) QuickCleanUp(copy.db, &removed);
  gamesPerSecond(state, games);
  state.counters["removed"] = removed;
}
BENCHMARK(BM_QuickCleanUp)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_FullCleanUp(benchmark::State& state) {
  TWorkCopy copy(10);
  const int64_t games = copy.db.DBSize;
  TNullProgress progress;
  TCleanUpResult r;
  for (auto _ : state) r = FullCleanUp(copy.db, progress);
  if (!r.ok) state.SkipWithError(r.error.c_str());
  gamesPerSecond(state, games);
  state.counters["kept"] = r.games;
}
BENCHMARK(BM_FullCleanUp)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// Argument 1: "Fast" (sorted); 0: every game against every other.
void BM_MatchGames(benchmark::State& state) {
  TWorkCopy copy(0);
  const int64_t games = copy.db.DBSize;
  TMatchParams params;
  params.fast = state.range(0) != 0;
  TGameList list;
  TNullProgress progress;
  TMatchResult r;
  for (auto _ : state) r = MatchGames(copy.db, params, list, progress);
  gamesPerSecond(state, games);
  state.counters["groups"] = r.groups;
  state.counters["copies"] = r.copies;
}
BENCHMARK(BM_MatchGames)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
}  // namespace veltra

BENCHMARK_MAIN();
