// The value graph panel of the main window: the curve of the values after
// the main-line moves of the game in the window, the current move
// highlighted; a press goes to the move under it.
#pragma once

#include <QWidget>
#include <functional>
#include <vector>

#include "app/eval_graph.h"

namespace veltra {

class TEvalGraphWidget : public QWidget {
 public:
  explicit TEvalGraphWidget(QWidget* parent = nullptr);

  // Reads the values of the game's main line and its current move.
  void SetGame(const TGame& game);
  const std::vector<TGraphPoint>& Points() const { return points_; }
  int Current() const { return current_; }

  // Called with the node of the move pressed.
  std::function<void(int32_t node)> MovePressed;

  QSize sizeHint() const override { return {400, 130}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  std::vector<TGraphPoint> points_;
  int current_ = -1;
};

}  // namespace veltra
