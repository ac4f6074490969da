// Engine matches: two engine parameter sets play each other from a list of
// start positions, both colours from each, under the end-of-game rules of the
// game window. The tool the shipped parameter sets are tuned with.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <regex>
#include <set>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/files.h"
#include "app/result_rules.h"
#include "cli/cli.h"
#include "engine/driver.h"
#include "engine/edb/edb.h"
#include "engine/hub/hub_client.h"
#include "engine/hub/hub_engine.h"
#include "engine/search/hash.h"
#include "engine/search/search.h"
#include "game/pdn_file.h"
#include "game/pdn_writer.h"
#include "platform/child_process.h"
#include "rules/movegen.h"
#include "rules/position_text.h"

namespace veltra::cli {
namespace {

// A game stops as a draw after this many plies; the draw rules end real
// games long before.
constexpr int kMaxPlies = 600;
// Openings files larger than this are refused.
constexpr uintmax_t kMaxOpeningsFile = 64u << 20;

struct Opening {
  TBoard board;
  TDColor side = white;
  std::vector<TMove> moves;
};

struct Player {
  std::string label;  // "A" or "B"
  TEngineParams params;
  std::string name;                      // engine file or Hub command, for the PDN
  std::shared_ptr<hub::THubClient> hub;  // an external engine instead of the parameters
  bool drawRules = true;                 // the search scores repetitions and the move limit as draws
  bool classic = false;                  // the classic search (else the newer one where it serves)
  unsigned techniques = kTechDefault;    // the newer search's techniques
  int threads = 1;                       // search threads
  std::shared_ptr<THash> table;          // the player's own transposition table, kept for a game
};

TEngineParams loadEngine(TypeOfGame t, const std::string& path, bool mailbox) {
  TEngineParams params;
  params.Engine = (mailbox || !IsBitboardVariant(t)) ? 0 : 1;
  std::string error;
  const EngineReadStatus status = ReadEngine(path, params.EvalFunc, &error);
  if (status == EngineReadStatus::Missing) throw UsageError("no engine file " + path);
  if (status == EngineReadStatus::Bad) throw UsageError(error);
  return params;
}

// The main line of a game read from PDN.
Opening pdnOpening(const TGame& game) {
  Opening o{GameStartBoard(game), static_cast<TDColor>(game.Header.FirstMove & 1), {}};
  const auto kids = ChildLists(game);
  for (int32_t node = 0; node >= 0 && node < static_cast<int32_t>(kids.size()) && !kids[node].empty();) {
    int32_t next = kids[node].front();
    for (int32_t k : kids[node])
      if (game.Moves[k].main) next = k;
    o.moves.push_back(game.Moves[next]);
    node = next;
  }
  return o;
}

// The openings file: PDN games (when any line is a tag line) or FEN lines.
std::vector<Opening> readOpenings(const std::string& path, TypeOfGame t) {
  std::error_code ec;
  const uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec) throw UsageError("cannot read openings file " + path);
  if (size > kMaxOpeningsFile) throw UsageError("openings file too large: " + path);
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> lines;
  bool pdn = false;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    pdn = pdn || IsPdnTagLine(line);
    lines.push_back(line);
  }
  std::vector<Opening> openings;
  if (pdn) {
    TPdnFileReader reader;
    std::string error;
    if (!reader.Open(path, &error)) throw UsageError(error);
    for (TGame game; ReadNextPdnGame(reader, game, t);)
      if (game.Header.TypeOfGame == t) openings.push_back(pdnOpening(game));
  } else {
    for (size_t i = 0; i < lines.size(); ++i) {
      Opening o;
      o.board = StartBoard(t);
      std::string error;
      if (!ReadFenStrict(t, lines[i], o.board.b, o.side, &error))
        throw UsageError(path + " line " + std::to_string(i + 1) + ": " + error);
      openings.push_back(o);
    }
  }
  if (openings.empty()) throw UsageError("no openings of the variant in " + path);
  return openings;
}

// The start position followed by 2-4 random legal plies.
Opening randomOpening(TypeOfGame t, std::mt19937& rng) {
  Opening o{StartBoard(t), white, {}};
  TBoard board = o.board;
  TDColor side = white;
  TMoveListBuffer buffer;
  const int plies = 2 + static_cast<int>(rng() % 3);
  for (int i = 0; i < plies; ++i) {
    int count = 0;
    GenerateMoves(board, side, buffer.list(), t, count);
    if (count == 0) break;
    const TMove m = buffer.list()[rng() % count];
    o.moves.push_back(m);
    MakeMove(m, board, t);
    side = Opponent(side);
  }
  return o;
}

