// One root move of a search with its scores and principal variation.
#pragma once

#include <vector>

#include "board/types.h"

namespace brinewolf {

class Position;

struct RootCandidate {
  RootCandidate() = default;
  explicit RootCandidate(Move m) : pv(1, m) {}

  // Higher scores first; sort with std::stable_sort so that ties keep their order.
  bool operator<(const RootCandidate& other) const { return score > other.score; }
  bool operator==(Move m) const { return !pv.empty() && pv[0] == m; }

  // Extends a one-move line by the table's move for the position after it.
  bool fetchPonderMove(Position& pos);

  // The lowest value until a search scores the move, and again when it fails
  // low behind a better move: then it has no score of its own.
  Value score = -InfiniteValue;
  Value previousScore = -InfiniteValue;
  Depth scoreDepth = 0;  // the iteration that found the score
  std::vector<Move> pv;  // its own move first
};

}  // namespace brinewolf
