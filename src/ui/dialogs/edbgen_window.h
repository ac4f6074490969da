// The endgame database generator window `TEDB1` ("EDB1"), reached from the
// developer menu "Temp": variant, the totals of the full generation, the
// pieces of a partial one, kind, threads, memory and steps; the log lines
// and the progress line of the run, which goes on off the user-interface
// thread (TEdbGenWindowModel) until it ends or Stop is pressed.
#pragma once

#include <QWidget>
#include <functional>

#include "app/edbgen_window.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTimer;

namespace veltra {

class TEDB1 : public QWidget {
  Q_OBJECT

 public:
  explicit TEDB1(QWidget* parent = nullptr);
  ~TEDB1() override;

  TEdbGenWindowModel& Model() { return model_; }
  // Shows an error line of the run; a message box unless a test replaces it.
  std::function<void(const QString&)> ShowError;
  // Takes what the run wrote since the last look (the window's timer calls it).
  void Poll();

  QComboBox* Game() const { return gtype_; }
  QSpinBox* Count() const { return cnt_; }
  QSpinBox* W() const { return w_; }
  QSpinBox* B() const { return b_; }
  QPushButton* GenerateFull() const { return button1_; }
  QPushButton* GeneratePart() const { return button4_; }
  QPushButton* StopButton() const { return stop_; }
  QCheckBox* Ranged() const { return rng_; }
  QSpinBox* Threads() const { return threads_; }
  QPlainTextEdit* Memo() const { return memo_; }
  QLabel* Progress() const { return label1_; }

 private:
  void start(bool full);
  void readFields();
  void setRunning(bool running);

  TEdbGenWindowModel model_;
  QComboBox* gtype_ = nullptr;
  QSpinBox* cnt_ = nullptr;
  QPushButton* button1_ = nullptr;
  QSpinBox* w_ = nullptr;
  QSpinBox* b_ = nullptr;
  QPushButton* button4_ = nullptr;
  QCheckBox* rng_ = nullptr;
  QSpinBox* threads_ = nullptr;
  QSpinBox* memory_ = nullptr;
  QCheckBox* generate_ = nullptr;
  QCheckBox* compress_ = nullptr;
  QCheckBox* skipResCnt_ = nullptr;
  QPushButton* stop_ = nullptr;
  QPushButton* button2_ = nullptr;
  QPlainTextEdit* memo_ = nullptr;
  QLabel* label1_ = nullptr;
  QTimer* timer_ = nullptr;
  QList<QWidget*> fields_;  // disabled while a run goes on
  bool wasRunning_ = false;
};

}  // namespace veltra
