// Staged move ordering: every search node takes its moves one at a time,
// generated lazily by kind, in an order that finds cut-offs early. The moves
// are pseudo-legal; the caller tests legality before making one.
#pragma once

#include "board/movegen.h"
#include "search/statistics.h"

namespace brinewolf {

using OrdererStage = int;

class MoveOrderer {
 public:
  // The alpha-beta search's move loop (check evasions when in check).
  static MoveOrderer forMainSearch(const Position& pos, Move tableMove, Depth depth,
                                   const SearchFrame* frame) {
    return MoveOrderer(pos, tableMove, depth, frame);
  }
  // The quiescence search at a depth of 0 or below: captures and quiet checks
  // at depth 0, captures down to -4, recaptures on the square below that.
  static MoveOrderer forQuiescence(const Position& pos, Move tableMove, Depth depth,
                                   Square recaptureSquare) {
    return MoveOrderer(pos, tableMove, depth, recaptureSquare);
  }
  // Captures whose exchange beats the threshold; never in check.
  static MoveOrderer forProbCut(const Position& pos, Move tableMove, Value threshold) {
    return MoveOrderer(pos, tableMove, threshold);
  }

  MoveOrderer(const MoveOrderer&) = delete;
  MoveOrderer& operator=(const MoveOrderer&) = delete;

  // The next move, or 0 when none is left.
  Move pickNextMove();

  OrdererStage currentStage() const { return stage; }

 private:
  MoveOrderer(const Position& pos, Move ttMove, Depth d, const SearchFrame* searchFrame);
  MoveOrderer(const Position& pos, Move ttMove, Depth d, Square recaptureSq);
  MoveOrderer(const Position& pos, Move ttMove, Value probCutThreshold);

  bool acceptsTableMove(Move m) const { return m && position.isPseudoLegalMove(m); }
  bool isQuietCandidate(Move m) const {
    return m && m != tableMove && position.isPseudoLegalMove(m) && !position.isCapture(m);
  }
  void generateScoredCaptures();
  void scoreQuiets();
  void scoreEvasions();
  Move pickBest();

  const Position& position;
  const SearchFrame* frame = nullptr;
  Move counterMove = NoMove;
  Depth depth = 0;
  Move tableMove = NoMove;
  Square recaptureSquare = NoSquare;
  Value threshold = 0;
  OrdererStage stage = 0;
  ScoredMove* cursor = nullptr;
  ScoredMove* end = nullptr;
  ScoredMove* badCapturesEnd = nullptr;
  ScoredMove moves[MoveListCapacity];
};

}  // namespace brinewolf
