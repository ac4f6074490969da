// Engine tournaments and evolutionary matches in a terminal: the work of the
// developer menu's "Engines Tourn" and "Engines Match", with the same round
// files, parameter files and stored games, for machines without a display.
#include <csignal>
#include <cstdio>
#include <filesystem>

#include "app/engine_games.h"
#include "app/language.h"
#include "cli/cli.h"
#include "database/db_access.h"
#include "database/db_format.h"
#include "engine/engine.h"
#include "engine/search/hash.h"
#include "engine/search/search.h"
#include "game/game_header.h"
#include "rules/search_control.h"

namespace veltra::cli {
namespace {

// Ctrl+C ends the work between moves; the files written so far stay whole.
TEngineShared* interrupted = nullptr;
// The handler only stores to atomic flags. Outside runGames, interrupted is nullptr, so Ctrl+C
// then sets only the global StopSearch. Inside runGames it also sets BatchStop, which runGames
// reads to print "stopped", and Stop on the shared state of the running games.
extern "C" void onInterrupt(int) {
  if (interrupted) {
    interrupted->BatchStop.store(true);
    interrupted->Stop.store(true);
  }
  StopSearch.store(1);
}

// One line per finished game; messages for a message box on stderr.
class TerminalSink : public TEngineGamesSink {
 public:
  // games_ numbers the lines from 1 in the order the games end. The flush makes each line appear
  // at once even when stdout is a pipe or a file.
  void GameFinished(const TGame& g) override {
    ++games_;
    std::printf("game %d: %s - %s %s (%s, round %d.%d)\n", games_, displayText(g.WhiteName).c_str(),
                displayText(g.BlackName).c_str(), std::string(ResultText(g.Header.Result, 0)).c_str(),
                displayText(g.Tournament).c_str(), g.Header.Round, g.Header.Subround);
    std::fflush(stdout);
  }
  // Messages meant for the panel are dropped; every other message goes to stderr, converted by
  // displayText like the game lines.
  void Message(const std::string& text, bool toPanel) override {
    if (!toPanel) std::fprintf(stderr, "%s\n", displayText(text).c_str());
  }

