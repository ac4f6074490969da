// veltra-cli: command-line tools of the program.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>

#include "app/build_info.h"
#include "app/codepage.h"
#include "app/files.h"
#include "app/ini_file.h"
#include "app/program_folder.h"
#include "app/settings.h"
#include "cli/cli.h"

namespace veltra::cli {

// A function-local static is built on first use, so registrars running in other files' static
// initialisers can add to it whatever their order.
std::vector<Command>& registry() {
  static std::vector<Command> commands;
  return commands;
}

CommandRegistrar::CommandRegistrar(const char* name, const char* usage, const char* help, CommandFn run) {
  registry().push_back({name, usage, help, run});
}

namespace {

bool isOption(const std::string& arg, std::string_view name) {
  // Only the exact form "--name" matches; "--name=value" and a lone "--" do not.
  return arg.size() > 2 && arg.compare(0, 2, "--") == 0 && std::string_view(arg).substr(2) == name;
}

std::string homeOption;

}  // namespace

// The first occurrence and its value are removed from args_, so a second call returns the next
// occurrence, or the fallback once none is left.
std::string Args::option(std::string_view name, const std::string& fallback) {
  for (size_t i = 0; i < args_.size(); ++i) {
    if (isOption(args_[i], name)) {
      // An empty value is refused like a missing one: --fen "" is not the start position.
      if (i + 1 >= args_.size() || args_[i + 1].empty()) throw UsageError("option --" + std::string(name) + " needs a value");
      std::string value = args_[i + 1];
      args_.erase(args_.begin() + static_cast<long>(i), args_.begin() + static_cast<long>(i) + 2);
      return value;
    }
  }
  return fallback;
}

// Does not remove anything, so the caller can test an option and then read it with option().
bool Args::hasOption(std::string_view name) const {
  return std::any_of(args_.begin(), args_.end(), [name](const std::string& a) { return isOption(a, name); });
}

bool Args::flag(std::string_view name) {
  for (size_t i = 0; i < args_.size(); ++i) {
    if (isOption(args_[i], name)) {
      args_.erase(args_.begin() + static_cast<long>(i));
      return true;
    }
  }
  return false;
}

// The fallback is returned without the lo..hi check; only a value that was given is checked.
long Args::intOption(std::string_view name, long fallback, long lo, long hi) {
  if (!hasOption(name)) return fallback;
  return parseInt(option(name), lo, hi, "--" + std::string(name));
}

std::vector<std::string> Args::positionals(size_t min, size_t max) {
  for (const std::string& a : args_) {
    // Anything still starting with "--" was not read by the command and is refused; a single-dash
    // token such as "-5" passes as a positional.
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
  // Empty text, trailing characters ("12a"), overflow (errno set by strtol) and values outside
  // lo..hi all give the same message naming the option.
  if (text.empty() || *end != '\0' || errno != 0 || v < lo || v > hi) {
    throw UsageError(what + " must be a number from " + std::to_string(lo) + " to " + std::to_string(hi) +
                     ": \"" + text + "\"");
  }
  return v;
}

int64_t parseSeconds(const std::string& text, double lo, double hi, const std::string& what) {
  errno = 0;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != '\0' || errno != 0 || !std::isfinite(v) || v < lo || v > hi) {
    char range[64];
    std::snprintf(range, sizeof range, "%g to %g", lo, hi);
    throw UsageError(what + " must be seconds from " + range + ": \"" + text + "\"");
  }
  // The result is in hundredths of a second, rounded: "1.234" gives 123. The max keeps any
  // accepted value at 1 or more.
  return std::max<int64_t>(1, std::llround(v * 100));
}

std::string variantArg(TypeOfGame t) { return LowerAscii(VariantName(t)); }

void setHomeOption(const std::string& dir) { homeOption = dir; }

// Computed once, on the first call. main calls setHomeOption before any command runs, so --home
// takes effect only because no earlier call reads the folder.
const std::string& programFolder() {
  static const std::string folder = [] {
    std::vector<std::string> args;
    if (!homeOption.empty()) args = {"--home", homeOption};
    return InitProgramFolder(args);
  }();
  return folder;
}

const TSettings& programSettings() {
  // The settings file is loaded into the global Settings once, on the first call; later calls
  // return the same object.
  static const bool loaded = [] {
    const std::string& folder = programFolder();
    TIniFile ini;
    ini.LoadFromFile(folder + kSettingsFileName);
    ReadSettings(ini, folder, Settings);
    ApplyLibrarySettings(Settings);
    return true;
  }();
  (void)loaded;
  return Settings;
}

std::string displayText(std::string_view text8) { return CodePageToUtf8(text8, programSettings().CodePage); }

std::string parseEncoding(const std::string& text) {
  if (text.empty()) return programSettings().CodePage;
  if (EqualsIgnoringCase(text, "utf-8") || EqualsIgnoringCase(text, "utf8")) return "UTF-8";
  if (!IsKnownCodePage(text)) throw UsageError("unknown encoding \"" + text + "\" (utf-8, cp1251, cp1252, ...)");
  return text;
}

std::string exportText(const std::string& text8, const std::string& encoding) {
  const std::string& codePage = programSettings().CodePage;
  // Text already in the program's code page is returned unchanged; any other encoding is converted
  // through UTF-8.
  if (EqualsIgnoringCase(encoding, codePage)) return text8;
  const std::string utf8 = CodePageToUtf8(text8, codePage);
  return encoding == "UTF-8" ? utf8 : Utf8ToCodePage(utf8, encoding);
}

// Each comma-separated part is N, A-B, -B (from 1) or A- (to count). Numbers beyond count are
// dropped, and order and duplicates are kept. With count 10, "8-12,3" gives 8, 9, 10, 3.
std::vector<int32_t> parseGameRange(const std::string& text, int32_t count) {
  std::vector<int32_t> out;
  size_t pos = 0;
  while (pos <= text.size()) {
    const size_t comma = std::min(text.find(',', pos), text.size());
    const std::string part = text.substr(pos, comma - pos);
    const size_t dash = part.find('-');
    // An empty part reaches parseInt as "" and fails, so "" or "1,,2" is a usage error.
    const long a = parseInt(dash == 0 ? "1" : part.substr(0, dash), 1, INT32_MAX, "game number");
    long b = a;
    if (dash != std::string::npos) {
      b = dash + 1 == part.size() ? count : parseInt(part.substr(dash + 1), 1, INT32_MAX, "game number");
      // An open range such as "7-" with count 5 is not called backwards; it adds nothing, and if
      // no part adds a number the error below names the database size.
      if (b < a && dash + 1 < part.size()) throw UsageError("the game range " + part + " runs backwards");
    }
    for (long n = a; n <= b && n <= count; ++n) out.push_back(static_cast<int32_t>(n));
    pos = comma + 1;
  }
  if (out.empty()) {
    throw UsageError("the games \"" + text + "\" are not in the database (it holds " + std::to_string(count) +
                     (count == 1 ? " game)" : " games)"));
  }
  return out;
}

void requireInputFile(const std::string& path, const std::string& what) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // The error_code form does not throw: a path whose status cannot be read counts as missing.
  const fs::file_status st = fs::status(path, ec);
  if (!fs::exists(st)) throw UsageError(what + " " + path + " does not exist");
  if (fs::is_directory(st)) throw UsageError(what + " " + path + " is a folder, not a file");
  if (::access(path.c_str(), R_OK) != 0) throw UsageError("cannot read " + what + " " + path + ": " + std::strerror(errno));
}

