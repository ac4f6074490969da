// The game list panel (`TDBPanel`): a header control with the seven columns,
// the visible lines of the list and a vertical scroll bar 16 pixels wide.
// Only the visible lines are drawn; the database window's logic says what
// they hold and decides what keys, presses, the wheel and the scroll bar do.
#pragma once

#include <QWidget>

#include "app/db_window.h"

class QHeaderView;
class QScrollBar;
class QStandardItemModel;

namespace veltra {

class TDBPanel : public QWidget {
  Q_OBJECT

 public:
  TDBPanel(TDatabaseWindow& logic, QWidget* parent = nullptr);

  // The scroll bar and the header texts again from the logic's state.
  void Sync();
  // The column widths of the settings (start-up); from then on the user's
  // changes go into the settings.
  void RestoreColumnWidths();
  // Header captions from the language (the tournament column shows "Moves
  // list" in moves-list mode).
  void Recaption();
  // Text height of the panel font ("L").
  int TextHeight() const;

  QHeaderView* Header() const { return header_; }
  QScrollBar* ScrollBar() const { return scroll_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void columnsChanged();

  TDatabaseWindow& logic_;
  QHeaderView* header_ = nullptr;
  QStandardItemModel* headerModel_ = nullptr;
  QScrollBar* scroll_ = nullptr;
  int wheelRest_ = 0;  // wheel angle not yet turned into notches
  bool restored_ = false;          // RestoreColumnWidths has run
  bool movesListCaption_ = false;  // the tournament column's caption says "Moves list"
};

}  // namespace veltra
