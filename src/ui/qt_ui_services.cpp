/*
 * Puts the program's desktop services on Qt: message boxes over a guarded parent widget, status
 * messages, the clipboard and the desktop's URL opener. The move click is made once as an
 * in-memory WAVE. PlayMoveSound opens one audio sink when first needed and restarts it on a fresh
 * buffer for each move.
 */
#include "ui/qt_ui_services.h"

#include <QApplication>
#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QClipboard>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMainWindow>
#include <QMessageBox>
#include <QStatusBar>
#include <QUrl>
#include <QtEndian>
#include <cmath>

#include "app/build_info.h"
#include "ui/qt_convert.h"

namespace veltra {

namespace {

constexpr int kSoundRate = 22050;
constexpr int kWaveHeader = 44;  // RIFF header, "fmt " chunk and "data" chunk header

// Message boxes carry the application title.
QString title() { return QString::fromStdString(ApplicationTitle()); }

// Writes the low `bytes` bytes of value, least significant first, as WAVE fields require.
void appendLe(QByteArray& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

}  // namespace

// At 22050 Hz, 60 ms is 1323 samples, or 2646 bytes of PCM, so the RIFF size field reads 36 + 2646
// = 2682.
QByteArray MakeMoveSoundWave() {
  // A wooden click: a 60 ms tone of falling pitch that dies away quickly.
  const int samples = kSoundRate * 60 / 1000;
  QByteArray pcm;
  pcm.reserve(samples * 2);
  double phase = 0;
  for (int i = 0; i < samples; ++i) {
    const double t = static_cast<double>(i) / kSoundRate;
    // Adding up the phase keeps the wave continuous while the pitch slides from 900 Hz down to 660
    // Hz at 60 ms.
    phase += 2 * M_PI * (900.0 - 4000.0 * t) / kSoundRate;
    // Falls by a factor of e every 1/70 s, and ramps in over the first 40 samples so the click
    // does not start with a jump.
    const double envelope = std::exp(-t * 70.0) * std::min(1.0, i / 40.0);
    // The peak of 12000 stays inside int16; the value goes through uint16 so that its
    // two's-complement bytes are written.
    appendLe(pcm, static_cast<uint16_t>(static_cast<int16_t>(12000 * envelope * std::sin(phase))), 2);
  }
  QByteArray wave;
  wave.append("RIFF");
  appendLe(wave, 36 + pcm.size(), 4);
  wave.append("WAVEfmt ");
  appendLe(wave, 16, 4);              // chunk size
  appendLe(wave, 1, 2);               // PCM
  appendLe(wave, 1, 2);               // mono
  appendLe(wave, kSoundRate, 4);      // sample rate
  appendLe(wave, kSoundRate * 2, 4);  // bytes per second
  appendLe(wave, 2, 2);               // block align
  appendLe(wave, 16, 2);              // bits per sample
  wave.append("data");
  appendLe(wave, pcm.size(), 4);
  wave.append(pcm);
  return wave;
}

TQtUiServices::TQtUiServices() = default;

TQtUiServices::~TQtUiServices() {
  // The sink is stopped and deleted here, before members such as playing_ are destroyed, so it
  // never reads a freed buffer.
  if (sink_) sink_->stop();
  delete sink_;
}

void TQtUiServices::ShowInformation(const std::string& text) {
  QMessageBox::information(parent_, title(), ToQt(text));
}

void TQtUiServices::ShowStatus(const std::string& text) {
  // The active window's status bar (the database window's while it is
  // shown), else the main window's.
  QWidget* window = QApplication::activeWindow() ? QApplication::activeWindow() : parent_.data();
  // Falls back to the main window when the active window has no status bar; if neither has one,
  // the message is dropped.
  for (QWidget* w : {window, parent_.data()}) {
    if (!w) continue;
    auto* main = qobject_cast<QMainWindow*>(w);
    // A QMainWindow's statusBar() creates a bar when it has none, so that branch always shows the
    // message, for ten seconds.
    if (auto* bar = main ? main->statusBar() : w->findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly)) {
      bar->showMessage(ToQt(text), 10000);
      return;
    }
  }
}

void TQtUiServices::ShowError(const std::string& text) { QMessageBox::critical(parent_, title(), ToQt(text)); }

bool TQtUiServices::AskYesNo(const std::string& text) {
  return QMessageBox::question(parent_, title(), ToQt(text), QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) ==
         QMessageBox::Yes;
}

TAnswer TQtUiServices::AskYesNoCancel(const std::string& text) {
  switch (QMessageBox::question(parent_, title(), ToQt(text),
                                QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes)) {
    case QMessageBox::Yes: return TAnswer::Yes;
    case QMessageBox::No: return TAnswer::No;
    default: return TAnswer::Cancel;
  }
}

std::string TQtUiServices::ClipboardText() {
  const QClipboard* clipboard = QApplication::clipboard();
  return clipboard ? FromQt(clipboard->text()) : std::string();
}

void TQtUiServices::SetClipboardText(const std::string& text) {
  if (QClipboard* clipboard = QApplication::clipboard()) clipboard->setText(ToQt(text));
}

bool TQtUiServices::OpenWithDefaultProgram(const std::string& pathOrUrl) {
  const QString target = QString::fromStdString(pathOrUrl);
  // An existing file becomes an absolute file URL; any other text is read as a typed address, so a
  // bare host name becomes a web address.
  const QUrl url = QFileInfo::exists(target) ? QUrl::fromLocalFile(QFileInfo(target).absoluteFilePath())
                                             : QUrl::fromUserInput(target);
  return url.isValid() && QDesktopServices::openUrl(url);
}

void TQtUiServices::LoadMoveSound() {
  if (wave_.isEmpty()) wave_ = MakeMoveSoundWave();
}

void TQtUiServices::PlayMoveSound() {
  // Set once no usable device is found, so later moves skip probing the device again.
  if (noDevice_) return;
  LoadMoveSound();
  if (!sink_) {
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    QAudioFormat format;
    format.setSampleRate(kSoundRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    if (device.isNull() || !device.isFormatSupported(format)) {
      noDevice_ = true;  // no sound on this desktop; moves stay silent
      return;
    }
    sink_ = new QAudioSink(device, format);
  }
  // Stopping first cuts off a click that is still playing and detaches the old buffer before
  // playing_ replaces it.
  sink_->stop();
  playing_ = std::make_unique<QBuffer>();
  // Skips the 44-byte header because the sink takes raw samples in the format it was opened with.
  playing_->setData(wave_.mid(kWaveHeader));
  playing_->open(QIODevice::ReadOnly);
  sink_->start(playing_.get());
}

}  // namespace veltra
