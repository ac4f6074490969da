// The "Import from text" dialog: a text area for moves pasted or typed as
// PDN move text, and "Import".
#pragma once

#include <QDialog>
#include <string>

class QPlainTextEdit;
class QPushButton;

namespace veltra {

class TImportTextDialog : public QDialog {
  Q_OBJECT

 public:
  explicit TImportTextDialog(QWidget* parent = nullptr);

  // The text as the program keeps it (8-bit).
  std::string Text() const;
  void Recaption();

  QPlainTextEdit* TextArea() const { return text_; }
  QPushButton* ImportButton() const { return import_; }

 private:
  QPlainTextEdit* text_ = nullptr;
  QPushButton* import_ = nullptr;
};

}  // namespace veltra
