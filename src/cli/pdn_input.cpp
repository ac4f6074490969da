// PDN input of the commands: refusing binary files, surveys and the variant
// guess for files without GameType tags.
#include "cli/pdn_input.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cli/cli.h"

namespace veltra::cli {
namespace {

bool hasGameTypeTag(const TPdnGameText& text) {
  static constexpr std::string_view kTag = "[gametype";
  return std::any_of(text.tagLines.begin(), text.tagLines.end(), [](const std::string& line) {
    if (line.size() < kTag.size()) return false;
    for (size_t i = 0; i < kTag.size(); ++i) {
      if (std::tolower(static_cast<unsigned char>(line[i])) != kTag[i]) return false;
    }
    return true;
  });
}

}  // namespace

std::string pdnInputPath(const std::string& arg) {
  struct stat st {};
  const bool pipe = arg == "-" || (::stat(arg.c_str(), &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)));
  if (!pipe) return arg;
  const std::string name = arg == "-" ? "standard input" : arg;
  std::FILE* in = arg == "-" ? stdin : std::fopen(arg.c_str(), "rb");
  if (!in) throw UsageError("cannot read " + name);
  const char* tmp = std::getenv("TMPDIR");
  std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/veltra-pdn-XXXXXX";
  const int fd = ::mkstemp(path.data());
  if (fd < 0) throw WorkError("cannot copy " + name + " to a temporary file: " + std::strerror(errno));
  // The copy has no name from the start, so nothing is left behind however
  // the program ends; it is read again through its descriptor, which stays
  // open until the program ends.
  ::unlink(path.c_str());
  std::FILE* out = ::fdopen(fd, "w+b");
  if (!out) throw WorkError("cannot copy " + name + " to a temporary file: " + std::strerror(errno));
  char buf[65536];
  bool first = true;
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, in)) > 0; first = false) {
    if (first && std::memchr(buf, '\0', n)) throw UsageError(name + " is not PDN: it holds binary data");
    if (std::fwrite(buf, 1, n, out) != n) throw WorkError("cannot copy " + name + " to a temporary file");
  }
  if (std::fflush(out) != 0) throw WorkError("cannot copy " + name + " to a temporary file");
  if (in != stdin) std::fclose(in);
  return "/proc/self/fd/" + std::to_string(fd);
}

void openPdnInput(TPdnFileReader& reader, const std::string& path) {
  requireInputFile(path, "PDN file");
  if (looksBinary(path)) throw UsageError(path + " is not a PDN file: it holds binary data");
  std::string error;
  if (!reader.Open(path, &error)) throw UsageError("cannot read " + error);
}

PdnSurvey surveyPdn(const std::string& path, TypeOfGame variant, long maxGames, const PdnGameFn& each) {
  TPdnFileReader reader;
  openPdnInput(reader, path);
  PdnSurvey s;
  TGame game;
  TPdnReadResult result;
  TPdnGameText text;
  while ((maxGames == 0 || s.games < maxGames) && ReadNextPdnGame(reader, game, variant, &result, &text)) {
    ++s.games;
    s.good += result.error ? 0 : 1;
    s.withMoves += !result.error && game.Header.LastMove > 0 ? 1 : 0;
    s.anyTag = s.anyTag || !text.tagLines.empty();
    if (!hasGameTypeTag(text)) {
      ++s.untyped;
      s.untypedGood += result.error ? 0 : 1;
    }
    if (each) each(s.games, game, result, text);
  }
  return s;
}

bool notPdn(const PdnSurvey& s) { return s.games > 0 && !s.anyTag && s.withMoves == 0; }

bool mostUntypedFail(const PdnSurvey& s) { return s.untyped > 0 && 2 * s.untypedGood < s.untyped; }

std::optional<VariantGuess> guessVariant(const std::string& path, TypeOfGame assumed, long sample) {
  // The assumed variant first, on the same sample as the others.
  std::vector<TypeOfGame> order{assumed};
  for (int v = 1; v <= kVariantCount; ++v) {
    if (v != assumed) order.push_back(static_cast<TypeOfGame>(v));
  }
  long assumedGood = 0;
  std::optional<VariantGuess> best;
  for (const TypeOfGame t : order) {
    TPdnFileReader reader;
    openPdnInput(reader, path);
    TGame game;
    TPdnReadResult result;
    TPdnGameText text;
    long tried = 0, good = 0;
    while (tried < sample && ReadNextPdnGame(reader, game, t, &result, &text)) {
      if (hasGameTypeTag(text)) continue;
      ++tried;
      good += result.error ? 0 : 1;
    }
    if (t == assumed) assumedGood = good;
    if (good <= assumedGood) continue;
    if (!best || good > best->good) {
      best = VariantGuess{t, good, tried, {}};
    } else if (good == best->good) {
      best->alsoRead.push_back(t);
    }
  }
  return best;
}

std::string guessText(const VariantGuess& g) {
  std::string text = variantArg(g.variant) + " reads " + std::to_string(g.good) + " of the first " +
                     std::to_string(g.of);
  for (size_t i = 0; i < g.alsoRead.size(); ++i) text += (i ? ", " : " (as many: ") + variantArg(g.alsoRead[i]);
  return text + (g.alsoRead.empty() ? "" : ")");
}

}  // namespace veltra::cli
