// Engine commands: analyse (search a position and print the progress as the
// game window shows it) and bench (a fixed search with a deterministic count).
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <vector>

#include "cli/cli.h"
#include "engine/edb/edb.h"
#include "engine/engine.h"
#include "engine/search/hash.h"
#include "engine/search/search.h"
#include "rules/notation.h"
#include "rules/position_text.h"

namespace veltra::cli {
namespace {

// A game holding only the position to search.
TGame positionGame(TypeOfGame t, const std::string& fen) {
  TGame game;
  ClearGame(game, t);
  TBoard board = StartBoard(t);
  TDColor side = white;
  std::string error;
  if (!fen.empty() && !ReadFenStrict(t, fen, board.b, side, &error)) throw UsageError("unreadable FEN: " + error);
  PackBoard(board, game.StartBoard);
  game.Header.FirstMove = side;
  game.CurBoard = board;
  game.SideToMove = side;
  return game;
}

// One progress line; with showNodes, the search nodes so far follow the time.
void printInfo(const TSearchInfo& info, bool showNodes) {
  std::string nodes;
  if (showNodes) nodes = "  " + std::to_string(NodeCounter.load()) + "n";
  std::printf("depth %s%s  %s  %ss%s  %s  %s\n", info.Depth.c_str(), info.DepthProgress.c_str(), info.Speed.c_str(),
              info.Time.c_str(), nodes.c_str(), EvalText(info.Eval).c_str(), info.PV.c_str());
  std::fflush(stdout);
}

// One root move as --all lists it.
struct RootLine {
  std::string move, value, line;
  bool asGoodAsFirst;
};

std::vector<RootLine> rootLines(const TSearchInfo& info, TypeOfGame t) {
  std::vector<RootLine> lines;
  for (int i = 0; i < info.TotalMoves; ++i) {
    const TRootMoveInfo& m = info.Moves[i];
    lines.push_back({MoveToText(m.PV.Mvs[1], t, kNotationFull, "x"), EvalText(m.Eval), m.PVs, m.AsGoodAsFirst});
  }
  return lines;
}

void onInterrupt(int) { StopSearch.store(1); }

int runAnalyse(Args& args) {
  const std::string fen = args.option("fen");
  const std::string engineFile = args.option("engine");
  const std::string ed = args.option("ed");
  const bool hasDepth = args.hasOption("depth"), hasTime = args.hasOption("time");
  if (hasDepth && hasTime) throw UsageError("give --depth or --time, not both");
  const long depth = args.intOption("depth", 49, 5, 99);
  const int64_t centis = hasTime ? parseSeconds(args.option("time"), 0.01, 86400, "--time") : 0;
  const long threads = args.intOption("threads", 1, 1, 64);
  const long hashMb = args.intOption("hash", 64, 1, 16384);
  const bool all = args.flag("all");
  const bool mailbox = args.flag("mailbox");
  const bool classic = args.flag("classic");
  const bool showNodes = args.flag("show-nodes");
  const long techniques = args.intOption("techniques", kTechDefault, 0, 0xFFFF);
  const TypeOfGame t = parseVariant(args.positionals(1, 1)[0]);
  if (!hasDepth && !hasTime) throw UsageError("give --depth N or --time SECONDS");

  init64masks();
  AllocateMainHash(static_cast<int>(hashMb));
  SearchSettings.ThreadsCount = static_cast<int>(threads);
  SearchSettings.Learning = false;
  SearchSettings.UseLearning = false;
  SearchSettings.Classic = classic;
  SearchSettings.Techniques = static_cast<unsigned>(techniques);
  if (IsBitboardVariant(t) && (!ed.empty() || std::filesystem::is_directory(programFolder() + "ED"))) {
    EdbSettings.ProgramFolder = programFolder();
    EdbSettings.EDPath = ed;
    InitEdbKeys();
    BuildSliceTable(t);
  }
  const TGame game = positionGame(t, fen);
  const TEngineParams params = variantEngine(t, engineFile, mailbox);
  {
    std::lock_guard<std::mutex> lock(EngineLock);
    SearchInfo.EngineType = params.Engine == 1 ? kEngineTypeBitboard : kEngineTypeMailbox;
    SearchInfo.EngineNm = params.EvalFunc.Name;
    SearchInfo.AnalyseAll = all;
  }
  std::printf("engine %s %s%s\n", params.Engine == 1 ? kEngineTypeBitboard : kEngineTypeMailbox,
              params.EvalFunc.Name.c_str(), params.Engine == 1 && !NewSearchFor(t) ? " (classic search)" : "");
  const int64_t limit = hasTime ? centis : 100000000;
  TEngine engine;
  std::signal(SIGINT, onInterrupt);
  if (!engine.Go(game, params, static_cast<uint8_t>(depth), true, limit, hasTime ? 2 * limit : 100000000)) {
    throw UsageError(EngineParamsProblem(params));
  }
  std::vector<RootLine> lines;
  auto show = [&](const TSearchInfo& info) {
    printInfo(info, showNodes);
    if (all) lines = rootLines(info, t);
  };
  while (engine.Running()) {
    TEngine::PollInfo(show);
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  engine.Wait();
  TEngine::PollInfo(show);
  std::signal(SIGINT, SIG_DFL);
  if (all) {
    // Every root move with its exact value and line, best first.
    std::printf("root moves (* as good as the first):\n");
    for (size_t i = 0; i < lines.size(); ++i) {
      std::printf("%3zu %c %-10s %8s  %s\n", i + 1, lines[i].asGoodAsFirst ? '*' : ' ', lines[i].move.c_str(),
                  lines[i].value.c_str(), lines[i].line.c_str());
    }
  }
  const TMove best = engine.BestMove();
  if (best.mv[0] == 0) {
    std::printf("bestmove (none)\n");
    return 0;
  }
  std::printf("bestmove %s\n", MoveToText(best, t, kNotationFull, "x").c_str());
  return 0;
}

// The benchmark positions: start positions and a few middle games and endings.
struct BenchPosition {
  TypeOfGame t;
  const char* fen;  // empty: the start position
};
const BenchPosition kBenchPositions[] = {
    {kRussian, ""},
    {kRussian, "W:Wa1,c1,e1,b2,d2,f2,c3,e3,g3,b4,f4,h4:Bb6,d6,f6,h6,a7,c7,e7,g7,b8,d8,f8,c5."},
    {kRussian, "W:WKa1,c3,e3,g3:Bb6,d6,Kh8,f8."},
    {kEnglish, ""},
    {kBrazilian, ""},
    {kItalian, ""},
    {kCzech, ""},
    {kThai, ""},
    {kInternational, ""},
    {kInternational, "W:W27,28,31,32,33,34,36,37,38,39,40,42,43,44,45,47,48:B3,4,6,7,8,9,11,12,13,14,15,16,17,19,22,24,25."},
    {kSpantsiretti, ""},
};

int runBench(Args& args) {
  const long depth = args.intOption("depth", 11, 5, 99);
  const long hashMb = args.intOption("hash", 16, 1, 16384);
  const bool classic = args.flag("classic");
  args.positionals(0, 0);
  init64masks();
  AllocateMainHash(static_cast<int>(hashMb));
  SearchSettings = TSearchSettings();
  SearchSettings.Classic = classic;
  SearchSettings.ThreadsCount = 1;
  SearchSettings.Learning = false;
  SearchSettings.UseLearning = false;
  uint64_t nodes = 0, evals = 0;
  double seconds = 0;
  for (const BenchPosition& b : kBenchPositions) {
    const TGame game = positionGame(b.t, b.fen);
    const TEngineParams params = variantEngine(b.t, std::string(), false);
    // Repeatable hash keys: the count depends only on the search.
    SeedHashKeys(20261212);
    GenerateHashKeys(MainHash);
    ClearHash(MainHash);
    NodeCounter = 0;
    TMove best;
    const auto start = std::chrono::steady_clock::now();
    SearchDriver(game, best, static_cast<uint8_t>(depth), true, params, 100000000, 100000000);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const uint64_t e = EvalCounter.load(), n = NodeCounter.load();
    std::printf("%-14s %-6s nodes %10llu  evals %10llu  %7.3f s  %s\n", std::string(VariantName(b.t)).c_str(),
                MoveToText(best, b.t, kNotationFull, "x").c_str(), static_cast<unsigned long long>(n),
                static_cast<unsigned long long>(e), s, EvalText(SearchInfo.Eval).c_str());
    std::fflush(stdout);
    nodes += n;
    evals += e;
    seconds += s;
  }
  std::printf("total: nodes %llu  evals %llu  time %.3f s  %.0f evals/s  %.0f nodes/s\n",
              static_cast<unsigned long long>(nodes), static_cast<unsigned long long>(evals), seconds,
              seconds > 0 ? static_cast<double>(evals) / seconds : 0.0,
              seconds > 0 ? static_cast<double>(nodes) / seconds : 0.0);
  std::printf("bench: %llu\n", static_cast<unsigned long long>(nodes));
  return 0;
}

const CommandRegistrar benchCommand(
    "bench", "bench [--depth N] [--hash MB] [--classic]",
    "Fixed searches of a set of positions of several variants, with repeatable hash\n"
    "keys and an empty table for each; prints nodes, evaluations and time per position,\n"
    "and the node signature \"bench: N\" that stays the same while the search does not\n"
    "change. The variants the newer search serves are searched with it unless\n"
    "--classic is given (then every position uses the classic search, whose signature\n"
    "stays that of the search as first built).\n"
    "\n"
    "example:\n"
    "  veltra-cli bench --depth 9\n",
    runBench);

const CommandRegistrar analyseCommand(
    "analyse",
    "analyse VARIANT [--fen TEXT] (--depth N | --time SECONDS) [--engine FILE] [--threads N] [--all] [--mailbox]\n"
    "        [--hash MB] [--ed DIR] [--classic] [--techniques BITS] [--show-nodes]",
    "Searches a position (the start position without --fen) and prints each finished\n"
    "depth as the window shows it: depth, speed, time, value and the principal\n"
    "variation; then \"bestmove\". Values are in units of one man (1.00); x5 is a win in\n"
    "5 moves, -x5 a loss in 5 (see the README). The engine file is the variant's file of\n"
    "the program folder (EvalFunc/VARIANT/) unless --engine FILE is given; --mailbox\n"
    "searches with the smaller engine. --all searches every root move fully and ends\n"
    "with a list of every root move, best first, with its value and line (* marks the\n"
    "moves as good as the first). Ctrl+C stops the search and prints the best move so far.\n"
    "--classic searches with the classic search (docs/search.md); --threads N searches\n"
    "with N threads that share the table. --techniques BITS chooses the newer search's\n"
    "techniques by their bits (docs/search.md); --show-nodes adds the search nodes so far\n"
    "after the time (\"1234567n\"), a measure of work that the machine's load does not change.\n"
    "\n"
    "examples:\n"
    "  veltra-cli analyse russian --depth 12\n"
    "  veltra-cli analyse international --fen \"W:W31,32,33:B18,19.\" --time 0.5\n",
    runAnalyse);

}  // namespace
}  // namespace veltra::cli
