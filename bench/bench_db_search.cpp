// Game list speed on a large database: header search, position search,
// sorting, and the first page of the list.
//
// The database is VELTRA_BENCH_DB, or one of 1,000,000 games generated on
// first use in the temporary folder (a few minutes; kept for later runs):
// the games of the public PDN collections, each stored many times under
// players, events, sites, dates, rounds and results drawn from those of the
// collections. Generate one alone with
//   bench_db_search --generate PATH.vmd [--games N]
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "database/db_access.h"
#include "database/db_list.h"
#include "database/db_search.h"
#include "database/db_sort.h"
#include "database/db_transfer.h"

namespace veltra {
namespace {

namespace fs = std::filesystem;
using namespace dbsearch;

const fs::path kPublicPdn = fs::path(__FILE__).parent_path().parent_path() / "../shared/data/pdn";

// The readable games of the public collections.
std::vector<TGame> gamePool() {
  struct Source {
    const char* file;
    TypeOfGame variant;
  };
  const Source sources[] = {{"english/tinsley.pdn", kEnglish},
                            {"russian/ussr1947.pdn", kRussian},
                            {"russian/mrcd2006.pdn", kRussian},
                            {"international/wiersma.pdn", kInternational},
                            {"international/DUTCH96H.pdn", kInternational},
                            {"italian/Campionato Assoluto 2005.pdn", kItalian},
                            {"brazilian/pydraughts_random_brazilian.pdn", kBrazilian}};
  const fs::path temp = fs::temp_directory_path() / ("veltra-pool-" + std::to_string(::getpid()));
  fs::create_directories(temp);
  std::vector<TGame> pool;
  for (const Source& s : sources) {
    const fs::path pdn = kPublicPdn / s.file;
    if (!fs::exists(pdn)) continue;
    TVeltraDB db;
    if (!CreateDatabase((temp / "pool.vmd").string(), db)) continue;
    ImportPdnFile(pdn.string(), db, s.variant);
    db.DBSize = IndexRecordCount(db);
    for (int32_t n = 1; n <= db.DBSize; ++n) {
      TGame g;
      if (ReadGame(db, n, true, g) && !(g.Header.Flags & kHdrDeleted) && g.Header.LastMove > 0) pool.push_back(g);
    }
    CloseDatabase(db);
  }
  fs::remove_all(temp);
  return pool;
}

// A database of `games` games re-combined from the pool.
bool generate(const std::string& path, int32_t games) {
  const std::vector<TGame> pool = gamePool();
  if (pool.empty()) {
    std::fprintf(stderr, "no public PDN games under %s\n", kPublicPdn.c_str());
    return false;
  }
  std::vector<std::string> players, events, sites;
  for (const TGame& g : pool) {
    players.push_back(g.WhiteName);
    players.push_back(g.BlackName);
    events.push_back(g.Tournament);
    sites.push_back(g.Site);
  }
  TVeltraDB db;
  if (!CreateDatabase(path, db)) return false;
  std::mt19937 rng(20240601);
  auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
  for (int32_t i = 0; i < games; ++i) {
    TGame g = pool[pick(pool.size())];
    // Some 20,000 players, 5,000 events and 1,000 sites.
    g.WhiteName = players[pick(players.size())] + " " + std::to_string(pick(40));
    g.BlackName = players[pick(players.size())] + " " + std::to_string(pick(40));
    g.Tournament = events[pick(events.size())] + " " + std::to_string(1950 + pick(70));
    g.Site = sites[pick(sites.size())] + " " + std::to_string(pick(10));
    g.Header.Date = TDateRec{static_cast<uint8_t>(pick(29)), static_cast<uint8_t>(pick(13)),
                             static_cast<uint16_t>(1950 + pick(70))};
    g.Header.Round = static_cast<int32_t>(pick(12));
    g.Header.Result = static_cast<uint8_t>(pick(4));
    if (!WriteGame(g, 0, db, false)) {
      std::fprintf(stderr, "%s\n", db.LastError.c_str());
      return false;
    }
    if ((i + 1) % 100000 == 0) std::fprintf(stderr, "%d games\n", i + 1);
  }
  return CloseDatabase(db);
}

std::string benchDatabase() {
  if (const char* own = std::getenv("VELTRA_BENCH_DB")) return own;
  const fs::path path = fs::temp_directory_path() / "veltra-bench-big" / "big.vmd";
  if (!DatabaseExists(path.string())) {
    fs::create_directories(path.parent_path());
    std::fprintf(stderr, "generating %s\n", path.c_str());
    if (!generate(path.string(), 1000000)) std::exit(1);
  }
  return path.string();
}

TVeltraDB& database() {
  static TVeltraDB db;
  if (!db.DBOpened && !OpenDatabase(benchDatabase(), db, false)) {
    std::fprintf(stderr, "cannot open %s\n", benchDatabase().c_str());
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
    return veltra::generate(argv[2], games) ? 0 : 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
