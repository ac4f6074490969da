#include "ui/dialogs/game_info_dialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QSpinBox>
#include <algorithm>
#include <vector>

#include "database/db_access.h"
#include "game/game_header.h"
#include "ui/qt_convert.h"
#include "ui/dialogs/dialog_util.h"

namespace veltra {

namespace {

QSpinBox* spin(QWidget* parent, int maximum) {
  auto* s = new QSpinBox(parent);
  s->setRange(0, maximum);
  return s;
}

// The names of a table, sorted, as the combo boxes list them.
QStringList sortedNames(const TNameTable& table) {
  std::vector<std::string> names;
  names.reserve(static_cast<size_t>(table.Count()));
  for (int32_t i = 0; i < table.Count(); ++i)
    if (!table[i].empty()) names.push_back(table[i]);
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  QStringList list;
  list.reserve(static_cast<qsizetype>(names.size()));
  for (const std::string& n : names) list << ToQt(n);
  return list;
}

void fill(QComboBox* box, const QStringList& items, const std::string& text) {
  box->clear();
  box->addItems(items);
  box->setEditText(ToQt(text));
}

}  // namespace

TGameInfoDialog::TGameInfoDialog(QWidget* parent) : QDialog(parent) {
  auto* grid = new QGridLayout(this);
  for (int i = 0; i < 5; ++i) {
    nameLabels_[i] = new QLabel(this);
    names_[i] = new QComboBox(this);
    names_[i]->setEditable(true);
    names_[i]->setInsertPolicy(QComboBox::NoInsert);
    names_[i]->setMinimumContentsLength(24);
  }
  for (int i = 0; i < 3; ++i) playerHeads_[i] = new QLabel(this);
  for (int side = 0; side < 2; ++side) {
    titles_[side] = new QComboBox(this);
    for (int t = 0; t <= 9; ++t) titles_[side]->addItem(QString::fromLatin1(TitleText(t).data(), TitleText(t).size()));
    ratings_[side] = spin(this, 3000);
    countries_[side] = new QComboBox(this);
    countries_[side]->addItem(QString());  // the single empty entry
  }
  // Players: name, title, rating, country.
  grid->addWidget(playerHeads_[0], 0, 2);
  grid->addWidget(playerHeads_[1], 0, 3);
  grid->addWidget(playerHeads_[2], 0, 4);
  for (int side = 0; side < 2; ++side) {
    grid->addWidget(nameLabels_[side], side + 1, 0);
    grid->addWidget(names_[side], side + 1, 1);
    grid->addWidget(titles_[side], side + 1, 2);
    grid->addWidget(ratings_[side], side + 1, 3);
    grid->addWidget(countries_[side], side + 1, 4);
  }
  for (int i = 2; i < 5; ++i) {
    grid->addWidget(nameLabels_[i], i + 1, 0);
    grid->addWidget(names_[i], i + 1, 1, 1, 4);
  }
  for (int i = 0; i < 5; ++i) otherLabels_[i] = new QLabel(this);
  round_ = spin(this, 999999);
  subround_ = spin(this, 999999);
  result_ = new QComboBox(this);
  year_ = spin(this, 2100);
  month_ = spin(this, 12);
  day_ = spin(this, 31);
  grid->addWidget(otherLabels_[0], 6, 0);
  auto* rounds = new QHBoxLayout;
  rounds->addWidget(round_);
  rounds->addWidget(new QLabel(QStringLiteral("."), this));
  rounds->addWidget(subround_);
  rounds->addStretch();
  grid->addLayout(rounds, 6, 1);
  grid->addWidget(otherLabels_[1], 6, 2);
  grid->addWidget(result_, 6, 3, 1, 2);
  auto* date = new QHBoxLayout;
  for (int i = 0; i < 3; ++i) {
    date->addWidget(otherLabels_[2 + i]);
    date->addWidget(i == 0 ? year_ : i == 1 ? month_ : day_);
  }
  date->addStretch();
  grid->addLayout(date, 7, 0, 1, 5);
  buttons_ = OkCancelButtons(this);
  grid->addWidget(buttons_, 8, 0, 1, 5);
  for (int code = 0; code < 6; ++code) result_->addItem(QString());
  Recaption();
}

void TGameInfoDialog::SetResultTexts(const std::array<std::string_view, 6>& texts) {
  for (int code = 0; code < 6; ++code) result_->setItemText(code, ToQt(texts[code]));
}

void TGameInfoDialog::Recaption() {
  setWindowTitle(LangQ(3));
  const int nameTexts[5] = {57, 58, 76, 78, 79};  // White, Black, Tournament, Site, Annotator
  for (int i = 0; i < 5; ++i) nameLabels_[i]->setText(LangQ(nameTexts[i]));
  playerHeads_[0]->setText(LangQ(74));
  playerHeads_[1]->setText(LangQ(73));
  playerHeads_[2]->setText(LangQ(75));
  const int otherTexts[5] = {77, 80, 81, 82, 83};  // Round, Result, Year, Month, Day
  for (int i = 0; i < 5; ++i) otherLabels_[i]->setText(LangQ(otherTexts[i]));
  RecaptionOkCancel(buttons_);
}

void TGameInfoDialog::Load(const TGame& game, const TVeltraDB* db) {
  const bool lists = db && db->DBOpened;
  const QStringList players = lists ? sortedNames(db->DBNames) : QStringList();
  const QStringList tournaments = lists ? sortedNames(db->DBTourn) : QStringList();
  const QStringList sites = lists ? sortedNames(db->DBSites) : QStringList();
  fill(names_[0], players, game.WhiteName);
  fill(names_[1], players, game.BlackName);
  fill(names_[2], tournaments, game.Tournament);
  fill(names_[3], sites, game.Site);
  fill(names_[4], players, game.AnnotatorName);
  const TPlayerRec* players2[2] = {&game.Header.White, &game.Header.Black};
  for (int side = 0; side < 2; ++side) {
    titles_[side]->setCurrentIndex(players2[side]->Title <= 9 ? players2[side]->Title : 0);
    ratings_[side]->setValue(std::min<int>(players2[side]->Rating, 3000));
    countries_[side]->setCurrentIndex(0);
  }
  round_->setValue(std::max(game.Header.Round, 0));
  subround_->setValue(std::max(game.Header.Subround, 0));
  result_->setCurrentIndex(game.Header.Result <= 5 ? game.Header.Result : 0);
  year_->setValue(std::min<int>(game.Header.Date.Year, 2100));
  month_->setValue(std::min<int>(game.Header.Date.Month, 12));
  day_->setValue(std::min<int>(game.Header.Date.Day, 31));
}

void TGameInfoDialog::Store(TGame& game) const {
  game.WhiteName = FromQt(names_[0]->currentText());
  game.BlackName = FromQt(names_[1]->currentText());
  game.Tournament = FromQt(names_[2]->currentText());
  game.Site = FromQt(names_[3]->currentText());
  game.AnnotatorName = FromQt(names_[4]->currentText());
  TPlayerRec* players[2] = {&game.Header.White, &game.Header.Black};
  for (int side = 0; side < 2; ++side) {
    players[side]->Title = static_cast<uint8_t>(titles_[side]->currentIndex());
    players[side]->Rating = static_cast<uint16_t>(ratings_[side]->value());
    // The country list holds only its empty entry; a code the game carries stays.
  }
  game.Header.Round = round_->value();
  game.Header.Subround = subround_->value();
  game.Header.Result = static_cast<uint8_t>(result_->currentIndex());
  game.Header.Date.Year = static_cast<uint16_t>(year_->value());
  game.Header.Date.Month = static_cast<uint8_t>(month_->value());
  game.Header.Date.Day = static_cast<uint8_t>(day_->value());
}

}  // namespace veltra
