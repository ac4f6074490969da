// The engine's arrows over the pieces: a bold translucent green arrow for
// the best move, a thinner blue one for the next best, a red one for the
// opponent's threat. A capture's arrow bends at each landing square.
#include <QPainterPath>
#include <cmath>

#include "ui/board_painter.h"

namespace veltra {
namespace {

void paintArrow(QPainter& p, const std::vector<TArrowPoint>& path, double width, const QColor& colour) {
  if (path.size() < 2) return;
  // The shaft stops short of the last centre where the head begins.
  const TArrowPoint& a = path[path.size() - 2];
  const TArrowPoint& b = path.back();
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double len = std::hypot(dx, dy);
  if (len < 1) return;
  const double ux = dx / len, uy = dy / len;
  const double head = width * 2.6;
  QPainterPath shaft(QPointF(path[0].x, path[0].y));
  for (size_t i = 1; i + 1 < path.size(); ++i) shaft.lineTo(path[i].x, path[i].y);
  const QPointF base(b.x - ux * head, b.y - uy * head);
  shaft.lineTo(base);
  p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  p.drawPath(shaft);
  const QPointF left(base.x() - uy * head * 0.75, base.y() + ux * head * 0.75);
  const QPointF right(base.x() + uy * head * 0.75, base.y() - ux * head * 0.75);
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  p.drawPolygon(QPolygonF({QPointF(b.x, b.y), left, right}));
  // A dot on each landing square of a capture.
  for (size_t i = 1; i + 1 < path.size(); ++i) p.drawEllipse(QPointF(path[i].x, path[i].y), width * 0.9, width * 0.9);
}

}  // namespace

void PaintBoardArrows(QPainter& p, const TBoardGeometry& g, const TBoardScene& scene) {
  if (scene.Arrows.empty()) return;
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  const int squares = Rules(scene.Variant).SquareCount;
  // The threat and the second move first, so the best move lies on top.
  for (int pass = 0; pass < 3; ++pass) {
    for (const TBoardArrow& arrow : scene.Arrows) {
      const int order = arrow.Kind == TArrowKind::Threat ? 0 : arrow.Kind == TArrowKind::Second ? 1 : 2;
      if (order != pass) continue;
      if (std::any_of(arrow.Squares.begin(), arrow.Squares.end(), [&](int s) { return s < 1 || s > squares; })) continue;
      const double width = g.Cell * (arrow.Kind == TArrowKind::Best ? 0.16 : 0.09);
      const QColor colour = arrow.Kind == TArrowKind::Best     ? QColor(40, 170, 60, 200)
                            : arrow.Kind == TArrowKind::Second ? QColor(40, 110, 220, 180)
                                                               : QColor(220, 40, 40, 190);
      paintArrow(p, ArrowPath(g, arrow.Squares, scene.Reversed), width, colour);
    }
  }
  p.restore();
}

}  // namespace veltra
