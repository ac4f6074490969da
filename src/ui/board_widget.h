// The board picture of the main window.
//
// The position is painted once into the 920 x 920 canvas whenever it changes
// and shown scaled smoothly to `BoardSize` x `BoardSize` pixels; a board with
// more device pixels than 920 (large, or on a high-density screen) is
// painted at its device size instead. A mouse
// press is mapped to a square through the board geometry and reported with
// its button; presses outside the playing area or on light squares are
// dropped here. A piece can also be dragged: the left press on it counts as
// the first press, the piece follows the pointer, and releasing it on
// another square counts as the press there.
#pragma once

#include <QImage>
#include <QWidget>

#include "ui/board_painter.h"

namespace veltra {

class TBoardWidget : public QWidget {
  Q_OBJECT

 public:
  explicit TBoardWidget(QWidget* parent = nullptr);

  // The position and how to draw it; each repaints the canvas.
  void SetScene(const TBoardScene& scene);
  void SetLook(const TBoardLook& look);
  TPiecePictures& Pieces() { return pieces_; }
  void PiecesChanged() { Redraw(); }

  // Pieces can be dragged (not in the set-up mode, where presses edit squares).
  void SetDragEnabled(bool on) { dragEnabled_ = on; }

  // The side of the shown picture in pixels.
  void SetBoardSize(int size);
  int BoardSize() const { return size_; }

  const TBoardScene& Scene() const { return scene_; }
  const TBoardLook& Look() const { return look_; }
  const QImage& Canvas() const { return canvas_; }
  const QImage& Shown() const { return shown_; }

  QSize sizeHint() const override { return QSize(size_, size_); }

 signals:
  // A press on a playable square: internal square number, button 0 left,
  // 1 right, 2 middle.
  void squarePressed(int square, int button);
  // The mouse wheel over the board: -1 a step back (wheel up), +1 forward.
  void wheelStep(int step);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void Redraw();
  void Rescale();
  int devicePixels() const;  // the side of the shown picture in device pixels
  int squareAt(const QPoint& at) const;
  void endDrag();

  TBoardScene scene_;
  TBoardLook look_;
  TPiecePictures pieces_;
  QImage canvas_;
  QImage shown_;
  int size_ = kBoardCanvas;
  int wheelRest_ = 0;  // wheel movement not yet turned into steps
  // A left press on a piece that may become a drag.
  int pressSquare_ = 0;
  QPoint pressAt_;
  bool dragging_ = false;
  bool dragEnabled_ = true;
  QPoint dragAt_;
};

}  // namespace veltra
