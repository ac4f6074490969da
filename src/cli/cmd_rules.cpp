// Rules commands: perft, moves, fen, play; the board diagram of the terminal.
#include <chrono>
#include <cstdio>
#include <vector>

#include "cli/cli.h"
#include "engine/board/bitboard.h"
#include "engine/board/perft64.h"
#include "game/pdn_reader.h"
#include "rules/notation.h"
#include "rules/perft.h"
#include "rules/position_text.h"

namespace veltra::cli {

std::string boardDiagram(const TBrd& b, TDColor side, TypeOfGame t) {
  const int cols = BoardFiles(t), rows = BoardRanks(t), w = SquaresPerRow(t);
  // The same squares as the diagram text: Italian and Spanish boards mirrored.
  const bool mirrored = t == kItalian || t == kSpanish;
  const bool swap = t == kEnglish || t == kPool;  // the first side is called Black
  const bool algebraic = SquareName(1, t, 1)[0] >= 'a';
  std::vector<std::string> grid(static_cast<size_t>(rows), std::string(static_cast<size_t>(cols), ' '));
  std::vector<int> low(static_cast<size_t>(rows), 1000), high(static_cast<size_t>(rows), 0);
  std::string files(static_cast<size_t>(cols), ' ');
  for (int s = 1; s <= VariantRules[t].SquareCount; ++s) {
    const int place = (s - 1) % w;
    int col = 2 * (mirrored ? (w - 1 - place) : place);
    const int row = rows - 1 - (s - 1) / w;
    if ((row % 2 == 0) != mirrored) ++col;
    const int code = swap ? -b[s - 1] : b[s - 1];
    const char* kPieces = "Bb.wW";  // codes -2..2
    grid[row][col] = kPieces[code + 2];
    const std::string name = SquareName(s, t, 1);
    if (algebraic) {
      files[col] = name[0];
    } else {
      const int shown = std::stoi(name);
      low[row] = std::min(low[row], shown);
      high[row] = std::max(high[row], shown);
    }
  }
  const std::string edge = "   +" + std::string(static_cast<size_t>(2 * cols + 1), '-') + "+\n";
  std::string text = edge;
  for (int r = 0; r < rows; ++r) {
    char label[16];
    std::snprintf(label, sizeof label, "%2d", rows - r);
    text += (algebraic ? std::string(label) : std::string("  ")) + " |";
    for (char c : grid[r]) text += std::string(" ") + c;
    text += " |";
    if (!algebraic) text += "  " + std::to_string(low[r]) + "-" + std::to_string(high[r]);
    text += "\n";
  }
  text += edge;
  if (algebraic) {
    text += "    ";
    for (char f : files) text += std::string(" ") + f;
    text += "\n";
  }
  const bool whiteWord = (side == white) != swap;
  text += std::string(whiteWord ? "White" : "Black") + " to move (w/b men, W/B kings)\n";
  return text;
}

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
  std::printf("%s", boardDiagram(board.b, side, t).c_str());
  if (count == 0) {
    std::printf("no legal moves\n");
    return 0;
  }
  std::printf("%-12s %-24s %s\n", "move", "capture path", "notation flags");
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
  std::printf("%s", boardDiagram(board.b, side, t).c_str());
  std::printf("diagram font text:\n");
  std::string diagram = PositionToDiagramText(board.b, t);
  std::string plain;
  for (char ch : diagram) {
    if (ch != '\r') plain += ch;
  }
  std::printf("%s", plain.c_str());
  return 0;
}

// "12." and "12..." are move numbers; "12.c3-d4" is a move with its number.
std::string moveToken(const std::string& token) {
  const size_t dot = token.find_last_of('.');
  return dot == std::string::npos ? token : token.substr(dot + 1);
}

int runPlay(Args& args) {
  const std::string fen = args.option("fen");
  const auto pos = args.positionals(1, 100000);
  const TypeOfGame t = parseVariant(pos[0]);
  TDColor side;
  TBoard board = readPosition(fen, t, side);
  const TDColor first = side;
  int played = 0;
  std::string line;
  for (size_t i = 1; i < pos.size(); ++i) {
    const std::string text = moveToken(pos[i]);
    if (text.empty()) continue;
    TMoveList list;
    const int k = MatchPdnMove(text, board, side, t, list);
    if (k == 0) {
      throw UsageError("move " + std::to_string(played + 1) + " \"" + pos[i] + "\" is not a legal move in " +
                       PositionToFenValue(board.b, side, t));
    }
    // Moves numbered as in PDN: the first side's moves carry the number.
    const int ply = played + (first == black ? 1 : 0);
    if (ply % 2 == 0) line += std::to_string(ply / 2 + 1) + ". ";
    if (ply % 2 == 1 && played == 0) line += "1... ";
    line += MoveToText(list[k - 1], t, kNotationFull, "x") + " ";
    MakeMove(list[k - 1], board, t);
    side = Opponent(side);
    ++played;
  }
  if (played > 0) std::printf("%s\n", line.substr(0, line.size() - 1).c_str());
  std::printf("%s\n", PositionToFen(board.b, side, t).c_str());
  std::printf("%s", boardDiagram(board.b, side, t).c_str());
  TMoveList list;
  int count = 0;
  GenerateMoves(board, side, list, t, count);
  if (count == 0) std::printf("no legal moves\n");
  return 0;
}

const CommandRegistrar perftCommand(
    "perft", "perft VARIANT DEPTH [--fen TEXT] [--divide] [--raw] [--engine mailbox|bitboard] [--bulk]",
    "Counts the positions after 1..DEPTH moves. Moves of one position that lead to the\n"
    "same position count once (--raw counts every move); --divide prints the count below\n"
    "each root move; --engine bitboard counts with the engine's move generator.\n"
    "\n"
    "examples:\n"
    "  veltra-cli perft russian 6\n"
    "  veltra-cli perft international 5 --engine bitboard --bulk\n",
    runPerft);
const CommandRegistrar movesCommand(
    "moves", "moves VARIANT [--fen TEXT]",
    "The board and the legal moves of a position: Full notation, capture path (every\n"
    "landing square) and the notation flags of each move.\n"
    "\n"
    "example:\n"
    "  veltra-cli moves russian --fen \"W:Wc3:Bd4,f4.\"\n",
    runMoves);
const CommandRegistrar fenCommand(
    "fen", "fen VARIANT [--fen TEXT]",
    "A position as FEN line, as notation text, as a board diagram, and as the text of\n"
    "the draughts diagram font. Without --fen: the start position.\n"
    "\n"
    "example:\n"
    "  veltra-cli fen english\n",
    runFen);
const CommandRegistrar playCommand(
    "play", "play VARIANT [--fen TEXT] MOVE...",
    "Plays moves from the start position (or --fen) and prints the moves in Full\n"
    "notation, the FEN and the board. A move may be written in any notation the PDN\n"
    "reader accepts (c3-d4, cd4, c3:e5:g3, 32-28, 1.c3-d4); move numbers are skipped.\n"
    "\n"
    "examples:\n"
    "  veltra-cli play russian c3-d4 f6-g5 g3-f4\n"
    "  veltra-cli play international 32-28 19-23 28x19\n",
    runPlay);

}  // namespace
}  // namespace veltra::cli
