// Database maintenance and batch editing: db check, repair-headers, delete,
// delete-physically, cleanup, copy, merge, backup, edit-tables,
// transliterate, remove-comments, remove-variations, number-games,
// set-headers, match-games, tournaments.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "app/codepage.h"
#include "app/settings.h"
#include "cli/cli.h"
#include "database/db_maint.h"
#include "database/db_tools.h"

namespace veltra::cli {

namespace {

// isDbMaintCommand routes these names to runDbMaint. A name added here without its own branch
// there reaches the last line of runDbMaint and runs as remove-variations.
const char* const kCommands[] = {"check",          "repair-headers",    "delete",       "delete-physically",
                                 "cleanup",        "copy",              "merge",        "backup",
                                 "edit-tables",    "transliterate",     "remove-comments", "remove-variations",
                                 "number-games",   "set-headers",       "match-games",  "tournaments"};

// Progress on stderr, one line per tenth of the work.
class TTerminalProgress : public TProgress {
 public:
  // Stores the maximum and resets the tenth already shown; the text argument is ignored.
  void Open(const std::string& caption, const std::string& text, int64_t maximum) override {
    maximum_ = maximum;
    shown_ = 0;
    caption_ = caption;
    (void)text;
  }
  void SetText(const std::string&) override {}
  // Jobs under 10000 steps print nothing, which also keeps a maximum of 0 from dividing by zero.
  // Otherwise a line appears each time done reaches a new tenth. With a maximum of 20000, done
  // 4000 gives tenth 2 and prints, while done 5000 is still tenth 2 and stays silent.
  void Update(int64_t done) override {
    if (maximum_ < 10000) return;
    const int64_t tenth = done * 10 / maximum_;
    if (tenth > shown_) {
      shown_ = tenth;
      std::fprintf(stderr, "%s: %lld of %lld\n", caption_.c_str(), static_cast<long long>(done),
                   static_cast<long long>(maximum_));
    }
  }
  // Nothing here can stop a running job.
  bool Cancelled() const override { return false; }
  void Close() override {}

