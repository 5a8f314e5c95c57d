// Leaf counts of the legal move tree.
#pragma once

#include <cstdint>

#include "board/position.h"

namespace brinewolf {

// Prints "<move>: <count>" for every legal root move, in generation order,
// and returns the total. A depth below 1 counts as 1.
uint64_t perftRoot(Position& pos, int depth);
// The same count without output; depth >= 2.
uint64_t perftCount(Position& pos, int depth);

}  // namespace brinewolf
