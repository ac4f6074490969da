// Drawing a position on the 920 x 920 board canvas.
//
// The painter knows nothing of windows: it takes what to show (variant,
// cells, orientation, the squares of the last move) and how to show it
// (square colours, coordinates, piece pictures, blind play) and fills a
// canvas image. The board widget shows that canvas scaled; the benchmark and
// any small preview of a position use the same painter. The canvas may also
// be painted with more pixels than 920 (a board shown larger than that on a
// high-density screen): everything is laid out on the 920 grid and drawn
// scaled, pieces from their pictures at the device size, so nothing is
// enlarged from a smaller picture.
//
// Coordinates are letters and numbers along the edges on the algebraic
// boards and the square numbers inside the squares on the numbered ones;
// their text is sized on the canvas, so it scales with the board and stays
// readable at the usual board sizes.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <array>
#include <string>
#include <vector>

#include "app/board_arrows.h"
#include "app/board_geometry.h"
#include "rules/board.h"

namespace veltra {

// The four piece pictures in the slot order of the settings: black king,
// black man, white man, white king. A bitmap read from a file treats the
// colour of its bottom-left pixel as transparent; an SVG file (name ending
// in .svg) is a scalable picture, drawn afresh at each size it is shown at,
// with its own transparency. The built-in pictures stay in a slot whose file
// cannot be read.
class TPiecePictures {
 public:
  enum Slot { BlackKing = 0, BlackMan = 1, WhiteMan = 2, WhiteKing = 3 };

  TPiecePictures();  // the built-in pictures
  // Replaces a slot with the picture in `path`; false (slot unchanged) when
  // the file cannot be read as a picture.
  bool Load(int slot, const std::string& path);
  // Whether a slot holds a scalable picture.
  bool Scalable(int slot) const { return slot >= 0 && slot < 4 && !svg_[slot].isEmpty(); }
  // The picture of a slot at `size` x `size` pixels (kept until the next
  // size or picture change).
  const QImage& Scaled(int slot, int size) const;

 private:
  void Set(int slot, QImage picture);
  std::array<QImage, 4> original_;
  std::array<QByteArray, 4> svg_;  // the SVG text of a scalable picture
  mutable std::array<QImage, 4> scaled_;
};

// What the board shows.
struct TBoardScene {
  TypeOfGame Variant = kRussian;
  TBrd Cells{};                 // cell codes of internal squares 1..72 in elements 0..71
  bool Reversed = false;        // White's side at the top
  bool Jamaican = false;        // Pool board mirrored
  bool SideZeroBlack = false;   // side 0 drawn with the black pictures (English, Pool)
  std::vector<int> Highlight;   // squares of the last move
  int Selected = 0;             // the piece the user has picked up (0: none)
  std::vector<int> Targets;     // where it can go: marked with a dot
  int Dragged = 0;              // the piece being dragged: not drawn on its square
  std::vector<TBoardArrow> Arrows;  // the engine's moves, drawn over the pieces
};

// How the board is drawn.
struct TBoardLook {
  QColor Dark = QColor(64, 128, 128);
  QColor Light = QColor(227, 240, 240);
  QColor Window = QColor(240, 240, 240);  // margin and the bands of the 10x8 board
  QColor Highlight = QColor(214, 170, 60);
  QColor Text = Qt::black;                // coordinates
  QColor Select = QColor(250, 220, 60);   // frame of the selected piece, dots of its targets
  bool ShowCoords = false;
  bool Blind = false;                     // no pieces
};

// Fills `canvas` (made `pixels` x `pixels` when it is not) with the scene,
// laid out on the 920 x 920 grid and drawn scaled to the canvas.
void PaintBoardCanvas(QImage& canvas, const TBoardScene& scene, const TBoardLook& look,
                      const TPiecePictures& pieces, int pixels = kBoardCanvas);

// Draws the scene's arrows on the canvas (arrow_painter.cpp).
void PaintBoardArrows(QPainter& p, const TBoardGeometry& g, const TBoardScene& scene);

}  // namespace veltra
