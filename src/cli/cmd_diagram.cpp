// Diagram command: a position, or a game's main line, as GIF pictures.
#include <cstdio>

#include "app/diagram.h"
#include "app/settings.h"
#include "cli/cli.h"
#include "cli/pdn_input.h"
#include "game/html_writer.h"
#include "rules/position_text.h"

namespace veltra::cli {
namespace {

// Game `number` (from 1) of a PDN file; UsageError when the file holds fewer.
TGame pdnGame(const std::string& arg, long number, TypeOfGame variant) {
  const std::string path = pdnInputPath(arg);
  TPdnFileReader reader;
  openPdnInput(reader, path);
  TGame game;
  for (long n = 1; n <= number; ++n) {
    if (!ReadNextPdnGame(reader, game, variant)) {
      throw UsageError(arg + " holds " + std::to_string(n - 1) + " games, no game " + std::to_string(number));
    }
  }
  return game;
}

int runDiagram(Args& args) {
  programSettings();
  const std::string gif = args.option("gif");
  const std::string fen = args.option("fen");
  const std::string v = args.option("variant");
  const std::string pdn = args.option("pdn");
  const long gameNumber = args.intOption("game", 1, 1, INT32_MAX);
  const long size = args.intOption("size", DiagramSize, kMinDiagramSize, kMaxDiagramSize);
  const bool reversed = args.flag("reversed");
  const bool mainLine = args.flag("main-line");
  args.positionals(0, 0);
  if (gif.empty()) throw UsageError("--gif FILE is needed");
  if (!fen.empty() && !pdn.empty()) throw UsageError("give --fen or --pdn, not both");
  if (mainLine && pdn.empty()) throw UsageError("--main-line needs --pdn");
  const TypeOfGame variant = v.empty() ? static_cast<TypeOfGame>(Settings.TypeOfGame) : parseVariant(v);
  const std::string path = GifExportPath(gif);
  requireOutputFile(path, "GIF file");
  std::string error;
  if (!pdn.empty()) {
    const TGame game = pdnGame(pdn, gameNumber, variant);
    if (mainLine) {
      const int written = ExportMainLineGif(game, gif, reversed, static_cast<int>(size), error);
      if (!error.empty()) throw WorkError(error);
      std::printf("%d pictures written: %s to %s\n", written, MainLineGifName(path.substr(0, path.size() - 4), 1).c_str(),
                  MainLineGifName(path.substr(0, path.size() - 4), written).c_str());
      return 0;
    }
    if (!ExportDiagramGif(GameStartBoard(game).b, game.Header.TypeOfGame, reversed, static_cast<int>(size), path, error))
      throw WorkError(error);
  } else {
    TBoard board = StartBoard(variant);
    TDColor side = white;
    if (!fen.empty() && !ReadFenStrict(variant, fen, board.b, side, &error)) throw UsageError("unreadable FEN: " + error);
    if (!ExportDiagramGif(board.b, variant, reversed, static_cast<int>(size), path, error)) throw WorkError(error);
  }
  std::printf("%s: %ld x %ld pixels\n", path.c_str(), size, size);
  return 0;
}

const CommandRegistrar kDiagram(
    "diagram",
    "diagram --gif FILE [--variant V] [--fen F] [--size N] [--reversed]\n"
    "diagram --gif FILE --pdn GAMES.pdn [--game N] [--main-line] [--size N] [--reversed]",
    "Writes a GIF picture of a position drawn as the program draws its board, with the square\n"
    "colours and piece pictures of the settings; the extension of FILE becomes .gif.\n"
    "  --fen F       the position (default: the start position of --variant).\n"
    "  --pdn FILE    the start position of game N (--game, default 1) of a PDN file;\n"
    "                with --main-line one picture per position of its main line:\n"
    "                FILE_001.gif (the start), FILE_002.gif, ...\n"
    "  --size N      picture side in pixels, 115..920 (default 230).\n"
    "  --reversed    the board turned, White's side at the top.\n"
    "\n"
    "examples:\n"
    "  veltra-cli diagram --gif start.gif --variant international --size 400\n"
    "  veltra-cli diagram --gif game --pdn games.pdn --game 3 --main-line\n",
    runDiagram);

}  // namespace
}  // namespace veltra::cli
