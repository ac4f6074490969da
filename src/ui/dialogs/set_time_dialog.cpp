#include "ui/dialogs/set_time_dialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QSpinBox>

#include "ui/qt_convert.h"
#include "ui/dialogs/dialog_util.h"

namespace veltra {

TSetTimeDialog::TSetTimeDialog(QWidget* parent) : QDialog(parent) {
  auto* grid = new QGridLayout(this);
  for (int side = 0; side < 2; ++side) {
    sideLabels_[side] = new QLabel(this);
    minutes_[side] = new QSpinBox(this);
    minutes_[side]->setRange(0, kMaxSetMinutes);
    minutes_[side]->setSuffix(QStringLiteral(" min"));
    seconds_[side] = new QSpinBox(this);
    seconds_[side]->setRange(0, 59);
    seconds_[side]->setSuffix(QStringLiteral(" s"));
    grid->addWidget(sideLabels_[side], side, 0);
    grid->addWidget(minutes_[side], side, 1);
    grid->addWidget(seconds_[side], side, 2);
  }
  forLabel_ = new QLabel(this);
  moves_ = new QSpinBox(this);
  moves_->setRange(0, kMaxSetMoves);
  movesLabel_ = new QLabel(this);
  grid->addWidget(forLabel_, 2, 0);
  grid->addWidget(moves_, 2, 1);
  grid->addWidget(movesLabel_, 2, 2);
  buttons_ = OkCancelButtons(this);
  grid->addWidget(buttons_, 3, 0, 1, 3);
  Recaption();
}

void TSetTimeDialog::SetFields(const TSetTime& fields, TypeOfGame variant) {
  variant_ = variant;
  for (int side = 0; side < 2; ++side) {
    minutes_[side]->setValue(fields.Minutes[side]);
    seconds_[side]->setValue(fields.Seconds[side]);
  }
  moves_->setValue(fields.Moves);
  Recaption();
}

TSetTime TSetTimeDialog::Fields() const {
  TSetTime f;
  for (int side = 0; side < 2; ++side) {
    f.Minutes[side] = minutes_[side]->value();
    f.Seconds[side] = seconds_[side]->value();
  }
  f.Moves = moves_->value();
  return f;
}

void TSetTimeDialog::Recaption() {
  setWindowTitle(LangQ(28));
  const bool firstIsBlack = variant_ == kEnglish || variant_ == kPool;
  sideLabels_[0]->setText(LangQ(firstIsBlack ? 58 : 57));
  sideLabels_[1]->setText(LangQ(firstIsBlack ? 57 : 58));
  forLabel_->setText(LangQ(241));
  movesLabel_->setText(LangQ(242));
  RecaptionOkCancel(buttons_);
}

}  // namespace veltra
