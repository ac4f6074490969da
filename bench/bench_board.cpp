// The board picture: painting the whole 920 x 920 canvas (squares, last-move
// highlight, coordinates, pieces) and scaling it to the shown board size;
// painting it at the device size of a large board (1840 pixels: a board of
// 920 on a screen of device pixel ratio 2) with the bitmap and the scalable
// pieces; drawing a scalable piece afresh.
// Runs offscreen unless QT_QPA_PLATFORM says otherwise.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <string>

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

TPiecePictures scalablePieces() {
  TPiecePictures pieces;
  for (int slot = 0; slot < 4; ++slot) {
    static const char* names[4] = {"bk", "bs", "ws", "wk"};
    pieces.Load(slot, std::string(VELTRA_DATA_DIR) + "Pics/scalable/" + names[slot] + ".svg");
  }
  return pieces;
}

// Arguments: canvas pixels, 1 for the scalable pieces.
void BM_PaintCanvasAtSize(benchmark::State& state) {
  const TBoardScene s = scene(kInternational);
  TBoardLook look;
  look.ShowCoords = true;
  const TPiecePictures pieces = state.range(1) ? scalablePieces() : TPiecePictures();
  QImage canvas;
  for (auto _ : state) {
    PaintBoardCanvas(canvas, s, look, pieces, static_cast<int>(state.range(0)));
    benchmark::DoNotOptimize(canvas.constBits());
  }
}
BENCHMARK(BM_PaintCanvasAtSize)->Args({920, 0})->Args({920, 1})->Args({1840, 0})->Args({1840, 1})->Unit(benchmark::kMillisecond);

// A new board size: each piece picture is drawn again from its SVG.
void BM_ScalablePieceAtNewSize(benchmark::State& state) {
  const TPiecePictures pieces = scalablePieces();
  int size = 140;
  for (auto _ : state) {
    size = size == 140 ? 141 : 140;
    benchmark::DoNotOptimize(pieces.Scaled(TPiecePictures::WhiteKing, size).constBits());
  }
}
BENCHMARK(BM_ScalablePieceAtNewSize)->Unit(benchmark::kMicrosecond);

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
