// The tablebase settings of a search, decided at its start from the options
// and the tables available, and the ranking of the root moves by the tables.
#pragma once

#include <vector>

#include "board/position.h"

namespace brinewolf {

struct RootCandidate;

// Written only while no search thread runs; read by all during a search.
extern bool tbHonour50MoveRule;
extern int32_t tbDepthFloor;
extern int32_t tbPieceLimit;
extern bool rootResolvedByTablebase;
extern Value tablebaseRootScore;

void prepareRootTablebases(Position& pos, std::vector<RootCandidate>& rootMoves);

// Win/draw/loss probe inside the search: the result from the side to move's
// view and a status that is non-zero when the tables answered.
// Seam: the tablebase prober; until it exists no table is found.
inline int lookupWdl(Position&, int& status) {
  status = 0;
  return 0;
}

}  // namespace brinewolf
