// Engine matches: two engine parameter sets play each other from a list of
// start positions, both colours from each, under the end-of-game rules of the
// game window. The tool the shipped parameter sets are tuned with.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#include "app/result_rules.h"
#include "cli/cli.h"
#include "engine/driver.h"
#include "engine/search/hash.h"
#include "engine/search/search.h"
#include "game/pdn_file.h"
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
  uint8_t depth;
  int64_t maxTime, targetTime;
};

// Plays the game to its end; returns the result code and the reason.
int playGame(TGame& game, const Player& side0, const Player& side1, const SearchLimits& lim, std::string& reason) {
  for (int ply = 0;; ++ply) {
    const int code = GameEndCode(game);
    if (code != kGameGoesOn) {
      reason = code == kDrawn ? (RepetitionRuleHolds(game) ? "repetition" : "move limit") : "no legal move";
      return code;
    }
    if (ply >= kMaxPlies) {
      reason = "ply limit";
      return kDrawn;
    }
    const Player& p = game.SideToMove == white ? side0 : side1;
    TMove best;
    SearchDriver(game, best, lim.depth, false, p.params, lim.maxTime, lim.targetTime);
    const int32_t node = best.mv[0] == 0 ? 0 : AddMove(game, best, game.CurMovPos);
    if (node == 0) {
      reason = "no move from the engine";
      return game.SideToMove == white ? kBlackWon : kWhiteWon;
    }
    GoToNode(game, node);
  }
}

// Elo difference of a score fraction.
double eloOf(double score) { return -400.0 * std::log10(1.0 / score - 1.0); }

// The last line. The margin is the half-width of the 95% interval: the
// score's standard error comes from the spread of the single game results
// (1, 0.5, 0) around the mean, and the interval's ends s +- 1.96 se are
// turned into Elo. Scores of 0 or 100% are pulled in by half a game so that
// the figures stay finite.
std::string summary(int wins, int losses, int draws) {
  const int n = wins + losses + draws;
  if (n == 0) return "A: 0 wins, 0 losses, 0 draws, score 0.0%, elo 0 +- 0";
  const double s = (wins + 0.5 * draws) / n;
  const double var = (wins * (1 - s) * (1 - s) + losses * s * s + draws * (0.5 - s) * (0.5 - s)) / n;
  const double se = std::sqrt(var / n);
  const double lo = 0.5 / n, hi = 1 - lo;
  auto clamp = [&](double x) { return std::min(hi, std::max(lo, x)); };
  double elo = eloOf(clamp(s));
  if (std::fabs(elo) < 0.5) elo = 0;  // no "-0"
  const double margin = (eloOf(clamp(s + 1.96 * se)) - eloOf(clamp(s - 1.96 * se))) / 2;
  char text[160];
  std::snprintf(text, sizeof text, "A: %d wins, %d losses, %d draws, score %.1f%%, elo %.0f +- %.0f", wins, losses,
                draws, 100 * s, elo, margin);
  return text;
}

const char* resultText(int code) { return code == kWhiteWon ? "1-0" : code == kBlackWon ? "0-1" : "1/2-1/2"; }

int runMatch(Args& args) {
  const bool hasDepth = args.hasOption("depth"), hasTime = args.hasOption("time");
  if (hasDepth && hasTime) throw UsageError("give --depth or --time, not both");
  if (!hasDepth && !hasTime) throw UsageError("give --depth N or --time SECONDS");
  const std::string variantText = args.option("variant");
  if (variantText.empty()) throw UsageError("give --variant V");
  const TypeOfGame t = parseVariant(variantText);
  const long games = args.intOption("games", 2, 1, 100000);
  const long depth = args.intOption("depth", 99, 1, 99);
  const long seconds = args.intOption("time", 0, 1, 3600);
  const long seed = args.intOption("seed", 1, 0, 2000000000);
  const long hashMb = args.intOption("hash", 16, 1, 16384);
  const std::string openingsFile = args.option("openings");
  const bool mailboxB = args.flag("mailbox-b");
  const auto files = args.positionals(2, 2);

  init64masks();
  AllocateMainHash(static_cast<int>(hashMb));
  SearchSettings.ThreadsCount = 1;
  SearchSettings.UseLearning = false;
  SearchSettings.Learning = false;
  SearchSettings.HashReplace = false;  // every move starts with an empty table
  const Player a{"A", loadEngine(t, files[0], false)};
  const Player b{"B", loadEngine(t, files[1], mailboxB)};
  std::printf("A: %s %s\nB: %s %s\n", a.params.Engine ? kEngineTypeBitboard : kEngineTypeMailbox,
              files[0].c_str(), b.params.Engine ? kEngineTypeBitboard : kEngineTypeMailbox,
              mailboxB ? "" : files[1].c_str());
  const std::vector<Opening> fileOpenings = openingsFile.empty() ? std::vector<Opening>() : readOpenings(openingsFile, t);
  std::mt19937 rng(static_cast<uint32_t>(seed));
  const SearchLimits lim{static_cast<uint8_t>(hasTime ? 99 : depth), hasTime ? seconds * 100 : 100000000,
                         hasTime ? 2 * seconds * 100 : 100000000};
  int wins = 0, losses = 0, draws = 0;
  Opening opening;
  for (long g = 0; g < games; ++g) {
    // Each opening is played twice, A taking White first.
    if (g % 2 == 0)
      opening = fileOpenings.empty() ? randomOpening(t, rng) : fileOpenings[(g / 2) % fileOpenings.size()];
    const bool aWhite = g % 2 == 0;
    TGame game = openingGame(t, opening);
    std::string reason;
    const int code = playGame(game, aWhite ? a : b, aWhite ? b : a, lim, reason);
    const int aCode = aWhite ? kWhiteWon : kBlackWon;
    (code == kDrawn ? draws : code == aCode ? wins : losses)++;
    std::printf("game %ld (opening %ld, %s white): %s by %s after %zu plies; +%d -%d =%d\n", g + 1, g / 2 + 1,
                aWhite ? "A" : "B", resultText(code), reason.c_str(), GamePath(game).size(), wins, losses, draws);
    std::fflush(stdout);
  }
  std::printf("%s\n", summary(wins, losses, draws).c_str());
  return 0;
}

const CommandRegistrar matchCommand(
    "match",
    "match A.eng B.eng --variant V --games N (--depth D | --time SECONDS) [--openings FILE] [--mailbox-b] "
    "[--seed S] [--hash MB]   engine against engine",
    runMatch);

}  // namespace
}  // namespace veltra::cli
