// veltra-cli hub: the engine as a Hub engine on standard input and output,
// for graphical programs and match runners that speak the Hub protocol.
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "app/settings.h"
#include "cli/cli.h"
#include "engine/engine_file.h"
#include "engine/hub/hub_engine.h"

namespace veltra::cli {
namespace {

void writeLine(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

int runHub(Args& args) {
  hub::THubEngineSetup setup;
  const std::string engineFile = args.option("engine");
  const std::string variant = args.option("variant", "normal");
  const std::string ed = args.option("ed");
  setup.hashMb = static_cast<int>(args.intOption("hash", 64, 1, 4096));
  setup.threads = static_cast<int>(args.intOption("threads", 1, 1, 64));
  setup.book = !args.flag("no-book");
  args.positionals(0, 0);
  TypeOfGame t;
  if (!hub::HubVariant(variant, t)) throw UsageError("unknown variant " + variant + " (normal or frisian)");
  setup.variant = variant;
  if (!engineFile.empty()) {
    requireInputFile(engineFile, "engine file");
    setup.engineFile = engineFile;
  } else {
    std::string name = programSettings().Engines[kInternational].EngineName;
    setup.engineFile = EnginePath(programFolder(), kInternational, name);
  }
  setup.bookFile = programSettings().Engines[kInternational].Book;
  if (!ed.empty()) {
    requireFolder(ed, "endgame database folder");
    setup.edbFolder = ed;
  } else if (std::error_code ec; std::filesystem::is_directory(programFolder() + "ED", ec)) {
    setup.edbFolder = programFolder() + "ED";
  }
  // A peer that goes away must not end the process in the middle of a write.
  ::signal(SIGPIPE, SIG_IGN);
  hub::THubEngine engine(setup, writeLine);
  engine.SetLog([](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); });
  hub::THubLineBuffer input;
  while (true) {
    pollfd p{0, POLLIN, 0};
    const int ready = ::poll(&p, 1, 5);
    if (ready < 0 && errno != EINTR) break;
    if (ready > 0) {
      char bytes[4096];
      const ssize_t n = ::read(0, bytes, sizeof bytes);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;  // end of input
      input.Feed(std::string_view(bytes, static_cast<size_t>(n)));
      if (input.TakeOverlong()) writeLine("error message=\"line too long\"");
      bool more = true;
      for (std::string line; more && input.Next(line);) more = engine.Handle(line);
      if (!more) return 0;
    }
    engine.Tick();
  }
  // End of input. A move search that was asked for ends by itself and is
  // answered (a peer may write its last lines and close its end at once);
  // pondering and analysis, which only stop ends, end without an answer.
  while (engine.SearchEndsByItself()) {
    ::poll(nullptr, 0, 5);
    engine.Tick();
  }
  engine.Abort();
  return 0;
}

const CommandRegistrar hubCommand(
    "hub", "hub [--engine FILE] [--variant normal|frisian] [--hash MB] [--threads N] [--no-book] [--ed DIR]",
    "The engine as a Hub engine: it speaks the Hub protocol (version 2) on standard input\n"
    "and output, so graphical programs and match runners of 10x10 draughts can use it.\n"
    "International (variant normal) plays with the bitboard engine and its parameter file\n"
    "(--engine FILE, else the one the settings name); Frisian with the smaller engine.\n"
    "The options set the defaults of the parameters the engine announces (variant,\n"
    "engine-file, hash, threads, book, edb-folder), which the peer may change before init.\n"
    "Unknown commands and parameters are ignored (an unknown parameter is noted on\n"
    "stderr); malformed lines are answered with an error line. The engine ends on quit\n"
    "and when its input closes, after answering a move search that was asked for\n"
    "(pondering and analysis end without an answer).\n"
    "\n"
    "example:\n"
    "  printf 'hub\\ninit\\npos pos=Wbbbbbbbbbbbbbbbbbbbbeeeeeeeeeewwwwwwwwwwwwwwwwwwww\\n"
    "level depth=5\\ngo think\\n' | veltra-cli hub\n",
    runHub);

}  // namespace
}  // namespace veltra::cli
