// Exchange commands: pdn from-text (Import TXT), db export --rtf.
#include <cstdio>
#include <filesystem>

#include "app/exchange.h"
#include "app/settings.h"
#include "cli/cli.h"
#include "database/db_access.h"
#include "game/text_import.h"

namespace veltra::cli {

int runPdnFromText(Args& args) {
  const auto pos = args.positionals(2, 2);
  const std::string& in = pos[1];
  requireInputFile(in, "text file");
  requireOutputFile(TextImportPdnPath(in), "PDN file");
  const TTextImportResult r = ConvertTextFileToPdn(in, programSettings().CodePage);
  if (!r.ok) {
    if (r.notGames) throw UsageError(r.error);
    throw WorkError(r.error);
  }
  std::printf("%lld games written to %s\n", static_cast<long long>(r.games), r.pdnPath.c_str());
  return 0;
}

int runDbExportRtf(Args& args) {
  args.flag("rtf");
  const std::string range = args.option("games");
  const auto pos = args.positionals(3, 3);
  const std::string& path = pos[1];
  const std::string& chosen = pos[2];
  if (!DatabaseExists(path)) throw UsageError("no database " + path);
  TVeltraDB db;
  if (!OpenDatabase(path, db, false)) {
    throw UsageError("cannot open database " + path + (db.LastError.empty() ? "" : ": " + db.LastError));
  }
  const std::vector<int32_t> games = parseGameRange(range.empty() ? "1-" : range, db.DBSize);
  const std::string out = RtfExportPath(chosen);
  requireOutputFile(out, "RTF file");
  TRtfStyle style;
  style.ShowJamaican = programSettings().ShowJamaican;
  style.PoolWhiteBottom = programSettings().PoolWhiteBottom;
  std::string error;
  if (!ExportRtfGames(db, games, out, style, error)) throw WorkError(error);
  std::printf("%zu games written to %s\n", games.size(), out.c_str());
  return 0;
}

}  // namespace veltra::cli
