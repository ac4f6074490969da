// The log window: the program's log file, dudado36.log, as text.
#pragma once

#include <QDialog>

class QPlainTextEdit;

namespace veltra {

class TLogWindow : public QDialog {
  Q_OBJECT

 public:
  explicit TLogWindow(QWidget* parent = nullptr);
  // Reads the log again (its last megabyte when it is larger).
  void Reload();
  void Recaption();
  QPlainTextEdit* Text() const { return text_; }

 private:
  QPlainTextEdit* text_ = nullptr;
};

}  // namespace veltra
