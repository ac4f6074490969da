// Board pictures of the database window: the pattern board of the search
// dialog, which shows "any" squares with a question mark and the squares of
// the combination filter framed, and the start-position preview window.
#pragma once

#include <QWidget>

#include "database/db_search.h"
#include "ui/board_widget.h"

namespace veltra {

// The pattern board: clicks change the criteria's squares (or the
// combination squares) and the board is drawn again.
class TPatternBoard : public TBoardWidget {
  Q_OBJECT

 public:
  TPatternBoard(dbsearch::TSearchInfo& criteria, QWidget* parent = nullptr);
  // Draws the criteria's pattern on the board of its board choice.
  void ShowPattern();

 signals:
  void patternChanged();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  dbsearch::TSearchInfo& criteria_;
};

// The start position of a game in a small window of its own.
class TPreviewWindow : public QWidget {
  Q_OBJECT

 public:
  explicit TPreviewWindow(QWidget* parent = nullptr);
  void ShowGame(const TGame& game);
  TBoardWidget* Board() const { return board_; }

 signals:
  void closed();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  TBoardWidget* board_ = nullptr;
};

}  // namespace veltra
