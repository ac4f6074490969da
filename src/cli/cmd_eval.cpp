// Evaluation command: the static score of a position and the terms it is
// made of, with the variant's shipped engine file or a given one.
#include <climits>
#include <cstdio>
#include <string>

#include "cli/cli.h"
#include "engine/driver.h"
#include "engine/engine_file.h"
#include "engine/score_text.h"
#include "rules/mailbox_search.h"
#include "rules/position_text.h"

namespace veltra::cli {
namespace {

// Frisian and Canadian are played by the mailbox engine only: its
// evaluation is material and advancement, with no engine file.
int mailboxEval(const TBoard& board, TDColor side, TypeOfGame t, const std::string& engine) {
  if (!engine.empty()) throw UsageError(std::string(VariantName(t)) + " is evaluated without an engine file");
  TNewBoard nb;
  BoardToNewBoard(board, nb, t);
  const int score = MailboxEval(side, nb, t);
  std::printf("score: %s (%d)\n", ScoreText(static_cast<int16_t>(score)).c_str(), score);
  std::printf("side to move: %s\n", side == white ? "white" : "black");
  std::printf("engine: %s (material and advancement)\n", kEngineTypeMailbox);
  return 0;
}

int runEval(Args& args) {
  const std::string fen = args.option("fen");
  std::string engine = args.option("engine");
  const TypeOfGame t = parseVariant(args.positionals(1, 1)[0]);
  if (!init64masks()) throw std::runtime_error("engine tables do not match the rules table");
  TBoard board = StartBoard(t);
  TDColor side = white;
  std::string error;
  if (!fen.empty() && !ReadFenStrict(t, fen, board.b, side, &error)) throw UsageError("unreadable FEN: " + error);
  if (!IsBitboardVariant(t)) return mailboxEval(board, side, t, engine);
  if (engine.empty()) {
    std::string name;
    engine = EnginePath(programFolder(), t, name);
  }
  TEvalFuncNew ef;
  std::string warning;
  switch (ReadEngine(engine, ef, &error, &warning)) {
    case EngineReadStatus::Missing: throw UsageError("no engine file " + engine);
    case EngineReadStatus::Bad: throw UsageError(error);
    case EngineReadStatus::Read: break;
  }
  if (!warning.empty()) std::fprintf(stderr, "%s\n", warning.c_str());
  TBitBoard64 pos;
  BoardToBit64(board, pos, t);
  if (side == black) FlipBit64(pos, t);
  const uint8_t stage = StageOf(pos, ef);
  TEvalTerms terms;
  const int score = EvaluatePositionTerms(pos, 0, stage, ef, t, terms);
  // The same unit as analyse: one man is 1.00.
  std::printf("score: %s (%d)\n", ScoreText(static_cast<int16_t>(score)).c_str(), score);
  std::printf("side to move: %s\n", side == white ? "white" : "black");
  std::printf("stage: %d\n", stage);
  std::printf("engine: %s (%s)\n", ef.Name.c_str(), engine.c_str());
  if (terms.noPieces) {
    std::printf("the side to move has no piece\n");
    return 0;
  }
  std::printf("kings: %d - %d\n", terms.kingsW, terms.kingsB);
  std::printf("men and squares: %d %d (side balance %d %d)\n", terms.menW, terms.menB, terms.balanceW,
              terms.balanceB);
  std::printf("empty squares: %d\n", terms.empty);
  std::printf("patterns: %d\n", terms.patterns);
  std::printf("sum: %d\n", terms.sum);
  std::printf("squeezed: %d\n", terms.squeezed);
  std::printf("compressed: %d\n", terms.compressed);
  return 0;
}

const CommandRegistrar evalCommand(
    "eval", "eval VARIANT [--fen TEXT] [--engine FILE]",
    "The static evaluation of a position from the side to move, with the variant's\n"
    "engine file of the program folder (EvalFunc/VARIANT/) or --engine FILE, and the\n"
    "terms it is made of. The score is in units of one man (1.00), as analyse shows\n"
    "it, followed by the raw value in hundredths. Frisian and Canadian, played by\n"
    "the Veltra 2.11 engine only, get its evaluation: material and advancement.\n"
    "\n"
    "example:\n"
    "  veltra-cli eval russian --fen \"W:Wa1,c1,e1:Bh8,f8.\"\n",
    runEval);

}  // namespace
}  // namespace veltra::cli
