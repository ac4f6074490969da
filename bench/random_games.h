// The generated games of the import and export benchmarks: random legal
// moves from the variant's start position, a variation at the eleventh ply,
// a comment on every seventeenth move, and a drawn result.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "game/game.h"
#include "rules/movegen.h"

namespace veltra::bench {

struct TRandomGameOptions {
  bool diagrams = false;  // a "[#]" comment at the 21st ply of every tenth game or so
  bool manyNames = false; // players drawn from 500 and 300 names instead of one each
};

inline TGame RandomGame(TypeOfGame t, uint32_t seed, int plies, TRandomGameOptions o = {}) {
  TGame g;
  ClearGame(g, t);
  PackBoard(StartBoard(t), g.StartBoard);
  auto list = std::make_unique<TMoveList>();
  int32_t node = 0;
  TBoard b = GameStartBoard(g);
  TDColor side = white;
  for (int ply = 0; ply < plies; ++ply) {
    int count = 0;
    GenerateMoves(b, side, *list, t, count);
    if (count == 0) break;
    seed = seed * 1664525u + 1013904223u;
    const TMove m = (*list)[(seed >> 8) % static_cast<uint32_t>(count)];
    const int32_t next = AppendMove(g, m, node, true);
    if (ply == 10 && count > 1) AppendMove(g, (*list)[((seed >> 8) + 1) % static_cast<uint32_t>(count)], node, false);
    if (ply % 17 == 3) g.CommentsAft[next] = "a comment on the move";
    if (o.diagrams && ply == 20 && seed % 10 == 0) g.CommentsAft[next] = "the position [#]";
    MakeMove(m, b, t);
    side = Opponent(side);
    node = next;
  }
  g.WhiteName = o.manyNames ? "White player " + std::to_string(seed % 500) : "White player";
  g.BlackName = o.manyNames ? "Black player " + std::to_string(seed % 300) : "Black player";
  g.Tournament = "Generated";
  g.Header.Result = kResultDraw;
  return g;
}

}  // namespace veltra::bench
