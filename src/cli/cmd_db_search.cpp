// Database commands: db search, db sort.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/codepage.h"
#include "cli/cli.h"
#include "database/db_list.h"
#include "database/db_search.h"
#include "database/db_sort.h"
#include "game/game_header.h"
#include "rules/notation.h"
#include "rules/position_text.h"

namespace veltra::cli {

namespace {

using dbsearch::TSearchInfo;

void openDatabase(const std::string& path, TVeltraDB& db) {
  if (!DatabaseExists(path)) throw UsageError("no database " + path);
  if (!OpenDatabase(path, db, false)) {
    throw UsageError("cannot open database " + path + (db.LastError.empty() ? "" : ": " + db.LastError));
  }
}

// "A-B" within lo..hi; "A-" and "-B" leave that end open.
std::pair<long, long> parseRange(const std::string& text, long lo, long hi, const std::string& what) {
  const size_t dash = text.find('-');
  if (dash == std::string::npos) {
    const long v = parseInt(text, lo, hi, what);
    return {v, v};
  }
  const std::string a = text.substr(0, dash), b = text.substr(dash + 1);
  return {a.empty() ? lo : parseInt(a, lo, hi, what), b.empty() ? hi : parseInt(b, lo, hi, what)};
}

// A text filter as typed (UTF-8), in the code page of the names, lower-cased.
std::string nameFilter(const std::string& text) {
  return dbsearch::LowerCaseName(Utf8ToCodePage(text, DBSettings.CodePage));
}

// Result texts of either style, separated by commas.
std::array<bool, 6> parseResults(const std::string& text) {
  std::array<bool, 6> accepted{};
  size_t pos = 0;
  while (pos <= text.size()) {
    const size_t comma = std::min(text.find(',', pos), text.size());
    const std::string item = text.substr(pos, comma - pos);
    bool known = false;
    for (int code = 0; code < 6; ++code) {
      for (int style = 0; style < 2; ++style) {
        if (item == ResultText(code, style)) {
          accepted[static_cast<size_t>(code)] = true;
          known = true;
        }
      }
    }
    if (!known) throw UsageError("--result: unknown result \"" + item + "\" (*, 1-0, =, 0-1, 1-0t, 0-1t)");
    pos = comma + 1;
  }
  return accepted;
}

// A combination square: a square name or number of the variant, or "*" / "" for any.
int32_t combinationSquare(const std::string& text, TypeOfGame t) {
  if (text.empty() || text == "*") return -1;
  const int sq = SquareFromName(text, t);
  if (sq == 0) throw UsageError("--combination: \"" + text + "\" is no square of " + variantArg(t));
  return sq;
}

// Material limits of the position search: --pieces, --white-men,
// --black-men, --white-kings, --black-kings, each "A-B" ("A-" or "-B" open).
bool readMaterialLimits(Args& args, TSearchInfo& info) {
  struct Limit {
    const char* option;
    bool& on;
    uint8_t &min, &max;
  };
  const Limit limits[] = {{"pieces", info.tot, info.totmin, info.totmax},
                          {"white-men", info.wm, info.wmmin, info.wmmax},
                          {"black-men", info.bm, info.bmmin, info.bmmax},
                          {"white-kings", info.wk, info.wkmin, info.wkmax},
                          {"black-kings", info.bk, info.bkmin, info.bkmax}};
  bool any = false;
  for (const Limit& l : limits) {
    const std::string text = args.option(l.option);
    if (text.empty()) continue;
    const auto [a, b] = parseRange(text, 0, std::string(l.option) == "pieces" ? 60 : 30, std::string("--") + l.option);
    l.on = true;
    l.min = static_cast<uint8_t>(a);
    l.max = static_cast<uint8_t>(b);
    any = true;
  }
  return any;
}

// --any SQUARES: squares of the --position pattern that may hold anything
// ("rest": every square the FEN leaves empty).
void readAnySquares(const std::string& text, const TBrd& board, TSearchInfo& info, TypeOfGame t) {
  const int squares = Rules(t).SquareCount;
  if (text == "rest") {
    for (int sq = 1; sq <= squares; ++sq) {
      if (board[static_cast<size_t>(sq - 1)] == 0) info.brdsearch[static_cast<size_t>(sq - 1)] = dbsearch::kPatternAny;
    }
    return;
  }
  size_t pos = 0;
  while (pos <= text.size()) {
    const size_t comma = std::min(text.find(',', pos), text.size());
    const std::string item = text.substr(pos, comma - pos);
    const int sq = SquareFromName(item, t);
    if (sq == 0) throw UsageError("--any: \"" + item + "\" is no square of " + variantArg(t));
    info.brdsearch[static_cast<size_t>(sq - 1)] = dbsearch::kPatternAny;
    pos = comma + 1;
  }
}

// The position options: --position FEN with its side to move and the board
// of the variant, as "Quick search" sets them (--any opens squares of its
// pattern); --combination or material limits alone search from any position.
void readPositionOptions(Args& args, TSearchInfo& info, TypeOfGame t) {
  const std::string fen = args.option("position");
  const std::string combination = args.option("combination");
  const std::string any = args.option("any");
  const long captures = args.intOption("captures", 1, 1, 99);
  const bool reversed = args.flag("reversed");
  const bool whiteMoves = args.flag("white-moves");
  const bool blackMoves = args.flag("black-moves");
  const bool initialOnly = args.flag("initial-only");
  TSearchInfo limits;
  const bool material = readMaterialLimits(args, limits);
  if (fen.empty() && combination.empty() && !material) {
    if (reversed || whiteMoves || blackMoves || initialOnly || !any.empty()) {
      throw UsageError("position options need --position FEN");
    }
    return;
  }
  if (fen.empty() && !any.empty()) throw UsageError("--any needs --position FEN");
  TGame game;
  ClearGame(game, t);
  if (!fen.empty()) {
    std::string error;
    if (!ReadFenStrict(t, fen, game.CurBoard.b, game.SideToMove, &error)) throw UsageError("unreadable FEN: " + error);
  }
  dbsearch::SetQuickSearch(info, game);
  if (fen.empty()) dbsearch::PatternClean(info);
  if (!any.empty()) readAnySquares(any, game.CurBoard.b, info, t);
  // The limits, which "Quick search" clears.
  info.tot = limits.tot;
  info.wm = limits.wm;
  info.bm = limits.bm;
  info.wk = limits.wk;
  info.bk = limits.bk;
  info.totmin = limits.totmin;
  info.totmax = limits.totmax;
  info.wmmin = limits.wmmin;
  info.wmmax = limits.wmmax;
  info.bmmin = limits.bmmin;
  info.bmmax = limits.bmmax;
  info.wkmin = limits.wkmin;
  info.wkmax = limits.wkmax;
  info.bkmin = limits.bkmin;
  info.bkmax = limits.bkmax;
  // The side of the FEN, or both sides without a FEN, unless given.
  if (whiteMoves || blackMoves) {
    info.whitemovechecked = whiteMoves;
    info.blackmovechecked = blackMoves;
  } else if (fen.empty()) {
    info.whitemovechecked = info.blackmovechecked = true;
  }
  info.ignorecolboard = reversed;
  info.onlyinitial = initialOnly;
  if (!combination.empty()) {
    const size_t dash = combination.find('-');
    if (dash == std::string::npos) throw UsageError("--combination needs FROM-TO (a square or * each)");
    info.Comb = true;
    info.CombFr = combinationSquare(combination.substr(0, dash), t);
    info.CombTo = combinationSquare(combination.substr(dash + 1), t);
    info.CombCnt = static_cast<uint8_t>(captures);
  }
  dbsearch::DeriveReversed(info);
}

// The progress of a long search on a terminal.
class TerminalProgress : public TProgress {
 public:
  void Open(const std::string&, const std::string&, int64_t max) override {
    maximum_ = max;
    start_ = std::chrono::steady_clock::now();
  }
  void SetText(const std::string& text) override { text_ = text; }
  void Update(int64_t done) override {
    if (!terminal_ || maximum_ <= 0) return;
    const auto cs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_) / 10;
    std::fprintf(stderr, "\r%s %lld%%  %s   ", text_.c_str(), static_cast<long long>(100 * done / maximum_),
                 EstimatedTimeText(cs.count(), done, maximum_).c_str());
  }
  bool Cancelled() const override { return false; }
  void Close() override {
    if (terminal_ && maximum_ > 0) std::fprintf(stderr, "\r%*s\r", 72, "");
  }

