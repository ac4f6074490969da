// Database commands: db create, import, export, list, show, info, convert.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/settings.h"
#include "cli/cli.h"
#include "cli/pdn_input.h"
#include "database/db_access.h"
#include "database/db_format.h"
#include "database/db_transfer.h"
#include "game/game_header.h"
#include "game/pdn_writer.h"

namespace veltra::cli {
namespace {

// The three files of a database named by any of them or by its base name.
std::vector<std::string> databaseFiles(const std::string& path) {
  // The index file (.vmd) comes first, and runCreate relies on that when it takes element 0 for
  // its message. Any of the three names or the bare base name gives the same three paths.
  const std::string base = DatabaseBaseName(path);
  return {base + ".vmd", base + ".vmn", base + ".vmm"};
}

// True as soon as one of the three files exists, so a database with a missing part still counts as
// present. The error_code overload makes a failed status query count as "does not exist" instead
// of throwing.
bool anyDatabaseFile(const std::string& path) {
  std::error_code ec;
  for (const std::string& f : databaseFiles(path)) {
    if (std::filesystem::exists(f, ec)) return true;
  }
  return false;
}

// Turns every way of failing to open into a UsageError. A folder carrying one of the three file
// names is refused before OpenDatabase sees it. The convert flag goes straight to OpenDatabase:
// import and convert pass true, while the read-only commands (export, list, show, info) pass
// false.
void openOrThrow(const std::string& path, TVeltraDB& db, bool convert) {
  if (!anyDatabaseFile(path)) throw UsageError("no database " + path);
  for (const std::string& f : databaseFiles(path)) {
    if (std::filesystem::is_directory(f)) throw UsageError(f + " is a folder, not a database file");
  }
  if (!OpenDatabase(path, db, convert)) {
    // The library's own reason is appended only when it set one; otherwise the message ends at the
    // path.
    throw UsageError("cannot open database " + path + (db.LastError.empty() ? "" : ": " + db.LastError));
  }
}

// Zero-pads to two digits for the date column, e.g. month 5 gives "05" and 12 stays "12".
std::string twoDigits(int v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d", v);
  return buf;
}

// One line of the game list: number, names, tournament column, date,
// result, length, flags.
std::string listLine(const TVeltraDB& db, int32_t n, const TGameHeader& h) {
  // Builds the tournament column as "Event, Site [Round.Subround] (Annotator)", adding each part
  // only when it is non-empty or non-zero. For example, round 3 with subround 0 adds " [3]", and
  // round 3 with subround 2 adds " [3.2]". A subround is never shown without a round.
  std::string tourn = TournamentName(db, h.TournamentIndex);
  const std::string site = SiteName(db, h.SiteIndex);
  if (!site.empty()) tourn += ", " + site;
  if (h.Round != 0) tourn += " [" + std::to_string(h.Round) + (h.Subround ? "." + std::to_string(h.Subround) : "") + "]";
  const std::string annotator = PlayerName(db, h.AnnotatorIndex);
  if (!annotator.empty()) tourn += " (" + annotator + ")";
  std::string date;
  // An all-zero date leaves the column empty. The year is always four digits. Month and day are
  // added together once either is non-zero, so 1947/5/0 gives "1947.05.00" and 1947/0/0 gives
  // "1947".
  if (h.Date.Year || h.Date.Month || h.Date.Day) {
    char year[8];
    std::snprintf(year, sizeof year, "%04d", h.Date.Year);
    date = year;
    if (h.Date.Month || h.Date.Day) date += "." + twoDigits(h.Date.Month) + "." + twoDigits(h.Date.Day);
  }
  std::string flags;
  // Each pair of bits yields one letter: upper case when the higher bit is set, lower case when
  // only the lower one is, and nothing otherwise. Flags 2|4 give "Pv", and flags 1|2 give just
  // "P".
  flags += (h.Flags & 2) ? "P" : (h.Flags & 1) ? "p" : "";
  flags += (h.Flags & 8) ? "V" : (h.Flags & 4) ? "v" : "";
  flags += (h.Flags & 32) ? "C" : (h.Flags & 16) ? "c" : "";
  if (h.Flags & kHdrDeleted) flags += " deleted";
  // Columns are joined by " | " in the order the help text of list describes. Player and
  // tournament text go through displayText. The result symbol follows the ResType of the program
  // settings.
  return std::to_string(n) + " | " +
         displayText(PlayerName(db, h.White.NameIndex) + " - " + PlayerName(db, h.Black.NameIndex)) + " | " +
         displayText(tourn) + " | " + date + " | " + std::string(ResultText(h.Result, programSettings().ResType)) +
         " | " + std::to_string(h.GameLength) + " | " + flags;
}

// An existing database is replaced only with --overwrite. The new database is closed at once, so
// the command leaves an empty database on disk and keeps nothing open.
int runCreate(const std::string& path, bool overwrite) {
  const std::string index = databaseFiles(path)[0];
  if (anyDatabaseFile(path) && !overwrite) {
    throw UsageError("database " + index + " exists; give --overwrite to replace it with an empty one");
  }
  // All three paths pass requireOutputFile before CreateDatabase runs.
  for (const std::string& f : databaseFiles(path)) requireOutputFile(f, "database file");
  TVeltraDB db;
  if (!CreateDatabase(path, db)) throw WorkError(db.LastError);
  // A failure to close is reported as a WorkError, just like a failure to create.
  if (!CloseDatabase(db)) throw WorkError(db.LastError);
  std::printf("created %s\n", db.DBNameIdx.c_str());
  return 0;
}

// Refuses a file that is not PDN, or whose untyped games read as another
// variant than the one the import would give them.
PdnSurvey checkImportVariant(const std::string& pdn, TypeOfGame variant, bool variantGiven) {
  // The last argument asks for a variant guess only when --variant was not given. The checks run
  // in a fixed order: a library error first, then "not PDN", then a variant mismatch.
  const TPdnImportCheck check = CheckPdnImport(pdn, variant, kImportSurveyGames, !variantGiven);
  if (!check.error.empty()) throw UsageError(check.error);
  if (check.notPdn) throw UsageError(pdn + " is not a PDN file: no tag line and no readable move");
  // A mismatch refuses the import only when the variant came from the settings; an explicit
  // --variant is taken as given. The message names the variant that reads the untyped games, so
  // the user can rerun with it.
  if (!variantGiven && check.guess) {
    throw UsageError("the games of " + pdn + " without a GameType tag do not read as " + variantArg(variant) + "; " +
                     guessText(*check.guess) + ": give --variant " + variantArg(check.guess->variant) +
                     " to import them so");
  }
  // The survey is passed back so runImport can tell whether any games lacked a GameType tag.
  return check.survey;
}

// The order of steps matters. The PDN file is opened and surveyed before any database file is
// created or opened, so a refused input leaves no new database behind. Whether the database is
// fresh is decided before creation, because cleanup later depends on it.
int runImport(const std::string& path, const std::string& pdn, TypeOfGame variant, bool variantGiven) {
  TPdnFileReader probe;
  openPdnInput(probe, pdn);
  const PdnSurvey survey = checkImportVariant(pdn, variant, variantGiven);
  TVeltraDB db;
  const bool fresh = !anyDatabaseFile(path);
  if (fresh) {
    for (const std::string& f : databaseFiles(path)) requireOutputFile(f, "database file");
    if (!CreateDatabase(path, db)) throw WorkError(db.LastError);
  } else {
    // An existing database is opened with the convert flag set, as runConvert does, because the
    // import writes into it.
    openOrThrow(path, db, true);
  }
  // Progress is drawn only when stderr is a terminal, so redirected output gets no carriage-return
  // lines.
  const bool terminal = ::isatty(2);
  const auto start = std::chrono::steady_clock::now();
  const TImportResult r = ImportPdnFile(pdn, db, variant, [terminal](const TImportProgress& p) {
    if (terminal) {
      // A zero file size shows 100% instead of dividing by zero. For example, 512 of 2048 bytes
      // read gives 100*512/2048 = 25.
      const int percent = p.fileSize ? static_cast<int>(100 * p.bytesRead / p.fileSize) : 100;
      // The leading \r redraws the same line, and the trailing spaces cover leftovers of a longer
      // earlier line.
      std::fprintf(stderr, "\rImport PDN Database: %lld games, %d%%   ", static_cast<long long>(p.games), percent);
    }
    // The callback returns true on every call.
    return true;
  });
  // Ends the progress line so the summary starts on a line of its own.
  if (terminal) std::fprintf(stderr, "\n");
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The database is closed before the outcome is judged, so its files are released before a fresh
  // database is removed.
  const bool closed = CloseDatabase(db);
  // A database created by this run is deleted when the import failed, the close failed, or no
  // games arrived. Removal errors are swallowed through ec. An existing database keeps whatever
  // was appended before a failure.
  if (fresh && (!r.ok || !closed || r.games == 0)) {
    // A new database that did not receive the file is not left behind.
    std::error_code ec;
    for (const std::string& f : databaseFiles(path)) std::filesystem::remove(f, ec);
    // "No games" is a usage error only when nothing else failed; other failures fall through to
    // the WorkErrors below.
    if (r.ok && closed) throw UsageError(pdn + " holds no games; no database was made");
  }
  if (!r.ok) throw WorkError("import stopped after " + std::to_string(r.games) + " games: " + r.error);
  if (!closed) throw WorkError(db.LastError);
  // The note about untyped games appears only when the survey found at least one game without a
  // GameType tag.
  std::printf("%lld games imported (%lld with unreadable moves, stored as deleted) in %.2f s%s\n",
              static_cast<long long>(r.games), static_cast<long long>(r.unreadable), seconds,
              survey.untyped > 0 ? ("; games without a GameType tag as " + variantArg(variant)).c_str() : "");
  return 0;
}

// Without --games the range is "1-", meaning every game from 1 on. The path given and
// PdnExportPath of it both pass requireOutputFile, because the file actually written is the
// derived one.
int runExport(const std::string& path, const std::string& pdn, const std::string& range, const std::string& encoding) {
  TVeltraDB db;
  openOrThrow(path, db, false);
  const std::vector<int32_t> games = parseGameRange(range.empty() ? "1-" : range, db.DBSize);
  requireOutputFile(pdn, "PDN file");
  requireOutputFile(PdnExportPath(pdn), "PDN file");
  std::string error;
  // Each text goes through exportText in the chosen encoding before it is written.
  if (!ExportPdnGames(db, games, pdn, error, nullptr,
                      [&encoding](const std::string& text) { return exportText(text, encoding); })) {
    throw WorkError(error);
  }
  // The count printed is the size of the parsed range, not a count returned by the export.
  std::printf("%zu games written to %s in %s\n", games.size(), PdnExportPath(pdn).c_str(), encoding.c_str());
  return 0;
}

// Prints games from..from+count-1, capped at DBSize. For example, from 5 with count 3 on 6 games
// prints 5 and 6. A count of 0, or a from beyond the last game, prints nothing.
int runList(const std::string& path, long from, long count) {
  TVeltraDB db;
  openOrThrow(path, db, false);
  TGameHeader h;
  for (long n = from; n < from + count && n <= db.DBSize; ++n) {
    // The first header that cannot be read stops the listing; lines already printed stay on
    // stdout.
    if (!ReadListHeader(static_cast<int32_t>(n), h, db)) throw WorkError(db.DBNameIdx + ": cannot read game " + std::to_string(n));
    std::printf("%s\n", listLine(db, static_cast<int32_t>(n), h).c_str());
  }
  return 0;
}

// The number is parsed within 1..INT32_MAX, then checked against DBSize, so 0 and too-large
// numbers each get their own message.
int runShow(const std::string& path, const std::string& number) {
  TVeltraDB db;
  openOrThrow(path, db, false);
  const long n = parseInt(number, 1, INT32_MAX, "game number");
  if (n > db.DBSize) throw UsageError("no game " + number + " (the database holds " + std::to_string(db.DBSize) + ")");
  TGame game;
  if (!ReadGame(db, static_cast<int32_t>(n), false, game)) throw WorkError(db.LastError);
  std::string text;
  WritePdnGame(game, text);
  // displayText is applied to the whole PDN text, names and comments included. The result is
  // written with fwrite and no newline is added.
  text = displayText(text);
  std::fwrite(text.data(), 1, text.size(), stdout);
  return 0;
}

// Prints counts and file sizes. The "damaged" line appears only when at least one record points
// outside the moves file.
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

// This command does nothing beyond opening with the convert flag set, printing format and size,
// and closing. A failed close is reported.
int runConvert(const std::string& path) {
  TVeltraDB db;
  openOrThrow(path, db, true);
  std::printf("%s: format %d, %d games\n", db.DBNameIdx.c_str(), db.DBType, db.DBSize);
  if (!CloseDatabase(db)) throw WorkError(db.LastError);
  return 0;
}

// Declared ahead so runDb can call it before its definition below.
int runDbCommand(Args& args, TypeOfGame variant, bool variantGiven, const std::string& range,
                 const std::string& encoding, long from, long count, bool overwrite);

// search, sort, the maintenance commands and the RTF and HTML exports go to their own handlers
// before any option is read here. The remaining commands read all their options here, before
// runDbCommand reads the positionals.
int runDb(Args& args) {
  if (args.front() == "search") return runDbSearch(args);
  if (args.front() == "sort") return runDbSort(args);
  if (isDbMaintCommand(args.front())) return runDbMaint(args);
  if (args.front() == "export" && args.hasOption("rtf")) return runDbExportRtf(args);
  if (args.front() == "export" && args.hasOption("html")) return runDbExportHtml(args);
  const std::string v = args.option("variant");
  // Without --variant the settings' variant is used, and variantGiven stays false so the import
  // may check for a mismatch.
  const TypeOfGame variant = v.empty() ? static_cast<TypeOfGame>(programSettings().TypeOfGame) : parseVariant(v);
  const std::string range = args.option("games");
  const std::string encoding = parseEncoding(args.option("encoding"));
  // --from is at least 1 and defaults to 1. --count may be 0 and defaults to INT32_MAX, which
  // lists to the end.
  const long from = args.intOption("from", 1, 1, INT32_MAX);
  const long count = args.intOption("count", INT32_MAX, 0, INT32_MAX);
  const bool overwrite = args.flag("overwrite");
  // Messages of the database library are shown when the command succeeds;
  // when it fails its one error line says what went wrong.
  static std::vector<std::string> messages;
  // The vector is static so a lambda without captures can reach it and it outlives this call. A
  // command that throws skips the loop below, so its collected messages are never printed.
  DBSettings.ShowMessage = [](const std::string& text) { messages.push_back(text); };
  const int code = runDbCommand(args, variant, !v.empty(), range, encoding, from, count, overwrite);
  for (const std::string& text : messages) std::fprintf(stderr, "%s\n", displayText(text).c_str());
  return code;
}

int runDbCommand(Args& args, TypeOfGame variant, bool variantGiven, const std::string& range,
                 const std::string& encoding, long from, long count, bool overwrite) {
  // Two or three positionals are accepted here. Each command then insists on its exact count, and
  // any mismatch falls through to the usage error.
  const auto pos = args.positionals(2, 3);
  const std::string& cmd = pos[0];
  if (cmd == "create" && pos.size() == 2) return runCreate(pos[1], overwrite);
  if (cmd == "import" && pos.size() == 3) return runImport(pos[1], pos[2], variant, variantGiven);
  if (cmd == "export" && pos.size() == 3) return runExport(pos[1], pos[2], range, encoding);
  if (cmd == "list" && pos.size() == 2) return runList(pos[1], from, count);
  if (cmd == "show" && pos.size() == 3) return runShow(pos[1], pos[2]);
  if (cmd == "info" && pos.size() == 2) return runInfo(pos[1]);
  if (cmd == "convert" && pos.size() == 2) return runConvert(pos[1]);
  throw UsageError("unknown db command or wrong number of arguments (see veltra-cli db --help)");
}

// Registers the "db" command with its usage lines, its help text and runDb as the handler, during
// static initialisation.
const CommandRegistrar kDb(
    "db",
    "db create DB [--overwrite]\n"
    "db import DB FILE.pdn [--variant V]\n"
    "db export DB FILE.pdn [--games RANGE] [--encoding E]\n"
    "db export DB FILE.rtf --rtf [--games RANGE]\n"
    "db export DB PAGE.htm --html [--games RANGE] [--title T] [--plain] [--no-pdn] [--no-diagrams]\n"
    "  [--no-tournaments] [--size N] [--reversed] [--ftp|--service]\n"
    "db list DB [--from N] [--count K]\n"
    "db show DB N\n"
    "db info DB\n"
    "db convert DB\n"
    "db search DB [--white S] [--black S] [--event S] [--site S] [--annotator S] [--years A-B]\n"
    "  [--moves A-B] [--result LIST] [--ignore-colors] [--variant V] [--deleted] [--comments]\n"
    "  [--variations] [--uncommented] [--position FEN [--reversed] [--white-moves|--black-moves]\n"
    "  [--initial-only] [--any SQUARES|rest]] [--combination FROM-TO --captures N]\n"
    "  [--pieces A-B] [--white-men A-B] [--black-men A-B] [--white-kings A-B] [--black-kings A-B]\n"
    "db search DB --draws\n"
    "db sort DB --keys KEY,... [--save]\n"
    "db check DB | db repair-headers DB | db transliterate DB\n"
    "db cleanup DB --quick|--full\n"
    "db delete DB --games RANGE | db delete-physically DB --games RANGE\n"
    "db copy DB TARGET [--games RANGE] | db merge DB FILE... [--variant V] | db backup DB [FILE.zip]\n"
    "db edit-tables DB [--rename FROM=TO]... | db remove-comments|remove-variations DB [--games RANGE]\n"
    "db number-games DB --field F [--start N] [--games RANGE]\n"
    "db set-headers DB [--white T] [--black T] [--event T] [--site T] [--annotator T] [--result R]\n"
    "  [--round N] [--subround N] [--date Y.M.D] [--games RANGE]\n"
    "db match-games DB [--names] [--year] [--tournament] [--no-moves] [--no-position] [--slow]\n"
    "  [--without-captures] [--partial]\n"
    "db tournaments DB [--more-than N] [--no-blanks] [--save FILE]",
    "Game databases: DB names the three files DB.vmd, DB.vmn, DB.vmm (any of them, or the\n"
    "name without extension).\n"
    "  create    a new empty database; an existing one is replaced only with --overwrite.\n"
    "  import    appends the games of a PDN file (a new database is created when none\n"
    "            exists). Games without a GameType tag take --variant (default: the\n"
    "            variant of the settings, Russian); when most of them do not read so, the\n"
    "            import is refused and names the variant that reads them. Games whose\n"
    "            moves cannot be read are stored with the deletion mark.\n"
    "  export    appends games (all, or RANGE such as 1-5,9,12-) to a PDN file; the\n"
    "            extension becomes .pdn. --encoding utf-8|cp1251|... (default: the code\n"
    "            page of the settings, CP1251 unless changed). With --rtf the games are\n"
    "            written as one RTF document (replacing FILE; extension .rtf), diagrams\n"
    "            in the \"Veltra Draughts\" font.\n"
    "            With --html: a framed site PAGE.htm with a move player (--plain: one\n"
    "            page), its files in PAGE.files and the player's squares in pics/;\n"
    "            diagrams of [#] comments as GIF pictures of --size pixels. --ftp\n"
    "            uploads it to the FTP server of the settings (section FTP: Site, User,\n"
    "            Pass, Folder, WebFolder; TLS when offered unless PlainFtp=1), --service\n"
    "            to the upload service (ServiceHost, ServiceUser, ServicePass,\n"
    "            ServiceAddress) under a random name.\n"
    "  list      one line per game: number | players | event, site [round] | date |\n"
    "            result | moves | flags.\n"
    "  show      one game as PDN, names and comments as UTF-8.\n"
    "  info      sizes and counts; convert: an older database to the current format.\n"
    "  search    one line per game found: number | move shown | players, then \"N games\n"
    "            found\". Names match by part, in any case; --ignore-colors lets them match\n"
    "            with colours swapped. --result takes *,1-0,=,0-1,1-0t,0-1t. --position\n"
    "            finds a position (with its side to move, unless --white-moves or\n"
    "            --black-moves), --reversed also with colours exchanged; --combination\n"
    "            c3-* finds captures of --captures N pieces or more from c3 (* any square).\n"
    "            --any names squares of the position that may hold anything (rest: every\n"
    "            square without a piece of the FEN); --pieces, --white-men, --black-men,\n"
    "            --white-kings and --black-kings limit the material of the positions found\n"
    "            (alone: any position with that material). --draws lists the games whose\n"
    "            main line reaches a draw by repetition or the move limit (alone).\n"
    "  sort      the games in the order of the keys (tournament, round, date, white,\n"
    "            black, site, annotator, result, length); --save writes that order into\n"
    "            the database, so game numbers change.\n"
    "  check     replays every game; damaged ones get the deletion mark; counts names\n"
    "            shown as ERROR!!!. repair-headers: placeholder names (Player#k, Event#k,\n"
    "            Site#k) for indexes beyond the tables.\n"
    "  delete    flips the deletion marks of the games (all set when the first has none).\n"
    "  cleanup   --quick drops the games marked deleted from the index; --full then\n"
    "            rewrites the whole database without unused space and names.\n"
    "  copy      appends games to TARGET (created when missing); merge appends every game\n"
    "            of other databases (.vmd) and PDN files; backup writes the three files\n"
    "            to a ZIP archive (default: Backup/NAME YYYYMMDD HHMMSS.zip).\n"
    "  edit-tables lists the players sorted, or renames entries equal to FROM.\n"
    "  number-games writes N, N+1, ... into white, black, annotator, site, event, round or\n"
    "            subround; set-headers sets fields, with [#] game number, [@] position in\n"
    "            the range and [$] running count in texts.\n"
    "  match-games lists groups of duplicates (by moves and start position unless told\n"
    "            otherwise) and marks the later copies deleted; tournaments counts games\n"
    "            per tournament, site and year.\n"
    "\n"
    "examples:\n"
    "  veltra-cli db import club ussr1947.pdn\n"
    "  veltra-cli db list club --from 1 --count 20\n"
    "  veltra-cli db show club 12\n"
    "  veltra-cli db search club --white ivanov --years 1990-2000 --result 1-0\n"
    "  veltra-cli db sort club --keys date,white --save\n"
    "  veltra-cli db export club best.pdn --games 1-10 --encoding utf-8\n"
    "  veltra-cli db export club best.rtf --rtf --games 1-10\n"
    "  veltra-cli db match-games club && veltra-cli db cleanup club --quick\n"
    "  veltra-cli db set-headers club --games 1-3 --white \"Player [$]\"\n"
    "  veltra-cli db export club site.htm --html --games 1-20 --title \"Club games\"\n",
    runDb);

}  // namespace
}  // namespace veltra::cli
