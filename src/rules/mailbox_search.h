// The small alpha-beta search of the "Veltra 2.11" engine.
//
// It works directly on the mailbox form with the mailbox move generator and a
// material-and-advancement evaluation, and is the only search that handles
// every board size, the 12x12 board included. Scores are from the side to
// move; a side without a legal move scores ply - 2001. Captures are
// searched to the end beyond the depth limit, up to ply 98. The clock of the
// search driver's time limit is read every 1,024 nodes.
#pragma once

#include <cstdint>

#include "rules/movegen.h"
#include "rules/search_control.h"

namespace veltra {

// Value of `nb` for `side` (to move), searched with window alpha..beta up to
// the depth limit; 0 when the search was stopped.
int16_t MailboxSearch(const TNewBoard& nb, int16_t alpha, int16_t beta, TypeOfGame t, TDColor side,
                      uint8_t depthLimit, uint8_t ply);

// Static value of the position for `side`: material and advancement.
int16_t MailboxEval(TDColor side, const TNewBoard& nb, TypeOfGame t);

// Orders the moves by score, highest first: a selection sort in which a later
// entry is chosen only for a strictly higher score.
void SortByScore(int count, TMoveList& list, int16_t* scores);

}  // namespace veltra