void requireOutputFile(const std::string& path, const std::string& what) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::file_status st = fs::status(path, ec);
  if (fs::is_directory(st)) throw UsageError(what + " " + path + " is a folder, not a file");
  // A bare file name has an empty parent, so the current folder is checked instead.
  fs::path folder = fs::path(path).parent_path();
  if (folder.empty()) folder = ".";
  if (!fs::is_directory(folder, ec)) throw UsageError("cannot write " + path + ": the folder " + folder.string() + " does not exist");
  // Creating a file needs both write and search rights on its folder. An existing file must also
  // be writable itself; a missing file is accepted.
  if (::access(folder.c_str(), W_OK | X_OK) != 0) {
    throw UsageError("cannot write " + path + ": the folder " + folder.string() + " is not writable");
  }
  if (fs::exists(st) && ::access(path.c_str(), W_OK) != 0) throw UsageError("cannot write " + path + ": " + std::strerror(errno));
}

void requireFolder(const std::string& path, const std::string& what) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) throw UsageError(what + " " + path + " does not exist");
  if (!std::filesystem::is_directory(path, ec)) throw UsageError(what + " " + path + " is a file, not a folder");
}

// Only the first 64 KiB are checked, and any zero byte counts as binary. A file that cannot be
// opened reads 0 bytes and counts as text.
bool looksBinary(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  char buf[65536];
  in.read(buf, sizeof buf);
  return std::memchr(buf, '\0', static_cast<size_t>(in.gcount())) != nullptr;
}

TypeOfGame parseVariant(const std::string& text) {
  // Names are tried first, ignoring case; only then is the text read as a number from 1 to
  // kVariantCount.
  for (int t = 1; t <= kVariantCount; ++t) {
    if (EqualsIgnoringCase(text, VariantName(static_cast<TypeOfGame>(t)))) return static_cast<TypeOfGame>(t);
  }
  errno = 0;
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (!text.empty() && *end == '\0' && v >= 1 && v <= kVariantCount) return static_cast<TypeOfGame>(v);
  throw UsageError("unknown variant \"" + text + "\" (a name such as russian, or a number 1..12)");
}

}  // namespace veltra::cli

