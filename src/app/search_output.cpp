#include "app/search_output.h"

#include <algorithm>

#include "app/language.h"
#include "engine/board/bitboard.h"
#include "engine/engine_file.h"
#include "engine/eval/eval.h"
#include "engine/score_text.h"
#include "rules/mailbox_search.h"

namespace veltra {

TSearchOutput BuildSearchOutput(const TSearchInfo& info, bool analysisMode, int edbPieces) {
  TSearchOutput out;
  // 1. Engine, depth, speed and time.
  std::string text = info.EngineType + " [" + info.EngineNm + "]: " + Lang(60) + " " + info.Depth +
                     info.DepthProgress + ", " + Lang(64) + "=" + info.Speed + ",  " + Lang(24) + "=" + info.Time +
                     ",  ";
  // 2. The endgame databases.
  if (edbPieces != 0) {
    text += "EDB" + std::to_string(edbPieces) + "=" + info.Edb + "\n";
  } else {
    text += "EDB n/a";
  }
  // 3. The grid's header.
  out.GridHeader = text;
  // 4. Value and line of the best move.
  out.Label = text + "\n" + EvalText(info.Eval) + " " + info.PV + "\n\n";
  // The root moves, in Analysis/view mode.
  if (analysisMode && info.TotalMoves > 0) {
    out.HasRows = true;
    out.Rows.resize(info.TotalMoves);
    for (int i = 0; i < info.TotalMoves; ++i) {
      const TRootMoveInfo& m = info.Moves[i];
      out.Rows[i].Eval = EvalText(m.Eval);
      out.Rows[i].Line = m.PVs;
      out.Rows[i].AsGoodAsFirst = m.AsGoodAsFirst;
    }
    if (info.CurrentMove >= 1 && info.CurrentMove <= info.TotalMoves) out.Rows[info.CurrentMove - 1].Mark = "*";
    const int shown = info.AnalyseAll ? 2 : 1;
    for (int i = 0; i < std::min<int>(shown, info.TotalMoves); ++i) {
      if (info.Moves[i].PV.Length > 0) out.EngineMoves.push_back(info.Moves[i].PV.Mvs[1]);
    }
    out.EngineMovesNode = info.CurrentGamePos;
  }
  return out;
}

std::string CurrentPositionEvaluation(const TBoard& board, TDColor side, TypeOfGame t) {
  int16_t value = 0;
  if (IsBitboardVariant(t)) {
    init64masks();
    TBitBoard64 pos;
    BoardToBit64(board, pos, t);
    if (side == black) FlipBit64(pos, t);
    const TEvalFuncNew& ef = VariantEngines[t].EvalFunc;
    value = EvaluatePosition(pos, 0, StageOf(pos, ef), ef, t);
  } else {
    TNewBoard nb;
    BoardToNewBoard(board, nb, t);
    value = MailboxEval(side, nb, t);
  }
  return "Evaluation=" + ScoreText(value);
}

}  // namespace veltra