TGame openingGame(TypeOfGame t, const Opening& o) {
  TGame game;
  ClearGame(game, t);
  PackBoard(o.board, game.StartBoard);
  game.Header.FirstMove = o.side;
  GoToNode(game, 0);
  for (const TMove& m : o.moves) {
    const int32_t node = AddMove(game, m, game.CurMovPos);
    if (node == 0) break;
    GoToNode(game, node);
  }
  return game;
}

struct SearchLimits {
  uint64_t nodes = 0;  // nodes per move (0: no limit)
  uint8_t depth;
  int64_t maxTime, targetTime;
  double gameTime = 0, inc = 0;  // seconds per game (0: limits per move) and added before each move
  int adjudicate = 0;            // pieces ahead that decide a game (0: games are played out)
};

// The side that is `lead` or more pieces ahead with at least as many kings,
// in a position where the side to move has no capture; -1 for none.
int sideFarAhead(const TGame& game, int lead) {
  const TPieceCount c = CountPieces(game.CurBoard.b);
  TMoveList list;
  int count = 0;
  GenerateMoves(game.CurBoard, game.SideToMove, list, game.Header.TypeOfGame, count);
  if (count > 0 && list[0].lt > 0) return -1;
  if (c.whitePieces >= c.blackPieces + lead && c.whiteKings >= c.blackKings) return white;
  if (c.blackPieces >= c.whitePieces + lead && c.blackKings >= c.whiteKings) return black;
  return -1;
}

// One move of a player within the limits; false when the player gave none
// (with `reason`). `clock` is the player's time left under a game clock.
bool playerMove(const TGame& game, const Player& p, const SearchLimits& lim, double& clock, TMove& best,
                std::string& reason) {
  const auto start = std::chrono::steady_clock::now();
  int64_t maxTime = lim.maxTime, targetTime = lim.targetTime;
  if (lim.gameTime > 0) {
    clock += lim.inc;
    const hub::TMoveBudget b = hub::ClockBudget(clock, 0, lim.inc);
    maxTime = b.maximum;
    targetTime = 2 * b.target;
  }
  if (p.hub) {
    hub::THubSearch search;
    search.t = game.Header.TypeOfGame;
    search.start = GameStartBoard(game);
    search.side = static_cast<TDColor>(game.Header.FirstMove & 1);
    for (int32_t node : GamePath(game)) search.moves.push_back(game.Moves[node]);
    char level[64];
    if (lim.gameTime > 0) {
      std::snprintf(level, sizeof level, "time=%.2f inc=%.2f", clock, lim.inc);
    } else if (lim.maxTime < 100000000) {
      std::snprintf(level, sizeof level, "move-time=%.2f", static_cast<double>(lim.maxTime) / 100);
    } else {
      std::snprintf(level, sizeof level, "depth=%d", lim.depth);
    }
    search.level = level;
    // A per-move limit gets a generous grace before the engine counts as hanging.
    const int timeout = lim.gameTime > 0 ? static_cast<int>(clock * 1000) + 5000
                        : lim.maxTime < 100000000 ? static_cast<int>(lim.maxTime * 30) + 10000
                                                  : 600000;
    std::string error;
    if (!p.hub->Search(search, best, &error, nullptr, nullptr, timeout)) {
      reason = p.label + ": " + error;
      return false;
    }
  } else {
    SearchSettings.DrawRules = p.drawRules;
    SearchSettings.Classic = p.classic;
    SearchSettings.Techniques = p.techniques;
    SearchSettings.ThreadsCount = p.threads;
    SearchNodeLimit = lim.nodes;
    NodeCounter = 0;
    // The player's own table is the main table while it searches.
    MainHash.Swap(*p.table);
    SearchDriver(game, best, lim.depth, false, p.params, maxTime, targetTime);
    MainHash.Swap(*p.table);
    SearchNodeLimit = 0;
    if (best.mv[0] == 0) {
      reason = "no move from the engine";
      return false;
    }
  }
  clock -= std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (lim.gameTime > 0 && clock < 0) {
    reason = "time forfeit";
    return false;
  }
  return true;
}

