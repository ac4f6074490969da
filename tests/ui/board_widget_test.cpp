#include "ui/board_widget.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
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
