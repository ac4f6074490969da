// PDN files given to the commands: refusing what is not PDN text, counting
// how many games a variant reads, and finding the variant that reads a file
// whose games carry no GameType tag.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "game/pdn_file.h"

namespace veltra::cli {

// The file to read for a PDN argument: the argument itself, or for "-"
// (standard input) and pipes a copy in a temporary file, removed at exit, so
// the file can be read more than once. UsageError for binary data.
std::string pdnInputPath(const std::string& arg);

// Opens a PDN file the command reads; UsageError when it is missing, a
// folder, unreadable or binary data (a NUL byte in its first 64 KB).
void openPdnInput(TPdnFileReader& reader, const std::string& path);

// What reading a file with one variant for its untyped games found.
struct PdnSurvey {
  long games = 0, good = 0;      // games, and those read without error
  long untyped = 0, untypedGood = 0;  // the same for games without a GameType tag
  long withMoves = 0;            // games read without error that hold a move
  bool anyTag = false;           // some game has a tag line
};

// Reads up to `maxGames` games (0: all); `each` sees every game as read.
using PdnGameFn = std::function<void(long number, const TGame&, const TPdnReadResult&, const TPdnGameText&)>;
PdnSurvey surveyPdn(const std::string& path, TypeOfGame variant, long maxGames, const PdnGameFn& each = nullptr);

// A survey that found no tag line and no game with a readable move: the
// file is text, but not PDN (a lone number or words read as games of no
// moves).
bool notPdn(const PdnSurvey& s);

// Whether most untyped games fail in the variant surveyed.
bool mostUntypedFail(const PdnSurvey& s);

// The variant that reads the untyped games of the file best, when it reads
// more of them than `assumed` does; the first `sample` of them are tried.
struct VariantGuess {
  TypeOfGame variant = 0;
  long good = 0, of = 0;            // untyped games read, of those tried
  std::vector<TypeOfGame> alsoRead;  // other variants that read as many
};
std::optional<VariantGuess> guessVariant(const std::string& path, TypeOfGame assumed, long sample);

// The guess in words: "english reads 200 of the first 200 (as many: pool)".
std::string guessText(const VariantGuess& g);

}  // namespace veltra::cli
