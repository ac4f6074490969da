#include "ui/board_widget.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

namespace veltra {

TBoardWidget::TBoardWidget(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFixedSize(size_, size_);
  Redraw();
}

void TBoardWidget::SetScene(const TBoardScene& scene) {
  const bool samePosition = scene.Cells == scene_.Cells && scene.Variant == scene_.Variant;
  const int dragged = scene_.Dragged;
  scene_ = scene;
  // A new position ends a drag; the same one (its marks drawn again) keeps it.
  if (dragging_ && samePosition) {
    scene_.Dragged = dragged;
  } else {
    dragging_ = false;
    if (!samePosition) pressSquare_ = 0;
  }
  Redraw();
}

void TBoardWidget::SetLook(const TBoardLook& look) {
  look_ = look;
  Redraw();
}

void TBoardWidget::SetBoardSize(int size) {
  size = std::max(size, 1);
  if (size == size_) return;
  size_ = size;
  setFixedSize(size_, size_);
  Rescale();
}

int TBoardWidget::devicePixels() const { return qRound(size_ * std::max<qreal>(1, devicePixelRatioF())); }

void TBoardWidget::Redraw() {
  PaintBoardCanvas(canvas_, scene_, look_, pieces_, std::max(kBoardCanvas, devicePixels()));
  Rescale();
}

void TBoardWidget::Rescale() {
  // The picture has the board's device pixels (twice its size on a screen
  // of device pixel ratio 2). A board of up to 920 of them is the 920 canvas
  // scaled down; a larger one is painted at its own size, never enlarged.
  const qreal dpr = std::max<qreal>(1, devicePixelRatioF());
  const int pixels = devicePixels();
  if (canvas_.width() != std::max(kBoardCanvas, pixels)) {
    Redraw();
    return;
  }
  shown_ = pixels == canvas_.width()
               ? canvas_
               : canvas_.scaled(pixels, pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  shown_.setDevicePixelRatio(dpr);
  update();
}

void TBoardWidget::paintEvent(QPaintEvent*) {
  // Moved to a screen of another pixel density: the picture is made again.
  if (shown_.devicePixelRatio() != std::max<qreal>(1, devicePixelRatioF())) Rescale();
  QPainter p(this);
  p.drawImage(0, 0, shown_);
  if (!dragging_) return;
  // The dragged piece under the pointer, at the size it has on the board.
  const int code = scene_.Cells[pressSquare_ - 1];
  const bool drawnWhite = (code > 0) != scene_.SideZeroBlack;
  const bool king = code == 2 || code == -2;
  const int slot = drawnWhite ? (king ? TPiecePictures::WhiteKing : TPiecePictures::WhiteMan)
                              : (king ? TPiecePictures::BlackKing : TPiecePictures::BlackMan);
  const TBoardGeometry g = BoardGeometryFor(scene_.Variant, scene_.Jamaican);
  const int size = std::max(1, g.Cell * size_ / kBoardCanvas * 88 / 100);
  // Taken at the device pixels, as the pieces on the board.
  const qreal dpr = std::max<qreal>(1, devicePixelRatioF());
  QImage piece = pieces_.Scaled(slot, qRound(size * dpr));
  piece.setDevicePixelRatio(dpr);
  p.drawImage(dragAt_.x() - size / 2, dragAt_.y() - size / 2, piece);
}

int TBoardWidget::squareAt(const QPoint& at) const {
  const TBoardGeometry g = BoardGeometryFor(scene_.Variant, scene_.Jamaican);
  return PressToSquare(g, at.x(), at.y(), size_, scene_.Reversed);
}

void TBoardWidget::mouseMoveEvent(QMouseEvent* event) {
  if (pressSquare_ == 0 || !(event->buttons() & Qt::LeftButton)) return;
  dragAt_ = event->position().toPoint();
  if (!dragging_ && (dragAt_ - pressAt_).manhattanLength() < QApplication::startDragDistance()) return;
  if (!dragging_) {
    dragging_ = true;
    scene_.Dragged = pressSquare_;
    Redraw();
  }
  update();
}

void TBoardWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const bool dropped = dragging_;
  const int from = pressSquare_;
  endDrag();
  if (!dropped) return;
  const int square = squareAt(event->position().toPoint());
  if (square > 0 && square != from) emit squarePressed(square, kButtonLeft);
}

void TBoardWidget::endDrag() {
  pressSquare_ = 0;
  if (!dragging_) return;
  dragging_ = false;
  scene_.Dragged = 0;
  Redraw();
}

void TBoardWidget::mousePressEvent(QMouseEvent* event) {
  int button = -1;
  switch (event->button()) {
    case Qt::LeftButton: button = kButtonLeft; break;
    case Qt::RightButton: button = kButtonRight; break;
    case Qt::MiddleButton: button = kButtonMiddle; break;
    default: return;
  }
  const QPoint at = event->position().toPoint();
  const int square = squareAt(at);
  endDrag();
  if (square <= 0) return;
  // A left press on a piece may start a drag of it.
  const int code = scene_.Cells[square - 1];
  if (dragEnabled_ && button == kButtonLeft && code >= -2 && code <= 2 && code != 0) {
    pressSquare_ = square;
    pressAt_ = at;
  }
  emit squarePressed(square, button);
}

void TBoardWidget::wheelEvent(QWheelEvent* event) {
  // One step per notch (120 units); a touchpad sends smaller amounts.
  wheelRest_ += event->angleDelta().y();
  while (wheelRest_ >= 120) {
    wheelRest_ -= 120;
    emit wheelStep(-1);
  }
  while (wheelRest_ <= -120) {
    wheelRest_ += 120;
    emit wheelStep(1);
  }
  event->accept();
}

}  // namespace veltra
