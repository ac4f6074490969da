// Game / "Open PDN": the games of a PDN file in a list to pick from, without
// a database. The file is read once into memory (its game texts, capped at
// kMaxOpenPdnGames games); the game picked is read again from its text and
// replaces the current game of the main window, as a game loaded from the
// database does. Games without a GameType tag take the current variant, or
// the variant that reads them when most of them do not read in it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "game/pdn_file.h"

namespace veltra {

class TGameWindow;

inline constexpr size_t kMaxOpenPdnGames = 100000;

// One line of the pick list.
struct TPdnListEntry {
  std::string White, Black, Event, Date, Result;  // 8-bit texts
  int Moves = 0;          // moves of the main line
  bool Readable = true;   // the moves read to their end
};

struct TPdnOpenFile {
  std::string Path;
  TypeOfGame Variant = 0;  // the variant of games without a GameType tag
  std::vector<TPdnListEntry> Entries;
  std::vector<TPdnGameText> Texts;  // the game texts, by entry
  bool Capped = false;              // more games than kMaxOpenPdnGames: the rest is not listed
};

// Reads the file's games into `out`; false with the reason in `error` when
// the file cannot be read or is not PDN. `progress` (may be empty) sees the
// bytes read of the file's size and may cancel (returns false): the games
// read so far are kept.
using TPdnOpenProgress = std::function<bool(uint64_t done, uint64_t total)>;
bool ReadPdnForList(const std::string& path, TypeOfGame current, TPdnOpenFile& out, std::string& error,
                    const TPdnOpenProgress& progress = nullptr);

// The game of entry `index` as the current game of the window (a modified
// game is offered for saving first; one that could not be saved stays, and
// so does everything when the user cancels). False when nothing was loaded.
bool LoadPdnGame(TGameWindow& window, const TPdnOpenFile& file, size_t index);

// The file a command line names for the window to open: the first argument
// that is no option (nor the value of --home, --screenshots, --export-tour);
// empty when there is none.
std::string FileFromArgs(const std::vector<std::string>& args);

}  // namespace veltra
