// Responsiveness of the main window while the engine analyses: the real
// main window (offscreen unless QT_QPA_PLATFORM says otherwise) analyses a
// middle-game position without limit, with the search on every core, while
// a 25 ms timer on the user-interface thread, beside the window's own,
// records when it fires. Reported: how late the ticks come (median, 99th
// percentile and worst, milliseconds) over the run, the longest run of the
// window's tick duties, and how long STOP takes until the worker has ended
// and the button says "Start!" again.
//
//   bench_window_ticks --benchmark_filter='/60'   a minute of analysis
//   bench_window_ticks --benchmark_filter='/5'    a quick look
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <thread>
#include <vector>

#include "app/engine_setup.h"
#include "app/language.h"
#include "app/move_input.h"
#include "app/program_folder.h"
#include "engine/engine_file.h"
#include "engine/search/hash.h"
#include "ui/main_window.h"

namespace veltra {
namespace {

// Message boxes and questions answer at once; nothing is shown.
class SilentServices : public TUiServices {
 public:
  void ShowInformation(const std::string&) override {}
  void ShowError(const std::string&) override {}
  bool AskYesNo(const std::string&) override { return false; }
  TAnswer AskYesNoCancel(const std::string&) override { return TAnswer::No; }
  std::string ClipboardText() override { return std::string(); }
  void SetClipboardText(const std::string&) override {}
  bool OpenWithDefaultProgram(const std::string&) override { return false; }
  void PlayMoveSound() override {}
};

bool prepareEngine() {
  ResetLanguage();
  Settings = DefaultSettings(ProgramFolder);
  Settings.Learning = false;
  Settings.UseLearning = false;
  Settings.ThreadsCount = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  ApplyEngineSettings(Settings);
  AllocateMainHash(64);
  MakeEngineHooks().PrepareVariant(kRussian);
  std::string name = "Russian.eng";
  return ReadEngine(EnginePath(ExecutableFolder(), kRussian, name), VariantEngines[kRussian].EvalFunc) ==
         EngineReadStatus::Read;
}

void BM_TickRhythmDuringAnalysis(benchmark::State& state) {
  if (!prepareEngine()) {
    state.SkipWithError("no engine parameter file beside the program");
    return;
  }
  SilentServices services;
  for (auto _ : state) {
    TMainWindow window(&services);
    window.SetCloseSequence(false);
    window.resize(1000, 700);
    window.show();
    TGameWindow& logic = window.Window();
    logic.NewGame(0);
    // Twelve moves into the game: a position with work for the engine.
    for (int i = 0; i < 12; ++i) {
      TMoveList list;
      const int count = LegalMoves(logic.Game().CurBoard, logic.Game().SideToMove, kRussian, list);
      if (count == 0) break;
      logic.PlayUserMove(list[i % count]);
    }
    logic.ToggleExtendedAnalysis();
    logic.Compute();

    std::vector<double> intervals;  // milliseconds between two ticks
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    QTimer probe;
    probe.setInterval(25);
    // The probe also runs the window's tick duties itself, to see how long
    // they take on this thread (they are the only work the window does).
    double tickWorst = 0;
    QObject::connect(&probe, &QTimer::timeout, [&] {
      const qint64 now = clock.nsecsElapsed();
      intervals.push_back((now - last) / 1e6);
      last = now;
      logic.Tick();
      tickWorst = std::max(tickWorst, (clock.nsecsElapsed() - now) / 1e6);
    });
    probe.start();
    const qint64 runNs = state.range(0) * 1000000000LL;
    while (clock.nsecsElapsed() < runNs) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    probe.stop();

    // STOP: until the worker has ended and the window shows "Start!".
    auto* stop = window.findChild<QPushButton*>(QStringLiteral("stop"));
    const qint64 pressed = clock.nsecsElapsed();
    stop->click();
    qint64 idle = 0;
    while (stop->text() != QStringLiteral("Start!") && clock.nsecsElapsed() - pressed < 10000000000LL) {
      if (idle == 0 && logic.EngineIdle.IsSet()) idle = clock.nsecsElapsed();
      QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    const qint64 shown = clock.nsecsElapsed();
    if (idle == 0) idle = shown;

    // How late each tick came: its interval beyond 25 ms (an early tick of
    // the coarse timer counts as on time).
    std::vector<double> late;
    for (double ms : intervals) late.push_back(std::max(0.0, ms - 25.0));
    std::sort(late.begin(), late.end());
    std::sort(intervals.begin(), intervals.end());
    const auto at = [](const std::vector<double>& v, size_t permille) {
      return v.empty() ? 0.0 : v[std::min(v.size() - 1, v.size() * permille / 1000)];
    };
    state.counters["ticks"] = static_cast<double>(late.size());
    state.counters["interval_median_ms"] = at(intervals, 500);
    state.counters["late_median_ms"] = at(late, 500);
    state.counters["late_p99_ms"] = at(late, 990);
    state.counters["late_worst_ms"] = late.empty() ? 0.0 : late.back();
    state.counters["tick_worst_ms"] = tickWorst;
    state.counters["stop_to_idle_ms"] = (idle - pressed) / 1e6;
    state.counters["stop_to_start_button_ms"] = (shown - pressed) / 1e6;
    state.counters["search_threads"] = Settings.ThreadsCount;
  }
}
BENCHMARK(BM_TickRhythmDuringAnalysis)->Arg(5)->Arg(60)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace veltra

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  veltra::ProgramFolder = veltra::ExecutableFolder();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