 private:
  bool terminal_ = ::isatty(2) != 0;
  int64_t maximum_ = 0;
  std::string text_;
  std::chrono::steady_clock::time_point start_;
};

}  // namespace

int runDbSearch(Args& args) {
  programSettings();
  TSearchInfo info;
  const std::string v = args.option("variant");
  const TypeOfGame t = v.empty() ? static_cast<TypeOfGame>(GameSettings.CurrentVariant) : parseVariant(v);
  // The position criteria first: setting them, as "Quick search" does, clears
  // the header criteria, which are then read.
  readPositionOptions(args, info, t);
  info.variantchecked = !v.empty();
  info.variant = t - 1;
  info.name[0] = nameFilter(args.option("white"));
  info.name[1] = nameFilter(args.option("black"));
  info.tourn = nameFilter(args.option("event"));
  info.site = nameFilter(args.option("site"));
  info.annot = nameFilter(args.option("annotator"));
  const std::string years = args.option("years");
  if (!years.empty()) {
    const auto [a, b] = parseRange(years, 0, 65535, "--years");
    info.yearstart = static_cast<uint16_t>(a);
    info.yearend = static_cast<uint16_t>(b);
  }
  const std::string moves = args.option("moves");
  if (!moves.empty()) {
    const auto [a, b] = parseRange(moves, 0, 65535, "--moves");
    info.movestart = static_cast<uint16_t>(a);
    info.moveend = static_cast<uint16_t>(b);
  }
  const std::string results = args.option("result");
  if (!results.empty()) info.rescheck = parseResults(results);
  info.ignorecol = args.flag("ignore-colors");
  info.deleted = args.flag("deleted");
  info.comments = args.flag("comments");
  info.variations = args.flag("variations");
  info.uncommented = args.flag("uncommented");
  const bool draws = args.flag("draws");
  const auto pos = args.positionals(2, 2);
  if (const std::string problem = dbsearch::CheckCriteria(info); !problem.empty()) throw UsageError(problem);
  TVeltraDB db;
  openDatabase(pos[1], db);
  TGameList list;
  TerminalProgress progress;
  const auto start = std::chrono::steady_clock::now();
  // "Search for draws" looks at every game's main line, with no other criterion.
  const dbsearch::TSearchResult r = draws ? dbsearch::SearchForDraws(db, list, progress, "Search for draws")
                                          : dbsearch::Search(db, info, list, progress);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  TGameHeader h;
  for (int32_t e = 1; e <= list.Length(); ++e) {
    if (!ReadListHeader(list[e].num, h, db)) throw WorkError("cannot read game " + std::to_string(list[e].num));
    std::printf("%d | %d | %s\n", list[e].num, list[e].gotomove,
                displayText(PlayerName(db, h.White.NameIndex) + " - " + PlayerName(db, h.Black.NameIndex)).c_str());
  }
  std::printf("%d games found\n", r.hits);
  std::fprintf(stderr, "%d games searched in %.3f s\n", db.DBSize, seconds);
  if (!r.ok) throw WorkError(r.error);
  if (!r.error.empty()) std::fprintf(stderr, "%s\n", r.error.c_str());
  return 0;
}

