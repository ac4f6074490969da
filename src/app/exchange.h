// Import and export commands: the main window's "Import from text" and
// "Export game", and the database window's "Import PDN", "Import TXT" and
// its PDN and RTF exports of the selected games (or the game at the list's
// cursor).
//
// The commands take the file the user chose in the window's file dialog;
// everything after the choice is decided here: file names, progress and
// Cancel, messages, and what is opened afterwards. The dialogs' titles,
// filters and start folders are given here as well, so that the Qt window
// only shows them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "database/db_access.h"
#include "database/db_progress.h"
#include "game/rtf_writer.h"
#include "platform/ui_services.h"

namespace veltra {

class TDatabaseWindow;
class TGameWindow;

// A file dialog of these commands: title, filter as "Description|*.EXT",
// start folder.
struct TExchangeDialog {
  std::string Title;
  std::string Filter;
  std::string Folder;
};

// The folder beside the program where exports of a kind start
// ("Export/PDN", "Export/RTF"), made when missing.
std::string ExportFolder(const std::string& kind);

// The RTF style of the settings (Pool board display).
TRtfStyle RtfStyleOfSettings();

// The file an RTF export writes for the chosen name: its extension replaced
// by ".rtf" (one that is ".rtf" in any case is kept).
std::string RtfExportPath(const std::string& chosen);

// ---- Main window ------------------------------------------------------------------------

// "Import from text": the text (8-bit), control characters as spaces, read
// as PDN move text into the current game from its start position; the
// window shows the game again. A move that cannot be read ends the reading:
// the rest of the text is kept in a comment after the last move read.
void ImportFromText(TGameWindow& window, const std::string& text);

// The formats of "Export game": "*.PDN", "*.RTF", "*.HTM".
enum class TGameExportFormat { Pdn, Rtf, Html };

// The file dialog of a format.
TExchangeDialog GameExportDialog(TGameExportFormat format);

// Writes `game` in `format` for the chosen file name: PDN appended to the
// file (created when missing), RTF as a document of its own, HTML as the
// page of one game with the options HtmlExportParams (html_export.h). `written`
// receives the file's name. False with `error` when it could not be written;
// an existing file is then as it was.
bool ExportGameAs(TGameExportFormat format, const TGame& game, const std::string& chosen, std::string& written,
                  std::string& error);

// "Export game": the current game of the window written as above; then the
// folder of the file is opened (and, for RTF and HTML, the file itself). A
// failure is shown. ("*.HTM" in the windows runs HtmlExportCommand, which
// also uploads.)
void ExportGameCommand(TGameWindow& window, TUiServices& services, TGameExportFormat format,
                       const std::string& chosen);

// ---- Database window ------------------------------------------------------------------

// What the database window's commands work with.
struct TExchangeContext {
  TDatabaseWindow& Window;
  TProgress& Progress;
  TUiServices& Services;
};

// The file dialogs of the database window's commands.
TExchangeDialog ImportPdnDialog();
TExchangeDialog ImportTxtDialog();
TExchangeDialog ExportPdnDialog();
TExchangeDialog ExportRtfDialog();

// After an export: the status bar says where the file went; with the
// interface option "Open files after export" the files and folders of
// `open` are opened with the desktop's programs.
void ShowExported(TUiServices& services, const std::string& file, const std::vector<std::string>& open);

// "Import PDN": the first games are read first; a file that is no PDN is
// refused, and when most games without a GameType tag cannot be read in the
// current variant the user is asked (with the counts) whether to import
// them as the variant that reads them, as they are, or not at all. Then the
// main database closed, a new database beside the PDN
// file (same name, ".vmd"; one of that name replaced) filled with its games
// under the progress window, opened as the main database. Cancel keeps the
// games read so far. The folder becomes "DefEbDir".
void ImportPdnCommand(TExchangeContext& c, const std::string& pdnPath);

// "Import TXT": the text file converted into F + ".pdn" under the progress
// window; a message says how many games were written, or why none were.
void ImportTxtCommand(TExchangeContext& c, const std::string& textPath);

// "Export" / "PDN": the selected games, or the game at the list's cursor
// ("Ok" shown), appended to the PDN file; then its folder is opened.
void ExportPdnCommand(TExchangeContext& c, const std::string& chosen);

// "Export" / "RTF": the selected games, or the game at the list's cursor,
// as one RTF document numbered from 1; then the document and its folder are
// opened.
void ExportRtfCommand(TExchangeContext& c, const std::string& chosen);

// The games with these numbers of `db` as one RTF document (the file
// RtfExportPath(chosen)), numbered from 1; `progress` is called every 100th
// game with the count done and returns false to stop (no file is then
// made). False with `error` when a game cannot be read or the file written.
bool ExportRtfGames(TVeltraDB& db, const std::vector<int32_t>& numbers, const std::string& chosen,
                    const TRtfStyle& style, std::string& error,
                    const std::function<bool(int64_t done)>& progress = nullptr);

}  // namespace veltra
