/*
 * Hands out a node's moves one at a time, generating each kind only when the earlier ones are used
 * up. The constructor picks the first stage from the check state, the depth or the kind of search,
 * and pickNextMove resumes at the stored stage, falling through to the next when one runs dry. All
 * stages share the one moves array, so cursor, end and badCapturesEnd must stay consistent between
 * calls. A table move is returned first and filtered out of the later stages.
 */
#include "search/move_orderer.h"

#include "board/psq.h"
#include "search/thread.h"

namespace brinewolf {

namespace {

// The order carries meaning: incrementing a table-move stage must lead to the generating stage of
// the same sequence, both after the move is returned and when a constructor rejects it.
enum : OrdererStage {
  MainTableMove,      // 0
  MainCaptureGen,     // 1
  MainGoodCaptures,   // 2
  MainKiller1,        // 3: killer 0 was tried, killer 1 is next
  MainCounterMove,    // 4
  MainQuietGen,       // 5
  MainQuiets,         // 6
  MainBadCaptures,    // 7
  EvasionTableMove,   // 8
  EvasionGen,         // 9
  Evasions,           // 10
  ProbCutTableMove,   // 11
  ProbCutGen,         // 12
  ProbCutCaptures,    // 13
  QsChecksTableMove,  // 14
  QsChecksGen,        // 15
  QsChecksCaptures,   // 16
  QsQuietChecks,      // 17
  QsTableMove,        // 18
  QsGen,              // 19
  QsCaptures,         // 20
  RecaptureGen,       // 21
  Recaptures,         // 22
  Exhausted           // 23
};

// Evasion captures come before every quiet evasion.
constexpr int EvasionCaptureBonus = 1 << 28;

}  // namespace

// The frame must have at least four predecessors, since the counter move reads the one before it
// and scoreQuiets looks back as far as frame - 4.
MoveOrderer::MoveOrderer(const Position& pos, Move ttMove, Depth d, const SearchFrame* searchFrame)
    : position(pos), frame(searchFrame), depth(d) {
  const Square prevSq = moveTo((frame - 1)->currentMove);
  // The previous move is already on the board, so its destination square holds the piece that made
  // it.
  counterMove = pos.owner()->counterMoveTable[pos.pieceOn(prevSq)][prevSq];
  stage = pos.checkers() ? EvasionTableMove : MainTableMove;
  if (acceptsTableMove(ttMove))
    tableMove = ttMove;
  else
    ++stage;
}

MoveOrderer::MoveOrderer(const Position& pos, Move ttMove, Depth d, Square recaptureSq)
    : position(pos) {
  // Being in check overrides the depth. The evasion stages never touch frame, which stays null for
  // this constructor.
  if (pos.checkers())
    stage = EvasionTableMove;
  else if (d >= 0)
    stage = QsChecksTableMove;
  else if (d >= -4)
    stage = QsTableMove;
  else {
    // No table move is taken here and the stage starts directly at generation.
    stage = RecaptureGen;
    recaptureSquare = recaptureSq;
    return;
  }
  if (acceptsTableMove(ttMove))
    tableMove = ttMove;
  else
    ++stage;
}

MoveOrderer::MoveOrderer(const Position& pos, Move ttMove, Value probCutThreshold)
    : position(pos), threshold(probCutThreshold) {
  stage = ProbCutTableMove;
  // The added 1 makes the comparison strict: with a threshold of 100 the exchange must yield at
  // least 101.
  if (acceptsTableMove(ttMove) && pos.isCapture(ttMove) && pos.seeAtLeast(ttMove, threshold + 1))
    tableMove = ttMove;
  else
    ++stage;
}

void MoveOrderer::generateScoredCaptures() {
  cursor = badCapturesEnd = moves;
  end = generateCaptures(position, moves);
  const Color us = position.side();
  for (ScoredMove* m = cursor; m < end; ++m) {
    const Square to = moveTo(m->move);
    // The victim's value leads, less 200 for each rank away from the own side: the same victim on
    // relative rank 2 scores 600 more than on rank 5.
    m->score = PieceValues[Middlegame][position.pieceOn(to)] - 200 * relativeRank(us, to);
  }
}

void MoveOrderer::scoreQuiets() {
  const SearchThread& thread = *position.owner();
  const Color us = position.side();
  // These tables hold scores for a piece and target square as a follow-up to the move made 1, 2 or
  // 4 plies ago; a null pointer adds nothing.
  const PriorMoveTable* t1 = (frame - 1)->priorMoveTable;
  const PriorMoveTable* t2 = (frame - 2)->priorMoveTable;
  const PriorMoveTable* t4 = (frame - 4)->priorMoveTable;
  for (ScoredMove* m = cursor; m < end; ++m) {
    const Square to = moveTo(m->move);
    const Piece pc = position.pieceOn(moveFrom(m->move));
    int score = thread.historyTable[pc][to] + thread.fromToTable[us][fromTo(m->move)];
    if (t1) score += (*t1)[pc][to];
    if (t2) score += (*t2)[pc][to];
    if (t4) score += (*t4)[pc][to];
    m->score = score;
  }
}

void MoveOrderer::scoreEvasions() {
  const SearchThread& thread = *position.owner();
  const Color us = position.side();
  for (ScoredMove* m = cursor; m < end; ++m) {
    const Square from = moveFrom(m->move), to = moveTo(m->move);
    const Piece pc = position.pieceOn(from);
    // The attacker's type number only separates captures of equal victims: a pawn (1) scores 4
    // more than a queen (5).
    if (position.isCapture(m->move))
      m->score = PieceValues[Middlegame][position.pieceOn(to)] - typeOf(pc) + EvasionCaptureBonus;
    else
      m->score = thread.historyTable[pc][to] + thread.fromToTable[us][fromTo(m->move)];
  }
}

// The first of the highest-scored moves left, swapped to the cursor.
Move MoveOrderer::pickBest() {
  // Needs at least one move left, as the slot at the cursor is read without a test. Afterwards the
  // picked move sits just before the cursor.
  ScoredMove* best = cursor;
  for (ScoredMove* m = cursor + 1; m < end; ++m)
    if (m->score > best->score) best = m;
  const ScoredMove picked = *best;
  *best = *cursor;
  *cursor++ = picked;
  return picked.move;
}

namespace {

// Highest score first; equal scores keep their order.
void insertionSort(ScoredMove* begin, ScoredMove* end) {
  for (ScoredMove* p = begin + 1; p < end; ++p) {
    const ScoredMove moving = *p;
    ScoredMove* q = p;
    // The strict comparison is what keeps equal scores in order.
    for (; q > begin && (q - 1)->score < moving.score; --q) *q = *(q - 1);
    *q = moving;
  }
}

// Moves with a positive score to the front, in no particular order; returns
// the end of that front part.
ScoredMove* partitionPositive(ScoredMove* first, ScoredMove* last) {
  for (;;) {
    while (first < last && first->score > 0) ++first;
    while (first < last && (last - 1)->score <= 0) --last;
    // Otherwise first stands on a score of 0 or less and last - 1 on a positive one, so they swap.
    // Scores -5, 3, 0, 7 become 7, 3, 0, -5 and the returned end lies after the 3.
    if (first >= last) return first;
    ScoredMove t = *first;
    *first++ = *--last;
    *last = t;
  }
}

}  // namespace

Move MoveOrderer::pickNextMove() {
  switch (stage) {
    case MainTableMove:
    case EvasionTableMove:
    case ProbCutTableMove:
    case QsChecksTableMove:
    case QsTableMove:
      ++stage;
      return tableMove;

    case MainCaptureGen:
      generateScoredCaptures();
      stage = MainGoodCaptures;
      [[fallthrough]];
    case MainGoodCaptures:
      while (cursor < end) {
        // Remembers the slot because pickBest swaps the chosen move into it and advances the
        // cursor. Deferred captures are packed at the front of the array; that end never passes
        // the slots already consumed, so no waiting capture is overwritten.
        const ScoredMove* picked = cursor;
        const Move m = pickBest();
        if (m == tableMove) continue;
        if (position.seeAtLeast(m, 0)) return m;
        *badCapturesEnd++ = *picked;  // deferred behind the quiet moves
      }
      // The stage advances before the return, so the next call goes on to the second killer
      // instead of offering this one again.
      stage = MainKiller1;
      // A killer comes from the frame, not from this position's generator, so it has to be checked
      // against the board. Captures are refused because the capture stages deal with them.
      if (isQuietCandidate(frame->killers[0])) return frame->killers[0];
      [[fallthrough]];
    case MainKiller1:
      stage = MainCounterMove;
      if (isQuietCandidate(frame->killers[1])) return frame->killers[1];
      [[fallthrough]];
    case MainCounterMove:
      stage = MainQuietGen;
      if (counterMove != frame->killers[0] && counterMove != frame->killers[1] &&
          isQuietCandidate(counterMove))
        return counterMove;
      [[fallthrough]];
    case MainQuietGen:
      // Quiet moves go behind the deferred captures, which must survive until the last stage.
      cursor = badCapturesEnd;
      end = generateQuiets(position, cursor);
      scoreQuiets();
      // At low depth only moves with a positive score are sorted; the others still follow, in
      // whatever order the partition left them.
      if (depth >= 3)
        insertionSort(cursor, end);
      else
        insertionSort(cursor, partitionPositive(cursor, end));
      stage = MainQuiets;
      [[fallthrough]];
    case MainQuiets:
      while (cursor < end) {
        const Move m = (cursor++)->move;
        // These were offered by earlier stages and would otherwise be searched twice.
        if (m != tableMove && m != frame->killers[0] && m != frame->killers[1] && m != counterMove)
          return m;
      }
      stage = MainBadCaptures;
      cursor = moves;
      [[fallthrough]];
    case MainBadCaptures:
      // Already in picking order and free of the table move. Once they run out the stage stays
      // here, so further calls keep returning NoMove.
      if (cursor < badCapturesEnd) return (cursor++)->move;
      return NoMove;

    case EvasionGen:
      cursor = moves;
      end = generateEvasions(position, moves);
      scoreEvasions();
      stage = Evasions;
      [[fallthrough]];
    case Evasions:
      while (cursor < end) {
        const Move m = pickBest();
        if (m != tableMove) return m;
      }
      return NoMove;

    case ProbCutGen:
      generateScoredCaptures();
      stage = ProbCutCaptures;
      [[fallthrough]];
    case ProbCutCaptures:
      while (cursor < end) {
        const Move m = pickBest();
        if (m != tableMove && position.seeAtLeast(m, threshold + 1)) return m;
      }
      return NoMove;

    case QsChecksGen:
      generateScoredCaptures();
      stage = QsChecksCaptures;
      [[fallthrough]];
    case QsChecksCaptures:
      while (cursor < end) {
        const Move m = pickBest();
        if (m != tableMove) return m;
      }
      // The captures are used up, so the buffer can be refilled from its start. Quiet checks are
      // not scored and come in generator order.
      cursor = moves;
      end = generateQuietChecks(position, moves);
      stage = QsQuietChecks;
      [[fallthrough]];
    case QsQuietChecks:
      while (cursor < end) {
        const Move m = (cursor++)->move;
        if (m != tableMove) return m;
      }
      return NoMove;

    case QsGen:
      generateScoredCaptures();
      stage = QsCaptures;
      [[fallthrough]];
    case QsCaptures:
      while (cursor < end) {
        const Move m = pickBest();
        if (m != tableMove) return m;
      }
      return NoMove;

    case RecaptureGen:
      generateScoredCaptures();
      stage = Recaptures;
      [[fallthrough]];
    case Recaptures:
      while (cursor < end) {
        const Move m = pickBest();
        // Captures to other squares are dropped, not deferred.
        if (moveTo(m) == recaptureSquare) return m;
      }
      return NoMove;

    default:
      return NoMove;
  }
}

}  // namespace brinewolf
