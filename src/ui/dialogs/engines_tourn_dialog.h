// The "Engines Tournament" dialog of the developer menu: the sortition
// database and the games database (each opened by its Browse button), the
// field (total functions, best in round, the Engines list), the breeding
// options, the time per side and whether the rounds go on.
#pragma once

#include <QDialog>
#include <array>
#include <memory>

#include "app/clock.h"
#include "app/engine_games.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;

namespace veltra {

class TEnginesTournDialog : public QDialog {
  Q_OBJECT

 public:
  explicit TEnginesTournDialog(QWidget* parent = nullptr);

  // The databases, as the Browse buttons open them (tests call these).
  bool OpenSortition(const QString& path);
  bool OpenGames(const QString& path);
  void AddEngines(const QStringList& files);

  // The tournament as the fields give it (Folder: the games database's).
  TEnginesTournamentOptions Options() const;
  TSetTime Time() const;
  std::shared_ptr<TVeltraDB> Sortition() const { return sortition_; }
  std::shared_ptr<TVeltraDB> Games() const { return games_; }

  // OK: refused with "Open databases!" unless both databases are open.
  void accept() override;

  QLabel* SortitionSize() const { return sortitionSize_; }
  QSpinBox* GamesForMatch() const { return gamesForMatch_; }
  QSpinBox* TotalFunctions() const { return totalFunctions_; }
  QSpinBox* Minutes(int side) const { return minutes_[side]; }
  QSpinBox* Seconds(int side) const { return seconds_[side]; }
  QCheckBox* RunNext() const { return runNext_; }

 signals:
  // A message for the user (the main window shows it).
  void Message(const QString& text);

 private:
  void browseSortition();
  void browseGames();
  void openEngines();

  std::shared_ptr<TVeltraDB> sortition_;
  std::shared_ptr<TVeltraDB> games_;
  QLineEdit* sortitionPath_ = nullptr;
  QLabel* sortitionSize_ = nullptr;
  QLineEdit* gamesPath_ = nullptr;
  QSpinBox* gamesForMatch_ = nullptr;
  QSpinBox* totalFunctions_ = nullptr;
  QSpinBox* best_ = nullptr;
  QListWidget* engines_ = nullptr;
  QComboBox* stage_ = nullptr;
  QCheckBox* static_ = nullptr;
  QCheckBox* dynamic_ = nullptr;
  QLineEdit* prefix_ = nullptr;
  std::array<QSpinBox*, 2> minutes_{};
  std::array<QSpinBox*, 2> seconds_{};
  QSpinBox* moves_ = nullptr;
  QCheckBox* runNext_ = nullptr;
};

// Opens a database for the engine games: the existing one, or a new one
// when its files are missing and `create` is set. Null when it cannot be opened.
std::shared_ptr<TVeltraDB> OpenEngineGamesDatabase(const std::string& path, bool create);

}  // namespace veltra