// Plays the game to its end; returns the result code and the reason.
// On a terminal a line on stderr follows the game move by move.
int playGame(TGame& game, const Player& side0, const Player& side1, const SearchLimits& lim, std::string& reason,
             long number, bool progress) {
  const bool terminal = progress && ::isatty(2);
  double clocks[2] = {lim.gameTime, lim.gameTime};
  for (const Player* p : {&side0, &side1}) {
    if (p->hub) p->hub->NewGame();
    if (p->table) ClearHash(*p->table);
  }
  int ahead = -1, aheadPlies = 0;  // the side far ahead, and in how many positions in a row
  for (int ply = 0;; ++ply) {
    if (terminal) std::fprintf(stderr, "\rgame %ld: ply %d ", number, ply + 1);
    const int code = GameEndCode(game);
    if (terminal && (code != kGameGoesOn || ply >= kMaxPlies)) std::fprintf(stderr, "\r%20s\r", "");
    if (code != kGameGoesOn) {
      reason = code == kDrawn ? (RepetitionRuleHolds(game) ? "repetition" : "move limit") : "no legal move";
      return code;
    }
    if (ply >= kMaxPlies) {
      reason = "ply limit";
      return kDrawn;
    }
    if (lim.adjudicate > 0) {
      // A lead that holds through a move of each side decides the game.
      const int side = sideFarAhead(game, lim.adjudicate);
      aheadPlies = side < 0 ? 0 : side == ahead ? aheadPlies + 1 : 1;
      ahead = side;
      if (aheadPlies >= 3) {
        if (terminal) std::fprintf(stderr, "\r%20s\r", "");
        reason = "adjudication";
        return ahead == white ? kWhiteWon : kBlackWon;
      }
    }
    const Player& p = game.SideToMove == white ? side0 : side1;
    TMove best;
    double& clock = game.SideToMove == white ? clocks[0] : clocks[1];
    const bool moved = playerMove(game, p, lim, clock, best, reason);
    const int32_t node = moved ? AddMove(game, best, game.CurMovPos) : 0;
    if (node == 0) {
      if (moved) reason = "no move from the engine";
      return game.SideToMove == white ? kBlackWon : kWhiteWon;
    }
    GoToNode(game, node);
  }
}

// Elo difference of a score fraction; infinite at 0 and 100%.
double eloOf(double score) {
  if (score <= 1e-9) return -INFINITY;
  if (score >= 1 - 1e-9) return INFINITY;
  return -400.0 * std::log10(1.0 / score - 1.0);
}

std::string eloText(double elo) {
  if (std::isinf(elo)) return elo > 0 ? "+inf" : "-inf";
  char text[32];
  const long rounded = std::lround(elo);
  std::snprintf(text, sizeof text, "%+ld", rounded);
  return rounded == 0 ? "0" : text;
}

// The last line: the results, the score, its Elo difference and the 95%
// interval of that difference. The interval is the Wilson score interval of
// the score fraction, with the spread of the single results (1, 1/2, 0) in
// place of s(1 - s) so that draws narrow it: it stays honest for few games
// and for one-sided results, where a normal-approximation margin is 0 (2-0
// gives [-113, +inf]).
std::string summary(int wins, int losses, int draws) {
  const int n = wins + losses + draws;
  if (n == 0) return "A: 0 wins, 0 losses, 0 draws, no games";
  const double s = (wins + 0.5 * draws) / n;
  const double var = (wins * (1 - s) * (1 - s) + losses * s * s + draws * (0.5 - s) * (0.5 - s)) / n;
  const double z = 1.959964, z2n = z * z / n;
  const double centre = (s + z2n / 2) / (1 + z2n);
  const double half = z * std::sqrt(var / n + z2n / (4.0 * n)) / (1 + z2n);
  char text[200];
  std::snprintf(text, sizeof text, "A: %d wins, %d losses, %d draws, score %.1f%%, elo %s, 95%% interval [%s, %s]", wins,
                losses, draws, 100 * s, eloText(eloOf(s)).c_str(), eloText(eloOf(centre - half)).c_str(),
                eloText(eloOf(centre + half)).c_str());
  return text;
}

const char* resultText(int code) { return code == kWhiteWon ? "1-0" : code == kBlackWon ? "0-1" : "1/2-1/2"; }

// The material left at the end of a game, as "2m1k-0m2k" (White's first).
std::string materialText(const TPieceCount& c) {
  return std::to_string(c.whiteMen) + "m" + std::to_string(c.whiteKings) + "k-" + std::to_string(c.blackMen) + "m" +
         std::to_string(c.blackKings) + "k";
}

