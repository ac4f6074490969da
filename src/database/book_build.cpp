// Building an opening book from a database.
#include "database/book_build.h"

#include <filesystem>

#include "rules/movegen.h"

namespace veltra {

namespace {

// Result of the game for the side to move `side`: +1 won, -1 lost, 0 drawn;
// nullopt-like 2 when the game has no decided result.
int resultFor(uint8_t result, TDColor side) {
  switch (result) {
    case kResultDraw:
      return 0;
    case kResultWhiteWins:
    case kResultWhiteOnTime:
      return side == white ? 1 : -1;
    case kResultBlackWins:
    case kResultBlackOnTime:
      return side == black ? 1 : -1;
    default:
      return 2;
  }
}

struct WalkStep {
  int32_t node;
  TBoard board;  // position before the node's move
  TDColor side;  // side making the node's move
  int ply;       // plies after the node's move
  bool mainLine;
};

}  // namespace

int64_t BookGamePositions(const TGame& game, int maxMoves, int minPieces, std::vector<TOpen>* out) {
  const TypeOfGame t = game.Header.TypeOfGame;
  if (!IsValidVariant(t)) return 0;
  const auto kids = ChildLists(game);
  const TDColor first = static_cast<TDColor>(game.Header.FirstMove & 1);
  const TBoard start = GameStartBoard(game);
  std::vector<WalkStep> todo;
  // Children are pushed in reverse so that they are walked in stored order.
  for (auto it = kids[0].rbegin(); it != kids[0].rend(); ++it) {
    todo.push_back({*it, start, first, 1, game.Moves[*it].main != 0});
  }
  int64_t count = 0;
  while (!todo.empty()) {
    const WalkStep step = todo.back();
    todo.pop_back();
    const TMove& m = game.Moves[step.node];
    if (step.ply > 2 * maxMoves) continue;
    TBoard after = step.board;
    MakeMove(m, after, t);
    if (CountPieces(after.b).allPieces < minPieces) continue;
    const TDColor toMove = Opponent(step.side);
    ++count;
    if (out) {
      TOpen r;
      r.position = BookKey(after, toMove, t);
      r.eval = kBookNoEval;
      r.comm = 0;
      const int mark = MoveMark(m);
      r.sign = static_cast<uint8_t>(mark >= 4 ? mark + 1 : mark);
      if (step.mainLine) {
        const int res = resultFor(game.Header.Result, toMove);
        if (res == 0) r.dr = 1;
        else if (res == 1) r.wh = 1;
        else if (res == -1) r.bl = 1;
      }
      out->push_back(r);
    }
    if (step.node >= static_cast<int32_t>(kids.size())) continue;
    const auto& next = kids[step.node];
    for (auto it = next.rbegin(); it != next.rend(); ++it) {
      todo.push_back({*it, after, toMove, step.ply + 1, step.mainLine && game.Moves[*it].main != 0});
    }
  }
  return count;
}

namespace {

// Reads the games one by one, calling `use` with each readable game.
void forEachGame(TVeltraDB& db, const std::vector<int32_t>& games, TypeOfGame variant, const char* stage,
                 const TBookProgress& progress, TBookBuildResult& result, const std::function<void(const TGame&)>& use) {
  TGame game;
  const int64_t total = static_cast<int64_t>(games.size());
  for (int64_t i = 0; i < total; ++i) {
    if (progress && (i % 256 == 0)) progress(stage, i, total);
    if (!ReadGame(db, games[static_cast<size_t>(i)], false, game)) {
      ++result.unreadable;
      continue;
    }
    // A game marked as deleted waits for the database to be compacted; it
    // is no longer the user's.
    if (game.Header.Flags & kHdrDeleted) {
      ++result.deleted;
      continue;
    }
    if (variant != 0 && game.Header.TypeOfGame != variant) {
      ++result.otherVariant;
      continue;
    }
    use(game);
  }
  if (progress) progress(stage, total, total);
}

}  // namespace

TBookBuildResult BuildBook(TVeltraDB& db, const std::string& bookPath, int maxMoves, int minPieces, bool clear,
                           const std::vector<int32_t>& selection, const TBookProgress& progress, TypeOfGame variant) {
  TBookBuildResult result;
  // 1. Close the book; the games; the existing book file.
  const std::string before = BookPath();
  const std::string reopen = before.empty() ? bookPath : before;
  BookClose();
  // A failed build opens again the book that was open.
  struct Reopen {
    const std::string& path;
    const TBookBuildResult& result;
    ~Reopen() {
      if (!result.ok && !path.empty()) BookIni(path);
    }
  } reopenOnFailure{before, result};
  if (!db.DBOpened) {
    result.error = DBSettings.DatabaseNotOpenedText;
    return result;
  }
  std::vector<int32_t> games = selection;
  if (games.empty()) {
    const int32_t count = IndexRecordCount(db);
    for (int32_t n = 1; n <= count; ++n) games.push_back(n);
  }
  std::vector<TOpen> records;
  std::error_code ec;
  if (std::filesystem::exists(bookPath, ec)) {
    int64_t torn = 0;
    if (!ReadBookFile(bookPath, records, &torn, &result.error)) return result;
    if (torn > 0) {
      result.warning = bookPath + ": the last " + std::to_string(torn) +
                       " bytes are no whole record (size not a multiple of 36) and are dropped";
    }
  } else if (!WriteBookFile(bookPath, nullptr, 0, &result.error)) {
    return result;
  }
  result.oldRecords = static_cast<int64_t>(records.size());
  // 2. Counting the positions.
  forEachGame(db, games, variant, kTextBookCounting, progress, result, [&](const TGame& g) {
    result.positions += BookGamePositions(g, maxMoves, minPieces, nullptr);
  });
  result.unreadable = 0;
  result.deleted = 0;
  result.otherVariant = 0;
  // 3. Room for the old records and every position; with `clear` the old
  // counters start from 0.
  records.reserve(records.size() + static_cast<size_t>(result.positions) + 1);
  if (clear) {
    for (TOpen& r : records) r.wh = r.dr = r.bl = 0;
  }
  // 4. Reading the positions.
  forEachGame(db, games, variant, kTextBookReading, progress, result, [&](const TGame& g) {
    BookGamePositions(g, maxMoves, minPieces, &records);
    ++result.games;
  });
  // 5. Sorting and 6. merging.
  SortAndMergeBook(records, [&](int stage) {
    if (progress) progress(stage == 3 ? kTextBookSorting : kTextBookMoving, 0, 0);
  });
  // 7. Writing.
  if (progress) progress(kTextBookWriting, 0, 0);
  if (!WriteBookFile(bookPath, records.data(), records.size(), &result.error)) return result;
  result.records = static_cast<int64_t>(records.size());
  std::vector<TOpen>().swap(records);
  BookIni(reopen);
  result.ok = true;
  return result;
}

}  // namespace veltra
