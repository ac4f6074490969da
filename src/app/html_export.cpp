/*
 * Turns games into an HTML site and, on request, uploads it. Every export goes through
 * exportGames, which drives a THtmlSite through Begin, one AddGame per game and End, pulling games
 * from a callback so the database list and the single game share one loop. HtmlExportCommand ties
 * the steps together: it picks the working folder and page name for the target, calls the window's
 * WritePages hook (ExportHtmlPages for the database window), then opens the local page or builds
 * an upload plan and sends it. The options come from the global HtmlExportParams and the accounts
 * from Settings.Ftp.
 */
#include "app/html_export.h"

#include "app/db_window.h"
#include "app/diagram.h"
#include "app/exchange.h"

namespace veltra {

THtmlexportparams HtmlExportParams;

namespace {

// Everything before the last '/', or "." when the path has none; "a/b/page" gives "a/b".
std::string folderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// Writes the site of the games `next` hands out one by one (false: none left).
THtmlExportResult exportGames(const std::string& pagePath, const THtmlexportparams& params, int total, bool listed,
                              const std::function<bool(TGame&, std::string&)>& next,
                              const THtmlProgressFn& progress) {
  // r.ok stays false on every early return; only the last step sets it.
  THtmlExportResult r;
  r.page = pagePath + ".htm";
  THtmlSite site(pagePath, params, HtmlStyleFromSettings(params));
  if (!site.Begin()) {
    r.error = site.Error();
    return r;
  }
  TGame game;
  std::string error;
  // The loop stops when next returns false, either with no games left (error empty) or after a
  // failed read (error set); the error is checked only once the loop is over.
  while (next(game, error)) {
    if (!site.AddGame(game, listed)) {
      r.error = site.Error();
      return r;
    }
    ++r.games;
    if (progress && !progress(r.games, total)) {
      // A cancel keeps the games written so far: the site is still closed by End, and the result
      // reports ok with cancelled set.
      r.cancelled = true;
      break;
    }
  }
  if (!error.empty()) {
    r.error = error;
    return r;
  }
  if (!site.End()) {
    r.error = site.Error();
    return r;
  }
  // WritePlayerPictures fills r.error itself, so returning here leaves ok false with its message.
  if (params.JavaScript && !WritePlayerPictures(folderOf(pagePath) + "/pics", site.PlayerCellSize(), r.error))
    return r;
  r.ok = true;
  return r;
}

}  // namespace

THtmlStyle HtmlStyleFromSettings(const THtmlexportparams& params) {
  THtmlStyle style;
  style.MainLineColor = RgbFromBgr(Settings.GameColorMainLine);
  style.VariationColor = RgbFromBgr(Settings.GameColorSecondLine);
  style.InlineColor = RgbFromBgr(Settings.GameColorThirdLine);
  style.ShowJamaican = Settings.ShowJamaican;
  style.PoolWhiteBottom = Settings.PoolWhiteBottom;
  const int size = params.BrdSize;
  const bool reversed = params.RevBrd;
  // size and reversed are captured by value, so the picture writer keeps this call's options even
  // if params changes later.
  style.SavePicture = [size, reversed](const TBrd& cells, TypeOfGame t, const std::string& path) {
    return SaveHtmlPicture(cells, t, path, size, reversed);
  };
  return style;
}

THtmlExportResult ExportHtmlGames(TVeltraDB& db, const std::vector<int32_t>& numbers, const std::string& pagePath,
                                  const THtmlexportparams& params, const THtmlProgressFn& progress) {
  // i is captured by reference and moves on one number per call; a failed read ends the loop with
  // a message naming the game and the database's last error, if there is one.
  size_t i = 0;
  return exportGames(
      pagePath, params, static_cast<int>(numbers.size()), true,
      [&](TGame& game, std::string& error) {
        if (i >= numbers.size()) return false;
        const int32_t n = numbers[i++];
        if (!ReadGame(db, n, false, game)) {
          error = "Cannot read game " + std::to_string(n) + (db.LastError.empty() ? "" : ": " + db.LastError);
          return false;
        }
        return true;
      },
      progress);
}

THtmlExportResult ExportHtmlGame(const TGame& game, const std::string& pagePath, const THtmlexportparams& params) {
  bool given = false;
  // given lets the callback hand out the one game only once; the second call returns false with no
  // error, which ends the loop.
  return exportGames(
      pagePath, params, 1, false,
      [&](TGame& out, std::string&) {
        if (given) return false;
        given = true;
        out = game;
        return true;
      },
      nullptr);
}

std::string HtmlPagePath(const std::string& chosen) {
  const size_t slash = chosen.find_last_of('/');
  const size_t dot = chosen.find_last_of('.');
  // The dot counts only when it lies after the last slash and is not the first character of the
  // last name: "dir/page.htm" gives "dir/page", while "dir/.htm" and "dir.x/page" stay unchanged.
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash + 1)) return chosen.substr(0, dot);
  return chosen;
}

TFtpAccount FtpAccountFromSettings(const TFtpSettings& ftp) { return {ftp.Site, ftp.User, ftp.Pass, ftp.PlainFtp}; }

TFtpAccount ServiceAccountFromSettings(const TFtpSettings& ftp) {
  return {ftp.ServiceHost, ftp.ServiceUser, ftp.ServicePass, ftp.PlainFtp};
}

