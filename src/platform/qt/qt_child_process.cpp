#include "platform/qt/qt_child_process.h"

#include <QElapsedTimer>
#include <QProcess>

#include "platform/line_buffer.h"

namespace veltra {
namespace {

class TQtChildProcess final : public TChildProcess {
 public:
  ~TQtChildProcess() override { Finish(1000); }

  bool Start(const std::string& commandLine, std::string* error) override {
    // The shell splits the words and quotes of the command line.
    process_.setStandardErrorFile(QProcess::nullDevice());
    process_.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), "exec " + QString::fromStdString(commandLine)});
    if (!process_.waitForStarted(10000)) {
      if (error) *error = "cannot start the engine: " + process_.errorString().toStdString();
      return false;
    }
    return true;
  }

  bool WriteLine(const std::string& line) override {
    if (process_.state() != QProcess::Running) return false;
    const QByteArray bytes = QByteArray::fromStdString(line + "\n");
    if (process_.write(bytes) != bytes.size()) return false;
    process_.waitForBytesWritten(1000);
    return true;
  }

  ReadResult ReadLine(std::string& line, int timeoutMs) override {
    QElapsedTimer timer;
    timer.start();
    while (true) {
      const QByteArray bytes = process_.readAllStandardOutput();
      if (!bytes.isEmpty()) buffer_.Feed(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
      if (buffer_.Next(line)) return ReadResult::kLine;
      if (process_.state() == QProcess::NotRunning) return ReadResult::kClosed;
      const qint64 left = timeoutMs - timer.elapsed();
      if (left <= 0) return ReadResult::kTimeout;
      process_.waitForReadyRead(static_cast<int>(std::min<qint64>(left, 50)));
    }
  }

  void Finish(int graceMs) override {
    if (process_.state() == QProcess::NotRunning) return;
    process_.closeWriteChannel();
    if (!process_.waitForFinished(graceMs)) {
      process_.kill();
      process_.waitForFinished(1000);
    }
  }

 private:
  QProcess process_;
  TLineBuffer buffer_;
};

}  // namespace

std::unique_ptr<TChildProcess> MakeQtChildProcess() { return std::make_unique<TQtChildProcess>(); }

}  // namespace veltra