namespace {

using veltra::cli::Command;

// The copy is sorted by name for the usage list; registry() keeps its registration order for
// lookups.
std::vector<Command> sortedCommands() {
  auto commands = veltra::cli::registry();
  std::sort(commands.begin(), commands.end(),
            [](const auto& a, const auto& b) { return std::strcmp(a.name, b.name) < 0; });
  return commands;
}

// Each line of a usage text, indented.
void printIndented(FILE* out, const char* text, const char* indent) {
  // Every line gets a newline, including a last line without one; a trailing newline in the text
  // adds no empty line, because the loop stops at the terminator.
  for (const char* p = text; *p;) {
    const char* nl = std::strchr(p, '\n');
    const size_t n = nl ? static_cast<size_t>(nl - p) : std::strlen(p);
    std::fprintf(out, "%s%.*s\n", indent, static_cast<int>(n), p);
    p += n + (nl ? 1 : 0);
  }
}

void printUsage(FILE* out) {
  std::fprintf(out,
               "usage: veltra-cli [--home DIR] COMMAND [ARGS]\n"
               "       veltra-cli COMMAND --help   (what a command does, with an example)\n"
               "       veltra-cli --version        (the version and the build)\n\n"
               "Draughts in a terminal: what the desktop program veltra does with games,\n"
               "positions, game databases, opening books and endgame databases.\n\ncommands:\n");
  for (const auto& c : sortedCommands()) printIndented(out, c.usage, "  ");
  std::fprintf(out,
               "\nVARIANT is a name (russian, english, brazilian, pool, italian, international,\n"
               "czech, spanish, frisian, spantsiretti, canadian, thai) or a number 1..12.\n"
               "--home DIR uses DIR as the program folder (settings, engine files, books);\n"
               "the environment variable VELTRA_HOME does the same.\n");
}

void printHelp(const Command& c) {
  std::printf("usage:\n");
  printIndented(stdout, c.usage, "  veltra-cli ");
  std::printf("\n%s", c.help);
  // Adds a final newline only when the help text does not end with one.
  if (*c.help && c.help[std::strlen(c.help) - 1] != '\n') std::printf("\n");
}

bool isHelp(const std::string& arg) { return arg == "--help" || arg == "-h"; }

// An error as one line: line breaks of library texts become spaces.
void printError(const char* command, const char* text) {
  std::string line = text;
  for (char& c : line) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  std::fprintf(stderr, "veltra-cli %s: %s\n", command, line.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  using namespace veltra::cli;
  // --home is taken out in both forms, "--home DIR" and "--home=DIR", before the command name is
  // looked up, so it may stand before or after it.
  std::vector<std::string> args(argv + 1, argv + argc);
  // --home DIR is read wherever it stands.
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--home" || args[i].rfind("--home=", 0) == 0) {
      const bool glued = args[i] != "--home";
      if (!glued && i + 1 >= args.size()) {
        std::fprintf(stderr, "veltra-cli: option --home needs a folder\n");
        return 2;
      }
      setHomeOption(glued ? args[i].substr(7) : args[i + 1]);
      args.erase(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i) + (glued ? 1 : 2));
      // Stepping back checks the element that moved into index i after the erase, so a repeated
      // --home is also handled; the last one wins.
      --i;
    }
  }
  if (args.empty()) {
    printUsage(stdout);
    return 0;
  }
  const std::string name = args[0];
  if (name == "--version") {
    std::fputs(veltra::VersionText("veltra-cli").c_str(), stdout);
    return 0;
  }
  if (name == "help" || isHelp(name)) {
    if (args.size() > 1) {
      for (const Command& c : registry()) {
        // "help CMD" and "--help CMD" show that command's help; an unknown name falls through to
        // the general usage.
        if (args[1] == c.name) return printHelp(c), 0;
      }
    }
    printUsage(stdout);
    return 0;
  }
  for (const Command& c : registry()) {
    if (name != c.name) continue;
    // A --help or -h anywhere after the command shows its help instead of running it, even where
    // it would be an option's value.
    if (std::any_of(args.begin() + 1, args.end(), isHelp)) {
      printHelp(c);
      return 0;
    }
    try {
      Args commandArgs(std::vector<std::string>(args.begin() + 1, args.end()));
      return c.run(commandArgs);
    } catch (const UsageError& e) {
      printError(c.name, e.what());
      return 2;
    } catch (const std::exception& e) {
      printError(c.name, e.what());
      return 1;
    }
  }
  std::fprintf(stderr, "veltra-cli: unknown command \"%s\" (try veltra-cli help)\n", name.c_str());
  return 2;
}
