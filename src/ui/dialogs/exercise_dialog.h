// The exercise training window: one position of an exercise set at a time on
// a board of its own; the user's moves are answered with the defence, a
// wrong move shows the solution, and the score and the exercises left are
// shown below the board.
#pragma once

#include <QDialog>
#include <memory>

#include "app/exercises.h"
#include "app/move_input.h"
#include "ui/board_painter.h"

class QLabel;
class QPushButton;

namespace veltra {

class TBoardWidget;

class TExerciseDialog : public QDialog {
 public:
  // `look` and `pieces`: the main window's board look.
  TExerciseDialog(std::vector<TGame> exercises, const TBoardLook& look, const TPiecePictures& pieces,
                  QWidget* parent = nullptr);

  TExerciseTrainer& Trainer() { return trainer_; }
  TBoardWidget* Board() const { return board_; }
  // A press on the board (also what tests and the screenshot walk call).
  void Press(int square);
  // "Show solution": the attempt ends as a miss.
  void ShowSolution();
  void Next();

 private:
  void showPosition();
  void showAnswer(TExerciseTrainer::TAnswer answer);
  void showScore();
  void drawBoard(const std::vector<TBoardArrow>& arrows = {});

  TExerciseTrainer trainer_;
  TClickRing ring_;
  std::vector<int> pressed_;
  TBoardWidget* board_ = nullptr;
  QLabel* source_ = nullptr;
  QLabel* task_ = nullptr;
  QLabel* answer_ = nullptr;
  QLabel* score_ = nullptr;
  QPushButton* solution_ = nullptr;
  QPushButton* next_ = nullptr;
};

}  // namespace veltra
