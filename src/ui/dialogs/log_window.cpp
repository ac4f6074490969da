#include "ui/dialogs/log_window.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "app/log_file.h"
#include "app/program_folder.h"
#include "ui/qt_convert.h"

namespace veltra {

namespace {
constexpr qint64 kShownBytes = 1 << 20;
}

TLogWindow::TLogWindow(QWidget* parent) : QDialog(parent) {
  auto* column = new QVBoxLayout(this);
  text_ = new QPlainTextEdit(this);
  text_->setReadOnly(true);
  text_->setLineWrapMode(QPlainTextEdit::NoWrap);
  column->addWidget(text_);
  resize(560, 360);
  Recaption();
}

void TLogWindow::Reload() {
  QFile file(QString::fromStdString(ProgramFolder + kLogFileName));
  QByteArray bytes;
  if (file.open(QIODevice::ReadOnly)) {
    if (file.size() > kShownBytes) file.seek(file.size() - kShownBytes);
    bytes = file.read(kShownBytes);
  }
  text_->setPlainText(ToQt(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size()))));
  text_->moveCursor(QTextCursor::End);
}

void TLogWindow::Recaption() { setWindowTitle(LangQ(278)); }

}  // namespace veltra
