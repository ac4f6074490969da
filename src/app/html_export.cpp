#include "app/html_export.h"

#include "app/diagram.h"

namespace veltra {

namespace {

std::string folderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// Writes the site of the games `next` hands out one by one (false: none left).
THtmlExportResult exportGames(const std::string& pagePath, const THtmlexportparams& params, int total, bool listed,
                              const std::function<bool(TGame&, std::string&)>& next,
                              const THtmlProgressFn& progress) {
  THtmlExportResult r;
  r.page = pagePath + ".htm";
  THtmlSite site(pagePath, params, HtmlStyleFromSettings(params));
  if (!site.Begin()) {
    r.error = site.Error();
    return r;
  }
  TGame game;
  std::string error;
  while (next(game, error)) {
    if (!site.AddGame(game, listed)) {
      r.error = site.Error();
      return r;
    }
    ++r.games;
    if (progress && !progress(r.games, total)) {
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
  style.SavePicture = [size, reversed](const TBrd& cells, TypeOfGame t, const std::string& path) {
    return SaveHtmlPicture(cells, t, path, size, reversed);
  };
  return style;
}

THtmlExportResult ExportHtmlGames(TVeltraDB& db, const std::vector<int32_t>& numbers, const std::string& pagePath,
                                  const THtmlexportparams& params, const THtmlProgressFn& progress) {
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

}  // namespace veltra
