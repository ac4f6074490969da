// The desktop services the game window needs: message boxes and questions,
// the clipboard's text, opening a file or web address with the desktop's
// default program, the move sound, and the local time.
//
// The application layer talks to the desktop only through this interface;
// the Qt program implements it (src/platform/qt/), tests use a recording
// fake. Texts cross the interface as the program keeps them: 8-bit text in
// the code page of the setting `CodePage` (language texts, names from game
// records). The implementation converts them for display and converts
// clipboard text back to 8 bits.
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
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

  // The short sound after a move; silent when the desktop has no sound.
  virtual void PlayMoveSound() = 0;

  // The local wall-clock time in hundredths of a second: days since
  // 1899-12-30 times 8,640,000 plus the local time of day. The clock of the
  // game window runs on differences of it.
  virtual int64_t NowCentiseconds() { return LocalNowCentiseconds(); }

  static int64_t LocalNowCentiseconds() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t secs = system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&secs, &local);
    const int64_t hundredths = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000 / 10;
    // Days from 1899-12-30 to the local date (days_from_civil of the local date).
    const int64_t y = local.tm_year + 1900 - (local.tm_mon < 2 ? 1 : 0);
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t m = local.tm_mon + 1;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + local.tm_mday - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const int64_t daysSince1970 = era * 146097 + doe - 719468;
    const int64_t days = daysSince1970 + 25569;  // 1899-12-30 to 1970-01-01
    return days * 8640000 + (local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec) * 100 + hundredths;
  }
};

}  // namespace veltra
