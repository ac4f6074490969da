// The board picture: painting the whole 920 x 920 canvas (squares, last-move
// highlight, coordinates, pieces) and scaling it to the shown board size.
// Runs offscreen unless QT_QPA_PLATFORM says otherwise.
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include "ui/board_painter.h"

namespace veltra {
namespace {

TBoardScene scene(TypeOfGame v) {
  TBoardScene s;
  s.Variant = v;
  s.Cells = StartPosition(v);
  s.Highlight = {9, 13};
  return s;
}

void BM_PaintCanvas(benchmark::State& state) {
  const TBoardScene s = scene(static_cast<TypeOfGame>(state.range(0)));
  TBoardLook look;
  look.ShowCoords = true;
  TPiecePictures pieces;
  QImage canvas;
  for (auto _ : state) {
    PaintBoardCanvas(canvas, s, look, pieces);
    benchmark::DoNotOptimize(canvas.constBits());
  }
}
BENCHMARK(BM_PaintCanvas)->Arg(kRussian)->Arg(kInternational)->Arg(kCanadian)->Unit(benchmark::kMillisecond);

void BM_ScaleToBoardSize(benchmark::State& state) {
  TPiecePictures pieces;
  QImage canvas;
  PaintBoardCanvas(canvas, scene(kInternational), TBoardLook{}, pieces);
  const int size = static_cast<int>(state.range(0));
  for (auto _ : state) {
    QImage shown = canvas.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    benchmark::DoNotOptimize(shown.constBits());
  }
}
BENCHMARK(BM_ScaleToBoardSize)->Arg(300)->Arg(600)->Arg(800)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace veltra

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
