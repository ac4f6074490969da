// Opening book commands: book build, show, choose.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "database/book_build.h"
#include "engine/book/book.h"
#include "rules/notation.h"
#include "rules/position_text.h"

namespace veltra::cli {
namespace {

struct BookOptions {
  int maxMoves = 255, minPieces = 0, level = 2, moveNumber = 0;
  long seed = -1;
  bool clear = false;
  std::string range, fen, eval, mark;
};

int runBuild(const std::string& dbPath, const std::string& bookPath, const std::string& variant,
             const BookOptions& o) {
  const TypeOfGame t = parseVariant(variant);
  TVeltraDB db;
  if (!DatabaseExists(dbPath)) throw UsageError("no database " + dbPath);
  requireOutputFile(bookPath, "book");
  if (!OpenDatabase(dbPath, db, true)) throw UsageError("cannot open database " + dbPath + ": " + db.LastError);
  std::vector<int32_t> games;
  if (!o.range.empty()) games = parseGameRange(o.range, db.DBSize);
  std::string lastStage;
  const auto start = std::chrono::steady_clock::now();
  const TBookBuildResult r =
      BuildBook(db, bookPath, o.maxMoves, o.minPieces, o.clear, games,
                [&](const std::string& stage, int64_t, int64_t) {
                  if (stage != lastStage) std::fprintf(stderr, "%s\n", stage.c_str());
                  lastStage = stage;
                },
                t);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  CloseDatabase(db);
  if (!r.ok) throw WorkError("book build failed: " + r.error);
  if (!r.warning.empty()) std::fprintf(stderr, "%s\n", r.warning.c_str());
  struct rusage ru {};
  getrusage(RUSAGE_SELF, &ru);
  std::printf("games %lld of %s (unreadable %lld, deleted %lld, other variants %lld skipped), positions %lld, "
              "old records %lld, records %lld, %lld bytes\n",
              static_cast<long long>(r.games), variantArg(t).c_str(), static_cast<long long>(r.unreadable),
              static_cast<long long>(r.deleted), static_cast<long long>(r.otherVariant),
              static_cast<long long>(r.positions), static_cast<long long>(r.oldRecords),
              static_cast<long long>(r.records), static_cast<long long>(r.records * kOpenBytes));
  std::printf("time %.2f s, peak memory %ld MB\n", seconds, ru.ru_maxrss / 1024);
  if (r.games == 0) std::fprintf(stderr, "the database holds no %s games: the book got no new positions\n", variantArg(t).c_str());
  return 0;
}

// Opens the book and reads the position of --fen (the start position by default).
TBoard openBookAndPosition(const std::string& bookPath, const std::string& variant, const std::string& fen,
                           TypeOfGame& t, TDColor& side) {
  t = parseVariant(variant);
  TBoard board = StartBoard(t);
  side = white;
  std::string error;
  if (!fen.empty() && !ReadFenStrict(t, fen, board.b, side, &error)) throw UsageError("unreadable FEN: " + error);
  requireInputFile(bookPath, "book");
  if (!BookIni(bookPath)) {
    throw UsageError(BookMessage.empty() ? "cannot open book " + bookPath : BookMessage);
  }
  if (!BookMessage.empty()) std::fprintf(stderr, "%s\n", BookMessage.c_str());
  return board;
}

const char* className(uint8_t col) {
  static const char* kNames[] = {"none", "bad", "book", "good"};
  return col < 4 ? kNames[col] : "?";
}

int runShow(const std::string& bookPath, const std::string& variant, const BookOptions& o) {
  TypeOfGame t;
  TDColor side;
  const TBoard board = openBookAndPosition(bookPath, variant, o.fen, t, side);
  TOpenMoves moves;
  BookLookup(t, moves, board, side);
  std::printf("book %s (%d records)\n", BookOpen ? BookPath().c_str() : "-", BookRecordCount());
  if (!moves.openposcomm.empty()) std::printf("comment: %s\n", displayText(moves.openposcomm).c_str());
  std::printf("%-16s %-18s %-5s %5s %5s %6s\n", "move", "stat", "class", "freq", "qual", "eval");
  for (int i = 1; i <= moves.Op_moves; ++i) {
    const TOpenMoveEntry& e = moves.openmoves[i];
    std::printf("%-16s %-18s %-5s %4d%% %4d%% %6d\n", e.move.c_str(), e.stat.c_str(), className(e.col), e.freq,
                e.qual, e.eval);
  }
  return 0;
}

int runChoose(const std::string& bookPath, const std::string& variant, const BookOptions& o) {
  TypeOfGame t;
  TDColor side;
  const TBoard board = openBookAndPosition(bookPath, variant, o.fen, t, side);
  TOpenMoves moves;
  BookLookup(t, moves, board, side);
  // With --move-number the play-mode conditions apply (BookMaxMoves 15, BookMinDraughts 12).
  if (o.moveNumber > 0 && !BookApplies(true, false, board, o.moveNumber)) {
    std::printf("search (the book is not used at move number %d with %d pieces)\n", o.moveNumber,
                CountPieces(board.b).allPieces);
    return 0;
  }
  std::mt19937 random(o.seed >= 0 ? static_cast<uint32_t>(o.seed) : std::random_device{}());
  const int k = BookOpen ? ChooseBookMove(moves, o.level, random) : 0;
  if (k == 0) {
    std::printf("search (no book move at level %d)\n", o.level);
  } else {
    std::printf("%s (one of %d)\n", moves.openmoves[k].move.c_str(), BookCandidates(moves, o.level));
  }
  return 0;
}

// Hand editing of the position a book move leads to, as the book grid's menu does.
int runEdit(const std::string& bookPath, const std::string& variant, const std::string& moveText,
            const BookOptions& o) {
  if (o.eval.empty() && o.mark.empty()) throw UsageError("book edit needs --eval or --mark");
  TypeOfGame t;
  TDColor side;
  TBoard board = openBookAndPosition(bookPath, variant, o.fen, t, side);
  TMoveList list;
  int count = 0;
  GenerateMoves(board, side, list, t, count);
  const int k = FindMoveByText(moveText, list, count, t);
  if (k == 0) throw UsageError("no legal move " + moveText);
  MakeMove(list[k - 1], board, t);
  const TPackedBoardNew key = BookKey(board, Opponent(side), t);
  std::string error;
  if (!o.eval.empty()) {
    static const std::pair<const char*, int16_t> kItems[] = {{"+", kBookEvalPlus}, {"-", kBookEvalMinus},
                                                             {"<", kBookEvalSlightMinus}, {">", kBookEvalSlightPlus},
                                                             {"=", kBookEvalEqual}};
    const auto* item = std::find_if(std::begin(kItems), std::end(kItems), [&](const auto& i) { return o.eval == i.first; });
    if (item == std::end(kItems)) throw UsageError("--eval takes + - < > =");
    if (!SetBookEval(key, item->second, &error)) throw WorkError(error);
  }
  if (!o.mark.empty()) {
    uint8_t mark = 4;
    if (o.mark != "none") {
      const auto it = std::find(BookMarkSymbols.begin() + 1, BookMarkSymbols.end(), o.mark);
      if (it == BookMarkSymbols.end() || it == BookMarkSymbols.begin() + 4) throw UsageError("unknown --mark " + o.mark);
      mark = static_cast<uint8_t>(it - BookMarkSymbols.begin());
    }
    if (!SetBookSign(key, mark, &error)) throw WorkError(error);
  }
  return runShow(bookPath, variant, o);
}

int runBook(Args& args) {
  BookOptions o;
  o.maxMoves = static_cast<int>(args.intOption("max-moves", 255, 1, 255));
  o.minPieces = static_cast<int>(args.intOption("min-pieces", 0, 0, 72));
  o.level = static_cast<int>(args.intOption("level", 2, 0, 2));
  o.seed = args.intOption("seed", -1, -1, INT32_MAX);
  o.moveNumber = static_cast<int>(args.intOption("move-number", 0, 0, 10000));
  o.clear = args.flag("clear");
  o.range = args.option("games");
  o.fen = args.option("fen");
  o.eval = args.option("eval");
  o.mark = args.option("mark");
  const auto pos = args.positionals(3, 4);
  if (pos[0] == "edit" && pos.size() == 4) return runEdit(pos[1], pos[2], pos[3], o);
  if (pos[0] == "build" && pos.size() == 4) return runBuild(pos[1], pos[2], pos[3], o);
  if (pos[0] == "build") throw UsageError("book build DB BOOK.cbk VARIANT: a book serves one variant; name it");
  if (pos[0] == "show" && pos.size() == 3) return runShow(pos[1], pos[2], o);
  if (pos[0] == "choose" && pos.size() == 3) return runChoose(pos[1], pos[2], o);
  throw UsageError("unknown book command or wrong number of arguments (see veltra-cli book --help)");
}

const CommandRegistrar kBook(
    "book",
    "book build DB BOOK.cbk VARIANT [--max-moves N] [--min-pieces N] [--clear] [--games RANGE]\n"
    "book show BOOK.cbk VARIANT [--fen TEXT]\n"
    "book choose BOOK.cbk VARIANT [--fen TEXT] --level L [--seed S] [--move-number N]\n"
    "book edit BOOK.cbk VARIANT MOVE [--fen TEXT] [--eval +|-|<|>|=] [--mark !!|!|!?|?!|?|??|none]",
    "Opening books (.cbk):\n"
    "  build   builds or extends BOOK from the VARIANT games of a database (games of other\n"
    "          variants are skipped and counted): every position of the main lines and\n"
    "          variations up to --max-moves moves and down to --min-pieces pieces; the\n"
    "          main line adds its result. --clear restarts the counters of an existing\n"
    "          book; --games takes some games only (1-100,250-).\n"
    "  show    the book moves of a position (the start without --fen): statistics\n"
    "          +won -lost =drawn of the moving side, class, frequency, quality, value.\n"
    "  choose  the move the engine would play from the book at level 0 Best, 1 Good,\n"
    "          2 Normal; with --move-number the play-mode limits apply.\n"
    "  edit    sets the evaluation or mark of the position a book move leads to.\n"
    "\n"
    "examples:\n"
    "  veltra-cli book build club my.cbk russian --max-moves 15\n"
    "  veltra-cli book show my.cbk russian --fen \"B:Wa1,c1,e1,g1,b2,d2,f2,h2,a3,c3,e3,d4:Bb6,d6,f6,h6,a7,c7,e7,g7,b8,d8,f8,h8.\"\n",
    runBook);

}  // namespace
}  // namespace veltra::cli
