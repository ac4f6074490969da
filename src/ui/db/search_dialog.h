// The search dialog (`TFSearch`): players, tournament, site, annotator,
// years, moves, results, variant, comments, deleted games, and with
// "Position" the pattern board with its board choice, sides to move,
// "Reversed", "Only initial position", material limits and the combination
// filter. "OK" hands the criteria to the database window's search and stays
// open when the search refuses them.
#pragma once

#include <QDialog>
#include <array>
#include <functional>

#include "app/db_window.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QSpinBox;

namespace veltra {

class TPatternBoard;

class TFSearch : public QDialog {
  Q_OBJECT

 public:
  // `currentBoard` gives the main window's current position for "Copy"
  // (null: "Copy" leaves the pattern as it is).
  TFSearch(TDatabaseWindow& logic, std::function<const TBrd*()> currentBoard, QWidget* parent = nullptr);

  // Fills the combo boxes from the name tables and the fields from the
  // logic's criteria.
  void Prepare();
  // The criteria the fields hold.
  dbsearch::TSearchInfo Criteria() const;

  QComboBox* NameField(int i) const { return names_[static_cast<size_t>(i)]; }  // 0 white 1 black 2 tourn 3 site 4 annot
  QCheckBox* ResultBox(int code) const { return results_[static_cast<size_t>(code)]; }
  QCheckBox* PositionBox() const { return position_; }
  QCheckBox* CommentsBox() const { return comments_; }
  QCheckBox* VariationsBox() const { return variations_; }
  QCheckBox* UncommentedBox() const { return uncommented_; }
  QCheckBox* CombinationBox() const { return comb_; }
  QComboBox* BoardChoice() const { return boardChoice_; }
  QSpinBox* YearField(int i) const { return years_[static_cast<size_t>(i)]; }
  TPatternBoard* Pattern() const { return pattern_; }

  void accept() override;

 private:
  void loadFields(const dbsearch::TSearchInfo& s);
  void positionToggled(bool on);

  TDatabaseWindow& logic_;
  std::function<const TBrd*()> currentBoard_;
  dbsearch::TSearchInfo work_;  // the pattern being edited
  std::array<QComboBox*, 5> names_{};
  std::array<QSpinBox*, 2> years_{}, moves_{};
  std::array<QCheckBox*, 6> results_{};
  QCheckBox* ignoreColors_ = nullptr;
  QCheckBox* variantBox_ = nullptr;
  QComboBox* variant_ = nullptr;
  QCheckBox* comments_ = nullptr;
  QCheckBox* variations_ = nullptr;
  QCheckBox* uncommented_ = nullptr;
  QCheckBox* deleted_ = nullptr;
  QCheckBox* position_ = nullptr;
  QGroupBox* positionGroup_ = nullptr;
  QComboBox* boardChoice_ = nullptr;
  QCheckBox* whiteMoves_ = nullptr;
  QCheckBox* blackMoves_ = nullptr;
  QCheckBox* reversed_ = nullptr;
  QCheckBox* onlyInitial_ = nullptr;
  std::array<QCheckBox*, 5> limitOn_{};      // W Men, B Men, W Kings, B Kings, Total
  std::array<QSpinBox*, 5> limitMin_{}, limitMax_{};
  QCheckBox* comb_ = nullptr;
  QSpinBox* combCount_ = nullptr;
  TPatternBoard* pattern_ = nullptr;
};

}  // namespace veltra
