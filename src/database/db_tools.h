// Batch editing and game tools of the database window: renaming players
// ("Edit tables"), transliterating Cyrillic names, removing comments or
// variations of many games, numbering games, setting header fields with
// placeholders, finding duplicate games ("Match games"), summarising
// tournaments, and adding database games to a game as variations
// ("Append").
//
// Games are rewritten with the names they are stored with (a tournament
// whose text holds "game 12" keeps it; reading a game for the window shows
// it masked), and in the variant they are stored in.
//
// Crash safety: tables are written through a temporary names file at once;
// headers go through the record journal and games through the access
// layer's in-place rewrite, one game at a time. The commands that work game
// by game (remove comments or variations, set headers, number the games,
// match games) stop between two games when cancelled; what was done stays.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "database/db_access.h"
#include "database/db_list.h"
#include "database/db_progress.h"

namespace veltra {

inline constexpr const char* kTextTransliterateQuestion =
    "This will transliterate cyrillic names into latin.\rOperation cannot be undone! Continue?";
inline constexpr const char* kTextNoGamesSelected = "No games were selected!";
inline constexpr const char* kTextCannotAdd = "Cannot Add";
inline constexpr const char* kTextOk = "ok";

// The selected entries of the list in list order, or the current one.
std::vector<int32_t> SelectedGameNumbers(const TGameList& list, int32_t cur);

// ---- Tables ---------------------------------------------------------------------------

// The player table sorted (byte order), as "Load Names" shows it.
std::vector<std::string> SortedPlayerNames(const TVeltraDB& db);

// "Edit tables" / "Apply": for each row (original, replacement) whose texts
// differ, every player entry equal to the original (case-sensitive) gets the
// replacement. Returns the number of entries renamed; false with
// db.LastError when the names file cannot be written.
bool EditPlayerTable(TVeltraDB& db, const std::vector<std::pair<std::string, std::string>>& rows,
                     int32_t* renamed = nullptr);

// An 8-bit text with the Cyrillic letters of Windows-1251 in Latin letters
// ("Щукин" -> "Schukin").
std::string TransliterateText(const std::string& text);
// "Transliterate names": every entry of the three tables.
bool TransliterateNames(TVeltraDB& db);

// ---- Editing games -----------------------------------------------------------------------

enum class TGameEdit { RemoveComments, RemoveVariations };

struct TBatchResult {
  bool ok = true;
  bool cancelled = false;
  int32_t games = 0;  // games changed
  std::string error;
};

// "Remove comments" / "Remove variations" on the games `numbers`.
TBatchResult EditGames(TVeltraDB& db, const std::vector<int32_t>& numbers, TGameEdit edit, TProgress& progress);

// The fields "Number the games" can write.
enum class TNumberField { White, Black, Annotator, Site, Tournament, Round, Subround };

// "Number the games": v, v + 1, ... into the field of the games `numbers`.
TBatchResult NumberGames(TVeltraDB& db, const std::vector<int32_t>& numbers, TNumberField field, int32_t start,
                         TProgress& progress);

// The fields of "Set" (dialog "Headers Edit"); each is written when its
// "Set?" box is checked.
struct THeadersSet {
  bool setWhite = false, setBlack = false, setTournament = false, setSite = false, setAnnotator = false;
  bool setResult = false, setRound = false, setSubround = false, setDate = false;
  std::string white, black, tournament, site, annotator;
  uint8_t result = 0;
  int32_t round = 0, subround = 0;
  uint8_t day = 0, month = 0;
  uint16_t year = 0;
};

// The first "[#]" replaced by the game number, then the first "[@]" by the
// list position, then the first "[$]" by the running count.
std::string ExpandPlaceholders(std::string text, int32_t gameNo, int32_t listPos, int32_t count);

// "Set": the checked fields into the games of the list entries `entries`
// (list indexes, in list order; counted from 1).
TBatchResult SetHeaders(TVeltraDB& db, const TGameList& list, const std::vector<int32_t>& entries,
                        const THeadersSet& set, TProgress& progress);

// ---- Match games ---------------------------------------------------------------------------

struct TMatchParams {
  bool names = false, year = false, tournament = false;
  bool moves = true;            // "Moves"
  bool initialPosition = true;  // "Initial position"
  bool fast = true;             // "Fast": sort by the moves first
  bool withoutCaptures = false; // "w/o captions": only non-capturing moves count
  bool partialLength = false;   // "Partial length": the shorter text is a prefix of the longer
};

struct TMatchResult {
  bool ok = true;
  bool cancelled = false;
  int32_t groups = 0;
  int32_t copies = 0;  // games marked deleted
  std::string error;
};

// "Match games": the list is filled with each group of matching games, its
// first game followed by its copies; the copies get the deletion mark.
TMatchResult MatchGames(TVeltraDB& db, const TMatchParams& params, TGameList& list, TProgress& progress);

// ---- Tournaments list --------------------------------------------------------------------

struct TTournList {
  std::string name, site;
  int32_t year = 0;
  int32_t count = 0;
};

// Games per (tournament, site, year), in order of first appearance, over the
// games of the list.
bool CountTournaments(TVeltraDB& db, const TGameList& list, std::vector<TTournList>& out);
// The rows shown: counts above `moreThan`, and without an empty tournament
// when `noBlanks`.
std::vector<TTournList> TournamentRows(const std::vector<TTournList>& all, int32_t moreThan, bool noBlanks);
// "Tournaments=3, games=17" with language texts 180 and 193.
std::string TournamentSummary(const std::vector<TTournList>& rows, const std::string& tournamentsText,
                              const std::string& gamesText);
// The file "Save" writes: the extension replaced by ".txt".
std::string TournamentListPath(const std::string& chosen);
// One line per row, "No,tournament,site,year,count", CR LF; false with
// `error` naming the file.
bool SaveTournamentList(const std::string& chosen, const std::vector<TTournList>& rows, std::string& error);

// ---- Append ----------------------------------------------------------------------------------

// Adds the main line of `other` from its ShowFrom move to `target` where
// that position occurs in the target's tree (also colour-reversed, then the
// moves are turned), with the result, players, tournament and year in the
// comment after the last move. False ("Cannot Add") when the position is
// not in the tree.
bool AppendGame(TGame& target, const TGame& other, int resultStyle = 0);

}  // namespace veltra
