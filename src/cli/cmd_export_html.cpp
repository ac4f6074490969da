// "db export DB PAGE.htm --html": games of a database as an HTML page or a
// framed site, written locally or uploaded by FTP.
#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "app/files.h"
#include "app/html_export.h"
#include "cli/cli.h"

namespace veltra::cli {

namespace {

std::string lastComponent(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

void upload(const THtmlexportparams& params, const std::string& folder, const std::string& pageName) {
  const THtmlUploadPlan plan = HtmlUploadPlan(params, Settings.Ftp, folder, pageName);
  if (plan.account.Host.empty())
    throw UsageError(std::string("no FTP server in the settings (section FTP, key ") +
                     (params.ExportTo == THtmlExportTarget::Service ? "ServiceHost" : "Site") + ")");
  const bool terminal = ::isatty(2);
  const TUploadResult r = UploadFiles(plan.account, plan.remoteFolder, plan.files, [terminal](const TUploadProgress& p) {
    if (terminal) std::fprintf(stderr, "\rUpload: %d of %d files   ", p.filesDone, p.files);
    return true;
  });
  if (terminal) std::fprintf(stderr, "\n");
  if (!r.ok) throw WorkError(r.error);
  std::printf("%d files uploaded to %s; the page: %s\n", r.filesSent, plan.account.Host.c_str(), plan.address.c_str());
  if (!plan.clipboard.empty()) std::printf("%s\n", plan.clipboard.c_str());
}

}  // namespace

int runDbExportHtml(Args& args) {
  programSettings();
  args.flag("html");
  THtmlexportparams params;
  const std::string range = args.option("games");
  params.Title = args.option("title");
  params.JavaScript = !args.flag("plain");
  params.AddPdn = !args.flag("no-pdn");
  params.StaticDiagrams = !args.flag("no-diagrams");
  params.IncludeTournaments = !args.flag("no-tournaments");
  params.BrdSize = static_cast<int>(args.intOption("size", 230, kMinDiagramSize, kMaxDiagramSize));
  params.RevBrd = args.flag("reversed");
  if (args.flag("ftp")) params.ExportTo = THtmlExportTarget::Ftp;
  if (args.flag("service")) {
    if (params.ExportTo != THtmlExportTarget::Local) throw UsageError("give --ftp or --service, not both");
    params.ExportTo = THtmlExportTarget::Service;
  }
  const auto pos = args.positionals(3, 3);
  const std::string& dbPath = pos[1];
  TVeltraDB db;
  if (!OpenDatabase(dbPath, db, false))
    throw UsageError("cannot open database " + dbPath + (db.LastError.empty() ? "" : ": " + db.LastError));
  const std::vector<int32_t> games = parseGameRange(range.empty() ? "1-" : range, db.DBSize);

  // The page: where PAGE names it, or a private temporary folder to upload from.
  const bool uploading = params.ExportTo != THtmlExportTarget::Local;
  std::string folder;
  std::string pageName = lastComponent(HtmlPagePath(pos[2]));
  if (params.ExportTo == THtmlExportTarget::Service) pageName = RandomServiceName();
  if (pageName.empty()) throw UsageError("no page name in " + pos[2]);
  std::string pagePath;
  if (uploading) {
    folder = MakeUploadFolder();
    if (folder.empty()) throw WorkError("cannot make a temporary folder");
    pagePath = folder + "/" + pageName;
  } else {
    pagePath = HtmlPagePath(pos[2]);
    requireOutputFile(pagePath + ".htm", "HTML page");
  }
  struct TCleanUp {
    std::string folder;
    ~TCleanUp() { RemoveUploadFolder(folder); }
  } cleanUp{folder};

  const auto start = std::chrono::steady_clock::now();
  const THtmlExportResult r = ExportHtmlGames(db, games, pagePath, params);
  if (!r.ok) throw WorkError(r.error);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!uploading) {
    std::printf("%d games written to %s in %.2f s\n", r.games, r.page.c_str(), seconds);
    return 0;
  }
  upload(params, folder, pageName);
  return 0;
}

}  // namespace veltra::cli
