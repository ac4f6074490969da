#include "ui/board_painter.h"

#include <QFont>
#include <QPainter>

// The built-in piece pictures are compiled into the program (resources of
// this library); referencing the initialiser keeps them in the link.
static void initBoardResources() { Q_INIT_RESOURCE(veltra_ui); }

namespace veltra {

namespace {

constexpr const char* kBuiltInPictures[4] = {":/pics/bk.bmp", ":/pics/bs.bmp", ":/pics/ws.bmp", ":/pics/wk.bmp"};

// Share of a cell a piece covers.
constexpr double kPieceShare = 0.88;

// A picture with the colour of its bottom-left pixel made transparent.
QImage transparentPicture(const QImage& read) {
  QImage picture = read.convertToFormat(QImage::Format_ARGB32);
  if (picture.isNull()) return picture;
  const QRgb key = picture.pixel(0, picture.height() - 1);
  for (int y = 0; y < picture.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
    for (int x = 0; x < picture.width(); ++x)
      if ((line[x] & 0xFFFFFF) == (key & 0xFFFFFF)) line[x] = 0;
  }
  return picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QColor mix(const QColor& a, const QColor& b) {
  return QColor((a.red() + b.red()) / 2, (a.green() + b.green()) / 2, (a.blue() + b.blue()) / 2);
}

int pieceSlot(int code, bool sideZeroBlack) {
  const bool sideZero = code > 0;
  const bool king = code == 2 || code == -2;
  const bool drawnWhite = sideZero != sideZeroBlack;
  if (drawnWhite) return king ? TPiecePictures::WhiteKing : TPiecePictures::WhiteMan;
  return king ? TPiecePictures::BlackKing : TPiecePictures::BlackMan;
}

void paintCoordinates(QPainter& p, const TBoardGeometry& g, const TBoardScene& scene, const TBoardLook& look) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPointSize(14);
  p.setFont(font);
  p.setPen(look.Text);
  const int bottom = g.Top + g.Rows * g.Cell;
  for (int d = 0; d < g.Columns; ++d) {
    const int column = scene.Reversed ? g.Columns - 1 - d : d;
    const QRect box(kBoardOrigin + d * g.Cell, bottom, g.Cell, kBoardOrigin - 4);
    p.drawText(box, Qt::AlignCenter, QString(QChar(ColumnLabel(g, column))));
  }
  for (int d = 0; d < g.Rows; ++d) {  // d counts display rows from the top
    const int row = scene.Reversed ? d : g.Rows - 1 - d;
    const QRect box(0, g.Top + d * g.Cell, kBoardOrigin - 4, g.Cell);
    p.drawText(box, Qt::AlignRight | Qt::AlignVCenter, QString::number(RowLabel(row)));
  }
}

}  // namespace

TPiecePictures::TPiecePictures() {
  initBoardResources();
  for (int slot = 0; slot < 4; ++slot) Set(slot, transparentPicture(QImage(QString::fromLatin1(kBuiltInPictures[slot]))));
}

bool TPiecePictures::Load(int slot, const std::string& path) {
  if (slot < 0 || slot > 3) return false;
  QImage read(QString::fromStdString(path));
  if (read.isNull() || read.width() > 4096 || read.height() > 4096) return false;
  Set(slot, transparentPicture(read));
  return true;
}

void TPiecePictures::Set(int slot, QImage picture) {
  original_[slot] = std::move(picture);
  scaled_[slot] = QImage();
}

const QImage& TPiecePictures::Scaled(int slot, int size) const {
  QImage& s = scaled_[slot];
  if (s.width() != size && !original_[slot].isNull())
    s = original_[slot].scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  return s;
}

void PaintBoardCanvas(QImage& canvas, const TBoardScene& scene, const TBoardLook& look,
                      const TPiecePictures& pieces) {
  if (canvas.width() != kBoardCanvas || canvas.height() != kBoardCanvas) {
    canvas = QImage(kBoardCanvas, kBoardCanvas, QImage::Format_ARGB32_Premultiplied);
    // 96 dots per inch, so that point sizes of fonts read as on a screen.
    canvas.setDotsPerMeterX(3780);
    canvas.setDotsPerMeterY(3780);
  }
  canvas.fill(look.Window);
  if (!IsValidVariant(scene.Variant)) return;
  const TBoardGeometry g = BoardGeometryFor(scene.Variant, scene.Jamaican);
  QPainter p(&canvas);

  // Squares; the squares of the last move take the highlight colour.
  for (int row = 0; row < g.Rows; ++row)
    for (int column = 0; column < g.Columns; ++column) {
      const TCanvasRect r = CellRect(g, column, row, scene.Reversed);
      p.fillRect(r.x, r.y, r.w, r.h, IsPlayableCell(g, column, row) ? look.Dark : look.Light);
    }
  const int squares = Rules(scene.Variant).SquareCount;
  const QColor highlight = mix(look.Dark, look.Highlight);
  for (int sq : scene.Highlight) {
    if (sq < 1 || sq > squares) continue;
    const TCanvasRect r = SquareRect(g, sq, scene.Reversed);
    p.fillRect(r.x, r.y, r.w, r.h, highlight);
  }

  if (look.ShowCoords) paintCoordinates(p, g, scene, look);
  if (look.Blind) return;

  // Pieces, centred in their squares.
  const int size = static_cast<int>(g.Cell * kPieceShare);
  const int inset = (g.Cell - size) / 2;
  for (int sq = 1; sq <= squares; ++sq) {
    const int code = scene.Cells[sq - 1];
    if (code != 1 && code != 2 && code != -1 && code != -2) continue;
    const QImage& picture = pieces.Scaled(pieceSlot(code, scene.SideZeroBlack), size);
    const TCanvasRect r = SquareRect(g, sq, scene.Reversed);
    p.drawImage(r.x + inset, r.y + inset, picture);
  }
  PaintBoardArrows(p, g, scene);
}

}  // namespace veltra