int runDbSort(Args& args) {
  programSettings();
  const std::string keysText = args.option("keys");
  const bool save = args.flag("save");
  const auto pos = args.positionals(2, 2);
  if (keysText.empty()) throw UsageError("db sort needs --keys, such as --keys date,white");
  static const std::array<std::string, kSortKeyCount + 1> kNames = {
      "", "tournament", "round", "date", "white", "black", "site", "annotator", "result", "length"};
  std::vector<int> keys;
  size_t at = 0;
  while (at <= keysText.size()) {
    const size_t comma = std::min(keysText.find(',', at), keysText.size());
    const std::string name = keysText.substr(at, comma - at);
    const int key = name == "event" ? kSortTournament : SortKeyFromText(name, kNames);
    if (key == 0) {
      throw UsageError("--keys: unknown key \"" + name +
                       "\" (tournament, round, date, white, black, site, annotator, result, length)");
    }
    keys.push_back(key);
    at = comma + 1;
  }
  TVeltraDB db;
  openDatabase(pos[1], db);
  TGameList list;
  list.Reset(db.DBSize);
  const auto start = std::chrono::steady_clock::now();
  const TSortResult r = SortGameList(db, list, keys);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!r.ok) throw WorkError(r.error);
  std::fprintf(stderr, "%d games sorted in %.3f s\n", list.Length(), seconds);
  if (save) {
    if (!SaveListOrder(db, list)) throw WorkError(db.LastError);
    if (!CloseDatabase(db)) throw WorkError(db.LastError);
    std::printf("%d games written in the new order to %s\n", list.Length(), db.DBNameIdx.c_str());
    return 0;
  }
  TGameHeader h;
  for (int32_t e = 1; e <= list.Length(); ++e) {
    if (!ReadListHeader(list[e].num, h, db)) throw WorkError("cannot read game " + std::to_string(list[e].num));
    const TDBLine line = HeaderLine(db, list[e].num, h, GameSettings.ResType);
    std::printf("%s | %s | %s | %s | %s | %s | %s\n", line.Number.c_str(), displayText(line.Names).c_str(),
                displayText(line.Tournament).c_str(), line.Date.c_str(), line.Result.c_str(), line.Length.c_str(),
                line.Flags.c_str());
  }
  return 0;
}

}  // namespace veltra::cli
