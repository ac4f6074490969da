#include "ui/board_widget.h"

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
  scene_ = scene;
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

void TBoardWidget::Redraw() {
  PaintBoardCanvas(canvas_, scene_, look_, pieces_);
  Rescale();
}

void TBoardWidget::Rescale() {
  // On a high-density screen the picture is scaled to the device pixels, so
  // that pieces and arrows stay sharp.
  const qreal dpr = std::max<qreal>(1, devicePixelRatioF());
  const int pixels = qRound(size_ * dpr);
  shown_ = pixels == kBoardCanvas ? canvas_
                                  : canvas_.scaled(pixels, pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  shown_.setDevicePixelRatio(dpr);
  update();
}

void TBoardWidget::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawImage(0, 0, shown_);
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
  const TBoardGeometry g = BoardGeometryFor(scene_.Variant, scene_.Jamaican);
  const int square = PressToSquare(g, at.x(), at.y(), size_, scene_.Reversed);
  if (square > 0) emit squarePressed(square, button);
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
