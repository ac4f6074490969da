// The game list of the database window and the logic of its panel.
//
// The list is a view of the main database: entries 1..L that name games by
// number, filled with all games ("Reset"), with search results or with the
// results of other commands, each with a selection flag and the move to show
// when the game is loaded. The panel shows a window of it, one line per
// game, seven columns: number, names, tournament (or the moves in moves-list
// mode), date, result, length, flags. `TDBListView` holds what the panel
// shows and decides every navigation and mouse rule; the Qt panel only
// paints its lines and forwards input.
//
// "The selected games, or the current game": the entries with `selected`
// set, in list order, or the entry at `DBCurPos` when none is selected.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "database/db_access.h"

namespace veltra {

// An entry of the game list.
struct TDBListRec {
  int32_t num = 0;        // game number in the main database (1-based)
  bool selected = false;  // the entry is selected
  int32_t gotomove = -1;  // move to show when loaded; -1 none, 0 the start position
};

// The game list: entries 1..Length(), entry 0 unused.
class TGameList {
 public:
  int32_t Length() const { return length_; }
  const TDBListRec& operator[](int32_t i) const { return entries_[static_cast<size_t>(i)]; }
  bool Valid(int32_t i) const { return i >= 1 && i <= length_; }

  // All games 1..dbSize in number order, none selected, gotomove -1.
  void Reset(int32_t dbSize);
  // No entries.
  void Clear();
  void Append(int32_t num, int32_t gotomove);
  // Replaces the entries 1..L by `entries` (a sorted order of them).
  void Assign(std::vector<TDBListRec> entries);
  // Entries 1..L as a vector.
  std::vector<TDBListRec> Entries() const;

  int32_t SelectedCount() const { return selected_; }
  void SetSelected(int32_t i, bool on);
  void ToggleSelected(int32_t i) { if (Valid(i)) SetSelected(i, !entries_[static_cast<size_t>(i)].selected); }
  // "Select all" / "Deselect all".
  void SelectAll(bool on);
  // Numeric keypad "+" and "-": every entry whose game number lies in
  // from..to gets `selected` set or cleared.
  void SelectRange(int32_t from, int32_t to, bool on);
  // List indexes of the selected entries in list order, or {cur} when none
  // is selected (empty when cur is not an entry).
  std::vector<int32_t> SelectedOrCurrent(int32_t cur) const;
  // The list holds every game 1..dbSize (in any order): "Save to database"
  // may write its order.
  bool HoldsAllGames(int32_t dbSize) const { return length_ == dbSize; }