THtmlUploadPlan HtmlUploadPlan(const THtmlexportparams& params, const TFtpSettings& ftp, const std::string& folder,
                               const std::string& pageName) {
  THtmlUploadPlan plan;
  plan.files = HtmlUploadFiles(folder, pageName, params.JavaScript);
  const std::string page = pageName + ".htm";
  if (params.ExportTo == THtmlExportTarget::Service) {
    plan.account = ServiceAccountFromSettings(ftp);
    plan.remoteFolder = "http";
    std::string address = ftp.ServiceAddress;
    // A slash is added only when missing, so "site" and "site/" both give "site/NAME.htm".
    if (!address.empty() && address.back() != '/') address += '/';
    plan.address = address + page;
    plan.clipboard = "<iframe src=\"" + plan.address + "\" width=\"100%\" height=\"600\" frameborder=\"0\"></iframe>";
  } else {
    plan.account = FtpAccountFromSettings(ftp);
    plan.remoteFolder = ftp.Folder;
    plan.address = ftp.WebFolder + "/" + page;
  }
  return plan;
}

THtmlExportResult ExportHtmlPages(TExchangeContext& c, const std::string& pagePath) {
  TDatabaseWindow& w = c.Window;
  if (w.List().SelectedCount() == 0) {
    TGame game;
    const int32_t n = w.CurrentGameNumber();
    if (n <= 0 || !ReadGame(w.Db(), n, false, game)) {
      THtmlExportResult r;
      r.error = "Cannot read the current game";
      return r;
    }
    return ExportHtmlGame(game, pagePath, HtmlExportParams);
  }
  std::vector<int32_t> numbers;
  for (int32_t i : w.List().SelectedOrCurrent(w.Current())) numbers.push_back(w.List()[i].num);
  c.Progress.Open("Export to HTML", PathText(pagePath + ".htm"), static_cast<int64_t>(numbers.size()));
  const THtmlExportResult r = ExportHtmlGames(w.Db(), numbers, pagePath, HtmlExportParams, [&c](int done, int) {
    // The progress bar moves only on every tenth game, but the cancel flag is read after each one.
    if (done % 10 == 0) c.Progress.Update(done);
    return !c.Progress.Cancelled();
  });
  c.Progress.Close();
  return r;
}

TExchangeDialog HtmlSaveDialog() { return {"Save HTML File", "Hyper Text File|*.HTM", ExportFolder("HTM")}; }

bool ServiceAccountSet(const TFtpSettings& ftp) { return !ftp.ServiceHost.empty() && !ftp.ServiceAddress.empty(); }

void HtmlExportCommand(TUiServices& services, const THtmlExportHooks& hooks) {
  const THtmlexportparams& params = HtmlExportParams;
  const THtmlExportTarget target = params.ExportTo;
  // For the service, a missing account ends the command without a message unless the
  // AskServiceAccount hook exists and returns true.
  if (target == THtmlExportTarget::Service && !ServiceAccountSet(Settings.Ftp) &&
      !(hooks.AskServiceAccount && hooks.AskServiceAccount()))
    return;
  if (target == THtmlExportTarget::Ftp && Settings.Ftp.Site.empty()) {
    services.ShowError("The FTP site is not set");
    return;
  }
  // 1.-2. The working folder W and the page's name N.
  std::string folder, pageName;
  if (target == THtmlExportTarget::Local) {
    const std::string chosen = hooks.ChooseFile(HtmlSaveDialog());
    if (chosen.empty()) return;
    const std::string path = HtmlPagePath(chosen);
    folder = folderOf(path);
    // With no slash, npos + 1 wraps to 0, so the whole path is the name and folderOf gives ".".
    pageName = path.substr(path.find_last_of('/') + 1);
  } else {
    pageName = target == THtmlExportTarget::Service ? RandomServiceName() : HtmlPagePath(Settings.Ftp.FileName);
    // The name is joined to the temporary folder, so it must be non-empty and hold no slash.
    if (pageName.empty() || pageName.find('/') != std::string::npos) {
      services.ShowError("The FTP file name is not set");
      return;
    }
    folder = MakeUploadFolder();
    if (folder.empty()) {
      services.ShowError("Cannot make a temporary folder");
      return;
    }
  }
  // 3. The pages.
  const THtmlExportResult r = hooks.WritePages(folder + "/" + pageName);
  if (!r.ok) {
    if (!r.cancelled) services.ShowError(PathText(r.error));
    // Only upload targets made a temporary folder here, so only they remove it.
    if (target != THtmlExportTarget::Local) RemoveUploadFolder(folder);
    return;
  }
  // 4. Local: the page and its folder opened.
  if (target == THtmlExportTarget::Local) {
    ShowExported(services, r.page, {r.page, folder});
    return;
  }
  // 5.-6. The upload; the page's address opened.
  const THtmlUploadPlan plan = HtmlUploadPlan(params, Settings.Ftp, folder, pageName);
  const TUploadResult sent = hooks.Upload(plan);
  // The temporary folder is removed as soon as the upload returns, whether or not it succeeded.
  RemoveUploadFolder(folder);
  if (!sent.ok) {
    if (!sent.cancelled) services.ShowError(PathText(sent.error));
    return;
  }
  if (!plan.clipboard.empty()) services.SetClipboardText(plan.clipboard);
  services.OpenWithDefaultProgram(plan.address);
}

}  // namespace veltra
