#include "ui/board_painter.h"

#include <QFile>
#include <QFont>
#include <QPainter>
#include <QSvgRenderer>
#include <algorithm>

#include "rules/notation.h"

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

// Variants whose notation numbers the squares (English, International, ...).
bool numberedBoard(TypeOfGame t) {
  const std::string first = SquareName(1, t, 1);
  return !first.empty() && first[0] >= '0' && first[0] <= '9';
}

// The square numbers in the top-left corner of the playable squares, in a
// size that follows the square.
void paintSquareNumbers(QPainter& p, const TBoardGeometry& g, const TBoardScene& scene, const TBoardLook& look) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(std::max(12, g.Cell * 3 / 10));
  font.setBold(true);
  p.setFont(font);
  const int squares = Rules(scene.Variant).SquareCount;
  for (int sq = 1; sq <= squares; ++sq) {
    const TCanvasRect r = SquareRect(g, sq, scene.Reversed);
    const QRect box(r.x + 3, r.y + 1, r.w - 6, r.h - 2);
    const QString text = QString::fromStdString(SquareName(sq, scene.Variant, 1));
    // A light edge under the dark digits keeps them readable on dark squares and under pieces.
    p.setPen(look.Light);
    p.drawText(box.translated(1, 1), Qt::AlignLeft | Qt::AlignTop, text);
    p.setPen(look.Text);
    p.drawText(box, Qt::AlignLeft | Qt::AlignTop, text);
  }
}

void paintCoordinates(QPainter& p, const TBoardGeometry& g, const TBoardScene& scene, const TBoardLook& look) {
  QFont font(QStringLiteral("DejaVu Sans"));
  // The margin's height: about 17 pixels on a board shown at 550.
  font.setPixelSize(kBoardOrigin * 2 / 3);
  font.setBold(true);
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

void paintPieces(QPainter& p, const TBoardGeometry& g, const TBoardScene& scene, const TPiecePictures& pieces,
                 double scale) {
  // Pieces, centred in their squares, from pictures of the size they have on
  // the canvas's own pixels (the painter's scale left out).
  const int squares = Rules(scene.Variant).SquareCount;
  const double size = g.Cell * kPieceShare;
  const double inset = (g.Cell - size) / 2;
  const int pixels = static_cast<int>(size * scale);
  p.save();
  p.resetTransform();
  for (int sq = 1; sq <= squares; ++sq) {
    const int code = scene.Cells[sq - 1];
    if (code != 1 && code != 2 && code != -1 && code != -2) continue;
    if (sq == scene.Dragged) continue;
    const QImage& picture = pieces.Scaled(pieceSlot(code, scene.SideZeroBlack), pixels);
    const TCanvasRect r = SquareRect(g, sq, scene.Reversed);
    p.drawImage(qRound((r.x + inset) * scale), qRound((r.y + inset) * scale), picture);
  }
  p.restore();
}

// Files larger than this are no piece pictures.
constexpr qint64 kMaxSvgBytes = 1 << 20;

}  // namespace

TPiecePictures::TPiecePictures() {
  initBoardResources();
  for (int slot = 0; slot < 4; ++slot) Set(slot, transparentPicture(QImage(QString::fromLatin1(kBuiltInPictures[slot]))));
}

bool TPiecePictures::Load(int slot, const std::string& path) {
  if (slot < 0 || slot > 3) return false;
  const QString name = QString::fromStdString(path);
  if (name.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive)) {
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxSvgBytes) return false;
    const QByteArray text = file.readAll();
    const QSvgRenderer renderer(text);
    if (!renderer.isValid() || renderer.defaultSize().isEmpty()) return false;
    Set(slot, QImage());
    svg_[slot] = text;
    return true;
  }
  QImage read(name);
  if (read.isNull() || read.width() > 4096 || read.height() > 4096) return false;
  Set(slot, transparentPicture(read));
  return true;
}

void TPiecePictures::Set(int slot, QImage picture) {
  original_[slot] = std::move(picture);
  svg_[slot].clear();
  scaled_[slot] = QImage();
}

const QImage& TPiecePictures::Scaled(int slot, int size) const {
  QImage& s = scaled_[slot];
  size = std::clamp(size, 1, 4096);
  if (s.width() == size) return s;
  if (!svg_[slot].isEmpty()) {
    s = QImage(size, size, QImage::Format_ARGB32_Premultiplied);
    s.fill(Qt::transparent);
    QSvgRenderer renderer(svg_[slot]);
    renderer.setAspectRatioMode(Qt::KeepAspectRatio);
    QPainter p(&s);
    p.setRenderHint(QPainter::Antialiasing);
    renderer.render(&p, QRectF(0, 0, size, size));
  } else if (!original_[slot].isNull()) {
    s = original_[slot].scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  return s;
}

void PaintBoardCanvas(QImage& canvas, const TBoardScene& scene, const TBoardLook& look,
                      const TPiecePictures& pieces, int pixels) {
  pixels = std::clamp(pixels, 1, 4 * kBoardCanvas);
  if (canvas.width() != pixels || canvas.height() != pixels) {
    canvas = QImage(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    // 96 dots per inch, so that point sizes of fonts read as on a screen.
    canvas.setDotsPerMeterX(3780);
    canvas.setDotsPerMeterY(3780);
  }
  canvas.fill(look.Window);
  if (!IsValidVariant(scene.Variant)) return;
  const TBoardGeometry g = BoardGeometryFor(scene.Variant, scene.Jamaican);
  QPainter p(&canvas);
  // Laid out on the 920 grid, drawn at the canvas's own pixels.
  const double scale = static_cast<double>(pixels) / kBoardCanvas;
  p.scale(scale, scale);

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

  // The selected piece's square framed.
  if (scene.Selected >= 1 && scene.Selected <= squares) {
    const TCanvasRect r = SquareRect(g, scene.Selected, scene.Reversed);
    const int w = std::max(4, g.Cell / 14);
    p.setPen(QPen(look.Select, w));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r.x + w / 2, r.y + w / 2, r.w - w, r.h - w);
  }
  const bool numbered = numberedBoard(scene.Variant);
  if (look.ShowCoords && !numbered) paintCoordinates(p, g, scene, look);
  if (!look.Blind) paintPieces(p, g, scene, pieces, scale);
  if (look.ShowCoords && numbered) paintSquareNumbers(p, g, scene, look);
  // The targets of the selected piece: a dot in the middle of each square.
  const int dot = std::max(8, g.Cell / 4);
  p.setPen(QPen(QColor(40, 40, 40), std::max(2, g.Cell / 40)));
  p.setBrush(look.Select);
  for (int sq : scene.Targets) {
    if (sq < 1 || sq > squares) continue;
    const TCanvasRect r = SquareRect(g, sq, scene.Reversed);
    p.drawEllipse(r.x + (r.w - dot) / 2, r.y + (r.h - dot) / 2, dot, dot);
  }
  // Blind play shows nothing of the engine either.
  if (!look.Blind) PaintBoardArrows(p, g, scene);
}

}  // namespace veltra
