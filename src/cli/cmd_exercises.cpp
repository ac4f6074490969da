// exercises: positions of a database's games where the side to move wins by
// a combination, kept as an exercise database, and one exercise shown.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <map>
#include <string>

#include "app/exercises.h"
#include "app/settings.h"
#include "cli/cli.h"
#include "cli/pdn_input.h"
#include "database/db_access.h"
#include "engine/board/bitboard.h"
#include "engine/driver.h"
#include "engine/search/hash.h"
#include "engine/search/search.h"
#include "game/pdn_file.h"
#include "rules/notation.h"

namespace veltra::cli {
namespace {

std::atomic<bool> stopMaking{false};

void onInterrupt(int) {
  stopMaking = true;
  StopSearch.store(1);
}

// Calls `each` with every game of a database or a PDN file; stops when it
// returns false.
void forEachGame(const std::string& source, TypeOfGame variant, const std::function<bool(TGame&)>& each) {
  if (DatabaseExists(source)) {
    TVeltraDB db;
    if (!OpenDatabase(source, db, false)) throw UsageError("cannot open database " + source + ": " + db.LastError);
    for (int32_t n = 1; n <= db.DBSize; ++n) {
      TGame game;
      if (!ReadGame(db, n, false, game)) continue;
      game.DBGameNo = n;
      if (!each(game)) break;
    }
    CloseDatabase(db);
    return;
  }
  const std::string path = pdnInputPath(source);
  TPdnFileReader reader;
  openPdnInput(reader, path);
  TGame game;
  for (int32_t n = 1; ReadNextPdnGame(reader, game, variant); ++n) {
    game.DBGameNo = n;
    if (!each(game)) break;
  }
}

std::string baseName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.find_last_of('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

int runMake(Args& args) {
  if (args.front() != "make") throw UsageError("exercises takes make or show");
  TExerciseOptions options;
  const std::string v = args.option("variant");
  if (!v.empty()) options.Variant = parseVariant(v);
  options.MinGain = static_cast<int>(args.intOption("min-gain", 1, 1, 10)) * 100;
  options.Depth = static_cast<int>(args.intOption("depth", 9, 5, 30));
  const std::string engineFile = args.option("engine");
  const bool mailbox = args.flag("mailbox");
  const long threads = args.intOption("threads", 1, 1, 64);
  const long hashMb = args.intOption("hash", 64, 1, 16384);
  const auto pos = args.positionals(3, 3);
  const std::string& source = pos[1];
  const std::string& out = pos[2];
  if (DatabaseExists(out)) throw UsageError(out + " exists: give a new name for the exercises");
  requireOutputFile(out, "database");
  const TypeOfGame readAs = v.empty() ? static_cast<TypeOfGame>(programSettings().TypeOfGame) : parseVariant(v);

  init64masks();
  AllocateMainHash(static_cast<int>(hashMb));
  SearchSettings.ThreadsCount = static_cast<int>(threads);
  SearchSettings.Learning = false;
  SearchSettings.UseLearning = false;
  std::map<int, TFixedDepthSearch> searches;  // one engine per variant met

  TVeltraDB db;
  if (!CreateDatabase(out, db)) throw WorkError(db.LastError);
  TExerciseStats stats;
  std::map<int, int> perVariant;
  const std::string name = baseName(source);
  const auto start = std::chrono::steady_clock::now();
  std::signal(SIGINT, onInterrupt);
  forEachGame(source, readAs, [&](TGame& game) {
    const TypeOfGame t = static_cast<TypeOfGame>(game.Header.TypeOfGame);
    if (!IsValidVariant(t)) return true;
    if (options.Variant != 0 && options.Variant != t) return true;
    auto it = searches.find(t);
    if (it == searches.end()) it = searches.emplace(t, EngineFixedDepthSearch(variantEngine(t, engineFile, mailbox))).first;
    for (TGame& e : FindExercises(game, it->second, options, name, stats)) {
      if (!WriteGame(e, 0, db, false)) throw WorkError(db.LastError);
      ++perVariant[t];
    }
    if (::isatty(2) && stats.games % 50 == 0) std::fprintf(stderr, "\r%d games, %d exercises", stats.games, stats.exercises);
    return !stopMaking.load();
  });
  std::signal(SIGINT, SIG_DFL);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!SaveDBNames(db) || !CloseDatabase(db)) throw WorkError(db.LastError);
  if (::isatty(2)) std::fprintf(stderr, "\n");
  std::printf("%d games, %d positions tested, %d exercises in %.1f s (%.1f s per 1,000 games)%s\n", stats.games,
              stats.candidates, stats.exercises, seconds, stats.games ? seconds * 1000 / stats.games : 0.0,
              stopMaking ? " (stopped)" : "");
  for (const auto& [t, n] : perVariant) std::printf("  %s: %d\n", variantArg(static_cast<TypeOfGame>(t)).c_str(), n);
  return 0;
}

int runShow(Args& args) {
  auto pos = args.positionals(3, 3);
  pos.erase(pos.begin());
  TVeltraDB db;
  if (!DatabaseExists(pos[0])) throw UsageError("no database " + pos[0]);
  if (!OpenDatabase(pos[0], db, false)) throw UsageError("cannot open database " + pos[0] + ": " + db.LastError);
  const long n = parseInt(pos[1], 1, INT32_MAX, "exercise number");
  if (n > db.DBSize) throw UsageError("no exercise " + pos[1] + " (the set holds " + std::to_string(db.DBSize) + ")");
  TGame game;
  if (!ReadGame(db, static_cast<int32_t>(n), false, game)) throw WorkError(db.LastError);
  CloseDatabase(db);
  const TypeOfGame t = static_cast<TypeOfGame>(game.Header.TypeOfGame);
  GoToNode(game, 0);
  std::string text = "Exercise " + std::to_string(n) + " (" + variantArg(t) + ")";
  if (!game.CommentsAft.empty() && !game.CommentsAft[0].empty()) text += ": " + game.CommentsAft[0];
  if (!game.WhiteName.empty() || !game.BlackName.empty()) text += " - " + game.WhiteName + " vs " + game.BlackName;
  std::printf("%s\n%s", displayText(text).c_str(), boardDiagram(game.CurBoard.b, game.SideToMove, t).c_str());
  std::string line;
  TMoveChildren c;
  for (int32_t node = 0;;) {
    GetChildren(node, game, c);
    if (c.count == 0) break;
    node = c.idx[1];
    line += (line.empty() ? "" : " ") + MoveToText(game.Moves[node], t, kNotationFull, "x");
  }
  std::printf("Solution: %s\n", line.c_str());
  return 0;
}

int runExercises(Args& args) {
  if (args.front() == "show") return runShow(args);
  return runMake(args);
}

const CommandRegistrar exercisesCommand(
    "exercises",
    "exercises make (DB | FILE.pdn) OUT.vmd [--variant V] [--min-gain N] [--depth D] [--engine FILE] [--mailbox]\n"
    "                [--threads N] [--hash MB]\n"
    "exercises show OUT.vmd N",
    "make: finds the positions of the games' main lines where the side to move wins at\n"
    "least N men (--min-gain, default 1) or the game by a combination: the game's next\n"
    "moves take two pieces at once or win the material, a search to depth D (default 9)\n"
    "with every move valued confirms the gain, and only one first move wins. A plain\n"
    "capture of a loose piece is left out. Each exercise is stored in the new database\n"
    "OUT as a game that starts at the position, with the solution as its main line and\n"
    "the source game's players, event and date. --variant V: only games of V (also the\n"
    "variant a PDN file without GameType is read as). Prints the counts per variant and\n"
    "the time taken. Ctrl+C stops and keeps what was found.\n"
    "show: prints exercise N of a set with its source and solution.\n"
    "\n"
    "examples:\n"
    "  veltra-cli exercises make club club-exercises.vmd --variant russian --min-gain 1\n"
    "  veltra-cli exercises show club-exercises.vmd 3\n",
    runExercises);

}  // namespace
}  // namespace veltra::cli
