// Endgame database commands: edb generate, edb probe, edb check.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "app/settings.h"
#include "cli/cli.h"
#include "engine/edb/edbgen.h"
#include "game/work_file.h"
#include "rules/position_text.h"

namespace veltra::cli {
namespace {

// Options of all edb commands, read before the positional arguments.
struct EdbArgs {
  std::string ed, fen, part;
  bool mtw = false, generate = false, compress = false, check = false, skipCount = false, verbose = false;
  long threads = 1, pieces = 0;
  std::vector<std::string> pos;  // subcommand, VARIANT, and B of --part W B
};

// Makes --ed the database folder and builds the tables of the variant.
TypeOfGame prepare(const EdbArgs& a) {
  const TypeOfGame t = parseVariant(a.pos[1]);
  if (!IsBitboardVariant(t)) throw UsageError("no endgame databases for " + std::string(VariantName(t)));
  // generate makes the folder; the others read it.
  if (!a.ed.empty() && (a.pos[0] != "generate" || std::filesystem::exists(a.ed))) {
    requireFolder(a.ed, "endgame database folder");
  }
  EdbSettings.ProgramFolder = programFolder();
  EdbSettings.EDPath = a.ed.empty() ? programSettings().EDPath : a.ed;
  InitEdbKeys();
  BuildSliceTable(t);
  return t;
}

void printLine(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

int runGenerate(const EdbArgs& a) {
  if (a.part.empty() == (a.pieces == 0)) throw UsageError("give either --pieces N or --part W B");
  if (a.pos.size() != (a.part.empty() ? 2u : 3u)) throw UsageError("--part needs two numbers: --part W B");
  const TypeOfGame t = prepare(a);
  TEdbGenOptions opt;
  opt.variant = t;
  opt.kind = a.mtw ? kEdbMtw : kEdbWdl;
  opt.Generate = a.generate || !a.compress;
  opt.Compress = a.compress || !a.generate;
  opt.Check = a.check;
  opt.SkipResCnt = a.skipCount;
  opt.threads = static_cast<int>(a.threads);
  opt.root = EdbRootFolder();
  // The run's log: each line on stdout and in log<r>.txt of the current folder.
  std::string logName;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> logFile(CreateNumberedLog("", "log", logName), std::fclose);
  // A progress line on a terminal: databases started and the one in work.
  const bool terminal = ::isatty(2);
  int started = 0;
  TEdbGenerator gen(opt, [&](const std::string& line) {
    if (a.verbose) printLine(line);
    if (logFile) {
      std::fprintf(logFile.get(), "%s\n", line.c_str());
      std::fflush(logFile.get());
    }
    if (line.rfind(" Start ", 0) == 0) {
      ++started;
      if (terminal) {
        std::fprintf(stderr, "\r\033[Kdatabase %d: %s", started, line.substr(7, line.find(';') - 7).c_str());
      }
    }
  });
  const auto start = std::chrono::steady_clock::now();
  const bool ok = a.part.empty() ? gen.FullGeneration(static_cast<int>(a.pieces))
                                 : gen.PartialGeneration(static_cast<int>(parseInt(a.part, 0, 10, "--part W")),
                                                         static_cast<int>(parseInt(a.pos[2], 0, 10, "--part B")));
  const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (terminal && started > 0) std::fprintf(stderr, "\r\033[K");
  std::printf("databases=%d positions=%lld seconds=%.2f\n", started, static_cast<long long>(gen.stats().positions),
              secs);
  if (!ok) throw WorkError("generation failed; the log " + logName + " says why");
  return 0;
}

int runProbe(const EdbArgs& a) {
  if (a.fen.empty()) throw UsageError("--fen TEXT is required");
  const TypeOfGame t = prepare(a);
  TBoard board{};
  TDColor side = white;
  std::string error;
  if (!ReadFenStrict(t, a.fen, board.b, side, &error)) throw UsageError("unreadable FEN: " + error);
  TBitBoard64 pos;
  BoardToBit64(board, pos, t);
  if (side == black) FlipBit64(pos, t);
  // A file that is there but damaged is named, not taken for a missing one.
  std::string problem;
  SetEdbLog([&problem](const std::string& line) {
    if (problem.empty()) problem = line;
  });
  int s = 0;
  if (EdbResolve(pos, t, kEdbMtw, 8, s)) {
    const int plies = s == 0 ? 0 : 255 - (s < 0 ? -s : s);
    printLine(s == 0 ? "draw" : std::string(s > 0 ? "win " : "loss ") + std::to_string(plies));
    return 0;
  }
  // The slots hold the distance files now, which answer no win/draw/loss
  // question: the win/draw/loss files are read afresh.
  ResetEdb();
  if (EdbResolve(pos, t, kEdbWdl, 8, s)) {
    printLine(s == 0 ? "draw" : s > 0 ? "win" : "loss");
    if (!problem.empty()) std::fprintf(stderr, "%s; answered from the win/draw/loss files\n", problem.c_str());
    return 0;
  }
  printLine("unknown");
  if (!problem.empty()) throw WorkError(problem);
  throw WorkError("no endgame database of " + EdbRootFolder() + " holds this position");
}

int runCheck(const EdbArgs& a) {
  if (a.pieces == 0) throw UsageError("--pieces N is required");
  const TypeOfGame t = prepare(a);
  const auto start = std::chrono::steady_clock::now();
  const TEdbCheckResult r = CheckEdbFiles(t, 2, static_cast<int>(a.pieces), a.mtw ? kEdbMtw : kEdbWdl, printLine);
  const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("databases=%lld missing=%lld positions=%lld unknown=%lld seconds=%.2f\n",
              static_cast<long long>(r.databases), static_cast<long long>(r.missing),
              static_cast<long long>(r.positions), static_cast<long long>(r.unknown), secs);
  printLine("wrong=" + std::to_string(r.wrong));
  return r.wrong == 0 ? 0 : 1;
}

int runEdb(Args& args) {
  EdbArgs a;
  a.ed = args.option("ed");
  a.fen = args.option("fen");
  a.part = args.option("part");
  a.mtw = args.flag("mtw");
  a.generate = args.flag("generate");
  a.compress = args.flag("compress");
  a.check = args.flag("check");
  a.skipCount = args.flag("skip-count");
  a.verbose = args.flag("verbose");
  a.threads = args.intOption("threads", 1, 1, 16);
  a.pieces = args.intOption("pieces", 0, 2, 10);
  a.pos = args.positionals(2, 3);
  const std::string& cmd = a.pos[0];
  if (cmd == "generate") return runGenerate(a);
  if (cmd == "probe" && a.pos.size() == 2) return runProbe(a);
  if (cmd == "check" && a.pos.size() == 2) return runCheck(a);
  throw UsageError("unknown edb command or wrong number of arguments (see veltra-cli edb --help)");
}

const CommandRegistrar kEdb(
    "edb",
    "edb generate VARIANT (--pieces N | --part W B) [--mtw] [--threads T] [--generate] [--compress] [--check]\n"
    "             [--ed DIR] [--verbose]\n"
    "edb probe VARIANT --fen TEXT [--ed DIR]\n"
    "edb check VARIANT --pieces N [--mtw] [--ed DIR]",
    "Endgame databases, in --ed DIR (default: the setting EDPath, else ED in the program\n"
    "folder):\n"
    "  generate  builds the win/draw/loss databases (--mtw: moves to win) of every\n"
    "            material up to N pieces, or of W pieces against B. A progress line shows\n"
    "            the database in work; the full log goes to logNNNNN.txt in the current\n"
    "            folder (--verbose prints it too).\n"
    "  probe     the value of a position: \"win\", \"loss\" or \"draw\", with --mtw\n"
    "            databases \"win 7\" (won in 7 plies); \"unknown\" (exit code 1) when\n"
    "            no database holds it.\n"
    "  check     compares every stored value with the values of its successors.\n"
    "\n"
    "examples:\n"
    "  veltra-cli edb generate russian --pieces 4 --ed ~/ed\n"
    "  veltra-cli edb probe russian --fen \"W:WKa1:Bh8,f8.\" --ed ~/ed\n",
    runEdb);

}  // namespace
}  // namespace veltra::cli
