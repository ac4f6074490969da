// veltra-cli: command-line tools of the program.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>

#include "cli/cli.h"

namespace veltra::cli {

std::vector<Command>& registry() {
  static std::vector<Command> commands;
  return commands;
}

CommandRegistrar::CommandRegistrar(const char* name, const char* usage, CommandFn run) {
  registry().push_back({name, usage, run});
}

std::string Args::option(std::string_view name, const std::string& fallback) {
  for (size_t i = 0; i < args_.size(); ++i) {
    if (args_[i].size() > 2 && args_[i].compare(0, 2, "--") == 0 && std::string_view(args_[i]).substr(2) == name) {
      // An empty value is refused like a missing one: --fen "" is not the start position.
      if (i + 1 >= args_.size() || args_[i + 1].empty()) throw UsageError("option --" + std::string(name) + " needs a value");
      std::string value = args_[i + 1];
      args_.erase(args_.begin() + static_cast<long>(i), args_.begin() + static_cast<long>(i) + 2);
      return value;
    }
  }
  return fallback;
}

bool Args::hasOption(std::string_view name) const {
  return std::any_of(args_.begin(), args_.end(), [name](const std::string& a) {
    return a.size() > 2 && a.compare(0, 2, "--") == 0 && std::string_view(a).substr(2) == name;
  });
}

bool Args::flag(std::string_view name) {
  for (size_t i = 0; i < args_.size(); ++i) {
    if (args_[i].size() > 2 && args_[i].compare(0, 2, "--") == 0 && std::string_view(args_[i]).substr(2) == name) {
      args_.erase(args_.begin() + static_cast<long>(i));
      return true;
    }
  }
  return false;
}

long Args::intOption(std::string_view name, long fallback, long lo, long hi) {
  if (!hasOption(name)) return fallback;
  return parseInt(option(name), lo, hi, "--" + std::string(name));
}

std::vector<std::string> Args::positionals(size_t min, size_t max) {
  for (const std::string& a : args_) {
    if (a.size() > 2 && a.compare(0, 2, "--") == 0) throw UsageError("unknown option " + a);
  }
  if (args_.size() < min) throw UsageError("missing arguments");
  if (args_.size() > max) throw UsageError("too many arguments");
  return args_;
}

long parseInt(const std::string& text, long lo, long hi, const std::string& what) {
  errno = 0;
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || errno != 0 || v < lo || v > hi) {
    throw UsageError(what + " must be a number from " + std::to_string(lo) + " to " + std::to_string(hi) +
                     ": \"" + text + "\"");
  }
  return v;
}

std::string programFolder() {
  if (const char* home = std::getenv("VELTRA_HOME"); home && *home) {
    std::string dir = home;
    return dir.back() == '/' ? dir : dir + "/";
  }
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string("./") : exe.parent_path().string() + "/";
}

std::vector<int32_t> parseGameRange(const std::string& text, int32_t count) {
  std::vector<int32_t> out;
  size_t pos = 0;
  while (pos <= text.size()) {
    const size_t comma = std::min(text.find(',', pos), text.size());
    const std::string part = text.substr(pos, comma - pos);
    const size_t dash = part.find('-');
    const long a = parseInt(dash == 0 ? "1" : part.substr(0, dash), 1, INT32_MAX, "game number");
    long b = a;
    if (dash != std::string::npos) {
      b = dash + 1 == part.size() ? count : parseInt(part.substr(dash + 1), 1, INT32_MAX, "game number");
    }
    for (long n = a; n <= b && n <= count; ++n) out.push_back(static_cast<int32_t>(n));
    pos = comma + 1;
  }
  return out;
}

TypeOfGame parseVariant(const std::string& text) {
  for (int t = 1; t <= kVariantCount; ++t) {
    const std::string_view name = VariantName(static_cast<TypeOfGame>(t));
    if (text.size() == name.size() &&
        std::equal(text.begin(), text.end(), name.begin(), [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        })) {
      return static_cast<TypeOfGame>(t);
    }
  }
  errno = 0;
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (!text.empty() && *end == '\0' && v >= 1 && v <= kVariantCount) return static_cast<TypeOfGame>(v);
  throw UsageError("unknown variant \"" + text + "\" (a name such as russian, or a number 1..12)");
}

}  // namespace veltra::cli

namespace {

void printUsage(FILE* out) {
  std::fprintf(out, "usage: veltra-cli COMMAND [ARGS]\n\ncommands:\n");
  auto commands = veltra::cli::registry();
  std::sort(commands.begin(), commands.end(),
            [](const auto& a, const auto& b) { return std::strcmp(a.name, b.name) < 0; });
  for (const auto& c : commands) std::fprintf(out, "  %s\n", c.usage);
  std::fprintf(out,
               "\nVARIANT is a name (russian, english, brazilian, pool, italian, international,\n"
               "czech, spanish, frisian, spantsiretti, canadian, thai) or a number 1..12.\n");
}

}  // namespace

int main(int argc, char** argv) {
  using namespace veltra::cli;
  if (argc < 2) {
    printUsage(stdout);
    return 0;
  }
  const std::string name = argv[1];
  if (name == "help" || name == "--help" || name == "-h") {
    printUsage(stdout);
    return 0;
  }
  for (const Command& c : registry()) {
    if (name != c.name) continue;
    try {
      Args args(std::vector<std::string>(argv + 2, argv + argc));
      return c.run(args);
    } catch (const UsageError& e) {
      std::fprintf(stderr, "veltra-cli %s: %s\n", c.name, e.what());
      return 2;
    } catch (const std::exception& e) {
      std::fprintf(stderr, "veltra-cli %s: %s\n", c.name, e.what());
      return 1;
    }
  }
  std::fprintf(stderr, "veltra-cli: unknown command \"%s\" (try veltra-cli help)\n", name.c_str());
  return 2;
}