// How the drawn games ended, each way with the number of them in which one
// side had a piece or more (a man or a king) over the other at the end:
// those are the won endings the engines did not convert.
struct DrawTally {
  static constexpr const char* kReasons[] = {"repetition", "move limit", "ply limit"};
  int count[3] = {0, 0, 0};
  int ahead[3] = {0, 0, 0};

  void add(const std::string& reason, const TPieceCount& c) {
    for (int i = 0; i < 3; ++i) {
      if (reason != kReasons[i]) continue;
      ++count[i];
      if (c.whitePieces != c.blackPieces) ++ahead[i];
    }
  }
  std::string text() const {
    std::string s = "draws:";
    for (int i = 0; i < 3; ++i) {
      s += (i ? ", " : " ") + std::to_string(count[i]) + " by " + kReasons[i] + " (" + std::to_string(ahead[i]) +
           " with a side a piece or more ahead)";
    }
    return s;
  }
};

// One game of the match as it ended.
struct GameRecord {
  int code = kDrawn;
  std::string reason;
  size_t plies = 0;
  TPieceCount material;
  std::string pdn;  // the game as PDN text (with --pdn)
};

// How a record travels from a match process to the one that reports: a
// header of plain fields, then the reason and the PDN text. Both ends are
// the same program, so the layout needs no conversion.
struct RecordHeader {
  int32_t kind;  // 0 a game, 1 a fault in the arguments, 2 a fault of the work
  int32_t code;
  int64_t game;
  uint64_t plies, reasonSize, pdnSize;
  TPieceCount material;
};

bool sendRecord(int fd, int kind, long game, const GameRecord& r) {
  RecordHeader h{};
  h.kind = kind;
  h.code = r.code;
  h.game = game;
  h.plies = r.plies;
  h.reasonSize = r.reason.size();
  h.pdnSize = r.pdn.size();
  h.material = r.material;
  std::string bytes(reinterpret_cast<const char *>(&h), sizeof h);
  bytes += r.reason;
  bytes += r.pdn;
  return WriteAllToFd(fd, bytes);
}

// Plays the games first..games - 1 in `jobs` processes, each with its own
// engines: process j plays the j-th opening from the first one's, then every
// jobs-th one after it (the games of each opening from `first` on). The games
// come back to `report` in their order, so the output is that of one process.
// `startHubs` starts the external engines of a process.
void playInProcesses(long first, long games, long jobs, const std::function<void()>& startHubs,
                     const std::function<GameRecord(long)>& play,
                     const std::function<void(long, const GameRecord&)>& report) {
  std::fflush(stdout);
  std::fflush(stderr);
  std::vector<pid_t> pids;
  std::vector<pollfd> fds;
  auto killAll = [&] {
    for (pid_t pid : pids) ::kill(pid, SIGTERM);
    for (pid_t pid : pids) ::waitpid(pid, nullptr, 0);
    for (const pollfd& p : fds)
      if (p.fd >= 0) ::close(p.fd);
  };
  for (long j = 0; j < jobs; ++j) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
      killAll();
      throw WorkError("cannot start the match processes");
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
      ::close(pipeFds[0]);
      ::close(pipeFds[1]);
      killAll();
      throw WorkError("cannot start the match processes");
    }
    if (pid == 0) {
      ::close(pipeFds[0]);
      for (const pollfd& p : fds) ::close(p.fd);
      try {
        startHubs();
        for (long g = first / 2 * 2 + 2 * j; g < games; g += 2 * jobs)
          for (long k = std::max(g, first); k < std::min(g + 2, games); ++k)
            if (!sendRecord(pipeFds[1], 0, k, play(k))) ::_exit(1);
      } catch (const UsageError& e) {
        GameRecord r;
        r.reason = e.what();
        sendRecord(pipeFds[1], 1, 0, r);
      } catch (const std::exception& e) {
        GameRecord r;
        r.reason = e.what();
        sendRecord(pipeFds[1], 2, 0, r);
      }
      ::close(pipeFds[1]);
      ::_exit(0);  // its Hub engines end as their input closes with it
    }
    ::close(pipeFds[1]);
    pids.push_back(pid);
    fds.push_back({pipeFds[0], POLLIN, 0});
  }

  std::vector<std::string> pending(static_cast<size_t>(jobs));
  std::map<long, GameRecord> finished;
  long next = first;
  int fault = 0;
  std::string faultText;
  try {
    for (long open = jobs; open > 0 && fault == 0;) {
      if (::poll(fds.data(), fds.size(), -1) < 0) {
        if (errno == EINTR) continue;
        break;
      }
      for (size_t j = 0; j < fds.size(); ++j) {
        if (fds[j].fd < 0 || fds[j].revents == 0) continue;
        char chunk[65536];
        const ssize_t n = ::read(fds[j].fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
          ::close(fds[j].fd);
          fds[j].fd = -1;
          --open;
          continue;
        }
        std::string& buffer = pending[j];
        buffer.append(chunk, static_cast<size_t>(n));
        RecordHeader h;
        while (buffer.size() >= sizeof h) {
          std::memcpy(&h, buffer.data(), sizeof h);
          const size_t size = sizeof h + h.reasonSize + h.pdnSize;
          if (buffer.size() < size) break;
          GameRecord r;
          r.code = h.code;
          r.plies = h.plies;
          r.material = h.material;
          r.reason = buffer.substr(sizeof h, h.reasonSize);
          r.pdn = buffer.substr(sizeof h + h.reasonSize, h.pdnSize);
          buffer.erase(0, size);
          if (h.kind != 0) {
            fault = h.kind;
            faultText = r.reason;
            break;
          }
          finished[h.game] = std::move(r);
        }
      }
      for (auto it = finished.find(next); it != finished.end(); it = finished.find(next)) {
        report(next, it->second);
        finished.erase(it);
        ++next;
      }
    }
  } catch (...) {  // a report that failed: the processes go with it
    killAll();
    throw;
  }
  killAll();
  if (fault == 1) throw UsageError(faultText);
  if (fault == 2) throw WorkError(faultText);
  if (next < games) throw WorkError("a match process ended after " + std::to_string(next) + " games");
}

