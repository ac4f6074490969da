// Tuning an engine parameter file on game results (engine/tune/tune.h).
#include <cstdio>
#include <cstdlib>

#include "cli/cli.h"
#include "cli/tune_input.h"
#include "engine/engine_file.h"
#include "engine/tune/tune.h"

namespace veltra::cli {
namespace {

int runTune(Args& args) {
  const std::string variantText = args.option("variant");
  if (variantText.empty()) throw UsageError("give --variant V");
  const TypeOfGame t = parseVariant(variantText);
  if (!IsBitboardVariant(t)) throw UsageError("tune needs a variant of the bitboard engine");
  const std::string inFile = args.option("engine"), outFile = args.option("out");
  if (inFile.empty() || outFile.empty()) throw UsageError("give --engine IN.eng and --out OUT.eng");
  TTuneOptions options;
  // Each default comes from TTuneOptions itself, except --hold-out, --seed and --prior, whose
  // defaults are given here.
  options.iterations = static_cast<int>(args.intOption("iterations", options.iterations, 0, 1000000));
  options.patience = static_cast<int>(args.intOption("patience", options.patience, 1, 1000000));
  options.minCount = static_cast<int>(args.intOption("min-count", options.minCount, 1, 100000000));
  // A whole percentage becomes a fraction: --hold-out 10 gives 0.1. The range 1..50 keeps the
  // held-out part at no more than half the games.
  options.holdOut = static_cast<double>(args.intOption("hold-out", 10, 1, 50)) / 100.0;
  options.seed = static_cast<uint32_t>(args.intOption("seed", 1, 0, 2000000000));
  options.tuneKing = !args.flag("keep-king");
  options.kingUnit = args.flag("king-unit");
  options.prior = static_cast<double>(args.intOption("prior", 100, 0, 100000000));
  if (const std::string teacher = args.option("teacher"); !teacher.empty()) {
    char* end = nullptr;
    // The whole text must be a number: "0.3" is accepted, "0.3x" is not. NaN fails both
    // comparisons and is refused too.
    options.teacher = std::strtod(teacher.c_str(), &end);
    if (end != teacher.c_str() + teacher.size() || !(options.teacher >= 0 && options.teacher <= 1))
      throw UsageError("--teacher takes a number from 0 to 1");
  }
  const int skipPlies = static_cast<int>(args.intOption("skip-plies", 10, 0, 1000));
  const std::string patternFile = args.option("patterns"), saveFile = args.option("save-positions");
  std::vector<std::string> gameFiles, positionFiles;
  while (args.hasOption("games")) gameFiles.push_back(args.option("games"));
  while (args.hasOption("positions")) positionFiles.push_back(args.option("positions"));
  args.positionals(0, 0);
  if (gameFiles.empty() && positionFiles.empty()) throw UsageError("give --games FILE or --positions FILE");
  requireInputFile(inFile, "engine file");
  // Both output paths are checked before any file is read, so a bad output path fails before the
  // slow reading and tuning.
  requireOutputFile(outFile, "engine file");
  if (!saveFile.empty()) requireOutputFile(saveFile, "positions file");

  init64masks();
  TEvalFuncNew ef;
  std::string error;
  // An empty error text falls back to a message naming the input file.
  if (ReadEngine(inFile, ef, &error) != EngineReadStatus::Read) throw UsageError(error.empty() ? "cannot read " + inFile : error);
  std::vector<TPattern> extra;
  if (!patternFile.empty()) {
    requireInputFile(patternFile, "pattern file");
    TEvalFuncNew patterns;
    if (ReadEngine(patternFile, patterns, &error) != EngineReadStatus::Read) throw UsageError(error);
    // Only the pattern list of the second engine file is used; its other values are ignored.
    extra = patterns.Patt;
  }

  std::vector<TTunePosition> positions;
  // One counter is handed to every reader in turn, game files first and then position files.
  uint32_t gameNumber = 0;
  for (const std::string& f : gameFiles) readGames(f, t, skipPlies, gameNumber, positions);
  for (const std::string& f : positionFiles) readPositions(f, t, gameNumber, positions);
  // The positions are saved before the empty check, so --save-positions writes the file even when
  // no position of the variant was found.
  if (!saveFile.empty()) {
    std::string text;
    for (const TTunePosition& p : positions) text += TunePositionLine(p, t) + "\n";
    if (!WriteFileReplacing(saveFile, text, &error)) throw WorkError(error);
  }
  if (positions.empty()) throw UsageError("no positions of the variant");

  // Only every 50th pass is printed; pass 0, if the tuner reports it, prints the starting errors.
  options.progress = [](int pass, double train, double held) {
    if (pass % 50 == 0) std::printf("pass %d: error %.6f, held out %.6f\n", pass, train, held), std::fflush(stdout);
  };
  // ef is tuned in place, so the values printed below and written to OUT.eng are the tuned ones.
  const TTuneReport r = TuneEvalFunc(ef, t, positions, options, extra);
  std::printf("positions: %zu training, %zu held out; values tuned: %d; K %.5f\n", r.trainPositions,
              r.heldOutPositions, r.values, r.k);
  std::printf("passes: %d, best %d\n", r.passes, r.bestPass);
  std::printf("error before: %.6f, held out %.6f\n", r.trainBefore, r.heldOutBefore);
  std::printf("error after:  %.6f, held out %.6f\n", r.trainAfter, r.heldOutAfter);
  std::printf("king value by stage (man value, king value): %d %d, %d %d, %d %d, %d %d; patterns: %d\n",
              ef.Param[0][kParManValue], ef.Param[0][kParKingValue], ef.Param[1][kParManValue],
              ef.Param[1][kParKingValue], ef.Param[2][kParManValue], ef.Param[2][kParKingValue],
              ef.Param[3][kParManValue], ef.Param[3][kParKingValue], ef.Size);
  if (!WriteEngine(outFile, ef, &error)) throw WorkError(error);
  return 0;
}

const CommandRegistrar tuneCommand(
    "tune",
    "tune --variant V (--games FILE | --positions FILE)... --engine IN.eng --out OUT.eng [--iterations N]\n"
    "      [--patterns FILE] [--skip-plies N] [--hold-out PERCENT] [--patience N] [--min-count N]\n"
    "      [--prior N] [--keep-king] [--king-unit] [--teacher L] [--seed S] [--save-positions FILE]",
    "Fits the values of an engine parameter file to game results (logistic regression of\n"
    "the static evaluation on quiet positions) and writes the result to OUT.eng. Tuned:\n"
    "the men's square values, the multi-square patterns (with their images for the other\n"
    "side), side balance, the long kings' road terms and the king value, per stage.\n"
    "--games FILE takes the games of a PDN file or a database; --positions FILE a file of\n"
    "lines \"GAME RESULT FEN [SCORE]\" as --save-positions and `label` write them. Positions\n"
    "are the quiet ones (no capture for either side) after the first --skip-plies N plies\n"
    "(default 10). --teacher L (0 to 1) makes the target of a position with a SCORE\n"
    "(1 - L) * result + L * sigmoid(K * SCORE).\n"
    "--hold-out PERCENT of the games (default 10) are held out; the pass with the lowest\n"
    "held-out error is kept, and the tuning stops after --patience N passes (default 60)\n"
    "without a better one or after --iterations N passes (default 1000). Values used by\n"
    "fewer than --min-count N training positions (default 30) stay as they are, and each\n"
    "value is pulled toward its start value as much as --prior N positions (default 100)\n"
    "would pull it.\n"
    "--patterns FILE adds the patterns of an engine file with the value 0 (see\n"
    "scripts/make-patterns). --keep-king leaves the king value and the road terms as they are.\n"
    "--king-unit writes the king value as the man value (parameter 0, with parameter 1 at\n"
    "100) and lowers the men's square values to match, so a king can be worth any number of\n"
    "hundredths of a man (with the man value 100 it is a whole number of men).\n"
    "\n"
    "example:\n"
    "  veltra-cli tune --variant russian --games russian-selfplay.pdn \\\n"
    "      --engine build/bin/EvalFunc/Russian/Russian.eng --out Russian-tuned.eng\n",
    runTune);

}  // namespace
}  // namespace veltra::cli
