#include "ui/db/progress_window.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/qt_convert.h"

namespace veltra {

TFImpCHB::TFImpCHB(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Import Database"));
  setWindowModality(Qt::ApplicationModal);
  auto* layout = new QVBoxLayout(this);
  text_ = new QLabel(this);
  gauge_ = new QProgressBar(this);
  time_ = new QLabel(QString::fromStdString(EstimatedTimeText(0, 0, 0)), this);
  cancel_ = new QPushButton(LangQ(84), this);
  layout->addWidget(text_);
  layout->addWidget(gauge_);
  layout->addWidget(time_);
  layout->addWidget(cancel_, 0, Qt::AlignHCenter);
  connect(cancel_, &QPushButton::clicked, this, [this] { cancelled_ = true; });
  setMinimumWidth(360);
}

void TFImpCHB::Open(const std::string& caption, const std::string& text, int64_t maximum) {
  setWindowTitle(ToQt(caption));
  text_->setText(ToQt(text));
  maximum_ = maximum;
  // The gauge counts in thousandths when the count does not fit its integers.
  gauge_->setRange(0, 1000);
  gauge_->setValue(0);
  time_->setText(QString::fromStdString(EstimatedTimeText(0, 0, maximum)));
  cancel_->setText(LangQ(84));
  cancelled_ = false;
  clock_.start();
  show();
  QApplication::processEvents();
}

void TFImpCHB::SetText(const std::string& text) { text_->setText(ToQt(text)); }

void TFImpCHB::Update(int64_t done) {
  if (maximum_ > 0) gauge_->setValue(static_cast<int>(std::min<int64_t>(done, maximum_) * 1000 / maximum_));
  time_->setText(QString::fromStdString(EstimatedTimeText(clock_.elapsed() / 10, done, maximum_)));
  QApplication::processEvents();
}

void TFImpCHB::Close() { hide(); }

}  // namespace veltra
