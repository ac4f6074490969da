// The game tree panel of the main window.
//
// The top 60 pixels are the header: the database game number (struck out
// when the game is marked deleted, red when it is selected in the game
// list), the players in bold and the event line in italics. Below it the
// moves of the game are painted from the layout of app/game_tree.h, only
// the lines in view, with the vertical scroll bar on the right edge (16
// pixels wide, from 61 pixels below the top).
//
// The owner hands the panel the game, the current move and the settings;
// the panel decides nothing about the game. A press on a move item reports
// the move (0 for items that are no move, such as comments and "[#]"); a
// right press in the header that hits no move asks for the header menu.
#pragma once

#include <QFont>
#include <QScrollBar>
#include <QWidget>
#include <functional>
#include <memory>

#include "app/game_tree.h"
#include "platform/qt/qt_text_measure.h"

class QPainter;

namespace veltra {

// The text shown when drawing the header fails.
inline constexpr const char* kTextRewriteHeaderFailed = "Exception in RewriteHeader!";

// A chosen text colour as drawn on `ground`: on a dark ground (a dark desktop
// palette) a dark colour is drawn with its lightness mirrored, so that the
// default black moves turn white and green stays green, and a colour that
// still reads badly there (a saturated red) is drawn lighter; on a light
// ground every colour is drawn as chosen.
QColor ReadableTextColor(const QColor& chosen, const QColor& ground);

class TGamePanel : public QWidget {
  Q_OBJECT

 public:
  // `settings` must outlive the panel; the program's settings by default.
  explicit TGamePanel(QWidget* parent = nullptr, const TSettings& settings = Settings);
  ~TGamePanel() override;

  // Takes the header texts of the game and redraws the header.
  void ReadGameHeader(const TGame& game);
  // Lays the game out with the font and settings of now (GameFont, the
  // colours, Notation, TakeChar, Line3InLine, ResType, CodePage) and shows
  // it scrolled to the game's current move. Call it after every change of
  // the game's moves, comments or marks, of those settings, and after the
  // panel was resized.
  void DoBuildGameTree(const TGame& game);
  // Redraws the tree; with forceScroll the view first scrolls so that the
  // current move is in it.
  void ShowGameTree(bool fullRepaint, bool forceScroll);
  // Redraws the header.
  void RewriteHeader();
  // The move under a point (x relative to the tree area, y to the panel):
  // the move index, 0 for an item that is no move, -1 for none.
  int32_t GetMoveClick(int x, int y) const;

  // The move shown on the board (highlighted); call ShowGameTree after it.
  void SetCurMovPos(int32_t pos) { curMovPos_ = pos; }
  int32_t CurMovPos() const { return curMovPos_; }

  const TGameTree& Tree() const { return tree_; }
  const TGameTreeHeader& Header() const { return header_; }
  QScrollBar* ScrollBar() const { return scrollBar_; }
  // The first line in view.
  int FirstLine() const;

  // Paints the header and the lines in view, as a paint event does.
  void Paint(QPainter& painter);

  // Shows failure texts; a message box by default.
  void SetMessageHandler(std::function<void(const QString&)> show) { showMessage_ = std::move(show); }

 signals:
  // A press on an item of the tree: the move (0 for items that are no move),
  // the button, and the point on the screen (for a pop-up menu).
  void movePressed(int moveIndex, Qt::MouseButton button, QPoint globalPos);
  // A right press above the moves that hits no move (the header menu).
  void headerPressed(QPoint globalPos);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void applyFont();
  void paintHeader(QPainter& painter);
  void paintTree(QPainter& painter);
  QRect treeRect() const;
  QColor attribColor(uint8_t attrib) const;

  const TSettings& settings_;
  QScrollBar* scrollBar_;
  std::unique_ptr<TQtTextMeasure> measure_;
  TGameTree tree_;
  TGameTreeHeader header_;
  QString names_, tournament_, gameNum_;
  int32_t curMovPos_ = 0;
  bool headerFailed_ = false;  // a failure is shown once, not on every repaint
  std::function<void(const QString&)> showMessage_;
};

}  // namespace veltra
