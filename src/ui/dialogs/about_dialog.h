// The About box: the program's name and version, what it is, and where its
// data lives.
#pragma once

#include <QDialog>

class QLabel;

namespace veltra {

// The application title and the main window's caption.
inline constexpr const char* kApplicationTitle = "Veltra Moranthe 3.6";
inline constexpr const char* kMainWindowCaption = "Veltra Moranthe 3.6.11 (32-bits)";

class TAboutDialog : public QDialog {
  Q_OBJECT

 public:
  explicit TAboutDialog(QWidget* parent = nullptr);
  void Recaption();

 private:
  QLabel* text_ = nullptr;
};

}  // namespace veltra
