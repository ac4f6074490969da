// The database window: opening it on a database and painting the first page
// of the list, for a database of 1,000 games and for the large database of
// bench_db_search (VELTRA_BENCH_DB, or the one it generated in the temporary
// folder); the time should not grow with the database. Also a page of the
// list scrolled to the end. Runs offscreen unless QT_QPA_PLATFORM says
// otherwise. With VELTRA_BENCH_PNG=FILE the window's picture is saved.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "database/db_access.h"
#include "game/pdn_reader.h"
#include "ui/db/db_form.h"
#include "ui/db/db_panel.h"
#include "ui/db/search_dialog.h"

namespace veltra {
namespace {

namespace fs = std::filesystem;

std::string smallDatabase() {
  const fs::path path = fs::temp_directory_path() / "veltra-bench-small" / "small.vmd";
  if (DatabaseExists(path.string())) return path.string();
  fs::create_directories(path.parent_path());
  TVeltraDB db;
  CreateDatabase(path.string(), db);
  for (int i = 1; i <= 1000; ++i) {
    TGame g;
    ClearGame(g, kRussian);
    ReadPdnGame({}, "1. c3-d4 f6-g5 2. g3-h4 g7-f6 *", g, kRussian);
    g.WhiteName = "White " + std::to_string(i);
    g.BlackName = "Black " + std::to_string(i);
    g.Tournament = "Cup " + std::to_string(i % 50);
    WriteGame(g, 0, db, false);
  }
  CloseDatabase(db);
  return path.string();
}

std::string largeDatabase() {
  if (const char* own = std::getenv("VELTRA_BENCH_DB")) return own;
  return (fs::temp_directory_path() / "veltra-bench-big" / "big.vmd").string();
}

// Opening the database in the window and painting the window once.
void BM_OpenAndPaintFirstPage(benchmark::State& state) {
  const std::string path = state.range(0) == 0 ? smallDatabase() : largeDatabase();
  if (!DatabaseExists(path)) {
    state.SkipWithError("no large database: run bench_db_search first");
    return;
  }
  TDatabaseForm form;
  form.resize(1200, 800);
  QImage picture(form.size(), QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    form.OpenDatabaseFile(path);
    QPainter p(&picture);
    form.render(&p);
  }
  state.counters["games"] = MainDatabase.DBSize;
  if (const char* png = std::getenv("VELTRA_BENCH_PNG")) {
    picture.save(QString::fromLocal8Bit(png));
    // The search dialog with its position part, beside it.
    TFSearch& search = form.SearchDialog();
    search.Prepare();
    search.PositionBox()->setChecked(true);
    search.adjustSize();
    QImage dialog(search.size(), QImage::Format_ARGB32_Premultiplied);
    QPainter p(&dialog);
    search.render(&p);
    dialog.save(QString::fromLocal8Bit(png) + QStringLiteral(".search.png"));
  }
  CloseDatabase(MainDatabase);
}
BENCHMARK(BM_OpenAndPaintFirstPage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The last page: the scroll bar moved to its end, lines read and painted.
void BM_ScrollToEndAndPaint(benchmark::State& state) {
  const std::string path = state.range(0) == 0 ? smallDatabase() : largeDatabase();
  if (!DatabaseExists(path)) {
    state.SkipWithError("no large database: run bench_db_search first");
    return;
  }
  TDatabaseForm form;
  form.resize(1200, 800);
  form.OpenDatabaseFile(path);
  QImage picture(form.size(), QImage::Format_ARGB32_Premultiplied);
  QScrollBar* bar = form.Panel()->ScrollBar();
  bool end = false;
  for (auto _ : state) {
    bar->setValue(end ? 0 : bar->maximum());
    end = !end;
    QPainter p(&picture);
    form.Panel()->render(&p);
  }
  CloseDatabase(MainDatabase);
}
BENCHMARK(BM_ScrollToEndAndPaint)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace veltra

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
