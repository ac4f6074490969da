// Rules commands: perft, moves, fen.
#include <chrono>
#include <cstdio>
#include <vector>

#include "cli/cli.h"
#include "engine/board/bitboard.h"
#include "engine/board/perft64.h"
#include "rules/notation.h"
#include "rules/perft.h"
#include "rules/position_text.h"

namespace veltra::cli {
namespace {

// The position of --fen, or the variant's starting position.
TBoard readPosition(const std::string& fen, TypeOfGame t, TDColor& side) {
  TBoard board = StartBoard(t);
  side = white;
  if (fen.empty()) return board;
  std::string error;
  if (!ReadFenStrict(t, fen, board.b, side, &error)) throw UsageError("unreadable FEN: " + error);
  return board;
}

std::string flagsText(uint8_t flags) {
  static const char* kNames[] = {"only-from", "only-to", "hide-short", "hide-short2", "full-origin"};
  std::string text;
  for (int bit = 0; bit < 5; ++bit) {
    if (!(flags & (1 << bit))) continue;
    if (!text.empty()) text += ',';
    text += kNames[bit];
  }
  return text.empty() ? "-" : text;
}

int runPerft(Args& args) {
  const bool raw = args.flag("raw");
  const bool divide = args.flag("divide");
  const bool bulk = args.flag("bulk");
  const std::string engine = args.option("engine", "mailbox");
  const bool bitboard = engine == "bitboard";
  if (engine != "mailbox" && !bitboard) throw UsageError("unknown --engine \"" + engine + "\" (mailbox, bitboard)");
  if (bulk && !bitboard) throw UsageError("--bulk needs --engine bitboard (the mailbox perft always counts the last ply from its move list)");
  const std::string fen = args.option("fen");
  const auto pos = args.positionals(2, 2);
  const TypeOfGame t = parseVariant(pos[0]);
  if (bitboard && !IsBitboardVariant(t)) throw UsageError("the bitboard engine does not play " + pos[0]);
  TDColor side;
  const TBoard board = readPosition(fen, t, side);
  const int depth = static_cast<int>(parseInt(pos[1], 1, 40, "DEPTH"));
  init64masks();
  // The bitboard perft works on the position seen from the side to move.
  auto perftOf = [&](const TBoard& b, TDColor toMove, int d) {
    if (!bitboard) return Perft(b, toMove, d, t, raw);
    TBitBoard64 bits;
    BoardToBit64(b, bits, t);
    if (toMove == black) FlipBit64(bits, t);
    return Perft64(bits, d, t, raw, bulk);
  };

  if (divide) {
    TMoveList list;
    int count = 0;
    GenerateMoves(board, side, list, t, count);
    if (!raw) removedoublemoves(count, list, board, t);
    uint64_t total = 0;
    for (int i = 0; i < count; ++i) {
      TBoard next = board;
      MakeMove(list[i], next, t);
      const uint64_t n = depth > 1 ? perftOf(next, Opponent(side), depth - 1) : 1;
      total += n;
      std::printf("%s %llu\n", MoveToPathText(list[i], t, kNotationFull, "x").c_str(),
                  static_cast<unsigned long long>(n));
    }
    std::printf("moves %d\nperft %d = %llu\n", count, depth, static_cast<unsigned long long>(total));
    return 0;
  }
  for (int d = 1; d <= depth; ++d) {
    const auto start = std::chrono::steady_clock::now();
    const uint64_t n = perftOf(board, side, d);
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("perft %d = %llu  (%.3f s, %.0f pos/s)\n", d, static_cast<unsigned long long>(n), secs,
                secs > 0 ? static_cast<double>(n) / secs : 0.0);
    std::fflush(stdout);
  }
  return 0;
}

int runMoves(Args& args) {
  const std::string fen = args.option("fen");
  const TypeOfGame t = parseVariant(args.positionals(1, 1)[0]);
  TDColor side;
  const TBoard board = readPosition(fen, t, side);
  TMoveList list;
  int count = 0;
  TGenStatus status;
  GenerateMoves(board, side, list, t, count, &status);
  for (int i = 0; i < count; ++i) {
    const TMove& m = list[i];
    std::printf("%-12s %-24s %s\n", MoveToText(m, t, kNotationFull, "x").c_str(),
                MoveToPathText(m, t, kNotationFull, "x").c_str(), flagsText(m.flags).c_str());
  }
  if (status.overflow) std::printf("warning: moves were left out (list full or capture too long)\n");
  return 0;
}

int runFen(Args& args) {
  const std::string fen = args.option("fen");
  const TypeOfGame t = parseVariant(args.positionals(1, 1)[0]);
  TDColor side;
  const TBoard board = readPosition(fen, t, side);
  std::printf("%s\n", PositionToFen(board.b, side, t).c_str());
  std::printf("%s\n", PositionToNotationText(board.b, side, t).c_str());
  std::string diagram = PositionToDiagramText(board.b, t);
  std::string plain;
  for (char ch : diagram) {
    if (ch != '\r') plain += ch;
  }
  std::printf("%s", plain.c_str());
  return 0;
}

const CommandRegistrar perftCommand(
    "perft", "perft VARIANT DEPTH [--fen TEXT] [--divide] [--raw] [--engine mailbox|bitboard] [--bulk]   count positions after DEPTH moves", runPerft);
const CommandRegistrar movesCommand("moves", "moves VARIANT [--fen TEXT]   list the legal moves", runMoves);
const CommandRegistrar fenCommand("fen", "fen VARIANT [--fen TEXT]   FEN, notation text and diagram text",
                                  runFen);

}  // namespace
}  // namespace veltra::cli