// A Hub engine as player `label`, started and ready.
std::shared_ptr<hub::THubClient> startHub(const std::string& label, const std::string& command, TypeOfGame t) {
  if (t != kInternational && t != kFrisian) throw UsageError("Hub engines play International and Frisian only");
  auto client = std::make_shared<hub::THubClient>(MakePosixChildProcess());
  std::string error;
  std::vector<std::pair<std::string, std::string>> params;
  if (t == kFrisian) params.emplace_back("variant", "frisian");
  if (!client->Start(command, params, &error)) throw UsageError(label + ": " + error);
  return client;
}

int runMatch(Args& args) {
  const bool hasDepth = args.hasOption("depth"), hasTime = args.hasOption("time");
  const bool hasGameTime = args.hasOption("game-time"), hasNodeLimit = args.hasOption("nodes");
  if (hasDepth + hasTime + hasGameTime + hasNodeLimit > 1)
    throw UsageError("give one of --depth, --time, --game-time and --nodes");
  if (!hasDepth && !hasTime && !hasGameTime && !hasNodeLimit)
    throw UsageError("give --depth N, --time SECONDS, --game-time SECONDS or --nodes N");
  const std::string variantText = args.option("variant");
  if (variantText.empty()) throw UsageError("give --variant V");
  const TypeOfGame t = parseVariant(variantText);
  const long games = args.intOption("games", 2, 1, 100000);
  const long depth = args.intOption("depth", 99, 1, 99);
  const int64_t centis = hasTime ? parseSeconds(args.option("time"), 0.01, 3600, "--time") : 0;
  const int64_t gameCentis = hasGameTime ? parseSeconds(args.option("game-time"), 0.1, 360000, "--game-time") : 0;
  const int64_t incCentis = args.hasOption("inc") ? parseSeconds(args.option("inc"), 0.01, 3600, "--inc") : 0;
  const std::string pdnFile = args.option("pdn");
  const long seed = args.intOption("seed", 1, 0, 2000000000);
  const long hashMb = args.intOption("hash", 16, 1, 16384);
  const long adjudicate = args.intOption("adjudicate", 0, 1, 100);
  const long jobs = args.intOption("jobs", 1, 1, 64);
  const long fromGame = args.intOption("from", 1, 1, games) - 1;
  // A part (--shard K/N) plays its share of the opening pairs.
  const TShard shard = shardOption(args);
  const long pairs = (games + 1) / 2;
  const long first = std::max(fromGame, 2 * shard.First(pairs));
  const long end = std::min(games, 2 * shard.End(pairs));
  const std::string openingsFile = args.option("openings");
  const bool mailboxB = args.flag("mailbox-b");
  const bool noDrawRulesB = args.flag("no-draw-rules-b");
  const bool classic = args.flag("classic"), classicB = args.flag("classic-b");
  const long nodes = args.intOption("nodes", 0, 1000, 2000000000);
  const long techniquesA = args.intOption("techniques-a", kTechDefault, 0, 0xFFFF);
  const long techniquesB = args.intOption("techniques-b", kTechDefault, 0, 0xFFFF);
  const long threadsA = args.intOption("threads-a", 1, 1, 64);
  const std::string ed = args.option("ed");
  const std::string hubA = args.option("hub-a"), hubB = args.option("hub-b");
  const size_t fileCount = 2 - !hubA.empty() - !hubB.empty();
  const auto given = args.positionals(fileCount, fileCount);
  for (const std::string& f : given) requireInputFile(f, "engine file");
  std::vector<std::string> files(given.begin(), given.end());
  if (!hubA.empty()) files.insert(files.begin(), hubA);
  if (!hubB.empty()) files.push_back(hubB);
  if (!openingsFile.empty()) requireInputFile(openingsFile, "openings file");
  if (!ed.empty()) requireFolder(ed, "endgame database folder");
  std::string saved;  // the games of --pdn: the file's old content, then each game
  if (!pdnFile.empty()) {
    requireOutputFile(pdnFile, "PDN file");
    if (FileExists(pdnFile) && !ReadFileBounded(pdnFile, 256u << 20, saved)) throw UsageError("cannot read " + pdnFile);
  }

  init64masks();
  // Hash keys from the seed: a search limited by depth or nodes plays the
  // same moves in every run and in every part (--shard).
  SeedHashKeys(static_cast<uint64_t>(seed));
  AllocateMainHash(static_cast<int>(hashMb));
  SearchSettings.ThreadsCount = 1;
  SearchSettings.UseLearning = false;
  SearchSettings.Learning = false;
  SearchSettings.HashReplace = false;  // the classic search starts every move with an empty table
  if (IsBitboardVariant(t) && (!ed.empty() || std::filesystem::is_directory(programFolder() + "ED"))) {
    EdbSettings.ProgramFolder = programFolder();
    EdbSettings.EDPath = ed;
    InitEdbKeys();
    BuildSliceTable(t);
  }
  Player a, b;
  a.label = "A";
  a.params = hubA.empty() ? loadEngine(t, files[0], false) : TEngineParams();
  a.name = files[0];
  b.label = "B";
  b.params = hubB.empty() ? loadEngine(t, files[1], mailboxB) : TEngineParams();
  b.name = files[1];
  b.drawRules = !noDrawRulesB;
  a.classic = classic;
  b.classic = classic || classicB;
  a.techniques = static_cast<unsigned>(techniquesA);
  a.threads = static_cast<int>(threadsA);
  b.techniques = static_cast<unsigned>(techniquesB);
  for (Player* p : {&a, &b}) {
    p->table = std::make_shared<THash>();
    p->table->Allocate(MainHashSizeFor(static_cast<int>(hashMb)));
    p->table->Replace = MainHash.Replace;
  }
  if (!hubA.empty()) a.hub = startHub("A", hubA, t);
  if (!hubB.empty()) b.hub = startHub("B", hubB, t);
  auto kind = [t](const Player& p) {
    if (p.hub) return "Hub " + p.hub->Name();
    if (!p.params.Engine) return std::string(kEngineTypeMailbox);
    SearchSettings.Classic = p.classic;
    return std::string(kEngineTypeBitboard) + (NewSearchFor(t) ? "" : " (classic search)");
  };
  std::printf("A: %s %s\nB: %s %s\n", kind(a).c_str(), files[0].c_str(), kind(b).c_str(),
              mailboxB && hubB.empty() ? "" : files[1].c_str());
  const std::vector<Opening> fileOpenings = openingsFile.empty() ? std::vector<Opening>() : readOpenings(openingsFile, t);
  std::mt19937 rng(static_cast<uint32_t>(seed));
  const SearchLimits lim{hasNodeLimit ? static_cast<uint64_t>(nodes) : 0, static_cast<uint8_t>(hasDepth ? depth : 99),
                         hasTime ? centis : 100000000,
                         hasTime ? 2 * centis : 100000000, static_cast<double>(gameCentis) / 100,
                         static_cast<double>(incCentis) / 100, static_cast<int>(adjudicate)};
  // The openings first, so that the games do not depend on how they are shared
  // out.
  std::vector<Opening> openings;
  for (long pair = 0; pair < (games + 1) / 2; ++pair)
    openings.push_back(fileOpenings.empty() ? randomOpening(t, rng) : fileOpenings[pair % fileOpenings.size()]);
  // Each opening is played twice, A taking White first.
  auto play = [&](long g, bool progress) {
    const bool aWhite = g % 2 == 0;
    TGame game = openingGame(t, openings[g / 2]);
    GameRecord r;
    r.code = playGame(game, aWhite ? a : b, aWhite ? b : a, lim, r.reason, g + 1, progress);
    r.plies = GamePath(game).size();
    r.material = CountPieces(game.CurBoard.b);
    if (!pdnFile.empty()) {
      game.WhiteName = aWhite ? "A " + files[0] : "B " + files[1];
      game.BlackName = aWhite ? "B " + files[1] : "A " + files[0];
      game.Tournament = "veltra-cli match";
      game.Header.Round = static_cast<int32_t>(g + 1);
      game.Header.Result = static_cast<uint8_t>(r.code);
      WritePdnGame(game, r.pdn);
    }
    return r;
  };
  int wins = 0, losses = 0, draws = 0;
  DrawTally drawTally;
  auto report = [&](long g, const GameRecord& r) {
    const bool aWhite = g % 2 == 0;
    const int aCode = aWhite ? kWhiteWon : kBlackWon;
    (r.code == kDrawn ? draws : r.code == aCode ? wins : losses)++;
    if (r.code == kDrawn) drawTally.add(r.reason, r.material);
    std::printf(
        "game %ld (opening %ld, %s white): %s by %s after %zu plies, "
        "material %s; +%d -%d =%d\n",
        g + 1, g / 2 + 1, aWhite ? "A" : "B", resultText(r.code), r.reason.c_str(), r.plies,
        materialText(r.material).c_str(), wins, losses, draws);
    std::fflush(stdout);
    if (!pdnFile.empty()) {
      // Every game is on disk as soon as it is reported; the file is replaced
      // whole.
      saved += r.pdn;
      if (!WriteFileAtomic(pdnFile, saved)) throw WorkError("cannot write " + pdnFile);
    }
  };
  if (jobs == 1) {
    for (long g = first; g < end; ++g) report(g, play(g, true));
  } else {
    // Each process starts engines of its own.
    a.hub.reset();
    b.hub.reset();
    auto startHubs = [&] {
      if (!hubA.empty()) a.hub = startHub("A", hubA, t);
      if (!hubB.empty()) b.hub = startHub("B", hubB, t);
    };
    if (first < end) playInProcesses(
        first, end, jobs, startHubs, [&](long g) { return play(g, false); }, report);
  }
  std::printf("%s\n%s\n", drawTally.text().c_str(), summary(wins, losses, draws).c_str());
  return 0;
}

