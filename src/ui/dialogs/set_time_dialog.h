// The Set time dialog ("Set time"): minutes and seconds for each side (the
// first row is the side that moves first) and the number of moves the time
// is for (0 = the whole game).
#pragma once

#include <QDialog>
#include <array>

#include "app/clock.h"

class QDialogButtonBox;
class QLabel;
class QSpinBox;

namespace veltra {

class TSetTimeDialog : public QDialog {
  Q_OBJECT

 public:
  explicit TSetTimeDialog(QWidget* parent = nullptr);

  // `variant` decides the row captions: in English and Pool the side that
  // moves first is Black.
  void SetFields(const TSetTime& fields, TypeOfGame variant);
  TSetTime Fields() const;
  void Recaption();

 private:
  TypeOfGame variant_ = kRussian;
  std::array<QLabel*, 2> sideLabels_{};
  std::array<QSpinBox*, 2> minutes_{};
  std::array<QSpinBox*, 2> seconds_{};
  QLabel* forLabel_ = nullptr;
  QSpinBox* moves_ = nullptr;
  QLabel* movesLabel_ = nullptr;
  QDialogButtonBox* buttons_ = nullptr;
};

}  // namespace veltra
