// A look at a PDN file before its games are stored: how many of its games
// read in a variant, whether it is PDN at all, and which variant reads the
// games that carry no GameType tag.
//
// Games without a GameType tag take the variant the reader is given; a file
// of one variant read as another stores every such game as unreadable. The
// import in the window and `veltra-cli db import` both look at the first
// games of a file with these functions before anything is written.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "game/pdn_file.h"

namespace veltra {

// What reading a file with one variant for its untyped games found.
struct TPdnSurvey {
  long games = 0, good = 0;           // games, and those read without error
  long untyped = 0, untypedGood = 0;  // the same for games without a GameType tag
  long withMoves = 0;                 // games read without error that hold a move
  bool anyTag = false;                // some game has a tag line
};

// Opens a PDN file for reading; false with the reason when it is missing, a
// folder, unreadable or binary data (a NUL byte in its first 64 KB).
bool OpenPdnForSurvey(TPdnFileReader& reader, const std::string& path, std::string& error);

// Reads up to `maxGames` games (0: all); `each` sees every game as read.
// Nothing when the file cannot be opened (`error` says why).
using TPdnGameFn = std::function<void(long number, const TGame&, const TPdnReadResult&, const TPdnGameText&)>;
std::optional<TPdnSurvey> SurveyPdn(const std::string& path, TypeOfGame variant, long maxGames, std::string& error,
                                    const TPdnGameFn& each = nullptr);

// A survey that found no tag line and no game with a readable move: the
// file is text, but not PDN (a lone number or words read as games of no
// moves).
bool NotPdn(const TPdnSurvey& s);

// Whether most untyped games fail in the variant surveyed.
bool MostUntypedFail(const TPdnSurvey& s);

// The variant that reads the untyped games of the file best, when it reads
// more of them than `assumed` does; the first `sample` of them are tried.
struct TVariantGuess {
  TypeOfGame variant = 0;
  long good = 0, of = 0;             // untyped games read, of those tried
  std::vector<TypeOfGame> alsoRead;  // other variants that read as many
};
std::optional<TVariantGuess> GuessPdnVariant(const std::string& path, TypeOfGame assumed, long sample);

// Games read before an import to see whether the file reads as the variant.
inline constexpr long kImportSurveyGames = 200;

// What an import learns before it writes: the survey of the first games in
// the variant, and when most untyped games fail, the variant that reads
// them better (none when no variant does, or `guess` is off).
struct TPdnImportCheck {
  std::string error;  // the file cannot be read: nothing else is set
  TPdnSurvey survey;
  bool notPdn = false;
  bool untypedFail = false;           // most untyped games fail in the variant
  std::optional<TVariantGuess> guess;  // set only when untypedFail
};
TPdnImportCheck CheckPdnImport(const std::string& path, TypeOfGame variant, long sample = kImportSurveyGames,
                               bool guess = true);

}  // namespace veltra