 private:
  // shown_ is the last tenth printed, counting from 0.
  int64_t maximum_ = 0, shown_ = 0;
  std::string caption_;
};

// Every maintenance command opens through here: the convert flag is set and a writable database is
// required. That holds even for the listing-only use of edit-tables.
void openMain(const std::string& path, TVeltraDB& db) {
  if (!DatabaseExists(path)) throw UsageError("no database " + path);
  if (!OpenDatabase(path, db, true)) {
    throw UsageError("cannot open database " + path + (db.LastError.empty() ? "" : ": " + db.LastError));
  }
  if (!DatabaseWritable(db)) throw UsageError(db.LastError);
}

// The games of --games RANGE, all games without it.
std::vector<int32_t> gameNumbers(const std::string& range, const TVeltraDB& db) {
  if (!range.empty()) return parseGameRange(range, db.DBSize);
  std::vector<int32_t> all;
  for (int32_t n = 1; n <= db.DBSize; ++n) all.push_back(n);
  return all;
}

// A name as typed (UTF-8) in the code page of the database.
std::string name8(const std::string& text) { return Utf8ToCodePage(text, DBSettings.CodePage); }

void closeOrThrow(TVeltraDB& db) {
  if (!CloseDatabase(db)) throw WorkError(db.LastError);
}

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Every collected error goes to stderr before the counts are printed. When the transfer failed,
// the last error becomes the message, or "write failed" when none was collected.
void printTransfer(const TTransferResult& r, const char* what) {
  for (const std::string& e : r.errors) std::fprintf(stderr, "%s\n", displayText(e).c_str());
  std::printf("%lld games %s, %lld left out\n", static_cast<long long>(r.games), what, static_cast<long long>(r.skipped));
  if (!r.ok) throw WorkError("stopped: " + (r.errors.empty() ? std::string("write failed") : r.errors.back()));
}

// The database is closed only after a successful batch, and the count is printed only after a
// successful close.
void finishBatch(const TBatchResult& r, TVeltraDB& db, const char* what) {
  if (!r.ok) throw WorkError(r.error);
  closeOrThrow(db);
  std::printf("%d games %s\n", r.games, what);
}

// The report lines from CheckDatabase go to stdout as they come, and the timing goes to stderr.
// The rate is 0 when no measurable time passed.
int check(TVeltraDB& db) {
  TTerminalProgress progress;
  const auto start = std::chrono::steady_clock::now();
  const TCheckResult r = CheckDatabase(db, progress, [](const std::string& line) { std::printf("%s\n", line.c_str()); });
  const double s = secondsSince(start);
  if (!r.error.empty()) throw WorkError(r.error);
  closeOrThrow(db);
  std::printf("%s\n", r.Summary().c_str());
  std::fprintf(stderr, "%d games checked in %.3f s (%.0f games/s)\n", r.checked, s, s > 0 ? r.checked / s : 0.0);
  // Damage found (and marked) is a fault found: exit code 1.
  return r.damagedGames > 0 || r.damagedHeaders > 0 ? 1 : 0;
}

// All flags are read before positionals(2, 2) checks that only the command and the DB remain.
int matchGames(TVeltraDB& db, Args& args) {
  TMatchParams p;
  p.names = args.flag("names");
  p.year = args.flag("year");
  p.tournament = args.flag("tournament");
  p.moves = !args.flag("no-moves");
  p.initialPosition = !args.flag("no-position");
  p.fast = !args.flag("slow");
  p.withoutCaptures = args.flag("without-captures");
  p.partialLength = args.flag("partial");
  args.positionals(2, 2);
  TGameList list;
  TTerminalProgress progress;
  const auto start = std::chrono::steady_clock::now();
  const TMatchResult r = MatchGames(db, p, list, progress);
  const double s = secondsSince(start);
  if (!r.ok) throw WorkError(r.error);
  closeOrThrow(db);
  // TGameList counts from 1, so entries 1..Length() are printed.
  for (int32_t e = 1; e <= list.Length(); ++e) std::printf("%d\n", list[e].num);
  std::printf("%d groups, %d copies marked deleted\n", r.groups, r.copies);
  std::fprintf(stderr, "matched in %.3f s\n", s);
  return 0;
}

// The list is sized to the database before counting. --more-than is limited to 0..999. Rows are
// numbered from 1. Saving happens only after the database is closed and the rows are printed.
int tournaments(TVeltraDB& db, Args& args) {
  const long moreThan = args.intOption("more-than", 0, 0, 999);
  const bool noBlanks = args.flag("no-blanks");
  const std::string save = args.option("save");
  args.positionals(2, 2);
  TGameList list;
  list.Reset(db.DBSize);
  std::vector<TTournList> all;
  if (!CountTournaments(db, list, all)) throw WorkError(db.LastError);
  closeOrThrow(db);
  const auto rows = TournamentRows(all, static_cast<int32_t>(moreThan), noBlanks);
  for (size_t i = 0; i < rows.size(); ++i) {
    std::printf("%zu | %s | %s | %d | %d\n", i + 1, displayText(rows[i].name).c_str(), displayText(rows[i].site).c_str(),
                rows[i].year, rows[i].count);
  }
  std::printf("%s\n", TournamentSummary(rows, "Tournaments", "games").c_str());
  if (!save.empty()) {
    std::string error;
    if (!SaveTournamentList(save, rows, error)) throw WorkError(error);
  }
  return 0;
}

int setHeaders(TVeltraDB& db, Args& args, const std::vector<int32_t>& numbers) {
  THeadersSet set;
  // Each text option given sets its flag and stores its value converted to the database code page;
  // options not given stay unset.
  auto text = [&](const char* name, bool& flag, std::string& value) {
    if (!args.hasOption(name)) return;
    flag = true;
    value = name8(args.option(name));
  };
  text("white", set.setWhite, set.white);
  text("black", set.setBlack, set.black);
  text("event", set.setTournament, set.tournament);
  text("site", set.setSite, set.site);
  text("annotator", set.setAnnotator, set.annotator);
  if (args.hasOption("result")) {
    const std::string result = args.option("result");
    set.setResult = true;
    bool known = false;
    // Result codes 0..5 are tried in both text styles, and the first match wins. Any other text is
    // refused.
    for (int code = 0; code < 6 && !known; ++code) {
      for (int style = 0; style < 2 && !known; ++style) {
        if (result == ResultText(code, style)) {
          set.result = static_cast<uint8_t>(code);
          known = true;
        }
      }
    }
    if (!known) throw UsageError("--result: one of *, 1-0, =, 0-1, 1-0t, 0-1t");
  }
  if (args.hasOption("round")) {
    set.setRound = true;
    set.round = static_cast<int32_t>(args.intOption("round", 0, 0, INT32_MAX));
  }
  if (args.hasOption("subround")) {
    set.setSubround = true;
    set.subround = static_cast<int32_t>(args.intOption("subround", 0, 0, INT32_MAX));
  }
  if (args.hasOption("date")) {
    const std::string date = args.option("date");
    int y = 0, m = 0, d = 0;
    // At least the year must parse; a missing month or day stays 0, so "1947.5" gives 1947, 5, 0.
    // Parsing stops at the first character that does not fit the pattern.
    if (std::sscanf(date.c_str(), "%d.%d.%d", &y, &m, &d) < 1 || y < 0 || y > 2100 || m < 0 || m > 12 || d < 0 || d > 31) {
      throw UsageError("--date: YEAR[.MONTH[.DAY]] within 0..2100, 0..12, 0..31");
    }
    set.setDate = true;
    set.year = static_cast<uint16_t>(y);
    set.month = static_cast<uint8_t>(m);
    set.day = static_cast<uint8_t>(d);
  }
  args.positionals(2, 2);
  // The list is the games in the order given; "[@]" is the position in it.
  TGameList list;
  std::vector<int32_t> entries;
  for (int32_t n : numbers) {
    // entries records each game's position in the list, so --games 5,2 gives game 5 entry 1 and
    // game 2 entry 2.
    list.Append(n, -1);
    entries.push_back(list.Length());
  }
  TTerminalProgress progress;
  finishBatch(SetHeaders(db, list, entries, set, progress), db, "changed");
  return 0;
}

}  // namespace

bool isDbMaintCommand(std::string_view name) {
  for (const char* c : kCommands) {
    if (name == c) return true;
  }
  return false;
}

// Every branch opens the DB through openMain and reads its own positionals. The options a command
// uses must be read before its positionals.
int runDbMaint(Args& args) {
  // Called for its effect alone, before any option or database is touched.
  programSettings();
  const std::string cmd(args.front());
  const std::string range = args.option("games");
  TTerminalProgress progress;
  TVeltraDB db;
  if (cmd == "merge") {
    const std::string v = args.option("variant");
    const TypeOfGame variant = v.empty() ? static_cast<TypeOfGame>(programSettings().TypeOfGame) : parseVariant(v);
    // Needs the command, the DB and at least one source file.
    const auto pos = args.positionals(3, 1000);
    openMain(pos[1], db);
    const std::vector<std::string> files(pos.begin() + 2, pos.end());
    const TTransferResult r = MergeDatabases(db, files, variant, progress);
    printTransfer(r, "merged");
    closeOrThrow(db);
    // The exit code is 1 when any source produced an error, even if the merge as a whole went on.
    return r.errors.empty() ? 0 : 1;
  }
  if (cmd == "backup") {
    const auto pos = args.positionals(2, 3);
    openMain(pos[1], db);
    std::string zip;
    if (pos.size() == 3) {
      zip = pos[2];
      requireOutputFile(zip, "archive");
    } else {
      // The default archive goes into the Backup folder next to the program, created when missing.
      // It is named from the database and the local time.
      const std::time_t now = std::time(nullptr);
      std::tm local{};
      localtime_r(&now, &local);
      zip = programFolder() + "Backup/";
      std::filesystem::create_directories(zip);
      zip += BackupFileName(db.DBNameMain, local);
    }
    std::string error;
    if (!BackupDatabase(db, zip, progress, error)) throw WorkError(error);
    closeOrThrow(db);
    std::printf("%s\n", zip.c_str());
    return 0;
  }
  if (cmd == "copy") {
    const auto pos = args.positionals(3, 3);
    openMain(pos[1], db);
    TVeltraDB target;
    // A missing target is created, and an existing one is opened with the convert flag.
    if (!DatabaseExists(pos[2]) ? !CreateDatabase(pos[2], target) : !OpenDatabase(pos[2], target, true)) {
      throw UsageError("cannot open database " + pos[2] + ": " + target.LastError);
    }
    const TTransferResult r = CopyGames(db, gameNumbers(range, db), target, progress);
    // The target is closed before printTransfer, which may throw.
    closeOrThrow(target);
    printTransfer(r, "copied");
    return r.errors.empty() ? 0 : 1;
  }
  if (cmd == "cleanup") {
    const bool quick = args.flag("quick"), full = args.flag("full");
    const auto pos = args.positionals(2, 2);
    // Exactly one of --quick and --full must be given; both or neither is refused.
    if (quick == full) throw UsageError("db cleanup needs --quick or --full");
    openMain(pos[1], db);
    const auto start = std::chrono::steady_clock::now();
    int32_t removed = 0;
    if (quick) {
      if (!QuickCleanUp(db, &removed)) throw WorkError(db.LastError);
    } else {
      const TCleanUpResult r = FullCleanUp(db, progress);
      if (!r.ok) throw WorkError(r.error);
      removed = r.removed;
    }
    const double s = secondsSince(start);
    // The game count is taken before closing the database.
    const int32_t games = db.DBSize;
    closeOrThrow(db);
    std::printf("%d games removed, %d games left\n", removed, games);
    std::fprintf(stderr, "cleaned up in %.3f s\n", s);
    return 0;
  }
  if (cmd == "edit-tables") {
    // --rename FROM=TO, repeatable.
    std::vector<std::pair<std::string, std::string>> rows;
    // The loop ends only once option() has taken every --rename from args.
    while (args.hasOption("rename")) {
      const std::string pair = args.option("rename");
      // The pair is split at the first '=', so "A=B=C" renames "A" to "B=C".
      const size_t eq = pair.find('=');
      if (eq == std::string::npos) throw UsageError("--rename takes FROM=TO");
      rows.emplace_back(name8(pair.substr(0, eq)), name8(pair.substr(eq + 1)));
    }
    const auto pos = args.positionals(2, 2);
    openMain(pos[1], db);
    // Without --rename the command only prints the player names in sorted order.
    if (rows.empty()) {
      for (const std::string& name : SortedPlayerNames(db)) std::printf("%s\n", displayText(name).c_str());
      closeOrThrow(db);
      return 0;
    }
    int32_t renamed = 0;
    if (!EditPlayerTable(db, rows, &renamed)) throw WorkError(db.LastError);
    closeOrThrow(db);
    std::printf("%d player entries renamed\n", renamed);
    return 0;
  }
  if (cmd == "number-games") {
    // --field defaults to round, and --start may be any 32-bit value, negative ones included.
    const std::string field = args.option("field", "round");
    const long start = args.intOption("start", 1, INT32_MIN, INT32_MAX);
    const auto pos = args.positionals(2, 2);
    static const std::pair<const char*, TNumberField> kFields[] = {
        {"white", TNumberField::White}, {"black", TNumberField::Black}, {"annotator", TNumberField::Annotator},
        {"site", TNumberField::Site},   {"event", TNumberField::Tournament}, {"round", TNumberField::Round},
        {"subround", TNumberField::Subround}};
    // The field is checked before the database is opened, so a bad --field touches nothing.
    const auto* f = std::find_if(std::begin(kFields), std::end(kFields), [&](const auto& k) { return field == k.first; });
    if (f == std::end(kFields)) throw UsageError("--field: white, black, annotator, site, event, round or subround");
    openMain(pos[1], db);
    finishBatch(NumberGames(db, gameNumbers(range, db), f->second, static_cast<int32_t>(start), progress), db,
                "numbered");
    return 0;
  }
  if (cmd == "set-headers") {
    // The positionals are read after the options.
    std::string path;
    {
      // In a copy of the arguments, the options are taken first so the DB path can be read before
      // setHeaders reads those options from the real args. Keep this list in step with the options
      // setHeaders reads.
      Args peek = args;
      for (const char* o : {"white", "black", "event", "site", "annotator", "result", "round", "subround", "date"}) {
        peek.option(o);
      }
      path = peek.positionals(2, 2)[1];
    }
    openMain(path, db);
    return setHeaders(db, args, gameNumbers(range, db));
  }
  if (cmd == "match-games") {
    // Same pattern as set-headers: these flags must match the ones matchGames reads.
    Args peek = args;
    for (const char* f : {"names", "year", "tournament", "no-moves", "no-position", "slow", "without-captures", "partial"}) {
      peek.flag(f);
    }
    openMain(peek.positionals(2, 2)[1], db);
    return matchGames(db, args);
  }
  if (cmd == "tournaments") {
    Args peek = args;
    peek.option("more-than");
    peek.flag("no-blanks");
    peek.option("save");
    openMain(peek.positionals(2, 2)[1], db);
    return tournaments(db, args);
  }
  // The remaining commands take only the command and the DB.
  const auto pos = args.positionals(2, 2);
  openMain(pos[1], db);
  if (cmd == "check") return check(db);
  if (cmd == "repair-headers") {
    std::vector<std::string> messages;
    if (!RepairDatabaseHeaders(db, messages)) throw WorkError(db.LastError);
    closeOrThrow(db);
    // Repair messages are printed only after a successful close.
    for (const std::string& m : messages) std::printf("%s\n", m.c_str());
    return 0;
  }
  if (cmd == "transliterate") {
    if (!TransliterateNames(db)) throw WorkError(db.LastError);
    closeOrThrow(db);
    std::printf("names transliterated\n");
    return 0;
  }
  if (cmd == "delete" || cmd == "delete-physically") {
    // Both delete commands require an explicit --games; there is no default to all games.
    if (range.empty()) throw UsageError("db " + cmd + " needs --games RANGE");
    TGameList list;
    list.Reset(db.DBSize);
    for (int32_t n : parseGameRange(range, db.DBSize)) list.SetSelected(n, true);
    int32_t removed = 0, changed = 0;
    const bool ok =
        cmd == "delete" ? ToggleDeletionMarks(db, list, 1, &changed) : DeleteGamesPhysically(db, list, &removed);
    if (!ok) throw WorkError(db.LastError);
    const int32_t games = db.DBSize;
    closeOrThrow(db);
    if (cmd == "delete") {
      std::printf("%d deletion marks changed\n", changed);
    } else {
      std::printf("%d games removed, %d games left\n", removed, games);
    }
    return 0;
  }
  // Any command reaching this line that is not remove-comments runs as remove-variations.
  const TGameEdit edit = cmd == "remove-comments" ? TGameEdit::RemoveComments : TGameEdit::RemoveVariations;
  finishBatch(EditGames(db, gameNumbers(range, db), edit, progress), db, "changed");
  return 0;
}

}  // namespace veltra::cli
