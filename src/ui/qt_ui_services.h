// The desktop services of the game window on Qt: message boxes and
// questions over the main window, the system clipboard, opening files and
// addresses with the desktop's default program, and the move sound.
//
// The move sound is a short WAVE held in memory and played through the
// default audio output; without an audio device (or with sound switched
// off in the settings) playing it does nothing.
#pragma once

#include <QByteArray>
#include <QPointer>
#include <QWidget>
#include <memory>

#include "platform/ui_services.h"

class QAudioSink;
class QBuffer;

namespace veltra {

class TQtUiServices : public TUiServices {
 public:
  TQtUiServices();
  ~TQtUiServices() override;

  // The window the message boxes belong to (may be null).
  void SetParent(QWidget* parent) { parent_ = parent; }

  void ShowInformation(const std::string& text) override;
  void ShowError(const std::string& text) override;
  bool AskYesNo(const std::string& text) override;
  TAnswer AskYesNoCancel(const std::string& text) override;
  std::string ClipboardText() override;
  void SetClipboardText(const std::string& text) override;
  bool OpenWithDefaultProgram(const std::string& pathOrUrl) override;
  void ShowStatus(const std::string& text) override;
  void PlayMoveSound() override;

  // Makes the move sound (start-up); PlayMoveSound makes it when needed.
  void LoadMoveSound();
  const QByteArray& MoveSound() const { return wave_; }

 private:
  QPointer<QWidget> parent_;
  QByteArray wave_;  // RIFF WAVE, 16-bit mono PCM
  std::unique_ptr<QBuffer> playing_;
  QAudioSink* sink_ = nullptr;
  bool noDevice_ = false;
};

// A short click as a RIFF WAVE file image: 16-bit mono PCM.
QByteArray MakeMoveSoundWave();

}  // namespace veltra
