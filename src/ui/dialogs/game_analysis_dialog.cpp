#include "ui/dialogs/game_analysis_dialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QSpinBox>

#include "ui/qt_convert.h"
#include "ui/dialogs/dialog_util.h"

namespace veltra {

TGameAnalysisDialog::TGameAnalysisDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("gameAnalysisDialog"));
  auto* grid = new QGridLayout(this);
  timeLabel_ = new QLabel(this);
  minutes_ = new QSpinBox(this);
  minutes_->setObjectName(QStringLiteral("minutes"));
  minutes_->setRange(1, 1440);
  minutes_->setValue(5);
  grid->addWidget(timeLabel_, 0, 0);
  grid->addWidget(minutes_, 0, 1);
  sidesLabel_ = new QLabel(this);
  grid->addWidget(sidesLabel_, 1, 0, 1, 2);
  for (int side = 0; side < 2; ++side) {
    sides_[side] = new QCheckBox(this);
    sides_[side]->setObjectName(QStringLiteral("side%1").arg(side));
    sides_[side]->setChecked(true);
    grid->addWidget(sides_[side], 2 + side, 0, 1, 2);
  }
  insertVariations_ = new QCheckBox(this);
  insertVariations_->setObjectName(QStringLiteral("insertVariations"));
  insertVariations_->setChecked(true);
  analyseVariations_ = new QCheckBox(this);
  analyseVariations_->setObjectName(QStringLiteral("analyseVariations"));
  grid->addWidget(insertVariations_, 4, 0, 1, 2);
  grid->addWidget(analyseVariations_, 5, 0, 1, 2);
  buttons_ = OkCancelButtons(this);
  grid->addWidget(buttons_, 6, 0, 1, 2);
  Recaption();
}

void TGameAnalysisDialog::SetVariant(TypeOfGame variant) {
  variant_ = variant;
  Recaption();
}

TGameAnalysisOptions TGameAnalysisDialog::Options() const {
  TGameAnalysisOptions o;
  o.minutes = minutes_->value();
  o.firstSide = sides_[0]->isChecked();
  o.secondSide = sides_[1]->isChecked();
  o.insertVariations = insertVariations_->isChecked();
  o.analyseVariations = analyseVariations_->isChecked();
  return o;
}

void TGameAnalysisDialog::Recaption() {
  setWindowTitle(LangQ(32));
  timeLabel_->setText(LangQ(24));
  minutes_->setSuffix(QStringLiteral(" min"));
  sidesLabel_->setText(LangQ(95));
  const std::array<int, 2> texts = AnalysisSideTexts(variant_);
  for (int side = 0; side < 2; ++side) sides_[side]->setText(LangQ(texts[side]));
  insertVariations_->setText(LangQ(97));
  analyseVariations_->setText(LangQ(96));
  RecaptionOkCancel(buttons_);
}

}  // namespace veltra
