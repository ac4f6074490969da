// PDN commands: pdn check, pdn normalize.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "app/settings.h"
#include "cli/cli.h"
#include "cli/pdn_input.h"
#include "game/pdn_writer.h"
#include "game/work_file.h"

namespace veltra::cli {
namespace {

// Games read to tell a PDN file from other text, and to guess a variant.
constexpr long kSurveyGames = 100;
constexpr long kGuessSample = 200;

// A text cut to n bytes for one line of output, as UTF-8.
std::string shortText(const std::string& text, size_t n) {
  return displayText(text.size() <= n ? text : text.substr(0, n) + "...");
}

void refuseNonPdn(const std::string& path, TypeOfGame variant, const std::string& name) {
  if (NotPdn(surveyPdn(path, variant, kSurveyGames))) {
    throw UsageError(name + " is not a PDN file: no tag line and no readable move");
  }
}

int runCheck(const std::string& arg, TypeOfGame variant, bool variantGiven) {
  const std::string path = pdnInputPath(arg);
  refuseNonPdn(path, variant, arg);
  const PdnSurvey s = surveyPdn(path, variant, 0, [](long n, const TGame&, const TPdnReadResult& r,
                                                     const TPdnGameText& text) {
    if (!r.error) return;
    std::string tags;
    for (size_t i = 0; i < text.tagLines.size() && i < 3; ++i) tags += (i ? " " : "") + shortText(text.tagLines[i], 50);
    std::printf("game %ld: %s\n  stopped at: %s\n", n, tags.empty() ? "(no tags)" : tags.c_str(),
                shortText(r.stoppedAt, 70).c_str());
    if (!r.position.empty()) std::printf("  position: %s\n", r.position.c_str());
  });
  std::printf("%ld games, %ld read without error\n", s.games, s.good);
  if (!variantGiven && MostUntypedFail(s)) {
    const auto guess = GuessPdnVariant(path, variant, kGuessSample);
    std::printf("%ld of %ld games without a GameType tag do not read as %s", s.untyped - s.untypedGood, s.untyped,
                variantArg(variant).c_str());
    if (guess) {
      std::printf("; %s: try --variant %s\n", guessText(*guess).c_str(), variantArg(guess->variant).c_str());
    } else {
      std::printf("; no other variant reads them better\n");
    }
  }
  if (s.good != s.games) {
    throw WorkError(std::to_string(s.games - s.good) + " of " + std::to_string(s.games) + " games of " + arg +
                    " cannot be read to their end");
  }
  return 0;
}

int runNormalize(const std::string& arg, const std::string& out, TypeOfGame variant, const std::string& encoding) {
  requireOutputFile(out, "PDN file");
  const std::string in = pdnInputPath(arg);
  TPdnFileReader reader;
  openPdnInput(reader, in);
  refuseNonPdn(in, variant, arg);
  // Written beside the target and renamed, so a failure leaves the old file.
  const std::string temp = out + ".tmp";
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(CreateWorkStream(temp), std::fclose);
  if (!file) throw WorkError("cannot write " + out);
  TGame game;
  TPdnReadResult result;
  long games = 0, bad = 0;
  bool failed = false;
  std::string text;
  while (ReadNextPdnGame(reader, game, variant, &result)) {
    ++games;
    if (result.error) ++bad;
    text.clear();
    WritePdnGame(game, text);
    text = exportText(text, encoding);
    if (std::fwrite(text.data(), 1, text.size(), file.get()) != text.size()) failed = true;
  }
  if (std::fclose(file.release()) != 0) failed = true;
  std::error_code ec;
  if (failed || (std::filesystem::rename(temp, out, ec), ec)) {
    std::filesystem::remove(temp, ec);
    throw WorkError("cannot write " + out);
  }
  std::printf("%ld games written in %s, %ld with unreadable moves\n", games, encoding.c_str(), bad);
  return 0;
}

int runPdn(Args& args) {
  if (args.front() == "from-text") return runPdnFromText(args);
  const std::string v = args.option("variant");
  const TypeOfGame variant = v.empty() ? static_cast<TypeOfGame>(programSettings().TypeOfGame) : parseVariant(v);
  const std::string encoding = parseEncoding(args.option("encoding"));
  const auto pos = args.positionals(2, 3);
  if (pos[0] == "check" && pos.size() == 2) return runCheck(pos[1], variant, !v.empty());
  if (pos[0] == "normalize" && pos.size() == 3) return runNormalize(pos[1], pos[2], variant, encoding);
  throw UsageError("unknown pdn command or wrong number of arguments (see veltra-cli pdn --help)");
}

const CommandRegistrar kPdn(
    "pdn",
    "pdn check FILE|- [--variant V]\n"
    "pdn normalize IN|- OUT [--variant V] [--encoding E]\n"
    "pdn from-text FILE",
    "FILE or IN \"-\" reads standard input.\n"
    "check: reads every game of a PDN file and lists the games whose moves cannot be read,\n"
    "  with the tags, the text where reading stopped and the position there. Exit code 0\n"
    "  when every game reads, 1 when some do not. Games without a GameType tag are read\n"
    "  in --variant (default: the variant of the settings, Russian); when most of them\n"
    "  fail, the check says which variant reads them.\n"
    "normalize: writes the games of IN again as this program writes PDN, into OUT.\n"
    "  --encoding utf-8|cp1251|... is the encoding of OUT; the default is the code page\n"
    "  of the settings (CodePage, CP1251 unless changed).\n"
    "from-text: turns a loosely typed text file of games (title lines with players,\n"
    "  event, result and opening; lines of moves) into FILE.pdn, as Import TXT does.\n"
    "  Text in UTF-8, UTF-16 or the code page of the settings.\n"
    "\n"
    "examples:\n"
    "  veltra-cli pdn check games.pdn\n"
    "  veltra-cli pdn check tinsley.pdn --variant english\n"
    "  zcat games.pdn.gz | veltra-cli pdn check -\n"
    "  veltra-cli pdn normalize games.pdn clean.pdn --encoding utf-8\n"
    "  veltra-cli pdn from-text games.txt              # writes games.txt.pdn\n",
    runPdn);

}  // namespace
}  // namespace veltra::cli
