// Lines of a byte stream: the input of a line protocol (the Hub engine's
// standard input, an external engine's output). CR LF and LF both end a
// line; a line longer than the limit is dropped and reported once.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace veltra {

class TLineBuffer {
 public:
  explicit TLineBuffer(size_t maxLine = 64 * 1024) : maxLine_(maxLine) {}

  void Feed(std::string_view bytes) {
    for (char c : bytes) {
      if (c == '\n') {
        if (!skipping_) {
          if (!partial_.empty() && partial_.back() == '\r') partial_.pop_back();
          lines_.push_back(std::move(partial_));
        }
        partial_.clear();
        skipping_ = false;
        continue;
      }
      if (skipping_) continue;
      if (partial_.size() >= maxLine_) {
        partial_.clear();
        skipping_ = true;
        overlong_ = true;
        continue;
      }
      partial_ += c;
    }
  }

  // The next whole line; false when none is complete.
  bool Next(std::string& line) {
    if (read_ >= lines_.size()) {
      lines_.clear();
      read_ = 0;
      return false;
    }
    line = std::move(lines_[read_++]);
    return true;
  }

  // True once after a line was dropped for its length.
  bool TakeOverlong() {
    const bool was = overlong_;
    overlong_ = false;
    return was;
  }

 private:
  size_t maxLine_;
  std::string partial_;
  std::vector<std::string> lines_;
  size_t read_ = 0;
  bool skipping_ = false;
  bool overlong_ = false;
};

}  // namespace veltra
