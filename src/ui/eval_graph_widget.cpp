#include "ui/eval_graph_widget.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "ui/qt_convert.h"

namespace veltra {

TEvalGraphWidget::TEvalGraphWidget(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("evalGraph"));
  setMinimumHeight(80);
  setCursor(Qt::PointingHandCursor);
}

void TEvalGraphWidget::SetGame(const TGame& game) {
  std::vector<TGraphPoint> points = EvalGraphPoints(game);
  // The current move is the main-line move at or above the position shown.
  int current = -1;
  for (int32_t node = game.CurMovPos; node != 0 && current < 0; node = game.Moves[node].parent) {
    for (size_t i = 0; i < points.size(); ++i) {
      if (points[i].node == node) current = static_cast<int>(i);
    }
  }
  const bool same = current == current_ && points.size() == points_.size() &&
                    std::equal(points.begin(), points.end(), points_.begin(), [](const TGraphPoint& a, const TGraphPoint& b) {
                      return a.node == b.node && a.known == b.known && a.value == b.value && a.mark == b.mark;
                    });
  if (same) return;
  points_ = std::move(points);
  current_ = current;
  update();
}

namespace {

// The colour `share` of the way from `a` to `b`.
QColor mixed(const QColor& a, const QColor& b, double share) {
  return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * share),
                          static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * share),
                          static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * share));
}

}  // namespace

void TEvalGraphWidget::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const TGraphLayout g{width(), height(), static_cast<int>(points_.size())};
  // The ground and the lines from the window's palette, light or dark; the
  // two sides' areas and the curve keep their own colours.
  const QColor base = palette().color(QPalette::Base);
  const QColor ink = palette().color(QPalette::Text);
  p.fillRect(rect(), base);
  p.setPen(mixed(base, ink, 0.15));
  for (int v : {-200, -100, 100, 200}) p.drawLine(QPointF(0, g.Y(v)), QPointF(width(), g.Y(v)));
  const double zero = g.Y(0);
  if (!HasEvalGraph(points_)) {
    p.setPen(palette().color(QPalette::PlaceholderText));
    p.drawText(rect(), Qt::AlignCenter, LangQ(343));
    return;
  }
  // Each run of moves with values: the area above the zero line light, below dark, and the curve.
  for (size_t i = 0; i < points_.size();) {
    if (!points_[i].known) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end + 1 < points_.size() && points_[end + 1].known) ++end;
    QPolygonF curve;
    for (size_t k = i; k <= end; ++k) curve << QPointF(g.X(static_cast<int>(k)), g.Y(points_[k].value));
    QPolygonF outline;
    outline << QPointF(g.X(static_cast<int>(i)), zero) << curve << QPointF(g.X(static_cast<int>(end)), zero);
    QPainterPath area;
    area.addPolygon(outline);
    area.closeSubpath();
    p.save();
    p.setClipRect(QRectF(0, 0, width(), zero));
    p.fillPath(area, QColor(0xA9, 0xC4, 0xDE));
    p.setClipRect(QRectF(0, zero, width(), height() - zero));
    p.fillPath(area, QColor(0x4F, 0x63, 0x77));
    p.restore();
    p.setPen(QPen(QColor(0x17, 0x36, 0x5C), 2));
    if (curve.size() > 1) p.drawPolyline(curve);
    i = end + 1;
  }
  p.setPen(mixed(base, ink, 0.45));
  p.drawLine(QPointF(0, zero), QPointF(width(), zero));
  // Moves without a value: a dotted line from the value before to the one after.
  p.setPen(QPen(mixed(base, ink, 0.35), 1, Qt::DotLine));
  for (size_t i = 0, last = points_.size(); i < points_.size(); ++i) {
    if (!points_[i].known) continue;
    if (last < points_.size() && i > last + 1) {
      p.drawLine(QPointF(g.X(static_cast<int>(last)), g.Y(points_[last].value)), QPointF(g.X(static_cast<int>(i)), g.Y(points_[i].value)));
    }
    last = i;
  }
  if (current_ >= 0) {
    p.setPen(QPen(QColor(0xE0, 0x70, 0x00), 2));
    p.drawLine(QPointF(g.X(current_), 0), QPointF(g.X(current_), height()));
  }
  p.setPen(Qt::NoPen);
  for (size_t i = 0; i < points_.size(); ++i) {
    const TGraphPoint& pt = points_[i];
    const QPointF at(g.X(static_cast<int>(i)), pt.known ? g.Y(pt.value) : zero);
    const bool single = pt.known && (i == 0 || !points_[i - 1].known) && (i + 1 == points_.size() || !points_[i + 1].known);
    if (pt.decided || single) {
      p.setBrush(QColor(0x17, 0x36, 0x5C));
      p.drawRect(QRectF(at.x() - 2.5, at.y() - 2.5, 5, 5));
    }
    if (pt.mark != 5 && pt.mark != 6) continue;
    p.setBrush(pt.mark == 6 ? QColor(0xD0, 0x20, 0x20) : QColor(0xF0, 0xA0, 0x00));
    p.drawEllipse(at, 4, 4);
    QFont f = font();
    f.setBold(true);
    p.setFont(f);
    p.setPen(pt.mark == 6 ? QColor(0xD0, 0x20, 0x20) : QColor(0xB0, 0x70, 0x00));
    const double y = at.y() < height() / 2.0 ? at.y() + 16 : at.y() - 7;
    p.drawText(QPointF(at.x() - 4, y), pt.mark == 6 ? QStringLiteral("??") : QStringLiteral("?"));
    p.setPen(Qt::NoPen);
  }
}

void TEvalGraphWidget::mousePressEvent(QMouseEvent* event) {
  const TGraphLayout g{width(), height(), static_cast<int>(points_.size())};
  const int i = g.MoveAt(event->position().x());
  if (i >= 0 && MovePressed) MovePressed(points_[static_cast<size_t>(i)].node);
}

}  // namespace veltra
