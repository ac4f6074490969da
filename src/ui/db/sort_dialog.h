// The sort dialog ("Sort games"): the nine keys in priority order with "Up"
// and "Down", and "Save to database", offered only when the list holds
// every game.
#pragma once

#include <QDialog>
#include <vector>

class QCheckBox;
class QListWidget;

namespace veltra {

class TSortDialog : public QDialog {
  Q_OBJECT

 public:
  TSortDialog(bool saveAllowed, QWidget* parent = nullptr);
  // The key identifiers in the order of the list.
  std::vector<int> Keys() const;
  bool SaveToDatabase() const;

  QListWidget* KeyList() const { return keys_; }
  QCheckBox* SaveBox() const { return save_; }
  // Moves the selected key one place up (-1) or down (+1).
  void MoveKey(int step);

 private:
  QListWidget* keys_ = nullptr;
  QCheckBox* save_ = nullptr;
};

}  // namespace veltra
