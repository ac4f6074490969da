// PDN commands: pdn check, pdn normalize.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "cli/cli.h"
#include "game/pdn_file.h"
#include "game/pdn_writer.h"

namespace veltra::cli {
namespace {

// A text cut to n characters for one line of output.
std::string shortText(const std::string& text, size_t n) {
  if (text.size() <= n) return text;
  return text.substr(0, n) + "...";
}

// Opens a PDN file, or standard input for "-".
void openOrThrow(TPdnFileReader& reader, const std::string& path) {
  std::string error;
  if (path == "-") {
    std::FILE* in = fdopen(dup(fileno(stdin)), "rb");
    if (!in || !reader.Open(in, "standard input", &error)) throw UsageError("cannot read standard input");
    return;
  }
  if (!reader.Open(path, &error)) throw UsageError("cannot read " + error);
}

int runCheck(const std::string& path, TypeOfGame variant) {
  TPdnFileReader reader;
  openOrThrow(reader, path);
  TGame game;
  TPdnReadResult result;
  TPdnGameText text;
  long games = 0, good = 0;
  while (ReadNextPdnGame(reader, game, variant, &result, &text)) {
    ++games;
    if (!result.error) {
      ++good;
      continue;
    }
    std::string tags;
    for (size_t i = 0; i < text.tagLines.size() && i < 3; ++i) tags += (i ? " " : "") + shortText(text.tagLines[i], 50);
    std::printf("game %ld: %s\n  stopped at: %s\n", games, tags.empty() ? "(no tags)" : tags.c_str(),
                shortText(result.stoppedAt, 70).c_str());
    if (!result.position.empty()) std::printf("  position: %s\n", result.position.c_str());
  }
  std::printf("%ld games, %ld read without error\n", games, good);
  return 0;
}

int runNormalize(const std::string& in, const std::string& out, TypeOfGame variant) {
  TPdnFileReader reader;
  openOrThrow(reader, in);
  // Written beside the target and renamed, so a failure leaves the old file.
  const std::string temp = out + ".tmp";
  std::ofstream file(temp, std::ios::binary | std::ios::trunc);
  if (!file) throw UsageError("cannot write " + temp);
  TGame game;
  TPdnReadResult result;
  long games = 0, bad = 0;
  while (ReadNextPdnGame(reader, game, variant, &result)) {
    ++games;
    if (result.error) ++bad;
    WritePdnGame(game, file);
  }
  file.close();
  std::error_code ec;
  if (!file || (std::filesystem::rename(temp, out, ec), ec)) {
    std::filesystem::remove(temp, ec);
    throw UsageError("cannot write " + out);
  }
  std::printf("%ld games written, %ld with unreadable moves\n", games, bad);
  return 0;
}

int runPdn(Args& args) {
  const std::string v = args.option("variant");
  const TypeOfGame variant = v.empty() ? static_cast<TypeOfGame>(kRussian) : parseVariant(v);
  const auto pos = args.positionals(2, 3);
  if (pos[0] == "check" && pos.size() == 2) return runCheck(pos[1], variant);
  if (pos[0] == "normalize" && pos.size() == 3) return runNormalize(pos[1], pos[2], variant);
  throw UsageError("usage: pdn check FILE|- [--variant V] | pdn normalize IN|- OUT [--variant V]");
}

const CommandRegistrar kPdn("pdn", "pdn check FILE|- [--variant V] | pdn normalize IN|- OUT [--variant V]", runPdn);

}  // namespace
}  // namespace veltra::cli