 private:
  std::vector<TDBListRec> entries_ = std::vector<TDBListRec>(1);
  int32_t length_ = 0;
  int32_t selected_ = 0;
};

// The list of the database window; it lives as long as the program.
extern TGameList GameList;

// ---- Line texts ---------------------------------------------------------------

// The texts of one panel line.
struct TDBLine {
  std::string Number, Names, Tournament, Date, Result, Length, Flags;
  bool Deleted = false;
};

// "2005.03.07", "2005", "2005.00.07", "0005"; empty when nothing is given.
std::string DateText(const TDateRec& d);
// "P"/"p", "V"/"v", "C"/"c" from Flags bits 1/0, 3/2, 5/4.
std::string FlagsText(uint8_t flags);
// Tournament, ", " site, " [" round "." subround "]", " (" annotator ")".
std::string TournamentColumnText(const TVeltraDB& db, const TGameHeader& h);
// The line of game `num` with header h; the tournament column in its header form.
TDBLine HeaderLine(const TVeltraDB& db, int32_t num, const TGameHeader& h, int resultStyle);
// Moves-list text of a game: the main line from node `gotomove` (the root
// for -1 and 0) with move numbers, stopped once it reaches 200 characters.
std::string MovesListText(const TGame& game, int32_t gotomove);

// Caption of the database window and of the main window's status panel:
// " Database NAME.vmd (found 3/12)"; empty without an open database.
// `databaseText` and `foundText` are language texts 37 and 135.
// `shownName` replaces the file name when given (the name as a person reads it).
std::string DatabaseCaption(const TVeltraDB& db, const TGameList& list, const std::string& databaseText,
                            const std::string& foundText, const std::string* shownName = nullptr);

// The database is open on current-format files that may be written; else
// false with db.LastError.
bool DatabaseWritable(TVeltraDB& db);

// Flips the deletion mark (Flags bit 7) of game n in the index file; the new
// Flags in `flags`. False, with db.LastError, when it cannot be written.
bool FlipDeletionMark(TVeltraDB& db, int32_t n, uint8_t& flags);

// "Delete": with a selection, every selected game gets the mark when the
// first selected game has none, else loses it; without one, the current
// game's mark flips. Only index records are rewritten. False, with
// db.LastError, when a record cannot be written (those before it are).
// `changed` (when given) receives the number of marks set or removed.
bool ToggleDeletionMarks(TVeltraDB& db, const TGameList& list, int32_t cur, int32_t* changed = nullptr);

// ---- The panel ------------------------------------------------------------------

constexpr int kMaxListLines = 100;
constexpr int kListTop = 18;  // rows start below the header control
// Header sections and their default widths in pixels.
constexpr int kListColumns = 7;
constexpr std::array<int, kListColumns> kDefaultColumnWidths = {55, 309, 309, 100, 40, 30, 60};
// A second left press on the current line within this many hundredths of a
// second of the previous press loads the game.
constexpr int64_t kDoubleClickCs = 29;

enum class TListButton { Left, Right, Middle };
enum class TListKey { Up, Down, PageUp, PageDown, Home, End };

class TDBListView {
 public:
  // Visible lines and the scroll bar for a panel of `panelHeight` pixels,
  // lines of text height `textHeight` and a list of L entries.
  void SetParams(int panelHeight, int textHeight, int32_t listLength);
  // Fills the visible lines from the main database (names, tournament, ...;
  // in moves-list mode the moves of each visible game).
  void ReadGames(TVeltraDB& db, const TGameList& list, int resultStyle);
  // List index of the line at pixel row y (rows of textHeight + 2 pixels).
  int32_t GetLine(int y, int textHeight) const;
  // Column borders from the section widths: ColumnStart[k] is the sum of
  // widths 1..k (ColumnStart[0] = 0).
  void SetColumnWidths(const std::array<int, kListColumns>& widths);

  // Key navigation of the current entry `cur` (1..L) and the scroll position.
  void Navigate(TListKey key, int32_t& cur, int32_t listLength);
  // "To game #": index k becomes current and shows on the page's last line.
  void ScrollTo(int32_t k, int32_t& cur, int32_t listLength);
  // Moves the scroll position (mouse wheel, scroll bar); clamped.
  void SetPosition(int32_t position);
  // Mouse wheel: notches of (page size - 1) lines; positive scrolls down.
  void Wheel(int notches);

  // A press at list index `index`: the right button toggles its selection;
  // an index within 1..L becomes current. True when the press loads the game
  // (a left press on the line that was already current within 0.29 s of the
  // previous press on the panel).
  bool Press(int32_t index, TListButton button, int64_t nowCs, TGameList& list, int32_t& cur);

  int ListSize = 0;         // visible lines
  int32_t ShowFrom = 0;     // list index of the first line, minus 1
  bool ScrollEnabled = false;
  int32_t PageSize = 1, Maximum = 0, LargeChange = 1;
  int32_t Position = 0;     // scroll bar position
  bool MovesList = false;   // moves-list mode: the tournament column shows moves
  std::array<int, kListColumns + 1> ColumnStart{};
  std::array<TDBLine, kMaxListLines> Lines;
  TGame GM;                 // the game read for a moves text

  // Highest scroll position: the last page shows the last entry.
  int32_t MaxPosition() const { return ScrollEnabled ? std::max(0, Maximum - ListSize) : 0; }

 private:
  int64_t lastPressCs_ = -1000000;
};

}  // namespace veltra
