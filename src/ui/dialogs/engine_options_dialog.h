// The "Engine options" dialog: per variant the engine generation, its
// parameter file and its opening book; the book choice, learning, the
// endgame database folder and the memory of the hash table and the endgame
// databases. Every control forwards to the engine options of the
// application layer (`TEngineOptions`); a change the program cannot use is
// named in the dialog's message line and leaves the previous state.
#pragma once

#include <QDialog>
#include <functional>

#include "app/engine_options.h"

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace veltra {

class TEngineOptionsDialog : public QDialog {
  Q_OBJECT

 public:
  TEngineOptionsDialog(TEngineOptions& options, QWidget* parent = nullptr);

  // The controls from the options (after TEngineOptions::Show).
  void Load();
  void Recaption();
  // The message line: what the last change could not do (empty: all went well).
  QString Message() const;

  // The file and folder choosers (tests answer them without a dialog).
  std::function<QString(const QString& title, const QString& start)> ChooseBookFile;
  std::function<QString(const QString& title, const QString& start)> ChooseFolder;

 private:
  void loadVariant();
  void showMessage(const std::string& message);
  void ok();

  TEngineOptions& options_;
  QLabel* variantLabel_ = nullptr;
  QComboBox* variant_ = nullptr;
  QGroupBox* engineGroup_ = nullptr;
  QComboBox* generation_ = nullptr;
  QComboBox* engineFile_ = nullptr;
  QLineEdit* hubCommand_ = nullptr;
  QGroupBox* bookGroup_ = nullptr;
  QLineEdit* book_ = nullptr;
  QPushButton* bookBrowse_ = nullptr;
  QCheckBox* useBook_ = nullptr;
  QLabel* levelLabel_ = nullptr;
  QComboBox* level_ = nullptr;
  QLabel* maxMovesLabel_ = nullptr;
  QSpinBox* maxMoves_ = nullptr;
  QLabel* minDraughtsLabel_ = nullptr;
  QSpinBox* minDraughts_ = nullptr;
  QCheckBox* learning_ = nullptr;
  QCheckBox* useLearning_ = nullptr;
  QLabel* threadsLabel_ = nullptr;
  QSpinBox* threads_ = nullptr;
  QCheckBox* classic_ = nullptr;
  QCheckBox* ponder_ = nullptr;
  QLabel* edLabel_ = nullptr;
  QLineEdit* edFolder_ = nullptr;
  QPushButton* edBrowse_ = nullptr;
  QGroupBox* memoryGroup_ = nullptr;
  QLabel* hashLabel_ = nullptr;
  QSpinBox* hash_ = nullptr;
  QLabel* learnLabel_ = nullptr;
  QSpinBox* learn_ = nullptr;
  QLabel* edbLabel_ = nullptr;
  QSpinBox* edb_ = nullptr;
  QLabel* hashUsed_ = nullptr;
  QCheckBox* replace_ = nullptr;
  QLabel* message_ = nullptr;
  QDialogButtonBox* buttons_ = nullptr;
};

}  // namespace veltra
