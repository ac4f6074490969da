// Engine commands: selfcheck movegen.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "engine/board/bitboard.h"
#include "engine/board/movegen_check.h"

namespace veltra::cli {
namespace {

// Plays random games and compares the bitboard generator with the mailbox
// generator on every position; exit code 1 on any difference.
int selfcheckMovegen(const std::string& variant, long games, long seed, long plies) {
  if (!init64masks()) {
    std::fprintf(stderr, "the rules table does not match the engine's bit layout\n");
    return 1;
  }
  std::vector<TypeOfGame> variants;
  if (!variant.empty()) {
    variants.push_back(parseVariant(variant));
    if (!IsBitboardVariant(variants[0])) throw UsageError("the bitboard engine does not play " + variant);
  } else {
    for (int t = 1; t <= kVariantCount; ++t) {
      if (IsBitboardVariant(static_cast<TypeOfGame>(t))) variants.push_back(static_cast<TypeOfGame>(t));
    }
  }
  bool ok = true;
  for (TypeOfGame t : variants) {
    const auto start = std::chrono::steady_clock::now();
    const MovegenCheckResult r =
        CheckMovegenRandomGames(t, static_cast<int>(games), static_cast<uint64_t>(seed), static_cast<int>(plies));
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%-13s games %ld  positions %llu  with kings %llu  with captures %llu  mismatches %llu  (%.1f s)\n",
                std::string(VariantName(t)).c_str(), games, static_cast<unsigned long long>(r.positions),
                static_cast<unsigned long long>(r.kingPositions), static_cast<unsigned long long>(r.captures),
                static_cast<unsigned long long>(r.mismatches), secs);
    if (r.mismatches > 0) {
      std::printf("first mismatch: %s\n", r.firstMismatch.c_str());
      ok = false;
    }
    std::fflush(stdout);
  }
  return ok ? 0 : 1;
}

int runSelfcheck(Args& args) {
  const std::string variant = args.option("variant");
  const long games = args.intOption("games", 1000, 1, 100000000);
  const long seed = args.intOption("seed", 1, 0, 0x7FFFFFFFL);
  const long plies = args.intOption("plies", 300, 1, 100000);
  const auto pos = args.positionals(1, 1);
  if (pos[0] == "movegen") return selfcheckMovegen(variant, games, seed, plies);
  throw UsageError("unknown selfcheck \"" + pos[0] + "\" (movegen)");
}

const CommandRegistrar selfcheckCommand(
    "selfcheck", "selfcheck movegen [--variant V] [--games N] [--seed S] [--plies P]",
    "Plays random games and compares the engine's move generator with the rules' move\n"
    "generator in every position (all variants the engine plays, or --variant). Exit\n"
    "code 1 on any difference, with the first position that differs.\n"
    "\n"
    "example:\n"
    "  veltra-cli selfcheck movegen --variant russian --games 200\n",
    runSelfcheck);

}  // namespace
}  // namespace veltra::cli
