// The game tree panel: laying out a 300-move game with 50 variations and 100
// comments (with the fixed-width measure and with the panel font's metrics),
// the longest game the tree holds, the whole rebuild as the panel does it,
// and painting the lines in view.
// Runs offscreen unless QT_QPA_PLATFORM says otherwise.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <random>

#include "ui/game_panel.h"

namespace veltra {
namespace {

constexpr int kPanelWidth = 330;
constexpr int kPanelHeight = 560;

TMove someMove(std::mt19937& rng) {
  std::uniform_int_distribution<int> square(1, 32);
  TMove m;
  m.mv[0] = static_cast<uint8_t>(square(rng));
  if (rng() % 8 == 0) {
    m.lt = 1;
    m.mv[1] = static_cast<uint8_t>(square(rng));
    m.mv[2] = static_cast<uint8_t>(square(rng));
  } else {
    m.mv[1] = static_cast<uint8_t>(square(rng));
  }
  return m;
}

// 300 moves, 50 variations of 2 to 12 moves, 100 comments of 20 to 120 characters.
TGame benchGame() {
  std::mt19937 rng(2024);
  TGame g;
  ClearGame(g, kRussian);
  std::vector<int32_t> mainLine{0};
  for (int i = 0; i < 300; ++i) mainLine.push_back(AppendMove(g, someMove(rng), mainLine.back(), true));
  for (int v = 0; v < 50; ++v) {
    int32_t node = mainLine[1 + rng() % 299];
    // Every fifth variation branches off another variation.
    if (v % 5 == 4) node = g.Header.LastMove - static_cast<int32_t>(rng() % 3);
    const int length = 2 + static_cast<int>(rng() % 11);
    node = AppendMove(g, someMove(rng), node, false);
    for (int i = 1; i < length; ++i) node = AppendMove(g, someMove(rng), node, true);
  }
  const std::string words = "The man on the long diagonal decides the game, and black cannot hold the draw here. ";
  for (int c = 0; c < 100; ++c) {
    const int32_t node = 1 + static_cast<int32_t>(rng() % g.Header.LastMove);
    const size_t length = 20 + rng() % 100;
    std::string text;
    while (text.size() < length) text += words;
    text.resize(length);
    (c % 4 == 0 ? g.CommentsBef : g.CommentsAft)[node] = text;
  }
  for (int i = 0; i < 40; ++i) SetMark(g, mainLine[1 + rng() % 299], 1 + i % 2, 1 + i % 6);
  g.CurMovPos = mainLine[250];
  return g;
}

// Lays the game out again and again with the measure.
void runLayout(benchmark::State& state, const TGame& g, const TTextMeasure& measure) {
  const TGameTreeOptions options = GameTreeOptions(Settings);
  TGameTree tree;
  for (auto _ : state) {
    tree.DoBuildGameTree(g, options, measure, kPanelWidth, kPanelHeight);
    benchmark::DoNotOptimize(tree.GameTreeSize());
  }
  state.counters["items"] = tree.GameTreeSize();
  state.counters["lines"] = tree.LastLine() + 1;
}

// The panel font of the settings (the font Qt finds for its name).
TQtTextMeasure panelMeasure() {
  QFont font(QString::fromStdString(Settings.GameFont.Name));
  font.setPointSize(Settings.GameFont.Size);
  return TQtTextMeasure(font);
}

void BM_LayoutFixedMeasure(benchmark::State& state) {
  runLayout(state, benchGame(), TFixedTextMeasure(7, 18, 8));
}
BENCHMARK(BM_LayoutFixedMeasure)->Unit(benchmark::kMillisecond);

void BM_LayoutFontMetrics(benchmark::State& state) { runLayout(state, benchGame(), panelMeasure()); }
BENCHMARK(BM_LayoutFontMetrics)->Unit(benchmark::kMillisecond);

// The longest game the tree holds, a comment at every move: cut at the item limit.
void BM_LayoutLongestGame(benchmark::State& state) {
  std::mt19937 rng(7);
  TGame g;
  ClearGame(g, kRussian);
  int32_t node = 0;
  for (int i = 1; i < kMaxGameMoves; ++i) {
    node = AppendMove(g, someMove(rng), node, true);
    g.CommentsAft[node] = "a short comment";
  }
  runLayout(state, g, panelMeasure());
}
BENCHMARK(BM_LayoutLongestGame)->Unit(benchmark::kMillisecond);

// The panel's rebuild: a new measure for the font, the layout, the scroll bar.
void BM_PanelDoBuildGameTree(benchmark::State& state) {
  const TGame g = benchGame();
  TGamePanel panel;
  panel.resize(kPanelWidth, kPanelHeight);
  for (auto _ : state) panel.DoBuildGameTree(g);
}
BENCHMARK(BM_PanelDoBuildGameTree)->Unit(benchmark::kMillisecond);

// Header and the lines in view into an image, as a paint event draws them.
void BM_PaintVisibleLines(benchmark::State& state) {
  const TGame g = benchGame();
  TGamePanel panel;
  panel.resize(kPanelWidth, kPanelHeight);
  panel.ReadGameHeader(g);
  panel.DoBuildGameTree(g);
  QImage image(panel.size(), QImage::Format_RGB32);
  for (auto _ : state) {
    QPainter painter(&image);
    panel.Paint(painter);
  }
  const auto [from, to] = panel.Tree().ItemsToDraw(panel.FirstLine());
  state.counters["items drawn"] = to - from;
}
BENCHMARK(BM_PaintVisibleLines)->Unit(benchmark::kMicrosecond);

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
