// PDN surveys and the variant guess for games without GameType tags.
#include "database/pdn_survey.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string_view>

namespace veltra {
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

bool looksBinary(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  char buf[65536];
  in.read(buf, sizeof buf);
  return std::memchr(buf, '\0', static_cast<size_t>(in.gcount())) != nullptr;
}

}  // namespace

bool OpenPdnForSurvey(TPdnFileReader& reader, const std::string& path, std::string& error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::file_status st = fs::status(path, ec);
  if (!fs::exists(st)) {
    error = "PDN file " + path + " does not exist";
  } else if (fs::is_directory(st)) {
    error = "PDN file " + path + " is a folder, not a file";
  } else if (::access(path.c_str(), R_OK) != 0) {
    error = "cannot read PDN file " + path + ": " + std::strerror(errno);
  } else if (looksBinary(path)) {
    error = path + " is not a PDN file: it holds binary data";
  } else if (reader.Open(path, &error)) {
    return true;
  } else {
    error = "cannot read " + error;
  }
  return false;
}

std::optional<TPdnSurvey> SurveyPdn(const std::string& path, TypeOfGame variant, long maxGames, std::string& error,
                                    const TPdnGameFn& each) {
  TPdnFileReader reader;
  if (!OpenPdnForSurvey(reader, path, error)) return std::nullopt;
  TPdnSurvey s;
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

bool NotPdn(const TPdnSurvey& s) { return s.games > 0 && !s.anyTag && s.withMoves == 0; }

bool MostUntypedFail(const TPdnSurvey& s) { return s.untyped > 0 && 2 * s.untypedGood < s.untyped; }

std::optional<TVariantGuess> GuessPdnVariant(const std::string& path, TypeOfGame assumed, long sample) {
  // The assumed variant first, on the same sample as the others.
  std::vector<TypeOfGame> order{assumed};
  for (int v = 1; v <= kVariantCount; ++v) {
    if (v != assumed) order.push_back(static_cast<TypeOfGame>(v));
  }
  long assumedGood = 0;
  std::optional<TVariantGuess> best;
  for (const TypeOfGame t : order) {
    TPdnFileReader reader;
    std::string error;
    if (!OpenPdnForSurvey(reader, path, error)) return std::nullopt;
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
      best = TVariantGuess{t, good, tried, {}};
    } else if (good == best->good) {
      best->alsoRead.push_back(t);
    }
  }
  return best;
}

TPdnImportCheck CheckPdnImport(const std::string& path, TypeOfGame variant, long sample, bool guess) {
  TPdnImportCheck check;
  const std::optional<TPdnSurvey> s = SurveyPdn(path, variant, sample, check.error);
  if (!s) return check;
  check.survey = *s;
  check.notPdn = NotPdn(*s);
  check.untypedFail = !check.notPdn && MostUntypedFail(*s);
  if (check.untypedFail && guess) check.guess = GuessPdnVariant(path, variant, sample);
  return check;
}

}  // namespace veltra
