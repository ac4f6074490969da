// analyse-game: the whole-game analysis of the game window on a game of a
// database or a PDN file; the annotated game is written as PDN.
#include <unistd.h>

#include <cctype>
#include <csignal>
#include <cstdio>
#include <string>

#include "app/eval_graph.h"
#include "app/files.h"
#include "app/game_analysis.h"
#include "app/settings.h"
#include "cli/cli.h"
#include "cli/pdn_input.h"
#include "database/db_access.h"
#include "engine/board/bitboard.h"
#include "engine/driver.h"
#include "engine/score_text.h"
#include "engine/search/hash.h"
#include "engine/search/search.h"
#include "game/pdn_writer.h"
#include "rules/notation.h"

namespace veltra::cli {
namespace {

std::atomic<bool> batchStop{false};

void onInterrupt(int) {
  batchStop = true;
  StopSearch.store(1);
}

// Game N of a database, or of a PDN file (the first without N).
TGame loadGame(const std::vector<std::string>& pos, TypeOfGame variant) {
  const std::string& source = pos[0];
  TGame game;
  if (DatabaseExists(source)) {
    if (pos.size() < 2) throw UsageError("give the number of the game: analyse-game " + source + " N");
    TVeltraDB db;
    if (!OpenDatabase(source, db, false)) throw UsageError("cannot open database " + source + ": " + db.LastError);
    const long n = parseInt(pos[1], 1, INT32_MAX, "game number");
    if (n > db.DBSize) throw UsageError("no game " + pos[1] + " (the database holds " + std::to_string(db.DBSize) + ")");
    if (!ReadGame(db, static_cast<int32_t>(n), false, game)) throw WorkError(db.LastError);
    return game;
  }
  const long n = pos.size() > 1 ? parseInt(pos[1], 1, INT32_MAX, "game number") : 1;
  const std::string path = pdnInputPath(source);
  TPdnFileReader reader;
  openPdnInput(reader, path);
  TPdnReadResult result;
  for (long i = 1; ReadNextPdnGame(reader, game, variant, &result); ++i) {
    if (i < n) continue;
    if (result.error) std::fprintf(stderr, "game %ld stops at \"%s\"; its moves before are analysed\n", n, result.stoppedAt.c_str());
    return game;
  }
  throw UsageError("no game " + std::to_string(n) + " in " + source);
}

// A line on stderr per position searched, on a terminal.
void showProgress(const TGame& game, int32_t node, const TPositionAnalysis* a) {
  if (!a || !::isatty(2)) return;
  const TypeOfGame t = game.Header.TypeOfGame;
  int ply = 0;
  for (int32_t n = node; n != 0; n = game.Moves[n].parent) ++ply;
  const std::string played = MoveToText(game.Moves[node], t, kNotationFull, "x");
  std::string line = std::to_string((ply + 1) / 2) + (ply % 2 ? ". " : "... ") + played;
  if (!a->roots.empty()) {
    line += ": best " + MoveToText(a->roots[0].move, t, kNotationFull, "x") + " " + ScoreText(a->roots[0].eval);
  }
  std::fprintf(stderr, "%s (depth %d)\n", line.c_str(), a->depth);
}

int runAnalyseGame(Args& args) {
  const bool hasTime = args.hasOption("time"), hasMinutes = args.hasOption("minutes");
  if (hasTime && hasMinutes) throw UsageError("give --time or --minutes, not both");
  TGameAnalysisOptions options;
  if (hasTime) options.timePerPosition = parseSeconds(args.option("time"), 0.01, 86400, "--time");
  options.minutes = static_cast<int>(args.intOption("minutes", 5, 1, 1440));
  const std::string sides = args.option("sides", "both");
  if (sides != "both" && sides != "white" && sides != "black") throw UsageError("--sides takes both, white or black");
  options.firstSide = sides != "black";
  options.secondSide = sides != "white";
  options.insertVariations = !args.flag("no-lines");
  options.analyseVariations = args.flag("variations");
  const std::string out = args.option("out");
  const std::string graph = args.option("graph");
  options.noteValues = !graph.empty();
  const std::string encoding = parseEncoding(args.option("encoding"));
  const std::string engineFile = args.option("engine");
  const bool mailbox = args.flag("mailbox");
  const long threads = args.intOption("threads", 1, 1, 64);
  const long hashMb = args.intOption("hash", 64, 1, 16384);
  const std::string v = args.option("variant");
  const TypeOfGame variant = v.empty() ? static_cast<TypeOfGame>(programSettings().TypeOfGame) : parseVariant(v);
  const auto pos = args.positionals(1, 2);
  if (!out.empty()) requireOutputFile(out, "PDN file");
  if (!graph.empty()) {
    requireOutputFile(graph, "picture");
    std::string lower = graph;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (!lower.ends_with(".png") && !lower.ends_with(".svg")) throw UsageError("--graph takes a .png or .svg file");
  }

  TGame game = loadGame(pos, variant);
  if (MainLineLength(game) == 0) throw UsageError("the game has no moves to analyse");
  const TypeOfGame t = game.Header.TypeOfGame;
  const TEngineParams params = variantEngine(t, engineFile, mailbox);
  init64masks();
  AllocateMainHash(static_cast<int>(hashMb));
  SearchSettings.ThreadsCount = static_cast<int>(threads);
  SearchSettings.Learning = false;
  SearchSettings.UseLearning = false;

  std::signal(SIGINT, onInterrupt);
  const TGameAnalysisResult r = AnalyseGame(game, options, EngineAnalysisSearch(params), &batchStop, showProgress);
  std::signal(SIGINT, SIG_DFL);
  std::string text;
  WritePdnGame(game, text);
  if (out.empty()) {
    text = displayText(text);
    std::fwrite(text.data(), 1, text.size(), stdout);
  } else {
    // After what the file holds, through a new file and a rename.
    std::string old;
    if (FileExists(out) && !ReadFileBounded(out, 256u << 20, old)) throw UsageError("cannot read " + out);
    if (!WriteFileAtomic(out, old + exportText(text, encoding))) throw WorkError("cannot write " + out);
  }
  if (!graph.empty()) {
    std::string error;
    if (!WriteEvalGraphFile(EvalGraphPoints(game), graph, error)) throw WorkError(error);
  }
  std::fprintf(stderr, "%d positions analysed, average depth %.1f, %.1f s%s\n", r.positions,
               r.positions ? static_cast<double>(r.depthTotal) / r.positions : 0.0, r.seconds,
               batchStop ? " (stopped)" : "");
  return 0;
}

const CommandRegistrar analyseGameCommand(
    "analyse-game",
    "analyse-game (DB N | FILE.pdn [N]) [--time SECONDS | --minutes M] [--sides both|white|black] [--no-lines]\n"
    "             [--variations] [--out FILE.pdn] [--encoding E] [--graph FILE.png|FILE.svg] [--engine FILE]\n"
    "             [--mailbox] [--threads N]",
    "Analyses a game as the window's game analysis does: every position of the main line\n"
    "(--variations: of the variations too) from the last move back to the first. A move\n"
    "that was best by more than 0.50 (and not losing) gets \"!\"; a move more than 0.20\n"
    "worse than the engine's choice gets its value and depth as a comment (\"-0.30/12\"),\n"
    "the engine's move with its value and, unless --no-lines, the engine's line beside\n"
    "it; more than 0.50 worse also gets \"?\". Positions searched no deeper than 7 are\n"
    "left as they are. The first move gets a comment with the average depth and the time.\n"
    "Time: --minutes M for the whole game (default 5, as the window), or --time SECONDS\n"
    "per position (the search may take three times that). --sides white|black judges\n"
    "the moves of one side only. The annotated game is printed as PDN (UTF-8), or added\n"
    "to --out FILE in --encoding (default: the settings' code page). Ctrl+C stops and\n"
    "writes what was done. --graph FILE.png (or .svg) also draws the value after every\n"
    "main-line move as a graph from White's side; every judged move then gets its value\n"
    "note (\"0.15/12\") so that the window can draw the graph again from the saved game.\n"
    "\n"
    "examples:\n"
    "  veltra-cli analyse-game club 3 --time 2 --out game3.pdn\n"
    "  veltra-cli analyse-game wiersma.pdn 5 --minutes 10 --sides white\n",
    runAnalyseGame);

}  // namespace
}  // namespace veltra::cli
