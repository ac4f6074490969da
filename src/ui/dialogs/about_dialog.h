// The About box: the program's name and version, what it is, and where its
// data lives.
#pragma once

#include <QDialog>

class QLabel;

namespace veltra {

class TAboutDialog : public QDialog {
  Q_OBJECT

 public:
  explicit TAboutDialog(QWidget* parent = nullptr);
  void Recaption();

 private:
  QLabel* text_ = nullptr;
};

}  // namespace veltra
