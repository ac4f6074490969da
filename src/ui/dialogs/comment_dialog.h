// The move comment dialog ("Move comment"): the texts before and after the
// current move, with a button that adds a diagram mark after the move.
#pragma once

#include <QDialog>
#include <string>

class QDialogButtonBox;
class QLabel;
class QPlainTextEdit;
class QToolButton;

namespace veltra {

class TCommentDialog : public QDialog {
  Q_OBJECT

 public:
  explicit TCommentDialog(QWidget* parent = nullptr);

  void SetTexts(const std::string& before, const std::string& after);  // 8-bit texts
  std::string Before() const;
  std::string After() const;
  void Recaption();

  QPlainTextEdit* BeforeField() const { return before_; }
  QPlainTextEdit* AfterField() const { return after_; }

 private:
  QLabel* beforeLabel_ = nullptr;
  QLabel* afterLabel_ = nullptr;
  QPlainTextEdit* before_ = nullptr;
  QPlainTextEdit* after_ = nullptr;
  QToolButton* diagram_ = nullptr;
  QDialogButtonBox* buttons_ = nullptr;
};

}  // namespace veltra
