// A connection that carries short text messages, each ended by a NUL byte:
// the TCP layer of DXP. posix/tcp_posix.cpp implements it on sockets.
#pragma once

#include <memory>
#include <string>

namespace veltra {

class TMessageChannel {
 public:
  enum class Result { kMessage, kTimeout, kClosed, kBad };
  virtual ~TMessageChannel() = default;
  // Sends the message with its ending NUL. False when the peer is gone.
  virtual bool Send(const std::string& message) = 0;
  // The next message, waiting at most `timeoutMs`. kBad when the peer sent
  // more than the longest message allows without an end, or a byte outside
  // 1..127; the connection is useless after that.
  virtual Result Receive(std::string& message, int timeoutMs) = 0;
};

// Listens on `port` of 127.0.0.1 or every address (`anyAddress`); port 0
// takes a free port. Returns the listening socket (and the port in `bound`),
// or -1 with `error`.
int TcpListen(int port, bool anyAddress, int* bound, std::string* error);
// Waits up to `timeoutMs` for one connection on the listening socket, then
// closes it. nullptr (with `error`) on time-out or failure.
std::unique_ptr<TMessageChannel> TcpAccept(int listener, int timeoutMs, size_t maxMessage, std::string* error);
// Connects to host:port. nullptr (with `error`) when it cannot.
std::unique_ptr<TMessageChannel> TcpConnect(const std::string& host, int port, size_t maxMessage,
                                            std::string* error);

}  // namespace veltra