 private:
  int games_ = 0;
};

// The options both commands share: variant, databases, search limits.
struct Common {
  // Defaults hold until readCommon overwrites them. level stays 50 unless --depth is given, and
  // runGames tests level < 50 to set FixedDepth.
  TypeOfGame variant = kRussian;
  std::string sortition, gamesDb, folder;
  uint8_t level = 50;
  TEngineClock clock;
  uint32_t seed = 0;
  // Megabytes for AllocateMainHash, limited by readCommon to 1..16384 (default 16).
  long hashMb = 16;
  bool classic = false;  // the classic search
};

// Options are read and removed here before the caller reads its own; the caller's
// args.positionals(0, 0) then rejects anything left over. Exactly one of --depth, --time and
// --minutes must be given: two or none is a usage error.
Common readCommon(Args& args) {
  Common c;
  const std::string variantText = args.option("variant", "russian");
  c.variant = parseVariant(variantText);
  if (!IsBitboardVariant(c.variant)) throw UsageError("engine games need a variant of the Veltra 3.0 engine");
  c.sortition = args.option("sortition");
  c.gamesDb = args.option("games-db");
  if (c.sortition.empty() || c.gamesDb.empty()) throw UsageError("give --sortition FILE.vmd and --games-db OUT.vmd");
  const bool hasDepth = args.hasOption("depth"), hasTime = args.hasOption("time"), hasMinutes = args.hasOption("minutes");
  if (hasDepth + hasTime + hasMinutes != 1) throw UsageError("give one of --depth N, --time SECONDS, --minutes M");
  if (hasDepth) {
    // Fixed depth: seconds per move so many that the depth ends each search.
    // The engine searches at least depth 5 (as analyse says).
    c.level = static_cast<uint8_t>(args.intOption("depth", 5, 5, 99));
    c.clock.MovesPerControl = 1;
    c.clock.BaseTime = {50000000, 50000000};
  } else if (hasTime) {
    // parseSeconds returns hundredths of a second, for example --time 1.5 gives 150, which both
    // sides get for every move because MovesPerControl is 1.
    const int64_t centis = parseSeconds(args.option("time"), 0.01, 3600, "--time");
    c.clock.MovesPerControl = 1;
    c.clock.BaseTime = {static_cast<int32_t>(centis), static_cast<int32_t>(centis)};
  } else {
    // The value is parsed as seconds and multiplied by 60, which turns minutes into hundredths of
    // a second: --minutes 2 gives 200 * 60 = 12000, that is 120 seconds per side.
    const int64_t centis = parseSeconds(args.option("minutes"), 0.01, 600, "--minutes") * 60;
    c.clock.MovesPerControl = static_cast<int32_t>(args.intOption("moves", 0, 0, 9999));
    c.clock.BaseTime = {static_cast<int32_t>(centis), static_cast<int32_t>(centis)};
  }
  // Reset runs after BaseTime and MovesPerControl are set, in every branch, so the clock starts
  // from the chosen control.
  c.clock.Reset();
  c.seed = static_cast<uint32_t>(args.intOption("seed", 0, 0, 2000000000));
  c.hashMb = args.intOption("hash", 16, 1, 16384);
  c.classic = args.flag("classic");
  // The sortition database must already exist as a readable .vmd file. The games database may be
  // missing, but its folder must exist.
  requireInputFile((DatabaseBaseName(c.sortition) + ".vmd"), "sortition database");
  const std::filesystem::path games = std::filesystem::absolute((DatabaseBaseName(c.gamesDb) + ".vmd"));
  requireFolder(games.parent_path().string(), "folder of the games database");
  // The folder is absolute and ends in a slash, for example tourn/games.vmd run from /work gives
  // /work/tourn/. The round files and parameter files are written there.
  c.folder = games.parent_path().string() + "/";
  return c;
}

// Opens both databases, prepares the engine; the games database is created when missing.
void openDatabases(const Common& c, TVeltraDB& sortition, TVeltraDB& games) {
  // The sortition database must open and hold at least one position; an empty one is refused
  // before any game starts.
  if (!OpenDatabase(c.sortition, sortition, true))
    throw UsageError("cannot open the sortition database " + c.sortition + ": " + sortition.LastError);
  if (sortition.DBSize <= 0) throw UsageError("the sortition database " + c.sortition + " holds no positions");
  const bool exists = DatabaseExists(c.gamesDb);
  // An existing games database is opened and new games are appended to it; a missing one is
  // created.
  if (exists ? !OpenDatabase(c.gamesDb, games, true) : !CreateDatabase(c.gamesDb, games))
    throw UsageError("cannot open the games database " + c.gamesDb + ": " + games.LastError);
  // The masks and the main hash table are set up before any search runs. The search then uses one
  // thread with learning turned off, and the classic search only when --classic is given.
  init64masks();
  AllocateMainHash(static_cast<int>(c.hashMb));
  SearchSettings.ThreadsCount = 1;
  SearchSettings.Classic = c.classic;
  SearchSettings.UseLearning = false;
  SearchSettings.Learning = false;
}

// An empty file name makes variantEngine load the variant's default engine file from the program
// folder. Only the evaluation parameters are kept as the base set.
TEvalFuncNew baseSet(TypeOfGame t, const std::string& file) { return variantEngine(t, file, false).EvalFunc; }

// Runs `work` with Ctrl+C wired to the stop flags; closes the databases.
template <typename Work>
bool runGames(const Common& c, TVeltraDB& sortition, TVeltraDB& games, Work work) {
  // shared lives only as long as this call, so interrupted points at it only between setting it
  // here and resetting it after work returns.
  TEngineShared shared;
  TerminalSink sink;
  TEngineGameEnv env;
  env.Shared = &shared;
  env.Sink = &sink;
  env.Level = c.level;
  // Only --depth values below 50 give a fixed-depth run. --time and --minutes leave level at 50,
  // so their games run on the clock.
  env.FixedDepth = c.level < 50;
  env.Clock = c.clock;
  interrupted = &shared;
  std::signal(SIGINT, onInterrupt);
  const bool ok = work(env);
  std::signal(SIGINT, SIG_DFL);
  interrupted = nullptr;
  // The games database is closed even when work returned false. A failed close is reported only
  // after the "stopped" notice, and it replaces the work result with a WorkError.
  const bool closed = CloseDatabase(games);
  CloseDatabase(sortition);
  if (shared.BatchStop) std::fprintf(stderr, "stopped\n");
  if (!closed) throw WorkError("cannot save the names of " + c.gamesDb);
  return ok;
}

int runTournament(Args& args) {
  Common c = readCommon(args);
  TEnginesTournamentOptions o;
  o.Variant = c.variant;
  o.Folder = c.folder;
  o.Functions = static_cast<int>(args.intOption("functions", 20, 2, 1000));
  o.Best = static_cast<int>(args.intOption("best", 1, 1, 1000));
  o.Rounds = static_cast<int>(args.intOption("rounds", 1, 0, 100000));
  o.Games = static_cast<int>(args.intOption("games", 0, 0, 1000000));
  const std::string stage = args.option("stage", "all");
  // "all" becomes 4; otherwise the value must be a single stage number from 0 to 3.
  o.MutateStage = stage == "all" ? 4 : static_cast<int>(parseInt(stage, 0, 3, "--stage"));
  // Static mutation is on unless --no-static is given, and dynamic mutation is off unless
  // --dynamic is given; runBreed uses the opposite defaults for the search parameters.
  o.Static = !args.flag("no-static");
  o.Dynamic = args.flag("dynamic");
  o.NamePrefix = args.option("prefix", "gen");
  o.Seed = c.seed;
  const std::string base = args.option("base");
  const std::string engines = args.option("engines");
  // The list is split at commas and empty pieces are skipped, so "a.eng,,b.eng," yields two files.
  // After the last piece, at becomes size + 1 or size, which ends the loop.
  for (size_t at = 0; at < engines.size();) {
    const size_t comma = std::min(engines.find(',', at), engines.size());
    const std::string file = engines.substr(at, comma - at);
    if (!file.empty()) {
      requireInputFile(file, "engine file");
      o.Engines.push_back(file);
    }
    at = comma + 1;
  }
  // Called after every option read, because positionals refuses any --option still left in args.
  args.positionals(0, 0);
  // The base set is read before the databases open, so a bad engine file fails without touching
  // either database.
  o.Base = baseSet(c.variant, base);
  TVeltraDB sortition, games;
  openDatabases(c, sortition, games);
  std::printf("%d functions, %d best kept, %d positions per round, files in %s\n", o.Functions, o.Best,
              o.Games > 0 ? o.Games : sortition.DBSize, c.folder.c_str());
  TEnginesTournamentResult result;
  const bool ok = runGames(c, sortition, games, [&](TEngineGameEnv& env) {
    result = RunEnginesTournament(o, sortition, games, env);
    return result.Ok;
  });
  // The standings are printed even when the tournament ended early, before the error is raised.
  for (size_t j = 0; j < result.Field.size(); ++j)
    std::printf("%zu.%s = %d\n", j + 1, displayText(result.Field[j].Name).c_str(), result.Field[j].Total);
  if (!ok) throw WorkError("the tournament ended early (see above)");
  return 0;
}

int runBreed(Args& args) {
  Common c = readCommon(args);
  TEnginesMatchOptions o;
  o.Variant = c.variant;
  o.Folder = c.folder;
  o.Rounds = static_cast<int>(args.intOption("rounds", 1, 0, 100000));
  o.Seed = c.seed;
  // Both mutations are on by default; --no-dynamic and --no-static each turn one of them off.
  o.SearchMutation = !args.flag("no-dynamic");
  o.EvalMutation = !args.flag("no-static");
  const std::string base = args.option("base");
  args.positionals(0, 0);
  o.Base = baseSet(c.variant, base);
  TVeltraDB sortition, games;
  openDatabases(c, sortition, games);
  std::printf("10 functions against %s, %d positions, files in %s\n", displayText(o.Base.Name).c_str(),
              sortition.DBSize, c.folder.c_str());
  const bool ok = runGames(c, sortition, games, [&](TEngineGameEnv& env) { return RunEnginesMatch(o, sortition, games, env); });
  if (!ok) throw WorkError("the match ended early (see above)");
  return 0;
}

// The registrar runs during static initialisation and adds the command to registry(), where main
// finds it by name.
const CommandRegistrar tournamentCommand(
    "tournament",
    "tournament --sortition FILE.vmd --games-db OUT.vmd (--depth D | --time SECONDS | --minutes M [--moves N])\n"
    "      [--variant V] [--engines A.eng,B.eng,...] [--base FILE.eng] [--functions N] [--best B]\n"
    "      [--rounds R] [--games P] [--stage 0-3|all] [--no-static] [--dynamic] [--prefix NAME]\n"
    "      [--seed S] [--hash MB] [--classic]",
    "A round-robin tournament of N engine parameter sets, bred round by round, as the\n"
    "developer menu's \"Engines Tourn\" plays it. Round 1 takes the --engines files and\n"
    "breeds the rest from them (from the --base set, by default the variant's engine file,\n"
    "when none is given); every later round keeps the B best and breeds the others from\n"
    "them, named PREFIX-<number>. Every pair plays two games, one with each colour, from\n"
    "each of P positions of the sortition database (all of them in order when P is its\n"
    "size or not given, else P drawn at random); every game is appended to the games\n"
    "database. Beside that database go Round<r>.txt (each pair's result and the\n"
    "crosstable after it), Round<r>tb.txt (the table after each position) and every set\n"
    "as <name>.eng. --stage picks the stage whose values mutate; --no-static keeps the\n"
    "evaluation and --dynamic mutates the search parameters too. Each move is searched\n"
    "to --depth D, for --time SECONDS, or with --minutes M per game (--moves N: for N\n"
    "moves). Ctrl+C ends the work after the current move. --rounds 0 runs until then.\n"
    "--classic lets every set search with the classic search (docs/search.md).\n"
    "\n"
    "example:\n"
    "  veltra-cli tournament --sortition openings.vmd --games-db tourn/games.vmd \\\n"
    "      --functions 6 --best 2 --rounds 3 --depth 5 --prefix ru\n",
    runTournament);

const CommandRegistrar breedCommand(
    "breed",
    "breed --sortition FILE.vmd --games-db OUT.vmd (--depth D | --time SECONDS | --minutes M [--moves N])\n"
    "      [--variant V] [--base FILE.eng] [--rounds R] [--no-static] [--no-dynamic] [--seed S] [--hash MB]\n"
    "      [--classic]",
    "The evolutionary engine match of the developer menu's \"Engines Match\": ten\n"
    "parameter sets play the base set (--base, by default the variant's engine file), two\n"
    "games from every position of the sortition database. Round 1 reads the sets from\n"
    "1.eng .. 10.eng beside the games database and breeds the missing ones; each later\n"
    "round keeps the four best and breeds sets 5..10 from them. Each set is written as\n"
    "<score>#<round>_<set>.eng, each round's results as Round<r>.txt, and every game is\n"
    "appended to the games database. --no-static and --no-dynamic keep the evaluation\n"
    "or the search parameters from mutating. Ctrl+C ends the work after the current\n"
    "move; --rounds 0 runs until then. --classic searches with the classic search.\n"
    "\n"
    "example:\n"
    "  veltra-cli breed --sortition openings.vmd --games-db breed/games.vmd --rounds 2 --depth 5\n",
    runBreed);

}  // namespace
}  // namespace veltra::cli
