// "Export HTML": the selected games of a database (or one game) as a plain
// page or a framed site with its pictures, written locally or into a
// private temporary folder and uploaded by FTP. The database window's
// "HTML" and the main window's "Export game" / "*.HTM" run the same command.
//
// The steps follow the database window's command: the working folder
// (Export/HTM beside the program, or a new folder made with mkdtemp for an
// upload), the file name (chosen, the "File Name" setting, or ten random
// characters for the upload service), the pages, and for an upload the list
// of files to send. The upload itself runs apart (TUploadJob) so the window
// keeps responding.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/exchange.h"
#include "app/settings.h"
#include "app/upload.h"
#include "database/db_access.h"
#include "game/html_site.h"

namespace veltra {

// The writer's look from the settings: the game panel's line colours, the
// Pool display, and the diagram pictures of the options.
THtmlStyle HtmlStyleFromSettings(const THtmlexportparams& params);

// Called after each game (number written, games in all); false cancels.
using THtmlProgressFn = std::function<bool(int done, int total)>;

struct THtmlExportResult {
  bool ok = false;
  bool cancelled = false;
  int games = 0;
  std::string page;   // P.htm
  std::string error;
};

// Writes the games with these numbers of `db` to the page path P (without
// extension). With JavaScript the square pictures of the player go to the
// folder "pics" beside the page.
THtmlExportResult ExportHtmlGames(TVeltraDB& db, const std::vector<int32_t>& numbers, const std::string& pagePath,
                                  const THtmlexportparams& params, const THtmlProgressFn& progress = nullptr);
// The same for one game (the current game without a selection): only
// game1.htm, and the game list holds no link.
THtmlExportResult ExportHtmlGame(const TGame& game, const std::string& pagePath, const THtmlexportparams& params);

// The page path P for a name chosen in the file dialog: the extension taken off.
std::string HtmlPagePath(const std::string& chosen);

// The accounts of the settings: the "FTP" fields, and the upload service.
TFtpAccount FtpAccountFromSettings(const TFtpSettings& ftp);
TFtpAccount ServiceAccountFromSettings(const TFtpSettings& ftp);

// What an upload of an exported page sends, and where the page is seen
// afterwards: the "FTP" target into "Folder", its address "Web test
// folder" + "/" + file name; the service into "http", its address the
// service's public address + file name.
struct THtmlUploadPlan {
  TFtpAccount account;
  std::string remoteFolder;
  std::vector<TUploadFile> files;
  std::string address;     // the page's web address
  std::string clipboard;   // the service's embedding fragment; empty for FTP
};
THtmlUploadPlan HtmlUploadPlan(const THtmlexportparams& params, const TFtpSettings& ftp, const std::string& folder,
                               const std::string& pageName);

// ---- The command ------------------------------------------------------------------------

// The options of the last HTML export of this run, shown again by the
// options dialog; its FTP fields are the settings' (Settings.Ftp).
extern THtmlexportparams HtmlExportParams;

// The file dialog of "Local folder": "Save HTML File" in Export/HTM.
TExchangeDialog HtmlSaveDialog();

// The upload service can be used: its host and public address are set.
bool ServiceAccountSet(const TFtpSettings& ftp);

// What the command asks of the window that runs it.
struct THtmlExportHooks {
  // The "Save HTML File" dialog: the chosen path, empty when cancelled.
  std::function<std::string(const TExchangeDialog&)> ChooseFile;
  // The account dialog, shown when the upload service is not set up; true
  // when Settings.Ftp holds a usable account afterwards.
  std::function<bool()> AskServiceAccount;
  // Writes the games' pages to the page path P (without extension).
  std::function<THtmlExportResult(const std::string& pagePath)> WritePages;
  // Sends the files; the windows run it off the user-interface thread.
  std::function<TUploadResult(const THtmlUploadPlan&)> Upload;
};

// The database window's pages: the selected games in list order under the
// progress window "Export to HTML", or the game at the list's cursor alone.
THtmlExportResult ExportHtmlPages(TExchangeContext& c, const std::string& pagePath);

// The command after its options dialog closed with OK, with the options
// HtmlExportParams and the account of Settings.Ftp: the working folder, the
// page's name, the pages, then the page and its folder opened ("Local
// folder"), or the upload with the page's address opened (and, for the
// upload service, the embedding fragment on the clipboard). Failures are
// shown; a temporary folder is removed afterwards.
void HtmlExportCommand(TUiServices& services, const THtmlExportHooks& hooks);

}  // namespace veltra
