// Term-by-term record of one evaluation and the text of the "eval" report.
#pragma once

#include <string>

#include "board/position.h"

namespace brinewolf {

struct ThreadCaches;

// Rows of the trace; the piece rows follow the PieceType numbers.
enum EvalTerm : int {
  TermPawns = 1,
  TermKnights = 2,
  TermBishops = 3,
  TermRooks = 4,
  TermQueens = 5,
  TermKingSafety = 6,
  TermMaterial = 8,
  TermImbalance = 9,
  TermMobility = 10,
  TermThreats = 11,
  TermPassedPawns = 12,
  TermSpace = 13,
  TermTotal = 14,
  TermCount = 15
};

// [term][colour][middlegame 0, endgame 1], in endgame pawns (1/248). Used by
// the command loop's thread only.
extern double traceTable[TermCount][2][2];

// Same value as evaluatePosition with these caches, recording the terms in
// traceTable on the way.
Value evaluatePositionTraced(const Position& pos, ThreadCaches& caches);

// The report of the "eval" command for pos, using the caches of pos's owner
// thread. The text ends with the line of the total; the command adds one more
// line end.
std::string evaluationReport(const Position& pos);

// The same report computed with other caches than the owner's: evaluating
// does not depend on what a cache holds, so the text is the same. This lets
// "eval" answer while the owner thread searches with its own caches.
std::string evaluationReport(const Position& pos, ThreadCaches& caches);

}  // namespace brinewolf
