// veltra-cli hub-label: an external Hub engine's search score for each position
// of a tuner's positions file, as the fourth column the tuner blends with the
// game result.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli/cli.h"
#include "engine/hub/hub_client.h"
#include "platform/child_process.h"
#include "rules/position_text.h"

namespace veltra::cli {
namespace {

// Positions files larger than this are refused.
constexpr uintmax_t kMaxPositionsFile = 1u << 30;

// The number of lines a file holds (0 when it does not exist).
long lineCount(const std::string& path) {
  // A stream that fails to open reads no lines, so a missing OUT gives 0; a last line without a
  // newline still counts.
  std::ifstream in(path, std::ios::binary);
  long n = 0;
  for (std::string line; std::getline(in, line);) ++n;
  return n;
}

// Checks the options, starts the engine, then copies IN to OUT line by line from where OUT ends,
// adding a score to each position line; it throws UsageError or WorkError on any fault and
// otherwise returns 0.
int runHubLabel(Args& args) {
  const std::string variantText = args.option("variant");
  if (variantText.empty()) throw UsageError("give --variant V");
  const TypeOfGame t = parseVariant(variantText);
  if (t != kInternational && t != kFrisian) throw UsageError("Hub engines play International and Frisian only");
  const std::string command = args.option("hub"), inFile = args.option("positions"), outFile = args.option("out");
  if (command.empty()) throw UsageError("give --hub CMD");
  if (inFile.empty() || outFile.empty()) throw UsageError("give --positions IN and --out OUT");
  const bool hasDepth = args.hasOption("depth"), hasTime = args.hasOption("time");
  // The two flags are equal both when both are given and when neither is, so exactly one of them
  // must be set.
  if (hasDepth == hasTime) throw UsageError("give one of --depth N and --time SECONDS");
  const long depth = args.intOption("depth", 12, 1, 99);
  const int64_t centis = hasTime ? parseSeconds(args.option("time"), 0.01, 3600, "--time") : 0;
  // 0, the default, never asks the engine for a new game.
  const long every = args.intOption("new-game", 0, 0, 1000000000);
  args.positionals(0, 0);
  requireInputFile(inFile, "positions file");
  requireOutputFile(outFile, "positions file");
  std::error_code ec;
  if (std::filesystem::file_size(inFile, ec) > kMaxPositionsFile) throw UsageError("positions file too large: " + inFile);

  char level[64];
  // For example, --depth 12 gives "depth=12", and --time 0.5 (50 centiseconds) gives
  // "move-time=0.50".
  if (hasDepth)
    std::snprintf(level, sizeof level, "depth=%ld", depth);
  else
    std::snprintf(level, sizeof level, "move-time=%.2f", static_cast<double>(centis) / 100);
  // Milliseconds before the search counts as failed. A depth search gets an hour; a timed one gets
  // three times its move time plus ten seconds, so 50 centiseconds gives 1500 + 10000 = 11500.
  const int timeout = hasDepth ? 3600000 : static_cast<int>(centis * 30) + 10000;

  hub::THubClient client(MakePosixChildProcess());
  std::string error;
  std::vector<std::pair<std::string, std::string>> params;
  // International sends an empty parameter list.
  if (t == kFrisian) params.emplace_back("variant", "frisian");
  if (!client.Start(command, params, &error)) throw WorkError(error);

  // The lines already in OUT were labelled by an earlier run: they are kept
  // and their positions skipped.
  const long done = lineCount(outFile);
  std::ifstream in(inFile, std::ios::binary);
  // Append mode keeps the lines labelled before; the earlier line count was taken before this
  // open.
  std::ofstream out(outFile, std::ios::binary | std::ios::app);
  if (!out) throw WorkError("cannot write " + outFile);
  long lineNo = 0, labelled = 0, without = 0;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (++lineNo <= done) continue;
    std::istringstream fields(line);
    std::string game, result, fen;
    fields >> game >> result >> fen;
    // Blank lines, '#' lines and lines with fewer than three fields are copied unchanged, which
    // keeps IN and OUT line for line.
    if (line.empty() || line[0] == '#' || fen.empty()) {
      out << line << '\n';
      continue;
    }
    hub::THubSearch search;
    search.t = t;
    search.start = StartBoard(t);
    if (!ReadFenStrict(t, fen, search.start.b, search.side, &error))
      throw UsageError(inFile + " line " + std::to_string(lineNo) + ": " + error);
    search.level = level;
    if (every > 0 && (lineNo - 1) % every == 0) client.NewGame();
    std::string score;
    TMove move;
    // The callback keeps the last non-empty score among the engine's info lines; the best move it
    // returns is not used.
    if (!client.Search(search, move, &error, [&](const hub::THubInfo& i) { if (!i.score.empty()) score = i.score; },
                       nullptr, timeout))
      throw WorkError("line " + std::to_string(lineNo) + ": " + error);
    // The score in hundredths of a man, from the side to move's view.
    char* end = nullptr;
    const double men = std::strtod(score.c_str(), &end);
    out << game << ' ' << result << ' ' << fen;
    // An empty score is excluded first, because parsing "" leaves end at the terminator. Any text
    // after the number also counts as no score. For example, "0.37" gives 37 and "-1.25" gives
    // -125.
    if (!score.empty() && *end == '\0' && std::isfinite(men)) {
      out << ' ' << std::lround(men * 100);
      ++labelled;
    } else {
      ++without;
    }
    // Each line is flushed, so an interrupted run leaves only whole lines for the next run to
    // count and skip.
    out << '\n' << std::flush;
    if (!out) throw WorkError("cannot write " + outFile);
  }
  client.Quit();
  std::printf("%s: %ld positions labelled, %ld without a score (%ld kept from before)\n", outFile.c_str(), labelled,
              without, done);
  return 0;
}

// Constructing this object hands the command name, usage line and help text, together with
// runHubLabel, to CommandRegistrar.
const CommandRegistrar hubLabelCommand(
    "hub-label",
    "hub-label --hub CMD --variant V --positions IN --out OUT (--depth N | --time SECONDS) [--new-game N]",
    "Asks a Hub engine (International and Frisian; CMD is its command line, either\n"
    "version of the protocol) for its score of each position of IN, a positions file\n"
    "of lines \"GAME RESULT FEN\" as tune --save-positions writes it, and appends\n"
    "\"GAME RESULT FEN SCORE\" to OUT: SCORE is the score of its last info line in\n"
    "hundredths of a man from the side to move's view (a line where the engine gave\n"
    "no score is copied without one; Scan 2.0 gives scores from depth 12 on). Each\n"
    "position is searched to --depth N or for --time SECONDS. The lines OUT already\n"
    "holds are kept and their positions skipped, so an interrupted run goes on where\n"
    "it stopped. --new-game N starts a new game (the engine clears its tables) every\n"
    "N positions.\n"
    "\n"
    "example:\n"
    "  veltra-cli hub-label --hub \"./scan hub\" --variant international --positions pos.txt \\\n"
    "      --out pos-scan.txt --depth 12\n",
    runHubLabel);

}  // namespace
}  // namespace veltra::cli
