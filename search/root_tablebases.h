// The search's tablebase settings and the ranking of the root moves by the
// tables at the start of a search.
#pragma once

#include <vector>

#include "board/position.h"
#include "search/root_candidate.h"

namespace brinewolf {

// Written only while no search thread runs, read by all of them during a search.
extern bool tbHonour50MoveRule;  // a result the 50-move rule spoils counts as a near-draw
extern int tbDepthFloor;         // least depth at which positions of tbPieceLimit pieces are probed
extern int tbPieceLimit;         // positions with more pieces are not probed; 0: no probing
extern bool rootResolvedByTablebase;  // the root moves were ranked and filtered by the tables
extern Value tablebaseRootScore;      // reported for non-mate scores while the root is resolved

// Reads the tablebase options into the settings and, when the root is small
// enough and has no castling right, ranks and filters its moves by the tables.
// Called with a non-empty list before the search threads are woken.
void prepareRootTablebases(Position& pos, std::vector<RootCandidate>& rootMoves);

}  // namespace brinewolf
