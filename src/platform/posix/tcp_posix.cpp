#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/message_channel.h"

namespace veltra {
namespace {

bool fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

class TSocketChannel final : public TMessageChannel {
 public:
  TSocketChannel(int fd, size_t maxMessage) : fd_(fd), max_(maxMessage) {}
  ~TSocketChannel() override { ::close(fd_); }

  bool Send(const std::string& message) override {
    const std::string bytes = message + '\0';
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    return true;
  }

  Result Receive(std::string& message, int timeoutMs) override {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (true) {
      const size_t end = pending_.find('\0');
      if (end != std::string::npos) {
        message = pending_.substr(0, end);
        pending_.erase(0, end + 1);
        for (char c : message)
          if (static_cast<unsigned char>(c) > 127) return Result::kBad;
        return message.size() > max_ ? Result::kBad : Result::kMessage;
      }
      if (pending_.size() > max_) return Result::kBad;
      if (closed_) return Result::kClosed;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() < 0) return Result::kTimeout;
      pollfd p{fd_, POLLIN, 0};
      const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) return Result::kTimeout;
      char bytes[1024];
      const ssize_t n = ::recv(fd_, bytes, sizeof bytes, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        closed_ = true;
        continue;
      }
      pending_.append(bytes, static_cast<size_t>(n));
    }
  }

 private:
  int fd_;
  size_t max_;
  std::string pending_;
  bool closed_ = false;
};

}  // namespace

int TcpListen(int port, bool anyAddress, int* bound, std::string* error) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return fail(error, std::string("socket: ") + std::strerror(errno)), -1;
  const int yes = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(anyAddress ? INADDR_ANY : INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 1) != 0) {
    fail(error, "cannot listen on port " + std::to_string(port) + ": " + std::strerror(errno));
    ::close(fd);
    return -1;
  }
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  if (bound) *bound = ntohs(addr.sin_port);
  return fd;
}

std::unique_ptr<TMessageChannel> TcpAccept(int listener, int timeoutMs, size_t maxMessage, std::string* error) {
  pollfd p{listener, POLLIN, 0};
  int ready;
  do {
    ready = ::poll(&p, 1, timeoutMs);
  } while (ready < 0 && errno == EINTR);
  const int fd = ready > 0 ? ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC) : -1;
  ::close(listener);
  if (fd < 0) {
    fail(error, ready == 0 ? "no connection came" : std::string("accept: ") + std::strerror(errno));
    return nullptr;
  }
  return std::make_unique<TSocketChannel>(fd, maxMessage);
}

std::unique_ptr<TMessageChannel> TcpConnect(const std::string& host, int port, size_t maxMessage,
                                            std::string* error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || !found) {
    fail(error, "unknown host " + host);
    return nullptr;
  }
  int fd = -1;
  for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
    fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (fd >= 0 && ::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
      ::close(fd);
      fd = -1;
    }
  }
  ::freeaddrinfo(found);
  if (fd < 0) {
    fail(error, "cannot connect to " + host + ":" + std::to_string(port));
    return nullptr;
  }
  return std::make_unique<TSocketChannel>(fd, maxMessage);
}

}  // namespace veltra
