// The game information dialog ("Game information"): the players with their
// titles, ratings and countries, tournament, site, annotator, round, result
// and date of a game. The name fields offer the names of the open database.
#pragma once

#include <QDialog>
#include <array>
#include <string_view>

#include "game/game.h"

class QComboBox;
class QDialogButtonBox;
class QLabel;
class QSpinBox;

namespace veltra {

class TVeltraDB;

class TGameInfoDialog : public QDialog {
  Q_OBJECT

 public:
  explicit TGameInfoDialog(QWidget* parent = nullptr);

  // The six result texts of the current result style (codes 0..5).
  void SetResultTexts(const std::array<std::string_view, 6>& texts);
  // Fills the fields from the game; `db` (may be null) offers its names.
  void Load(const TGame& game, const TVeltraDB* db);
  // Writes the fields into the game's names and header.
  void Store(TGame& game) const;
  void Recaption();

  // The fields, for tests.
  QComboBox* NameField(int i) const { return names_[i]; }  // 0 White 1 Black 2 tournament 3 site 4 annotator
  QComboBox* ResultField() const { return result_; }
  QSpinBox* YearField() const { return year_; }

 private:
  std::array<QComboBox*, 5> names_{};
  std::array<QLabel*, 5> nameLabels_{};
  std::array<QComboBox*, 2> titles_{};
  std::array<QSpinBox*, 2> ratings_{};
  std::array<QComboBox*, 2> countries_{};
  std::array<QLabel*, 3> playerHeads_{};  // Title, Rating, Country
  QSpinBox* round_ = nullptr;
  QSpinBox* subround_ = nullptr;
  QComboBox* result_ = nullptr;
  QSpinBox* year_ = nullptr;
  QSpinBox* month_ = nullptr;
  QSpinBox* day_ = nullptr;
  std::array<QLabel*, 5> otherLabels_{};  // Round, Result, Year, Month, Day
  QDialogButtonBox* buttons_ = nullptr;
};

}  // namespace veltra
