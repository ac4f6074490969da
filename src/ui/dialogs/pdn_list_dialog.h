// Game / "Open PDN": the games of a PDN file as a list (number, White,
// Black, event, date, result, moves); "Load" (or a double click) takes the
// selected game into the main window.
#pragma once

#include <QDialog>

#include "app/pdn_open.h"

class QPushButton;
class QTableWidget;

namespace veltra {

class TPdnListDialog : public QDialog {
  Q_OBJECT

 public:
  TPdnListDialog(const TPdnOpenFile& file, QWidget* parent = nullptr);
  // The entry chosen (0-based), -1 none.
  int Chosen() const;
  QTableWidget* List() const { return list_; }
  QPushButton* LoadButton() const { return load_; }

 private:
  QTableWidget* list_ = nullptr;
  QPushButton* load_ = nullptr;
};

}  // namespace veltra
