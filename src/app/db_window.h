// The database window's logic: the game list of the main database on its
// panel, the keys and presses of the panel, and the commands that move games
// between the database and the main window (load, load in new, replace,
// save as new, edit header, delete mark), search, reset, sort and search
// for draws, and the main window's database commands (load next and
// previous, select, delete, quick search).
//
// `TDatabaseWindow` decides every rule; the Qt window (`TDatabaseForm`)
// implements `TDatabaseWindowView` to draw the list and to show the dialogs
// these commands need, and forwards input. Texts cross as 8-bit program
// texts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "database/db_list.h"
#include "database/db_progress.h"
#include "database/db_search.h"
#include "platform/ui_services.h"

namespace veltra {

class TGameWindow;

class TDatabaseWindowView {
 public:
  virtual ~TDatabaseWindowView() = default;
  // The panel's lines changed (read again) or only the marks (current, selected).
  virtual void RepaintList() = 0;
  // The caption: the window's status panel and the main window's.
  virtual void SetCaption(const std::string& caption) = 0;
  // The current entry changed: the start-position preview follows it.
  virtual void CurrentChanged() = 0;
  // The game information dialog over `game` (its header and names); true on OK
  // with the fields written back into `game`.
  virtual bool EditGameInformation(TGame& game) = 0;
  // Asks for game numbers from..to within 1..max ("+" and "-"); false on Cancel.
  virtual bool AskGameRange(int32_t max, int32_t& from, int32_t& to) = 0;
  // Asks for a list index within 1..max ("To game #"); false on Cancel.
  virtual bool AskListIndex(int32_t max, int32_t& index) = 0;
  // The database window closes (after a load).
  virtual void CloseWindow() = 0;
  // The progress window of long commands.
  virtual TProgress& Progress() = 0;
};

// Where a load comes from: the menu and the tool button load the selected
// games as one game with variations; the others load the current game alone.
enum class TLoadSource { Menu, DoubleClick, EnterKey, NextPrevious };

// Too many selected games for one load.
constexpr int32_t kMaxLoadedGames = 500;
inline constexpr const char* kTextTooLargeQuantity = "Too large quantity ";

class TDatabaseWindow {
 public:
  TDatabaseWindow(TDatabaseWindowView& view, TUiServices& services, TVeltraDB& db = MainDatabase,
                  TGameList& list = GameList);

  // The main window whose games are loaded and saved (null: none).
  void SetGameWindow(TGameWindow* window) { gameWindow_ = window; }
  TGameWindow* GameWindow() const { return gameWindow_; }

  TVeltraDB& Db() { return db_; }
  TGameList& List() { return list_; }
  TDBListView Panel;
  dbsearch::TSearchInfo Criteria;  // kept between searches
  int ResultStyle = 0;             // results display style
  bool ShowPreview = false;        // View / "Initial position"

  // ---- The panel ----
  // A new panel size or font: visible lines, scroll bar, lines read again.
  void Resize(int panelHeight, int textHeight);
  // Lines read again, caption, repaint.
  void Refresh();
  // Before the window shows: a list of another database (or of none, as at
  // start-up) becomes the list of the open one.
  void Prepare();
  // The scroll bar moved.
  void Scrolled(int32_t position);
  void Wheel(int notches);
  void Navigate(TListKey key);
  // Insert: the current entry's selection flips, then Down.
  void InsertKey();
  // Delete: the current game's deletion mark flips, the lines are read again, then Down.
  void DeleteKey();
  // Enter: loads the current game.
  void EnterKey();
  // A press at pixel row y; the left button twice on the current line loads.
  void Press(int y, int textHeight, TListButton button);
  // "Select all" / "Deselect all"; numeric "+" / "-" ask for a range of game numbers.
  void SelectAll(bool on);
  void SelectRange(bool on);
  // View / "Scroll to" / "To game #".
  void ScrollToGame();
  // View / "Moves list".
  void SetMovesList(bool on);
  // Entry of the current line (DBCurPos) and its game number (0 when none).
  int32_t Current() const { return db_.DBCurPos; }
  int32_t CurrentGameNumber() const;
  std::string Caption() const;

  // ---- Database ----
  // "Open database" with the chosen file (the question of a missing one asked).
  bool OpenDatabase(const std::string& path);
  void CloseDatabase();
  // The list holds every game again ("Reset", and after the database changed).
  void Reset();
  // A command filled the list: it is shown from its first entry.
  void ShowNewList();

  // ---- Games ----
  void Load(TLoadSource source);
  void LoadInNew();
  void Replace();
  void SaveAsNew();
  void EditHeader();
  // "Delete" (tool button "Delete game(s)"): the deletion marks of the
  // selected games, or of the current game.
  void DeleteGames();

  // ---- Search and sort ----
  // "New search" confirmed with `criteria` (texts as typed, lower-cased
  // here). False, with the reason shown, when the criteria match nothing;
  // the dialog then stays open.
  bool Search(const dbsearch::TSearchInfo& criteria);
  void SearchForDraws();
  // "Sort games list" confirmed: the keys in priority order.
  void Sort(const std::vector<int>& keys, bool saveToDatabase);
  // "Save to database" is offered: the list holds every game.
  bool SaveToDatabaseAllowed() const { return db_.DBOpened && list_.HoldsAllGames(db_.DBSize); }

  // ---- The main window's commands ----
  // "Save": the game replaces its own game when it came from this database,
  // else "Save game (as new)". False when it was not saved.
  bool SaveGame(TGame& game);
  void QuickSearch();
  void LoadNext();
  void LoadPrevious();
  // The main window's "Replace game" tool button: the game the current game
  // came from is replaced by it (after the question "Replace game No ...").
  void ReplaceLoaded();
  // "Select" and "Delete" on the game the main window's current game came from.
  void SelectLoaded();
  void DeleteLoaded();

 private:
  bool needDatabase();
  void loadEntry(TLoadSource source, bool newGame);
  void showLoaded(TGame& game);
  bool saveAsNew(TGame& game);
  void moveCurrent(int32_t delta);
  void renumberOpenGames(const std::vector<int32_t>& newNumbers);
  TGame* loadedGame();
  void syncList();

  TDatabaseWindowView& view_;
  TUiServices& services_;
  TVeltraDB& db_;
  TGameList& list_;
  TGameWindow* gameWindow_ = nullptr;
  int textHeight_ = 13;
  int panelHeight_ = 0;
  std::string listOf_;  // the database the list belongs to
};

}  // namespace veltra
