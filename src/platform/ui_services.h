// The desktop services the game window needs: message boxes and questions,
// the clipboard's text, opening a file or web address with the desktop's
// default program, the move sound, and the time for the game clock.
//
// The application layer talks to the desktop only through this interface;
// the Qt program implements it (src/ui/qt_ui_services.h), tests use a recording
// fake. Texts cross the interface as the program keeps them: 8-bit text in
// the code page of the setting `CodePage` (language texts, names from game
// records). The implementation converts them for display and converts
// clipboard text back to 8 bits.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace veltra {

// Answer to a question with Yes, No and (when offered) Cancel.
enum class TAnswer { Yes, No, Cancel };

class TUiServices {
 public:
  virtual ~TUiServices() = default;

  // A modal message box with an OK button.
  virtual void ShowInformation(const std::string& text) = 0;
  virtual void ShowError(const std::string& text) = 0;
  // A question with Yes and No; true for Yes.
  virtual bool AskYesNo(const std::string& text) = 0;
  // A question with Yes, No and Cancel; closing the box counts as Cancel.
  virtual TAnswer AskYesNoCancel(const std::string& text) = 0;

  // The clipboard's text (empty when it holds none) and a new clipboard text.
  virtual std::string ClipboardText() = 0;
  virtual void SetClipboardText(const std::string& text) = 0;

  // Opens a file, folder or web address with the desktop's default program;
  // false when nothing could be started.
  virtual bool OpenWithDefaultProgram(const std::string& pathOrUrl) = 0;

  // A short note in the status bar of the active window (where an export
  // went); nothing where there is no status bar.
  virtual void ShowStatus(const std::string& /*text*/) {}

  // The short sound after a move; silent when the desktop has no sound.
  virtual void PlayMoveSound() = 0;

  // A time stamp in hundredths of a second; the game clock runs on its
  // differences. It only moves forward: a wall clock set back or forward (or
  // a change to summer time) would take time from the player to move.
  virtual int64_t NowCentiseconds() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count() / 10;
  }
};

}  // namespace veltra
