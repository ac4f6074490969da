#include "ui/board_widget.h"
#include "ui/dialogs/select_colors_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace veltra {
namespace {

QPoint centreOnCanvas(const TBoardScene& scene, int square) {
  const TCanvasRect r = SquareRect(BoardGeometryFor(scene.Variant, scene.Jamaican), square, scene.Reversed);
  return {r.x + r.w / 2, r.y + r.h / 2};
}

TBoardScene startScene(TypeOfGame v) {
  TBoardScene scene;
  scene.Variant = v;
  scene.Cells = StartPosition(v);
  return scene;
}

TEST(BoardPainter, SquaresPiecesAndBands) {
  TPiecePictures pieces;
  TBoardLook look;
  QImage canvas;
  const QRgb dark = look.Dark.rgb(), light = look.Light.rgb();

  TBoardScene russian = startScene(kRussian);
  russian.Highlight = {13};
  PaintBoardCanvas(canvas, russian, look, pieces);
  const QRgb whiteMan = canvas.pixel(centreOnCanvas(russian, 1));
  const QRgb blackMan = canvas.pixel(centreOnCanvas(russian, 32));
  EXPECT_NE(whiteMan, dark);
  EXPECT_NE(blackMan, dark);
  EXPECT_NE(whiteMan, blackMan);
  EXPECT_EQ(canvas.pixel(centreOnCanvas(russian, 14)), dark);          // empty square
  EXPECT_NE(canvas.pixel(centreOnCanvas(russian, 13)), dark);          // last move
  EXPECT_EQ(canvas.pixel(42 + 105 + 50, 42 + 7 * 105 + 50), light);    // b1

  // English: the side that moves first is Black and is drawn so.
  TBoardScene english = startScene(kEnglish);
  english.SideZeroBlack = SideZeroDrawnBlack(kEnglish, false);
  PaintBoardCanvas(canvas, english, look, pieces);
  EXPECT_EQ(canvas.pixel(centreOnCanvas(english, 1)), blackMan);

  // Blind play: squares only.
  look.Blind = true;
  PaintBoardCanvas(canvas, russian, look, pieces);
  EXPECT_EQ(canvas.pixel(centreOnCanvas(russian, 1)), dark);
  look.Blind = false;

  // The 10x8 board leaves bands of the window colour above and below.
  const TBoardScene spants = startScene(kSpantsiretti);
  PaintBoardCanvas(canvas, spants, look, pieces);
  EXPECT_EQ(canvas.pixel(100, 100), look.Window.rgb());
  EXPECT_EQ(canvas.pixel(100, 820), look.Window.rgb());
  EXPECT_NE(canvas.pixel(centreOnCanvas(spants, 1)), dark);
}

// Coordinates: the numbered boards carry their square numbers inside the
// squares (the top-left corner of square 1 changes), the algebraic ones keep
// letters and numbers in the margin; a picked-up piece is framed and its
// targets get a dot.
TEST(BoardPainter, SquareNumbersAndInputMarks) {
  TPiecePictures pieces;
  TBoardLook look;
  QImage plain, marked;
  const TBoardScene intl = startScene(kInternational);
  PaintBoardCanvas(plain, intl, look, pieces);
  look.ShowCoords = true;
  PaintBoardCanvas(marked, intl, look, pieces);
  const TCanvasRect one = SquareRect(BoardGeometryFor(kInternational, false), 1, false);
  int changed = 0;
  for (int y = one.y; y < one.y + one.h / 3; ++y)
    for (int x = one.x; x < one.x + one.w / 3; ++x) changed += plain.pixel(x, y) != marked.pixel(x, y);
  EXPECT_GT(changed, 20);
  // Russian: the square numbers are not drawn, the margin holds the labels.
  const TBoardScene russian = startScene(kRussian);
  PaintBoardCanvas(marked, russian, look, pieces);
  look.ShowCoords = false;
  PaintBoardCanvas(plain, russian, look, pieces);
  EXPECT_EQ(plain.copy(42, 42, 100, 100), marked.copy(42, 42, 100, 100));
  EXPECT_NE(plain.copy(0, 42, 40, 800), marked.copy(0, 42, 40, 800));

  TBoardScene picked = russian;
  picked.Selected = 10;
  picked.Targets = {13, 14};
  PaintBoardCanvas(marked, picked, look, pieces);
  EXPECT_NE(marked.pixel(centreOnCanvas(picked, 14)), look.Dark.rgb());
  EXPECT_EQ(marked.pixel(centreOnCanvas(picked, 15)), look.Dark.rgb());
  const TCanvasRect c3 = SquareRect(BoardGeometryFor(kRussian, false), 10, false);
  EXPECT_EQ(marked.pixel(c3.x + 2, c3.y + c3.h / 2), look.Select.rgb());
}

// The shipped scalable pieces: each is read and drawn at the size asked
// for, a disc (opaque middle, transparent corners) in its colour; a broken
// file leaves the slot as it was.
TEST(PiecePictures, ScalablePiecesDrawAtEverySize) {
  TPiecePictures pieces;
  const std::string folder = std::string(VELTRA_DATA_DIR) + "Pics/scalable/";
  for (int slot = 0; slot < 4; ++slot) {
    const std::string file = StylePicture(folder, slot);
    ASSERT_TRUE(pieces.Load(slot, file)) << file;
    EXPECT_TRUE(pieces.Scalable(slot));
    for (int size : {40, 300}) {
      const QImage picture = pieces.Scaled(slot, size);
      ASSERT_EQ(picture.size(), QSize(size, size));
      EXPECT_EQ(qAlpha(picture.pixel(1, 1)), 0) << slot;
      const QColor middle = picture.pixelColor(size / 2, size * 3 / 4);  // below a king's crown
      EXPECT_EQ(middle.alpha(), 255) << slot;
      const bool white = slot == TPiecePictures::WhiteMan || slot == TPiecePictures::WhiteKing;
      EXPECT_EQ(middle.lightness() > 128, white) << slot << " " << middle.name().toStdString();
    }
  }
  // A king differs from a man of its colour (the crown).
  EXPECT_NE(pieces.Scaled(TPiecePictures::WhiteKing, 300).pixel(150, 130),
            pieces.Scaled(TPiecePictures::WhiteMan, 300).pixel(150, 130));
  // The bitmap style keeps its bitmaps.
  EXPECT_EQ(StylePicture(std::string(VELTRA_DATA_DIR) + "Pics/default/", 3),
            std::string(VELTRA_DATA_DIR) + "Pics/default/wk.bmp");

  QTemporaryDir dir;
  const QString broken = dir.filePath(QStringLiteral("broken.svg"));
  QFile file(broken);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("<svg xmlns=\"http://www.w3.org/2000/svg\"><circle");
  file.close();
  EXPECT_FALSE(pieces.Load(TPiecePictures::BlackMan, broken.toStdString()));
  EXPECT_TRUE(pieces.Scalable(TPiecePictures::BlackMan));
  // A bitmap in the slot replaces the scalable picture.
  ASSERT_TRUE(pieces.Load(TPiecePictures::BlackMan, std::string(VELTRA_DATA_DIR) + "Pics/default/bs.bmp"));
  EXPECT_FALSE(pieces.Scalable(TPiecePictures::BlackMan));
}

// The shown picture has the board's device pixels; a board of more device
// pixels than 920 (a large one, or one of more than 460 on a screen of
// device pixel ratio 2, which the test "BoardWidget.PictureAtRatio2" runs
// under) is painted at that size, not enlarged from the 920 canvas.
TEST(BoardWidget, PictureHasTheDevicePixels) {
  if (qEnvironmentVariableIsSet("VELTRA_TEST_RATIO_2")) {
    QWidget probe;
    ASSERT_EQ(probe.devicePixelRatioF(), 2.0);
  }
  TBoardWidget board;
  const TBoardScene scene = startScene(kInternational);
  board.SetScene(scene);
  const QRgb dark = TBoardLook{}.Dark.rgb();
  for (int size : {400, 600, 1000}) {
    board.SetBoardSize(size);
    const qreal dpr = board.devicePixelRatioF();
    const int pixels = qRound(size * dpr);
    EXPECT_EQ(board.Shown().size(), QSize(pixels, pixels)) << size;
    EXPECT_EQ(board.Shown().devicePixelRatio(), dpr);
    EXPECT_EQ(board.Canvas().width(), std::max(kBoardCanvas, pixels)) << size;
    // The pieces where the 920 layout puts them: a man on square 1, none on 25.
    const int canvas = board.Canvas().width();
    EXPECT_NE(board.Canvas().pixel(centreOnCanvas(scene, 1) * canvas / kBoardCanvas), dark) << size;
    EXPECT_EQ(board.Canvas().pixel(centreOnCanvas(scene, 25) * canvas / kBoardCanvas), dark) << size;
  }
}

// A piece dragged from its square and dropped on another: the press on it,
// then a press on the square where it was let go.
TEST(BoardWidget, DragAndDropGivesTwoPresses) {
  TBoardWidget board;
  const TBoardScene scene = startScene(kRussian);
  board.SetScene(scene);
  board.SetBoardSize(460);
  QSignalSpy spy(&board, &TBoardWidget::squarePressed);
  const QPoint from = centreOnCanvas(scene, 10) / 2, to = centreOnCanvas(scene, 14) / 2;
  QTest::mousePress(&board, Qt::LeftButton, {}, from);
  QMouseEvent move(QEvent::MouseMove, QPointF(to), QPointF(board.mapToGlobal(to)), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(&board, &move);
  EXPECT_EQ(board.Scene().Dragged, 10);
  QTest::mouseRelease(&board, Qt::LeftButton, {}, to);
  ASSERT_EQ(spy.count(), 2);
  EXPECT_EQ(spy[0][0].toInt(), 10);
  EXPECT_EQ(spy[1][0].toInt(), 14);
  EXPECT_EQ(board.Scene().Dragged, 0);
  // A plain click is one press; set-up mode drags nothing.
  QTest::mouseClick(&board, Qt::LeftButton, {}, from);
  EXPECT_EQ(spy.count(), 3);
}

TEST(BoardWidget, PressesGiveSquareAndButton) {
  TBoardWidget board;
  TBoardScene scene = startScene(kInternational);
  scene.Reversed = true;
  board.SetScene(scene);
  board.SetBoardSize(460);
  ASSERT_EQ(board.size(), QSize(460, 460));
  QSignalSpy spy(&board, &TBoardWidget::squarePressed);
  const QPoint at = centreOnCanvas(scene, 31) / 2;
  QTest::mouseClick(&board, Qt::RightButton, {}, at);
  ASSERT_EQ(spy.count(), 1);
  EXPECT_EQ(spy[0][0].toInt(), 31);
  EXPECT_EQ(spy[0][1].toInt(), kButtonRight);
  QTest::mouseClick(&board, Qt::LeftButton, {}, QPoint(5, 5));  // the margin
  QTest::mouseClick(&board, Qt::LeftButton, {}, at + QPoint(42, 0));  // a light square
  EXPECT_EQ(spy.count(), 1);
  EXPECT_EQ(board.Shown().size(), QSize(460, 460));
}

}  // namespace
}  // namespace veltra
