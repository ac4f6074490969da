// The progress of a long database command.
//
// Searches, sorts and the maintenance commands report through `TProgress`:
// the window opens with a caption, a text line and the count of the work,
// each update gives the count done (and lets the desktop handle pending
// input, so that its Cancel button can be pressed), and the command looks at
// `Cancelled` where it can stop. The Qt window `TFImpCHB` implements it with
// a gauge and the estimated remaining time; commands run without a window
// (the command line, tests) use `TNullProgress` or a recording fake.
#pragma once

#include <cstdint>
#include <string>

namespace veltra {

class TProgress {
 public:
  virtual ~TProgress() = default;
  // Shows the window and clears the cancel flag.
  virtual void Open(const std::string& caption, const std::string& text, int64_t maximum) = 0;
  virtual void SetText(const std::string& text) = 0;
  // `done` of `maximum` units of work are finished.
  virtual void Update(int64_t done) = 0;
  // The user asked to stop.
  virtual bool Cancelled() const = 0;
  virtual void Close() = 0;
};

// No window: never cancelled.
class TNullProgress : public TProgress {
 public:
  void Open(const std::string&, const std::string&, int64_t) override {}
  void SetText(const std::string&) override {}
  void Update(int64_t) override {}
  bool Cancelled() const override { return false; }
  void Close() override {}
};

// "Estimated time HH:MM:SS": the time still needed when `done` of `maximum`
// took `elapsed` hundredths of a second, as elapsed * maximum / done -
// elapsed. Hours take more than two digits when needed; nothing done yet
// gives "Estimated time 00:00:00".
std::string EstimatedTimeText(int64_t elapsedCs, int64_t done, int64_t maximum);

}  // namespace veltra
