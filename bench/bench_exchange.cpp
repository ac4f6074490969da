// Import and export speed: PDN and RTF export of a database of 100,000
// generated games (random legal Russian and International games with
// comments and a variation each), import of the public PDN collections
// (folder shared/data/pdn beside the source tree, or $VELTRA_PDN_DIR), and
// the text-to-PDN conversion of Import TXT.
//
//   build/bin/bench_exchange                      # all
//   build/bin/bench_exchange --benchmark_filter=Export
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/exchange.h"
#include "database/db_access.h"
#include "database/db_transfer.h"
#include "game/text_import.h"
#include "rules/movegen.h"

#include "random_games.h"

namespace {

using namespace veltra;
namespace fs = std::filesystem;

constexpr int kGames = 100000;

TGame randomGame(TypeOfGame t, uint32_t seed, int plies) { return bench::RandomGame(t, seed, plies, {false, true}); }

const fs::path& benchDir() {
  static const fs::path dir = [] {
    const fs::path d = fs::temp_directory_path() / "veltra_bench_exchange";
    fs::create_directories(d);
    return d;
  }();
  return dir;
}

// The database of kGames games, made once and kept between runs.
TVeltraDB& database() {
  static TVeltraDB db;
  if (db.DBOpened) return db;
  const std::string path = (benchDir() / "games.vmd").string();
  if (!OpenDatabase(path, db, false) || db.DBSize != kGames) {
    if (db.DBOpened) CloseDatabase(db);
    CreateDatabase(path, db);
    for (int i = 0; i < kGames; ++i) {
      TGame g = randomGame(i % 2 ? kInternational : kRussian, static_cast<uint32_t>(i + 1), 80);
      WriteGame(g, 0, db, false);
    }
    SaveDBNames(db);
    CloseDatabase(db);
    OpenDatabase(path, db, false);
  }
  return db;
}

std::vector<int32_t> allGames(int32_t n) {
  std::vector<int32_t> v(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) v[static_cast<size_t>(i)] = i + 1;
  return v;
}

void BM_ExportPdn100k(benchmark::State& state) {
  TVeltraDB& db = database();
  const auto numbers = allGames(db.DBSize);
  const std::string out = (benchDir() / "export.pdn").string();
  for (auto _ : state) {
    fs::remove(out);
    std::string error;
    if (!ExportPdnGames(db, numbers, out, error)) state.SkipWithError(error.c_str());
  }
  state.counters["games"] = static_cast<double>(numbers.size());
  state.counters["MB"] = static_cast<double>(fs::file_size(out)) / 1e6;
  state.counters["games/s"] = benchmark::Counter(static_cast<double>(numbers.size()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ExportPdn100k)->Unit(benchmark::kSecond)->Iterations(1);

void BM_ExportRtf100k(benchmark::State& state) {
  TVeltraDB& db = database();
  const auto numbers = allGames(db.DBSize);
  const std::string out = (benchDir() / "export.rtf").string();
  for (auto _ : state) {
    std::string error;
    if (!ExportRtfGames(db, numbers, out, TRtfStyle(), error)) state.SkipWithError(error.c_str());
  }
  state.counters["MB"] = static_cast<double>(fs::file_size(out)) / 1e6;
  state.counters["games/s"] = benchmark::Counter(static_cast<double>(numbers.size()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ExportRtf100k)->Unit(benchmark::kSecond)->Iterations(1);

fs::path publicCollections() {
  if (const char* env = std::getenv("VELTRA_PDN_DIR")) return env;
  const fs::path source = fs::path(__FILE__).parent_path().parent_path();
  for (const fs::path& p : {source / ".." / "shared" / "data" / "pdn", source / ".." / ".." / "shared" / "data" / "pdn"})
    if (fs::is_directory(p)) return p;
  return {};
}

void BM_ImportPublicCollections(benchmark::State& state) {
  const fs::path dir = publicCollections();
  if (dir.empty()) {
    state.SkipWithError("no public PDN collections (set VELTRA_PDN_DIR)");
    return;
  }
  std::vector<std::string> files;
  uint64_t bytes = 0;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    if (e.is_regular_file() && e.path().extension() == ".pdn") {
      files.push_back(e.path().string());
      bytes += e.file_size();
    }
  }
  int64_t games = 0, unreadable = 0;
  for (auto _ : state) {
    games = unreadable = 0;
    TVeltraDB db;
    CreateDatabase((benchDir() / "import.vmd").string(), db);
    for (const std::string& f : files) {
      const TImportResult r = ImportPdnFile(f, db, kRussian);
      games += r.games;
      unreadable += r.unreadable;
    }
    CloseDatabase(db);
  }
  state.counters["files"] = static_cast<double>(files.size());
  state.counters["games"] = static_cast<double>(games);
  state.counters["unreadable"] = static_cast<double>(unreadable);
  state.counters["MB"] = static_cast<double>(bytes) / 1e6;
  state.counters["games/s"] = benchmark::Counter(static_cast<double>(games), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ImportPublicCollections)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TextToPdn(benchmark::State& state) {
  std::string text;
  for (int i = 0; i < 20000; ++i) {
    text += "Ivanov - Petrov Moscow 1985 1:0 c3d4 f6g5\n";
    text += "1.c3-d4 f6-g5 2.b2-c3 g7-f6 3.c3-b4 b6-a5 4.d4-c5 d6xb4 5.a3xc5 f6-e5\n";
  }
  for (auto _ : state) benchmark::DoNotOptimize(TextToPdn(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_TextToPdn)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