const CommandRegistrar matchCommand(
    "match",
    "match A.eng B.eng --variant V --games N (--depth D | --time SECONDS | --game-time SECONDS [--inc S] |\n"
    "      --nodes N) [--openings FILE] [--pdn FILE] [--mailbox-b] [--no-draw-rules-b] [--classic] [--classic-b]\n"
    "      [--techniques-a BITS] [--techniques-b BITS] [--threads-a N] [--seed S] [--hash MB] [--ed DIR]\n"
    "      [--hub-a CMD] [--hub-b CMD] [--adjudicate N] [--jobs N] [--from N] [--shard K/N]",
    "Two engine parameter files play each other. Each opening is played twice, A taking\n"
    "White first; openings come from --openings FILE (PDN games, whose main lines are\n"
    "played, or one FEN per line) or are 2-4 random moves from the start. Each move is\n"
    "searched to --depth D, for --time SECONDS (decimals allowed, e.g. 0.5) or to --nodes N\n"
    "search nodes (the same work whatever the load of the machine). The games\n"
    "end by the rules of the game window (no legal move, repetition, move limit).\n"
    "A line is printed as each game ends, with its result, length and the material left\n"
    "(White's men and kings first). Then the drawn games are counted by how they ended,\n"
    "each way with those where one side was a piece or more ahead at the end; the last\n"
    "line gives the score, the Elo difference and its 95% interval. --pdn FILE saves every\n"
    "game as it ends (after what the file already holds). --mailbox-b lets B play with\n"
    "the smaller engine; --no-draw-rules-b lets B search without seeing repetitions and\n"
    "the move limit as draws. --classic lets both sides search with the classic search,\n"
    "--classic-b only B (the newer search against the classic one with the same file);\n"
    "--techniques-a/-b BITS choose the newer search's techniques by their bits\n"
    "(docs/search.md). --threads-a N lets A search with N threads (B searches with one).\n"
    "Each side keeps a transposition table of its own (--hash MB each)\n"
    "for the whole game. Endgame databases are used from --ed DIR, else from ED in\n"
    "the program folder when it exists. --hub-a CMD / --hub-b CMD let an external engine play that side\n"
    "through the Hub protocol (International and Frisian; either version of the protocol,\n"
    "told apart by the engine's first answer): CMD is its command line, and\n"
    "its engine file is left out of the arguments. --game-time SECONDS gives each side a\n"
    "clock for the whole game (--inc S added before each move); running out loses.\n"
    "--adjudicate N ends a game as won for a side that is N or more pieces ahead, with\n"
    "at least as many kings, in three positions in a row where the side to move has no\n"
    "capture (to shorten matches whose lost games would be played to the end).\n"
    "--jobs N plays the games in N processes at once, each with its own engines (and its\n"
    "own --hash); the games and the lines are those of one process, in the same order.\n"
    "--from N starts at game N: the openings before it are drawn but not played, so a\n"
    "match that was stopped goes on with the games it had not played (the score is of\n"
    "the games played). --shard K/N plays only the K-th of N equal parts of the opening\n"
    "pairs (the games of the whole match, numbered as there), for runs spread over\n"
    "several machines; `match-merge` adds up the parts' outputs.\n"
    "\n"
    "example:\n"
    "  veltra-cli match new.eng build/bin/EvalFunc/Russian/Russian.eng --variant russian \\\n"
    "      --games 20 --time 0.5 --pdn match.pdn\n",
    runMatch);

