// Database commands: db create, import, export, list, show, info, convert.
#include <iconv.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "database/db_access.h"
#include "database/db_transfer.h"
#include "game/game_header.h"
#include "game/pdn_writer.h"

namespace veltra::cli {
namespace {

constexpr const char* kUsage =
    "db create DB | db import DB FILE.pdn [--variant V] | db export DB FILE.pdn [--games RANGE] | "
    "db list DB [--from N --count K] | db show DB N | db info DB | db convert DB";

// 8-bit names as UTF-8 for the terminal.
std::string toUtf8(const std::string& text) {
  bool ascii = true;
  for (char c : text) ascii = ascii && static_cast<unsigned char>(c) < 128;
  if (ascii) return text;
  iconv_t cd = iconv_open("UTF-8", DBSettings.CodePage.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return text;
  std::string out(text.size() * 4 + 4, '\0');
  char* in = const_cast<char*>(text.data());
  char* op = out.data();
  size_t il = text.size(), ol = out.size();
  while (il > 0 && iconv(cd, &in, &il, &op, &ol) == static_cast<size_t>(-1)) {
    if (ol == 0) break;
    *op++ = '?';
    --ol;
    ++in;
    --il;
  }
  iconv_close(cd);
  out.resize(out.size() - ol);
  return out;
}

void openOrThrow(const std::string& path, TVeltraDB& db, bool convert) {
  if (!OpenDatabase(path, db, convert)) throw UsageError("cannot open database " + path + ": " + db.LastError);
}

int fail(const std::string& text) {
  std::fprintf(stderr, "%s\n", text.c_str());
  return 1;
}

std::string twoDigits(int v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d", v);
  return buf;
}

// One line of the game list: number, names, tournament column, date,
// result, length, flags.
std::string listLine(const TVeltraDB& db, int32_t n, const TGameHeader& h) {
  std::string tourn = TournamentName(db, h.TournamentIndex);
  const std::string site = SiteName(db, h.SiteIndex);
  if (!site.empty()) tourn += ", " + site;
  if (h.Round != 0) tourn += " [" + std::to_string(h.Round) + (h.Subround ? "." + std::to_string(h.Subround) : "") + "]";
  const std::string annotator = PlayerName(db, h.AnnotatorIndex);
  if (!annotator.empty()) tourn += " (" + annotator + ")";
  std::string date;
  if (h.Date.Year || h.Date.Month || h.Date.Day) {
    char year[8];
    std::snprintf(year, sizeof year, "%04d", h.Date.Year);
    date = year;
    if (h.Date.Month || h.Date.Day) date += "." + twoDigits(h.Date.Month) + "." + twoDigits(h.Date.Day);
  }
  std::string flags;
  flags += (h.Flags & 2) ? "P" : (h.Flags & 1) ? "p" : "";
  flags += (h.Flags & 8) ? "V" : (h.Flags & 4) ? "v" : "";
  flags += (h.Flags & 32) ? "C" : (h.Flags & 16) ? "c" : "";
  if (h.Flags & kHdrDeleted) flags += " deleted";
  return std::to_string(n) + " | " + toUtf8(PlayerName(db, h.White.NameIndex) + " - " + PlayerName(db, h.Black.NameIndex)) +
         " | " + toUtf8(tourn) + " | " + date + " | " + std::string(ResultText(h.Result, 0)) + " | " +
         std::to_string(h.GameLength) + " | " + flags;
}

int runCreate(const std::string& path) {
  TVeltraDB db;
  if (!CreateDatabase(path, db)) return fail(db.LastError);
  if (!CloseDatabase(db)) return fail(db.LastError);
  std::printf("created %s\n", db.DBNameIdx.c_str());
  return 0;
}

int runImport(const std::string& path, const std::string& pdn, TypeOfGame variant) {
  TVeltraDB db;
  if (DatabaseExists(path)) {
    openOrThrow(path, db, true);
  } else if (!CreateDatabase(path, db)) {
    return fail(db.LastError);
  }
  const bool terminal = ::isatty(2);
  const auto start = std::chrono::steady_clock::now();
  const TImportResult r = ImportPdnFile(pdn, db, variant, [terminal](const TImportProgress& p) {
    if (terminal) {
      const int percent = p.fileSize ? static_cast<int>(100 * p.bytesRead / p.fileSize) : 100;
      std::fprintf(stderr, "\rImport PDN Database: %lld games, %d%%   ", static_cast<long long>(p.games), percent);
    }
    return true;
  });
  if (terminal) std::fprintf(stderr, "\n");
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const bool closed = CloseDatabase(db);
  std::printf("%lld games imported (%lld with unreadable moves, stored as deleted) in %.2f s\n",
              static_cast<long long>(r.games), static_cast<long long>(r.unreadable), seconds);
  if (!r.ok) return fail("import stopped: " + r.error);
  if (!closed) return fail(db.LastError);
  return 0;
}

int runExport(const std::string& path, const std::string& pdn, const std::string& range) {
  TVeltraDB db;
  openOrThrow(path, db, false);
  const std::vector<int32_t> games = parseGameRange(range.empty() ? "1-" : range, db.DBSize);
  std::string error;
  if (!ExportPdnGames(db, games, pdn, error)) return fail(error);
  std::printf("%zu games written to %s\n", games.size(), PdnExportPath(pdn).c_str());
  return 0;
}

int runList(const std::string& path, long from, long count) {
  TVeltraDB db;
  openOrThrow(path, db, false);
  TGameHeader h;
  for (long n = from; n < from + count && n <= db.DBSize; ++n) {
    if (!ReadListHeader(static_cast<int32_t>(n), h, db)) return fail(db.DBNameIdx + ": cannot read game " + std::to_string(n));
    std::printf("%s\n", listLine(db, static_cast<int32_t>(n), h).c_str());
  }
  return 0;
}

int runShow(const std::string& path, const std::string& number) {
  TVeltraDB db;
  openOrThrow(path, db, false);
  const long n = parseInt(number, 1, INT32_MAX, "game number");
  if (n > db.DBSize) throw UsageError("no game " + number + " (the database holds " + std::to_string(db.DBSize) + ")");
  TGame game;
  if (!ReadGame(db, static_cast<int32_t>(n), false, game)) return fail(db.LastError);
  std::string text;
  WritePdnGame(game, text);
  std::fwrite(text.data(), 1, text.size(), stdout);
  return 0;
}

int runInfo(const std::string& path) {
  TVeltraDB db;
  openOrThrow(path, db, false);
  const TDBInfo i = DatabaseInfo(db);
  std::printf("database   %s\nversion    %d\ngames      %d\nplayers    %d\ntournaments %d\nsites      %d\n",
              db.DBNameIdx.c_str(), db.DBType, i.games, i.players, i.tournaments, i.sites);
  std::printf("index      %lld bytes\nnames      %lld bytes\nmoves      %lld bytes\ndead space %lld bytes\n",
              static_cast<long long>(i.indexBytes), static_cast<long long>(i.namesBytes),
              static_cast<long long>(i.movesBytes), static_cast<long long>(i.deadBytes));
  if (i.badHeaders) std::printf("damaged    %d records point outside the moves file\n", i.badHeaders);
  return 0;
}

int runConvert(const std::string& path) {
  TVeltraDB db;
  openOrThrow(path, db, true);
  std::printf("%s: format %d, %d games\n", db.DBNameIdx.c_str(), db.DBType, db.DBSize);
  return CloseDatabase(db) ? 0 : fail(db.LastError);
}

int runDb(Args& args) {
  const std::string v = args.option("variant");
  const TypeOfGame variant = v.empty() ? static_cast<TypeOfGame>(kRussian) : parseVariant(v);
  const std::string range = args.option("games");
  const long from = args.intOption("from", 1, 1, INT32_MAX);
  const long count = args.intOption("count", INT32_MAX, 0, INT32_MAX);
  DBSettings.ShowMessage = [](const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); };
  const auto pos = args.positionals(2, 3);
  const std::string& cmd = pos[0];
  if (cmd == "create" && pos.size() == 2) return runCreate(pos[1]);
  if (cmd == "import" && pos.size() == 3) return runImport(pos[1], pos[2], variant);
  if (cmd == "export" && pos.size() == 3) return runExport(pos[1], pos[2], range);
  if (cmd == "list" && pos.size() == 2) return runList(pos[1], from, count);
  if (cmd == "show" && pos.size() == 3) return runShow(pos[1], pos[2]);
  if (cmd == "info" && pos.size() == 2) return runInfo(pos[1]);
  if (cmd == "convert" && pos.size() == 2) return runConvert(pos[1]);
  throw UsageError(std::string("usage: ") + kUsage);
}

const CommandRegistrar kDb("db", kUsage, runDb);

}  // namespace
}  // namespace veltra::cli
