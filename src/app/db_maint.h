// The database window's maintenance and batch-editing commands: each takes
// what its dialog gave (a file, the fields to set, the match options), runs
// the library operation on the main database with the progress window, shows
// its messages and brings the game list up to date. The Qt window
// (ui/db/db_maint_hooks.cpp) shows the dialogs and calls these.
//
// Which commands can be cancelled: the ones that work game by game ("Check
// database", "Copy", "Merge databases", "Full" clean-up while it copies,
// "Remove comments", "Remove variations", "Set", "Number the games", "Match
// games") stop between two games, where the database is whole; "Quick",
// "Delete selected games (physically)", "Repair database headers", the table
// commands and "Backup database" are short single steps and run to their end.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "app/db_window.h"
#include "database/db_maint.h"
#include "database/db_tools.h"

namespace veltra {

// The window where the check writes its lines (shown when a line is added).
class TDBMaintLog {
 public:
  virtual ~TDBMaintLog() = default;
  virtual void AddLine(const std::string& line) = 0;
};

// The "Build tree" dialog's values.
struct TBuildTreeOptions {
  int MaxMoves = 255;   // "Maximum moves" (1..255)
  int MinPieces = 0;    // "Minimum draughts"
  bool Clear = false;   // "Clear existing statistics"
};

class TDBMaintenance {
 public:
  TDBMaintenance(TDatabaseWindow& window, TDatabaseWindowView& view, TUiServices& services, TDBMaintLog& log);

  // A command may run: a main database is open (language text 87 otherwise).
  bool Ready();

  // ---- Maintenance ----
  // "Copy": the selected games, or the current game, into the chosen database.
  void Copy(const std::string& targetPath);
  void Merge(const std::vector<std::string>& files, TypeOfGame variant);
  void Check();
  void RepairHeaders();
  void CleanUpQuick();
  void CleanUpFull();
  void DeletePhysically();
  // The archive name proposed at `now` (local time).
  std::string BackupProposal(const std::tm& now) const;
  void Backup(const std::string& zipPath);

  // ---- Batch editing ----
  void ApplyTables(const std::vector<std::pair<std::string, std::string>>& rows);
  // Asks first; true when the names were transliterated.
  bool Transliterate();
  void RemoveComments();
  void RemoveVariations();
  // False (with "No games were selected!") when nothing is selected: the
  // dialog is not shown then.
  bool CanNumberGames();
  void NumberGames(int32_t start, TNumberField field);
  void SetHeaders(const THeadersSet& set);
  void MatchGames(const TMatchParams& params);
  // "Make tournaments list" / "Create!": the games of the list.
  std::vector<TTournList> CountTournaments();
  // "Append": the selected games, or the current game, into the main window's game.
  void Append();

  // ---- Tools ----
  // "Build tree" confirmed: an opening book of the current variant built (or
  // extended) at `bookPath` (".cbk" forced) from the selected games, or all
  // games, under the progress window; then what it took is shown.
  void BuildTree(const std::string& bookPath, const TBuildTreeOptions& options);

 private:
  std::vector<int32_t> selectedOrCurrent() const;
  void showErrors(const std::vector<std::string>& errors);

  TDatabaseWindow& window_;
  TDatabaseWindowView& view_;
  TUiServices& services_;
  TDBMaintLog& log_;
};

}  // namespace veltra
