// HTML export speed: a framed site and a plain page of 1,000 games (Russian
// and International, 80 plies of random legal moves, a variation and
// comments in each, a diagram comment in every tenth game), written with
// their GIF pictures by the built-in raster.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "app/diagram.h"
#include "app/html_export.h"
#include "rules/movegen.h"

#include "random_games.h"

namespace {

using namespace veltra;

TGame randomGame(TypeOfGame t, uint32_t seed, int plies) { return bench::RandomGame(t, seed, plies, {true, false}); }

const std::vector<TGame>& games() {
  static const std::vector<TGame> all = [] {
    std::vector<TGame> v;
    for (uint32_t i = 0; i < 1000; ++i) v.push_back(randomGame(i % 2 ? kInternational : kRussian, i + 1, 80));
    return v;
  }();
  return all;
}

void writeSite(benchmark::State& state, bool javaScript) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("veltra_bench_html_" + std::to_string(::getpid()));
  THtmlexportparams params;
  params.JavaScript = javaScript;
  params.Title = "Bench";
  games();
  for (auto _ : state) {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    THtmlSite site((dir / "site").string(), params, HtmlStyleFromSettings(params));
    bool ok = site.Begin();
    for (const TGame& g : games()) ok = ok && site.AddGame(g);
    ok = ok && site.End();
    if (!ok) state.SkipWithError(site.Error().c_str());
  }
  state.counters["games"] = benchmark::Counter(static_cast<double>(games().size() * state.iterations()),
                                               benchmark::Counter::kIsRate);
  std::filesystem::remove_all(dir);
}

void BM_HtmlFramedSite1000(benchmark::State& state) { writeSite(state, true); }
void BM_HtmlPlainPage1000(benchmark::State& state) { writeSite(state, false); }
BENCHMARK(BM_HtmlFramedSite1000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_HtmlPlainPage1000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DiagramGif(benchmark::State& state) {
  const TBrd cells = StartPosition(kInternational);
  const int size = static_cast<int>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(EncodeGif(DrawDiagram(cells, kInternational, false, size)));
}
BENCHMARK(BM_DiagramGif)->Arg(230)->Arg(920)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
