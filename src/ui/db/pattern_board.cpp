#include "ui/db/pattern_board.h"

#include <QCloseEvent>
#include <QPainter>

#include "app/board_geometry.h"

namespace veltra {

namespace {

TBoardScene sceneOf(TypeOfGame t, const TBrd& cells) {
  TBoardScene scene;
  scene.Variant = t;
  scene.Cells = cells;
  scene.SideZeroBlack = t == kEnglish || t == kPool;
  return scene;
}

}  // namespace

TPatternBoard::TPatternBoard(dbsearch::TSearchInfo& criteria, QWidget* parent)
    : TBoardWidget(parent), criteria_(criteria) {
  SetBoardSize(280);
  connect(this, &TBoardWidget::squarePressed, this, [this](int square, int button) {
    const dbsearch::TPatternButton b = button == kButtonRight    ? dbsearch::TPatternButton::Right
                                       : button == kButtonMiddle ? dbsearch::TPatternButton::Middle
                                                                 : dbsearch::TPatternButton::Left;
    dbsearch::PatternClick(criteria_, square, b);
    ShowPattern();
    emit patternChanged();
  });
  ShowPattern();
}

void TPatternBoard::ShowPattern() {
  TBrd cells{};
  const int n = dbsearch::BoardChoiceSquares(criteria_.board);
  for (int k = 0; k < n; ++k) {
    const int8_t v = criteria_.brdsearch[static_cast<size_t>(k)];
    cells[static_cast<size_t>(k)] = v == dbsearch::kPatternAny ? 0 : v;
  }
  SetScene(sceneOf(dbsearch::BoardChoiceVariant(criteria_.board), cells));
}

void TPatternBoard::paintEvent(QPaintEvent* event) {
  TBoardWidget::paintEvent(event);
  QPainter p(this);
  const TypeOfGame t = dbsearch::BoardChoiceVariant(criteria_.board);
  const TBoardGeometry g = BoardGeometryFor(t, false);
  const double scale = static_cast<double>(BoardSize()) / kBoardCanvas;
  auto rectOf = [&](int sq) {
    int column = 0, row = 0;
    CellOfSquare(g, sq, column, row);
    const TCanvasRect r = CellRect(g, column, row, false);
    return QRectF(r.x * scale, r.y * scale, r.w * scale, r.h * scale);
  };
  QFont f = font();
  f.setBold(true);
  p.setFont(f);
  p.setPen(QColor(255, 255, 255));
  const int n = dbsearch::BoardChoiceSquares(criteria_.board);
  for (int sq = 1; sq <= n; ++sq) {
    if (criteria_.brdsearch[static_cast<size_t>(sq - 1)] == dbsearch::kPatternAny) {
      p.drawText(rectOf(sq), Qt::AlignCenter, QStringLiteral("?"));
    }
  }
  if (!criteria_.Comb) return;
  const std::pair<int, QColor> marks[] = {{criteria_.CombFr, QColor(0, 200, 0)}, {criteria_.CombTo, QColor(220, 0, 0)}};
  for (const auto& [sq, colour] : marks) {
    if (sq < 1 || sq > n) continue;
    p.setPen(QPen(colour, 3));
    p.drawRect(rectOf(sq).adjusted(2, 2, -2, -2));
  }
}

TPreviewWindow::TPreviewWindow(QWidget* parent) : QWidget(parent, Qt::Tool) {
  board_ = new TBoardWidget(this);
  resize(200, 200);
}

void TPreviewWindow::ShowGame(const TGame& game) {
  const TypeOfGame t = IsValidVariant(game.Header.TypeOfGame) ? static_cast<TypeOfGame>(game.Header.TypeOfGame)
                                                              : TypeOfGame{kRussian};
  board_->SetScene(sceneOf(t, GameStartBoard(game).b));
}

void TPreviewWindow::resizeEvent(QResizeEvent*) {
  const int side = std::max(std::min(width(), height()), 40);
  board_->SetBoardSize(side);
  board_->setGeometry(0, 0, side, side);
}

void TPreviewWindow::closeEvent(QCloseEvent* event) {
  emit closed();
  event->accept();
}

}  // namespace veltra
