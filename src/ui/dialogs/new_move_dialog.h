// The "New move" dialog: the move entered already has continuations here;
// they are listed, and the user adds the move as a new variation (the
// default), replaces the selected continuation with it, or cancels.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "app/game_window.h"

class QLabel;
class QListWidget;
class QPushButton;

namespace veltra {

class TNewMoveDialog : public QDialog {
  Q_OBJECT

 public:
  explicit TNewMoveDialog(QWidget* parent = nullptr);

  void SetContinuations(const std::vector<std::string>& moves);  // 8-bit texts
  // The answer after exec().
  TNewMoveDialogAnswer Answer() const { return answer_; }
  void Recaption();

  QPushButton* NewVariationButton() const { return newVariation_; }
  QPushButton* ReplaceButton() const { return replace_; }
  QListWidget* List() const { return list_; }

 private:
  void finish(TNewMoveAnswer answer);

  QListWidget* list_ = nullptr;
  QPushButton* newVariation_ = nullptr;
  QPushButton* replace_ = nullptr;
  QPushButton* cancel_ = nullptr;
  TNewMoveDialogAnswer answer_;
};

}  // namespace veltra
