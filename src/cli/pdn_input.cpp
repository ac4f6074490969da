// PDN input of the commands: standard input spooled to a file, files that
// cannot be read refused.
#include "cli/pdn_input.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cli/cli.h"

namespace veltra::cli {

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
  std::string error;
  if (!OpenPdnForSurvey(reader, path, error)) throw UsageError(error);
}

PdnSurvey surveyPdn(const std::string& path, TypeOfGame variant, long maxGames, const TPdnGameFn& each) {
  std::string error;
  const std::optional<TPdnSurvey> s = SurveyPdn(path, variant, maxGames, error, each);
  if (!s) throw UsageError(error);
  return *s;
}

std::string guessText(const VariantGuess& g) {
  std::string text = variantArg(g.variant) + " reads " + std::to_string(g.good) + " of the first " +
                     std::to_string(g.of);
  for (size_t i = 0; i < g.alsoRead.size(); ++i) text += (i ? ", " : " (as many: ") + variantArg(g.alsoRead[i]);
  return text + (g.alsoRead.empty() ? "" : ")");
}

}  // namespace veltra::cli