// Adds up the outputs of the parts of a match (--shard, --from): every game
// line counts once, by its number; the tally and the score line follow as
// one run prints them.
int runMatchMerge(Args& args) {
  const auto files = args.positionals(1, 100000);
  static const std::regex line(
      R"(^game (\d+) \(opening \d+, ([AB]) white\): (\S+) by (.*) after (\d+) plies, material (\d+)m(\d+)k-(\d+)m(\d+)k;)");
  std::set<long> seen;  // the games counted, by number
  int wins = 0, losses = 0, draws = 0;
  DrawTally drawTally;
  for (const std::string& f : files) {
    requireInputFile(f, "match output");
    std::ifstream in(f, std::ios::binary);
    for (std::string text; std::getline(in, text);) {
      std::smatch m;
      if (!std::regex_search(text, m, line)) continue;
      const long game = std::stol(m[1]);
      if (!seen.insert(game).second) continue;
      const std::string result = m[3];
      const bool aWhite = m[2] == "A";
      if (result == "1/2-1/2") {
        ++draws;
        TPieceCount c;
        c.whiteMen = static_cast<uint8_t>(std::stoi(m[6]));
        c.whiteKings = static_cast<uint8_t>(std::stoi(m[7]));
        c.blackMen = static_cast<uint8_t>(std::stoi(m[8]));
        c.blackKings = static_cast<uint8_t>(std::stoi(m[9]));
        c.whitePieces = static_cast<uint8_t>(c.whiteMen + c.whiteKings);
        c.blackPieces = static_cast<uint8_t>(c.blackMen + c.blackKings);
        drawTally.add(m[4], c);
      } else if ((result == "1-0") == aWhite) {
        ++wins;
      } else {
        ++losses;
      }
    }
  }
  std::printf("%zu games\n%s\n%s\n", seen.size(), drawTally.text().c_str(), summary(wins, losses, draws).c_str());
  return 0;
}

const CommandRegistrar matchMergeCommand(
    "match-merge", "match-merge OUTPUT...",
    "Adds up the outputs of the parts of a match (`match --shard K/N`, or runs with\n"
    "--from) as one run prints them: the drawn games by how they ended, then the score\n"
    "line with its Elo difference and 95% interval. A game found in more than one file\n"
    "counts once.\n"
    "\n"
    "example:\n"
    "  parallel veltra-cli match A.eng B.eng --variant russian --games 400 --nodes 50000 \\\n"
    "      --shard {}/2 '>' part{}.txt ::: 1 2\n"
    "  veltra-cli match-merge part1.txt part2.txt\n",
    runMatchMerge);

}  // namespace
}  // namespace veltra::cli
