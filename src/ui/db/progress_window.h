// The progress window of long database commands (`TFImpCHB`): a caption, a
// text line, a gauge, the estimated remaining time and Cancel. Each update
// lets the desktop handle pending input, so Cancel can be pressed while the
// command runs; the window is modal, so nothing else can be.
#pragma once

#include <QDialog>
#include <QElapsedTimer>

#include "database/db_progress.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace veltra {

class TFImpCHB : public QDialog, public TProgress {
  Q_OBJECT

 public:
  explicit TFImpCHB(QWidget* parent = nullptr);

  void Open(const std::string& caption, const std::string& text, int64_t maximum) override;
  void SetText(const std::string& text) override;
  void Update(int64_t done) override;
  bool Cancelled() const override { return cancelled_; }
  void Close() override;

  QLabel* TextLine() const { return text_; }
  QLabel* TimeLine() const { return time_; }
  QPushButton* CancelButton() const { return cancel_; }

 private:
  QLabel* text_ = nullptr;
  QProgressBar* gauge_ = nullptr;
  QLabel* time_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QElapsedTimer clock_;
  int64_t maximum_ = 0;
  bool cancelled_ = false;
};

}  // namespace veltra
