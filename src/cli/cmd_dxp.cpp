// veltra-cli dxp: engine games against another program over DXP (TCP), as
// the initiator (--connect) or the follower (--listen), saved as PDN.
#include <cstdio>

#include "app/dxp.h"
#include "app/files.h"
#include "cli/cli.h"
#include "engine/driver.h"
#include "engine/hub/hub_engine.h"
#include "engine/search/hash.h"
#include "engine/search/search.h"
#include "game/pdn_writer.h"

namespace veltra::cli {
namespace {

int runDxp(Args& args) {
  const std::string listen = args.option("listen"), connect = args.option("connect");
  if (listen.empty() == connect.empty()) throw UsageError("give --listen PORT or --connect HOST:PORT");
  const std::string engineFile = args.option("engine");
  const bool hasTime = args.hasOption("time");
  const int64_t moveCentis = hasTime ? parseSeconds(args.option("time"), 0.01, 3600, "--time") : 0;
  const long minutes = args.intOption("minutes", 10, 1, 999);
  const long moves = args.intOption("moves", 0, 0, 999);
  const long games = args.intOption("games", 1, 1, 10000);
  const long waitSeconds = args.intOption("wait", 600, 1, 86400);
  const long hashMb = args.intOption("hash", 64, 1, 16384);
  const std::string pdnFile = args.option("pdn");
  const std::string name = args.option("name", "Veltra");
  args.positionals(0, 0);
  std::string saved;
  if (!pdnFile.empty()) {
    requireOutputFile(pdnFile, "PDN file");
    if (FileExists(pdnFile) && !ReadFileBounded(pdnFile, 256u << 20, saved)) throw UsageError("cannot read " + pdnFile);
  }
  int port = 0;
  std::string host;
  if (!listen.empty()) {
    port = static_cast<int>(parseInt(listen, 0, 65535, "--listen"));
  } else {
    const size_t colon = connect.rfind(':');
    if (colon == std::string::npos || colon == 0) throw UsageError("--connect takes HOST:PORT");
    host = connect.substr(0, colon);
    port = static_cast<int>(parseInt(connect.substr(colon + 1), 1, 65535, "--connect port"));
  }

  init64masks();
  AllocateMainHash(static_cast<int>(hashMb));
  SearchSettings.ThreadsCount = 1;
  SearchSettings.UseLearning = false;
  SearchSettings.Learning = false;
  SearchSettings.HashReplace = false;
  const TEngineParams params = variantEngine(kInternational, engineFile, false);

  dxp::TPlayer player;
  player.name = name;
  player.think = [&](const TGame& game, double secondsLeft, TMove& move) {
    hub::TMoveBudget budget = hub::MoveTimeBudget(1);
    if (hasTime) budget = {moveCentis, moveCentis};
    else if (secondsLeft > 0) budget = hub::ClockBudget(secondsLeft, 0, 0);
    move = TMove();
    SearchDriver(game, move, 99, false, params, budget.maximum, 2 * budget.target);
    return move.mv[0] != 0;
  };
  player.note = [](const std::string& text) { std::printf("peer: %s\n", text.c_str()); };

  std::string error;
  std::unique_ptr<TMessageChannel> channel;
  if (!listen.empty()) {
    int bound = 0;
    const int listener = TcpListen(port, args.flag("any-address"), &bound, &error);
    if (listener < 0) throw WorkError(error);
    std::printf("listening on port %d\n", bound);
    std::fflush(stdout);
    channel = TcpAccept(listener, static_cast<int>(waitSeconds * 1000), dxp::kMaxMessage, &error);
  } else {
    channel = TcpConnect(host, port, dxp::kMaxMessage, &error);
  }
  if (!channel) throw WorkError(error);

  const int timeoutMs = static_cast<int>(waitSeconds * 1000);
  for (long g = 0; listen.empty() ? g < games : true; ++g) {
    dxp::TGameRecord record;
    bool played;
    if (listen.empty()) {
      dxp::TGameRequest request;
      request.name = name;
      request.followerColor = g % 2 == 0 ? black : white;
      request.minutes = static_cast<int>(minutes);
      request.moves = static_cast<int>(moves);
      played = dxp::PlayAsInitiator(*channel, player, request, record, &error, timeoutMs);
    } else {
      played = dxp::PlayAsFollower(*channel, player, record, &error, timeoutMs);
      if (!played && error.empty()) break;  // the peer closed the connection between games
    }
    if (!played) throw WorkError(error);
    const char* result = record.code == kWhiteWon ? "1-0" : record.code == kBlackWon ? "0-1"
                         : record.code == kDrawn  ? "1/2-1/2"
                                                  : "*";
    std::printf("game %ld against %s (%s white): %s by %s after %zu plies\n", g + 1, record.opponent.c_str(),
                record.myColor == white ? "Veltra" : "the peer", result, record.reason.c_str(),
                GamePath(record.game).size());
    std::fflush(stdout);
    if (!pdnFile.empty()) {
      TGame& game = record.game;
      game.WhiteName = record.myColor == white ? name : record.opponent;
      game.BlackName = record.myColor == white ? record.opponent : name;
      game.Tournament = "veltra-cli dxp";
      game.Header.Round = static_cast<int32_t>(g + 1);
      game.Header.Result = static_cast<uint8_t>(record.code);
      WritePdnGame(game, saved);
      if (!WriteFileAtomic(pdnFile, saved)) throw WorkError("cannot write " + pdnFile);
    }
    if (record.peerStops) break;
  }
  return 0;
}

const CommandRegistrar dxpCommand(
    "dxp",
    "dxp (--listen PORT [--any-address] | --connect HOST:PORT) [--engine FILE] [--time SECONDS]\n"
    "      [--minutes M] [--moves N] [--games N] [--pdn FILE] [--name NAME] [--wait SECONDS] [--hash MB]",
    "International games against another draughts program over DXP (DamExchange, TCP).\n"
    "--listen PORT waits for one connection (on 127.0.0.1, or on every address with\n"
    "--any-address; port 0 takes a free port, printed as \"listening on port N\") and plays\n"
    "the games the peer asks for, until it closes the connection. --connect HOST:PORT asks\n"
    "for --games N games (alternating colours, Veltra White first) of --minutes M per side\n"
    "and --moves N moves (0: no limit). The engine plays with its parameter file\n"
    "(--engine FILE, else the one the settings name), thinking --time SECONDS per move or\n"
    "else sharing out its clock. Games end by the rules of the game window; a peer that\n"
    "breaks the protocol, sends an illegal move or is silent for --wait SECONDS ends the\n"
    "command with an error. --pdn FILE saves every game as it ends.\n"
    "\n"
    "example:\n"
    "  veltra-cli dxp --listen 27531 --pdn games.pdn\n"
    "  veltra-cli dxp --connect 127.0.0.1:27531 --games 2 --minutes 5\n",
    runDxp);

}  // namespace
}  // namespace veltra::cli
