// The alpha-beta and quiescence searches, the iterative deepening of every
// search thread and the text of its "info" lines.
#pragma once

#include <string>

#include "board/position.h"
#include "search/statistics.h"

namespace brinewolf {

// Principal-variation nodes (open window; the root is one) and all others
// (null window, beta = alpha + 1).
Value alphaBetaSearchPv(Position& pos, SearchFrame* frame, Value alpha, Value beta, Depth depth,
                        bool cutNode);
Value alphaBetaSearchNonPv(Position& pos, SearchFrame* frame, Value alpha, Value beta, Depth depth,
                           bool cutNode);

// Depth 0 and below: captures (and at depth 0 quiet checks), or all evasions
// in check. The caller picks the in-check variant exactly when in check.
Value quiescenceSearchPv(Position& pos, SearchFrame* frame, Value alpha, Value beta, Depth depth);
Value quiescenceSearchPvInCheck(Position& pos, SearchFrame* frame, Value alpha, Value beta,
                                Depth depth);
Value quiescenceSearchNonPv(Position& pos, SearchFrame* frame, Value alpha, Value beta,
                            Depth depth);
Value quiescenceSearchNonPvInCheck(Position& pos, SearchFrame* frame, Value alpha, Value beta,
                                   Depth depth);

// The "info" lines of the root candidates of pos's owner thread, joined by
// line ends, without a final one.
std::string formatPvInfo(const Position& pos, Depth depth, Value alpha, Value beta);

// Buffer = move, then the child's line up to its first 0, then 0.
inline void updateLine(Move* buffer, Move move, const Move* childLine) {
  *buffer++ = move;
  if (childLine)
    while (*childLine) *buffer++ = *childLine++;
  *buffer = NoMove;
}

}  // namespace brinewolf
