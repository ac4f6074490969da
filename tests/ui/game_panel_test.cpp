/*
 * Drives the game panel without a main window. A three-move game with one comment is read into the
 * panel, its tree items are found by their text, and clicks at their computed pixel centres are
 * checked through the movePressed and headerPressed signals. The other tests compare the text
 * measurer with Qt's font metrics and check how ReadableTextColor maps chosen colours onto light
 * and dark grounds.
 */
#include "ui/game_panel.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QSignalSpy>
#include <QTest>

namespace veltra {
namespace {

// This is a linear search over the built tree that returns the first exact text match, or null, so
// callers assert before dereferencing.
const TTreeItem* findItem(const TGamePanel& panel, const std::string& text) {
  for (const TTreeItem& item : panel.Tree().GameTree()) {
    if (item.Text == text) return &item;
  }
  return nullptr;
}

QPoint centreOf(const TGamePanel& panel, const TTreeItem& item) {
  const int top = (item.line - panel.FirstLine()) * panel.Tree().LineHeight() + kTreeHeaderHeight;
  // x is the middle of the item's posstart..posend span, shifted by kTreeLeft.
  return {kTreeLeft + (item.posstart + item.posend) / 2, top + panel.Tree().LineHeight() / 2};
}

TEST(GamePanel, ShowsTheMovesAndReportsPresses) {
  TSettings settings;
  settings.Notation = 1;
  TGame game;
  ClearGame(game, kSpanish);
  game.WhiteName = "Ann";
  game.BlackName = "Bob";
  int32_t node = 0;
  for (const auto& [from, to] : {std::pair{12, 16}, {21, 17}, {9, 13}}) {
    TMove m;
    m.mv[0] = static_cast<uint8_t>(from);
    m.mv[1] = static_cast<uint8_t>(to);
    // Each AppendMove returns the new node and the next move hangs from it, so the three moves
    // form one main line.
    node = AppendMove(game, m, node, true);
  }
  game.CommentsAft[1] = "Good";
  // Position 2 makes the second move current, which the test expects to be drawn highlighted with
  // moverel 2.
  game.CurMovPos = 2;

  TGamePanel panel(nullptr, settings);
  panel.resize(400, 300);
  panel.ReadGameHeader(game);
  panel.DoBuildGameTree(game);
  EXPECT_EQ(panel.Header().FNames, "Ann - Bob");

  // With Notation 1 a black reply carries no move number, hence "21-17", while the next white move
  // reads "2.9-13".
  const TTreeItem* first = findItem(panel, "1.12-16");
  const TTreeItem* current = findItem(panel, "21-17");
  ASSERT_TRUE(first && current && findItem(panel, "2.9-13") && findItem(panel, "Good"));
  EXPECT_EQ(current->moverel, 2);

  // The current move is drawn on the grey background.
  QImage image(panel.size(), QImage::Format_RGB32);
  panel.render(&image);
  const int top = (current->line - panel.FirstLine()) * panel.Tree().LineHeight() + kTreeHeaderHeight;
  // The test samples the left edge of each item on the row's top line.
  EXPECT_EQ(image.pixelColor(kTreeLeft + current->posstart, top), QColor(160, 160, 164));
  EXPECT_NE(image.pixelColor(kTreeLeft + first->posstart, top), QColor(160, 160, 164));

  QSignalSpy moves(&panel, &TGamePanel::movePressed);
  QSignalSpy header(&panel, &TGamePanel::headerPressed);
  QTest::mouseClick(&panel, Qt::LeftButton, {}, centreOf(panel, *first));
  QTest::mouseClick(&panel, Qt::RightButton, {}, centreOf(panel, *findItem(panel, "Good")));
  ASSERT_EQ(moves.count(), 2);
  EXPECT_EQ(moves[0][0].toInt(), 1);
  EXPECT_EQ(moves[0][1].value<Qt::MouseButton>(), Qt::LeftButton);
  // A press on the comment reports move 0 together with the button that was used.
  EXPECT_EQ(moves[1][0].toInt(), 0);  // a comment leads to the start position
  EXPECT_EQ(moves[1][1].value<Qt::MouseButton>(), Qt::RightButton);

  // A right press in the header asks for the header menu; a left one does nothing.
  QTest::mouseClick(&panel, Qt::LeftButton, {}, QPoint(200, 20));
  // Of the two presses at y 20, only the right one emits headerPressed, and neither emits
  // movePressed.
  QTest::mouseClick(&panel, Qt::RightButton, {}, QPoint(200, 20));
  EXPECT_EQ(moves.count(), 2);
  EXPECT_EQ(header.count(), 1);
}

TEST(GamePanel, MeasuredWidthsAreTheDrawnWidths) {
  QFont font("DejaVu Serif");
  font.setPointSize(13);
  const TQtTextMeasure measure(font);
  for (const TTextStyle style : {TTextStyle::Normal, TTextStyle::Bold, TTextStyle::Italic}) {
    const QFontMetrics metrics(StyledFont(font, style));
    for (const char* text : {"12.c3:e5:g3!?+=", "[#]", "\xD0\xA8\xD0\xB0\xD1\x88\xD0\xBA\xD0\xB8, \xC3\xA9t\xC3\xA9"}) {
      // Widths may differ by up to 2 pixels in each style, including for non-ASCII text.
      EXPECT_NEAR(measure.TextWidth(text, style), metrics.horizontalAdvance(QString::fromUtf8(text)), 2) << text;
    }
  }
  // The line height is the font's height plus 2.
  EXPECT_EQ(measure.LineHeight(), QFontMetrics(font).height() + 2);
}

// Text colours on a dark desktop palette: dark colours are mirrored in
// lightness (black turns white, green stays green), light ones and every
// colour on a light ground are drawn as chosen.
TEST(GamePanel, TextColoursStayReadableOnADarkGround) {
  const QColor light(0xF0, 0xF0, 0xF0), dark(0x30, 0x30, 0x30);
  EXPECT_EQ(ReadableTextColor(Qt::black, light), QColor(Qt::black));
  EXPECT_EQ(ReadableTextColor(QColor(0x60, 0x60, 0x60), light), QColor(0x60, 0x60, 0x60));
  EXPECT_EQ(ReadableTextColor(Qt::black, dark), QColor(Qt::white));
  // 0x60 mirrored in lightness gives 0xFF - 0x60 = 0x9F.
  EXPECT_EQ(ReadableTextColor(QColor(0x60, 0x60, 0x60), dark), QColor(0x9F, 0x9F, 0x9F));
  const QColor green = ReadableTextColor(QColor(0, 0x80, 0), dark);
  EXPECT_GT(green.lightness(), 128);
  EXPECT_EQ(green.hslHue(), 120);
  // Light yellow on the dark ground is already readable, so it is drawn unchanged.
  EXPECT_EQ(ReadableTextColor(QColor(0xFF, 0xFF, 0x80), dark), QColor(0xFF, 0xFF, 0x80));
  // Red, dark or bright, turns a lighter red.
  for (const QColor& red : {QColor(0xC6, 0x28, 0x28), QColor(Qt::red)}) {
    const QColor drawn = ReadableTextColor(red, dark);
    EXPECT_GT(drawn.lightness(), 150) << red.name().toStdString();
    EXPECT_EQ(drawn.hslHue(), 0);
  }
}

}  // namespace
}  // namespace veltra
