#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/child_process.h"
#include "platform/line_buffer.h"

extern char** environ;

namespace veltra {
namespace {

class TPosixChildProcess final : public TChildProcess {
 public:
  ~TPosixChildProcess() override { Finish(1000); }

  bool Start(const std::string& commandLine, std::string* error) override {
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0) return fail(error, "pipe");
    if (::pipe2(out, O_CLOEXEC) != 0) {
      ::close(in[0]);
      ::close(in[1]);
      return fail(error, "pipe");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    // The engine's own messages would mix with the caller's output.
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // The shell splits the words and quotes of the command line.
    const std::string command = "exec " + commandLine;
    const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
    const int rc = posix_spawn(&pid_, "/bin/sh", &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    if (rc != 0) {
      ::close(in[1]);
      ::close(out[0]);
      pid_ = -1;
      return fail(error, std::strerror(rc));
    }
    toChild_ = in[1];
    fromChild_ = out[0];
    return true;
  }

  bool WriteLine(const std::string& line) override {
    if (toChild_ < 0) return false;
    const std::string text = line + "\n";
    size_t done = 0;
    while (done < text.size()) {
      // MSG_NOSIGNAL is for sockets; a closed pipe gives EPIPE once SIGPIPE is ignored.
      const ssize_t n = ::write(toChild_, text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    return true;
  }

  ReadResult ReadLine(std::string& line, int timeoutMs) override {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (true) {
      if (buffer_.Next(line)) return ReadResult::kLine;
      if (fromChild_ < 0) return ReadResult::kClosed;
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
      if (left < 0) return ReadResult::kTimeout;
      pollfd p{fromChild_, POLLIN, 0};
      const int ready = ::poll(&p, 1, static_cast<int>(left));
      if (ready < 0 && errno == EINTR) continue;
      if (ready == 0) return ReadResult::kTimeout;
      char bytes[4096];
      const ssize_t n = ::read(fromChild_, bytes, sizeof bytes);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        ::close(fromChild_);
        fromChild_ = -1;
        continue;
      }
      buffer_.Feed(std::string_view(bytes, static_cast<size_t>(n)));
    }
  }

  void Finish(int graceMs) override {
    if (toChild_ >= 0) ::close(toChild_);
    toChild_ = -1;
    if (pid_ > 0) {
      int status = 0;
      for (int waited = 0; ::waitpid(pid_, &status, WNOHANG) == 0; waited += 10) {
        if (waited >= graceMs) {
          ::kill(pid_, SIGKILL);
          ::waitpid(pid_, &status, 0);
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      pid_ = -1;
    }
    if (fromChild_ >= 0) ::close(fromChild_);
    fromChild_ = -1;
  }

 private:
  static bool fail(std::string* error, const std::string& why) {
    if (error) *error = "cannot start the engine: " + why;
    return false;
  }

  pid_t pid_ = -1;
  int toChild_ = -1, fromChild_ = -1;
  TLineBuffer buffer_;
};

}  // namespace

std::unique_ptr<TChildProcess> MakePosixChildProcess() {
  // A child that dies must not end this process when it writes to it.
  ::signal(SIGPIPE, SIG_IGN);
  return std::make_unique<TPosixChildProcess>();
}

}  // namespace veltra
