// Building an opening book from the games of a database.
//
// Every position the games reach (main lines and variations, up to a number
// of moves and down to a number of pieces) becomes a book record; the main
// line of a game adds its result to the statistics of each position it
// passes. The records of the existing book are kept (with their counters
// cleared on request), everything is sorted and equal positions merged, and
// the book file is rewritten through a new file and a rename.
//
// Memory is one 36-byte record per position counted plus the existing book;
// the work is two passes over the games and one sort.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "database/db_access.h"
#include "engine/book/book.h"

namespace veltra {

// Progress texts of the five stages.
inline constexpr const char* kTextBookCounting = "Counting (1/5)...";
inline constexpr const char* kTextBookReading = "Reading (2/5)...";
inline constexpr const char* kTextBookSorting = "Sorting positions (3/5)...";
inline constexpr const char* kTextBookMoving = "Moving positions (4/5)...";
inline constexpr const char* kTextBookWriting = "Writing (5/5)...";

// Progress of a build: the stage's text, then games done of all (the games
// stages) or 0 of 0 (the other stages).
using TBookProgress = std::function<void(const std::string& stage, int64_t done, int64_t total)>;

struct TBookBuildResult {
  bool ok = false;
  std::string error;
  std::string warning;        // something noticed on the way (a torn last record)
  int64_t games = 0;          // games read
  int64_t unreadable = 0;     // games that could not be read (skipped)
  int64_t deleted = 0;        // games marked as deleted (skipped)
  int64_t otherVariant = 0;   // games of another variant than the book's (skipped)
  int64_t positions = 0;      // positions counted in the games
  int64_t oldRecords = 0;     // records of the book before the build
  int64_t records = 0;        // records written
};

// Builds or extends the book at `bookPath` from the games of `db` (all games,
// or the game numbers in `selection` when it is not empty; games marked as
// deleted are left out). Positions after
// more than 2 x maxMoves plies or with fewer than minPieces pieces are not
// taken. With `clear` the counters of the existing records are set to 0.
// The open book is closed first and opened again at the end (BookIni): the
// book that was open before, or the built one when none was open. A book
// serves one variant: with `variant` set, games of other variants are left
// out (a database may hold several); 0 takes the games of every variant.
TBookBuildResult BuildBook(TVeltraDB& db, const std::string& bookPath, int maxMoves, int minPieces, bool clear,
                           const std::vector<int32_t>& selection = {}, const TBookProgress& progress = nullptr,
                           TypeOfGame variant = 0);

// The records one game gives (the game walk), appended to `out`; with
// `out` null only counted. Returns the number of positions.
int64_t BookGamePositions(const TGame& game, int maxMoves, int minPieces, std::vector<TOpen>* out);

}  // namespace veltra
