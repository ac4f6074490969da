// The Game Analysis dialog: the time for the whole game in minutes, the
// sides whose moves are judged, and whether the engine's lines are inserted
// and the variations analysed as well.
#pragma once

#include <QDialog>
#include <array>

#include "app/game_analysis.h"

class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QSpinBox;

namespace veltra {

class TGameAnalysisDialog : public QDialog {
  Q_OBJECT

 public:
  explicit TGameAnalysisDialog(QWidget* parent = nullptr);

  // `variant` decides the side boxes' captions (side 0 first).
  void SetVariant(TypeOfGame variant);
  TGameAnalysisOptions Options() const;
  void Recaption();

  QSpinBox* Minutes() const { return minutes_; }
  QCheckBox* Side(int side) const { return sides_[side]; }

 private:
  TypeOfGame variant_ = kRussian;
  QLabel* timeLabel_ = nullptr;
  QSpinBox* minutes_ = nullptr;
  QLabel* sidesLabel_ = nullptr;
  std::array<QCheckBox*, 2> sides_{};
  QCheckBox* insertVariations_ = nullptr;
  QCheckBox* analyseVariations_ = nullptr;
  QDialogButtonBox* buttons_ = nullptr;
};

}  // namespace veltra
