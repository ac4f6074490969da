#include "ui/dialogs/edbgen_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include "app/program_folder.h"
#include "engine/edb/edb.h"
#include "ui/qt_convert.h"

namespace veltra {
namespace {

QSpinBox* spin(QWidget* parent, const char* name, int lo, int hi, int value) {
  auto* box = new QSpinBox(parent);
  box->setObjectName(QString::fromLatin1(name));
  box->setRange(lo, hi);
  box->setValue(value);
  return box;
}

QCheckBox* check(QWidget* parent, const char* name, bool on) {
  auto* box = new QCheckBox(QString::fromLatin1(name), parent);
  box->setObjectName(QString::fromLatin1(name));
  box->setChecked(on);
  return box;
}

}  // namespace

TEDB1::TEDB1(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("EDB1"));
  setWindowTitle(QStringLiteral("EDB1"));
  const TEdbGenFields& f = model_.Fields;
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(QStringLiteral("Game"), this), 0, 0);
  gtype_ = new QComboBox(this);
  gtype_->setObjectName(QStringLiteral("gtype"));
  for (const std::string& item : kEdbGenGameItems) gtype_->addItem(QString::fromStdString(item));
  gtype_->setCurrentIndex(f.Game);
  grid->addWidget(gtype_, 0, 1, 1, 3);
  grid->addWidget(new QLabel(QStringLiteral("Full EDB"), this), 1, 0);
  cnt_ = spin(this, "cnt", 2, 10, f.Count);
  grid->addWidget(cnt_, 1, 1);
  button1_ = new QPushButton(QStringLiteral("Generate"), this);
  button1_->setObjectName(QStringLiteral("Button1"));
  grid->addWidget(button1_, 1, 3);
  grid->addWidget(new QLabel(QStringLiteral("Part"), this), 2, 0);
  w_ = spin(this, "w", 0, 10, f.W);
  b_ = spin(this, "b", 0, 10, f.B);
  grid->addWidget(w_, 2, 1);
  grid->addWidget(b_, 2, 2);
  button4_ = new QPushButton(QStringLiteral("Generate"), this);
  button4_->setObjectName(QStringLiteral("Button4"));
  grid->addWidget(button4_, 2, 3);
  rng_ = check(this, "Ranged", f.Ranged);
  rng_->setObjectName(QStringLiteral("rng"));
  grid->addWidget(rng_, 3, 0);
  grid->addWidget(new QLabel(QStringLiteral("Threads"), this), 3, 1);
  threads_ = spin(this, "SpinEdit1", 1, 16, f.Threads);
  grid->addWidget(threads_, 3, 2);
  grid->addWidget(new QLabel(QStringLiteral("Memory"), this), 4, 1);
  memory_ = spin(this, "memory", 16, 1 << 20, f.MemoryMb);
  memory_->setSuffix(QStringLiteral(" MB"));
  grid->addWidget(memory_, 4, 2);
  generate_ = check(this, "Generate", f.Generate);
  compress_ = check(this, "Compress", f.Compress);
  skipResCnt_ = check(this, "SkipResCnt", f.SkipResCnt);
  grid->addWidget(generate_, 5, 0);
  grid->addWidget(compress_, 5, 1);
  grid->addWidget(skipResCnt_, 5, 2);
  stop_ = new QPushButton(QStringLiteral("Stop"), this);
  stop_->setObjectName(QStringLiteral("stop"));
  stop_->setEnabled(false);
  grid->addWidget(stop_, 5, 3);
  label1_ = new QLabel(this);
  label1_->setObjectName(QStringLiteral("Label1"));
  grid->addWidget(label1_, 6, 0, 1, 4);
  memo_ = new QPlainTextEdit(this);
  memo_->setObjectName(QStringLiteral("Memo"));
  memo_->setReadOnly(true);
  grid->addWidget(memo_, 7, 0, 1, 4);
  button2_ = new QPushButton(QStringLiteral("Button2"), this);
  button2_->setObjectName(QStringLiteral("Button2"));
  grid->addWidget(button2_, 8, 3);
  resize(560, 480);
  fields_ = {gtype_, cnt_, button1_, w_, b_, button4_, rng_, threads_, memory_, generate_, compress_, skipResCnt_, button2_};

  ShowError = [this](const QString& text) { QMessageBox::critical(this, windowTitle(), text); };
  // Choosing the empty item selects item 1.
  connect(gtype_, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (index <= 0) gtype_->setCurrentIndex(1);
  });
  connect(button1_, &QPushButton::clicked, this, [this] { start(true); });
  connect(button4_, &QPushButton::clicked, this, [this] { start(false); });
  connect(stop_, &QPushButton::clicked, this, [this] { model_.Stop(); });
  connect(button2_, &QPushButton::clicked, this, [this] {
    if (!TEdbGenWindowModel::ListFiles(EdbRootFolder(), ProgramFolder + "list.txt"))
      ShowError(QStringLiteral("Cannot write ") + ToQt(ProgramFolder + "list.txt"));
  });
  timer_ = new QTimer(this);
  timer_->setInterval(100);
  connect(timer_, &QTimer::timeout, this, [this] { Poll(); });
}

TEDB1::~TEDB1() {
  model_.Stop();
  model_.Wait();
}

void TEDB1::readFields() {
  TEdbGenFields& f = model_.Fields;
  f.Game = std::max(gtype_->currentIndex(), 1);
  f.Count = cnt_->value();
  f.W = w_->value();
  f.B = b_->value();
  f.Ranged = rng_->isChecked();
  f.Threads = threads_->value();
  f.MemoryMb = memory_->value();
  f.Generate = generate_->isChecked();
  f.Compress = compress_->isChecked();
  f.SkipResCnt = skipResCnt_->isChecked();
}

void TEDB1::start(bool full) {
  readFields();
  if (!(full ? model_.StartFull() : model_.StartPartial())) {
    if (const std::string error = model_.TakeError(); !error.empty() && ShowError) ShowError(ToQt(error));
    return;
  }
  memo_->clear();
  label1_->clear();
  setRunning(true);
  timer_->start();
}

void TEDB1::setRunning(bool running) {
  wasRunning_ = running;
  for (QWidget* w : fields_) w->setEnabled(!running);
  stop_->setEnabled(running);
}

void TEDB1::Poll() {
  const bool running = model_.Running();
  for (const std::string& line : model_.TakeLogLines()) memo_->appendPlainText(ToQt(line));
  const QString progress = ToQt(model_.Progress());
  if (label1_->text() != progress) label1_->setText(progress);
  if (running || !wasRunning_) return;
  model_.Wait();
  timer_->stop();
  setRunning(false);
  const std::string error = model_.TakeError();
  if (!error.empty() && ShowError) ShowError(ToQt(error));
}

}  // namespace veltra
