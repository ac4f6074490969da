// PDN files given to the commands: standard input and pipes copied to a
// file, refusing what is not PDN text, and the surveys of the database
// library (how many games a variant reads, the variant guess) for commands.
#pragma once

#include <string>
#include <vector>

#include "database/pdn_survey.h"

namespace veltra::cli {

// The file to read for a PDN argument: the argument itself, or for "-"
// (standard input) and pipes a copy in a temporary file, removed at exit, so
// the file can be read more than once. UsageError for binary data.
std::string pdnInputPath(const std::string& arg);

// Opens a PDN file the command reads; UsageError when it is missing, a
// folder, unreadable or binary data (a NUL byte in its first 64 KB).
void openPdnInput(TPdnFileReader& reader, const std::string& path);

// The surveys of the database library, with a file that cannot be read as
// a UsageError.
using PdnSurvey = TPdnSurvey;
using VariantGuess = TVariantGuess;
PdnSurvey surveyPdn(const std::string& path, TypeOfGame variant, long maxGames, const TPdnGameFn& each = nullptr);

// The guess in words: "english reads 200 of the first 200 (as many: pool)".
std::string guessText(const VariantGuess& g);

}  // namespace veltra::cli
