// The Internet connection window's texts: a test window that talks to a game
// server on the local host over TCP. It opens a client connection, sends an
// authentication line and free text as 8-bit characters without any line
// end, and shows what arrives, one received chunk per line. No game protocol
// is built on it; the socket itself is the window's (src/ui).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace veltra {

// "Connect!" connects to the local loopback address on this port.
inline constexpr uint16_t kConnectionPort = 2000;
// The password word of "Auth".
inline constexpr const char* kConnectionPassword = "test";

class TConnectionModel {
 public:
  // "Auth": "auth " + the user name + " " + the password word.
  static std::string AuthText(const std::string& userName);
  // Everything the socket had to read, as one line of the received-text box.
  void Received(const std::string& bytes);
  const std::vector<std::string>& Lines() const { return lines_; }

 private:
  std::vector<std::string> lines_;
};

}  // namespace veltra
