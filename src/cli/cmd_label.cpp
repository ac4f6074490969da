// Labelling training positions with the value of a deeper search: the
// teacher's scores that `tune --teacher L` blends with the game results.
#include <cstdio>
#include <fstream>
#include <mutex>

#include "cli/cli.h"
#include "cli/tune_input.h"
#include "engine/driver.h"
#include "engine/search/hash.h"
#include "engine/search/search.h"

namespace veltra::cli {
namespace {

// The value of a fixed-depth search of a position with W to move, for W;
// false when W has no move.
bool searchScore(const TTunePosition& p, TypeOfGame t, const TEngineParams& params, uint8_t depth, int32_t& score) {
  TGame game;
  ClearGame(game, t);
  TBoard board{};
  Bit64toBoard(p.pos, board.b, t);
  PackBoard(board, game.StartBoard);
  game.Header.FirstMove = white;
  game.CurBoard = board;
  game.SideToMove = white;
  TMove best;
  SearchDriver(game, best, depth, true, params, 100000000, 100000000);
  if (best.mv[0] == 0) return false;
  std::lock_guard<std::mutex> lock(EngineLock);
  score = SearchInfo.Eval.min;
  return true;
}

int runLabel(Args& args) {
  const std::string variantText = args.option("variant");
  if (variantText.empty()) throw UsageError("give --variant V");
  const TypeOfGame t = parseVariant(variantText);
  if (!IsBitboardVariant(t)) throw UsageError("label needs a variant of the bitboard engine");
  const std::string engineFile = args.option("engine"), outFile = args.option("out");
  if (engineFile.empty() || outFile.empty()) throw UsageError("give --engine F.eng and --out FILE");
  const long depth = args.intOption("depth", 9, 5, 99);
  const long every = args.intOption("every", 1, 1, 1000000);
  const long hashMb = args.intOption("hash", 16, 1, 16384);
  const int skipPlies = static_cast<int>(args.intOption("skip-plies", 10, 0, 1000));
  const TShard shard = shardOption(args);
  std::vector<std::string> gameFiles, positionFiles;
  while (args.hasOption("games")) gameFiles.push_back(args.option("games"));
  while (args.hasOption("positions")) positionFiles.push_back(args.option("positions"));
  args.positionals(0, 0);
  if (gameFiles.empty() && positionFiles.empty()) throw UsageError("give --games FILE or --positions FILE");
  requireInputFile(engineFile, "engine file");
  requireOutputFile(outFile, "positions file");

  init64masks();
  SeedHashKeys(20261212);  // the same labels in every run and part
  AllocateMainHash(static_cast<int>(hashMb));
  SearchSettings.ThreadsCount = 1;
  SearchSettings.UseLearning = false;
  SearchSettings.Learning = false;
  SearchSettings.HashReplace = true;  // entries of one position help the next of its game
  TEngineParams params;
  params.Engine = 1;
  std::string error;
  const EngineReadStatus status = ReadEngine(engineFile, params.EvalFunc, &error);
  if (status == EngineReadStatus::Missing) throw UsageError("no engine file " + engineFile);
  if (status == EngineReadStatus::Bad) throw UsageError(error);

  std::vector<TTunePosition> positions;
  uint32_t gameNumber = 0;
  for (const std::string& f : gameFiles) readGames(f, t, skipPlies, gameNumber, positions);
  for (const std::string& f : positionFiles) readPositions(f, t, gameNumber, positions);

  // Written line by line, so an interrupted run keeps what it labelled.
  std::ofstream out(outFile, std::ios::binary | std::ios::trunc);
  if (!out) throw WorkError("cannot write " + outFile);
  // The games in their order: a part (--shard) labels the positions of its
  // share of them, and the table is cleared at each game, so a label does
  // not depend on how the work was shared out.
  long games = 0;
  for (size_t i = 0; i < positions.size(); ++i) games += i == 0 || positions[i].game != positions[i - 1].game;
  const long firstGame = shard.First(games), endGame = shard.End(games);
  long gameIndex = -1;
  size_t written = 0;
  for (size_t i = 0; i < positions.size(); ++i) {
    if (i == 0 || positions[i].game != positions[i - 1].game) {
      ++gameIndex;
      if (gameIndex >= firstGame && gameIndex < endGame) ClearHash(MainHash);
    }
    if (i % static_cast<size_t>(every) != 0 || gameIndex < firstGame || gameIndex >= endGame) continue;
    TTunePosition p = positions[i];
    if (!searchScore(p, t, params, static_cast<uint8_t>(depth), p.score)) continue;
    p.scored = true;
    out << TunePositionLine(p, t) << '\n';
    if (++written % 1000 == 0) {
      out.flush();
      std::printf("%zu positions labelled\n", written);
      std::fflush(stdout);
    }
  }
  out.flush();
  if (!out) throw WorkError("cannot write " + outFile);
  std::printf("%zu positions labelled (depth %ld) in %s\n", written, depth, outFile.c_str());
  return 0;
}

const CommandRegistrar labelCommand(
    "label",
    "label --variant V (--games FILE | --positions FILE)... --engine F.eng --out FILE [--depth D]\n"
    "      [--every N] [--skip-plies N] [--hash MB] [--shard K/N]",
    "Writes the training positions of the games (as `tune` takes them) or of positions\n"
    "files to a positions file, each line \"GAME RESULT FEN SCORE\" with the value of a\n"
    "search of the position to --depth D (default 9) with F.eng, in hundredths of a man\n"
    "for the side to move. `tune --teacher L` blends these scores with the results.\n"
    "--every N labels only every N-th position (default 1). Lines are written as they\n"
    "are labelled, so an interrupted run keeps its work. --shard K/N labels only the\n"
    "positions of the K-th of N equal parts of the games; the parts' files joined with\n"
    "`cat` (in the order of K) are the file of the whole run.\n"
    "\n"
    "example:\n"
    "  veltra-cli label --variant russian --games russian-selfplay.pdn \\\n"
    "      --engine build/bin/EvalFunc/Russian/Russian.eng --depth 9 --out russian-d9.txt\n",
    runLabel);

}  // namespace
}  // namespace veltra::cli
