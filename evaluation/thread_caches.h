// The caches that one search thread owns for the evaluation.
#pragma once

#include "evaluation/endgame.h"
#include "evaluation/material.h"
#include "evaluation/pawns.h"

namespace brinewolf {

// Large (a few megabytes): create it on the heap.
struct ThreadCaches {
  PawnTable pawnTable;
  MaterialTable materialTable;
  EndgameRegistry endgameRegistry;
};

}  // namespace brinewolf
