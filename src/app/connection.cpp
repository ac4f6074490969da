#include "app/connection.h"

namespace veltra {

std::string TConnectionModel::AuthText(const std::string& userName) {
  return "auth " + userName + " " + kConnectionPassword;
}

void TConnectionModel::Received(const std::string& bytes) {
  // Bounded, so a server that never stops sending cannot eat the memory.
  constexpr size_t kMaxLines = 10000;
  if (lines_.size() >= kMaxLines) lines_.erase(lines_.begin(), lines_.begin() + kMaxLines / 2);
  lines_.push_back(bytes);
}

}  // namespace veltra
