// A child process spoken to by lines over its standard input and output:
// the external engines. POSIX pipes serve the command-line tools
// (posix/child_process_posix.cpp), QProcess the windows (qt/).
#pragma once

#include <memory>
#include <string>

namespace veltra {

class TChildProcess {
 public:
  enum class ReadResult { kLine, kTimeout, kClosed };

  virtual ~TChildProcess() = default;
  // Starts `commandLine` (a program and its arguments, split as a shell
  // splits words). False (with `error`) when it cannot be started.
  virtual bool Start(const std::string& commandLine, std::string* error) = 0;
  // Sends one line (the newline is added). False when the child is gone.
  virtual bool WriteLine(const std::string& line) = 0;
  // The next line of the child's standard output, without its line end,
  // waiting at most `timeoutMs`. Lines longer than `maxLine` bytes are
  // dropped. kClosed once the output has ended.
  virtual ReadResult ReadLine(std::string& line, int timeoutMs) = 0;
  // Closes the child's input, waits up to `graceMs` for it to end, then
  // kills it. Safe to call more than once.
  virtual void Finish(int graceMs) = 0;
};

// The POSIX implementation (a shell runs the command line, pipes carry the
// lines); the child's standard error goes to /dev/null.
std::unique_ptr<TChildProcess> MakePosixChildProcess();

}  // namespace veltra
