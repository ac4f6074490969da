// Self-play games for training data: one engine parameter set plays both
// sides at a fixed depth from varied openings (a few random legal plies from
// the start), and every game is appended to a PDN file as it ends. The tuner
// (`veltra-cli tune`) reads the positions of these games.
#include <cstdio>
#include <fstream>
#include <random>

#include "app/result_rules.h"
#include "cli/cli.h"
#include "engine/driver.h"
#include "engine/search/hash.h"
#include "engine/search/search.h"
#include "game/pdn_writer.h"
#include "rules/movegen.h"

namespace veltra::cli {
namespace {

// A game stops as a draw after this many plies; the draw rules end real
// games long before.
constexpr int kMaxPlies = 600;

// A new game from the start position with `plies` random legal moves played;
// fewer when a side runs out of moves.
TGame randomStartGame(TypeOfGame t, int plies, std::mt19937& rng) {
  TGame game;
  ClearGame(game, t);
  PackBoard(StartBoard(t), game.StartBoard);
  game.Header.FirstMove = white;
  GoToNode(game, 0);
  TMoveListBuffer buffer;
  for (int i = 0; i < plies; ++i) {
    int count = 0;
    TBoard board = game.CurBoard;
    GenerateMoves(board, game.SideToMove, buffer.list(), t, count);
    if (count == 0) break;
    const int32_t node = AddMove(game, buffer.list()[rng() % count], game.CurMovPos);
    if (node == 0) break;
    GoToNode(game, node);
  }
  return game;
}

// Plays the game to its end at the given depth; returns the result code.
int playOut(TGame& game, const TEngineParams& params, uint8_t depth) {
  for (int ply = 0; ply < kMaxPlies; ++ply) {
    const int code = GameEndCode(game);
    if (code != kGameGoesOn) return code;
    TMove best;
    SearchDriver(game, best, depth, false, params, 100000000, 100000000);
    const int32_t node = best.mv[0] == 0 ? 0 : AddMove(game, best, game.CurMovPos);
    if (node == 0) return game.SideToMove == white ? kBlackWon : kWhiteWon;
    GoToNode(game, node);
  }
  return kDrawn;
}

int runSelfplay(Args& args) {
  const std::string variantText = args.option("variant");
  if (variantText.empty()) throw UsageError("give --variant V");
  const TypeOfGame t = parseVariant(variantText);
  if (!IsBitboardVariant(t)) throw UsageError("selfplay needs a variant of the bitboard engine");
  const long games = args.intOption("games", 100, 1, 1000000);
  const long depth = args.intOption("depth", 6, 1, 99);
  const long randomPlies = args.intOption("random-plies", 8, 0, 40);
  const long seed = args.intOption("seed", 1, 0, 2000000000);
  const long hashMb = args.intOption("hash", 16, 1, 16384);
  const std::string pdnFile = args.option("pdn");
  const TShard shard = shardOption(args);
  if (pdnFile.empty()) throw UsageError("give --pdn FILE");
  const auto files = args.positionals(1, 1);
  requireInputFile(files[0], "engine file");
  requireOutputFile(pdnFile, "PDN file");

  init64masks();
  SeedHashKeys(static_cast<uint64_t>(seed));  // the same games in every run and part
  AllocateMainHash(static_cast<int>(hashMb));
  SearchSettings.ThreadsCount = 1;
  SearchSettings.UseLearning = false;
  SearchSettings.Learning = false;
  SearchSettings.HashReplace = false;  // the classic search starts every move with an empty table
  TEngineParams params;
  params.Engine = 1;
  std::string error;
  const EngineReadStatus status = ReadEngine(files[0], params.EvalFunc, &error);
  if (status == EngineReadStatus::Missing) throw UsageError("no engine file " + files[0]);
  if (status == EngineReadStatus::Bad) throw UsageError(error);

  // Games are appended one by one, so an interrupted run keeps every game
  // that ended.
  std::ofstream out(pdnFile, std::ios::binary | std::ios::app);
  if (!out) throw WorkError("cannot write " + pdnFile);
  std::mt19937 rng(static_cast<uint32_t>(seed));
  int counts[4] = {0, 0, 0, 0};
  for (long g = 0; g < games; ++g) {
    // Between 2 and --random-plies random plies (0 keeps the start position).
    const int plies = randomPlies < 2 ? static_cast<int>(randomPlies)
                                      : 2 + static_cast<int>(rng() % static_cast<uint32_t>(randomPlies - 1));
    TGame game = randomStartGame(t, plies, rng);
    // Every game's opening is drawn, so a part plays the games of the whole run.
    if (g < shard.First(games) || g >= shard.End(games)) continue;
    // Each game starts with an empty table: its moves do not depend on the
    // games before it, whichever part plays it.
    ClearHash(MainHash);
    const int code = playOut(game, params, static_cast<uint8_t>(depth));
    ++counts[code];
    game.WhiteName = game.BlackName = params.EvalFunc.Name;
    game.Tournament = "veltra-cli selfplay depth " + std::to_string(depth);
    game.Header.Round = static_cast<int32_t>(g + 1);
    game.Header.Result = static_cast<uint8_t>(code);
    std::string text;
    WritePdnGame(game, text);
    out << text;
    out.flush();
    if (!out) throw WorkError("cannot write " + pdnFile);
  }
  std::printf("%ld games: %d white wins, %d black wins, %d draws\n", shard.End(games) - shard.First(games),
              counts[kWhiteWon], counts[kBlackWon], counts[kDrawn]);
  return 0;
}

const CommandRegistrar selfplayCommand(
    "selfplay",
    "selfplay ENGINE.eng --variant V --pdn FILE [--games N] [--depth D] [--random-plies N] [--seed S] [--hash MB]\n"
    "         [--shard K/N]",
    "One engine parameter file plays both sides of --games N games (default 100), each\n"
    "move searched to --depth D (default 6). Each game starts with between 2 and\n"
    "--random-plies N (default 8) random legal plies from the start position, drawn\n"
    "from --seed S, so the games differ. The games end by the rules of the game window\n"
    "and are appended to the PDN file one by one, with their results: training data\n"
    "for `tune`. --shard K/N plays only the K-th of N equal parts of the games (the\n"
    "same games as in the whole run, numbered as there); the parts' PDN files joined\n"
    "with `cat` hold the games of the whole run.\n"
    "\n"
    "example:\n"
    "  veltra-cli selfplay build/bin/EvalFunc/Russian/Russian.eng --variant russian \\\n"
    "      --games 2000 --depth 6 --seed 7 --pdn russian-selfplay.pdn\n",
    runSelfplay);

}  // namespace
}  // namespace veltra::cli
