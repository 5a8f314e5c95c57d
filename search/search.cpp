/*
 * Runs the game search, from the "go" set-up to the printed best move. MainSearchThread::search
 * sets the clock and draw scores, wakes the other threads and runs the same iterative deepening as
 * they do. Each thread searches its own root position through alphaBeta, which drops into
 * quiescence once no depth is left. Nodes hand data to each other through neighbouring SearchFrame
 * entries, while threads share the transposition table and the stop signals. Results gather in
 * each thread's rootMoves, which are read across threads only after the helpers are idle.
 */
#include "search/search.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <sstream>

#include "board/movegen.h"
#include "board/psq.h"
#include "board/random.h"
#include "evaluation/evaluate.h"
#include "search/move_orderer.h"
#include "search/root_tablebases.h"
#include "tablebases/tablebases.h"
#include "search/thread.h"
#include "search/transposition.h"
#include "uci/notation.h"
#include "uci/options.h"
#include "uci/output.h"

namespace brinewolf {

namespace {

// Indexed by depth. Nodes of alphaBeta have depth 1 or more, so entry 0 is not reached, and
// razoring tests depth < 4 before it reads the table.
constexpr Value RazorMargins[4] = {483, 570, 603, 554};

// Rows of depths that the secondary threads skip (1 = skip), one row per
// thread index modulo 20, offset by the game ply.
struct DepthSkipRow {
  // Number of leading entries in use. The lookup is taken modulo this length, so the zero-filled
  // tail is not read.
  int length;
  int entries[8];
};
// Thread 1 uses row 0: at game ply 0, depth 1 reads entry 1 % 2 = 1 and is skipped, while depth 2
// reads entry 0 and is searched. Thread 21 starts again at row 0.
constexpr DepthSkipRow DepthSkipTable[20] = {
    {2, {0, 1}},
    {2, {1, 0}},
    {4, {0, 0, 1, 1}},
    {4, {0, 1, 1, 0}},
    {4, {1, 1, 0, 0}},
    {4, {1, 0, 0, 1}},
    {6, {0, 0, 0, 1, 1, 1}},
    {6, {0, 0, 1, 1, 1, 0}},
    {6, {0, 1, 1, 1, 0, 0}},
    {6, {1, 1, 1, 0, 0, 0}},
    {6, {1, 1, 0, 0, 0, 1}},
    {6, {1, 0, 0, 0, 1, 1}},
    {8, {0, 0, 0, 0, 1, 1, 1, 1}},
    {8, {0, 0, 0, 1, 1, 1, 1, 0}},
    {8, {0, 0, 1, 1, 1, 1, 0, 0}},
    {8, {0, 1, 1, 1, 1, 0, 0, 0}},
    {8, {1, 1, 1, 1, 0, 0, 0, 0}},
    {8, {1, 1, 1, 0, 0, 0, 0, 1}},
    {8, {1, 1, 0, 0, 0, 0, 1, 1}},
    {8, {1, 0, 0, 0, 0, 1, 1, 1}},
};

constexpr int TimeReportDelay = 3000;  // ms before currmove and bound lines appear

// Must be asked before the move is made, because it looks at what stands on the target square. A
// move of another kind, such as castling, counts as quiet even if that square is occupied.
bool isCaptureOrPromotion(const Position& pos, Move m) {
  const int kind = moveKind(m);
  if (kind == PromotionMove || kind == EnPassantMove) return true;
  return kind == NormalMove && !pos.isEmpty(moveTo(m));
}

bool isAdvancedPawnPush(const Position& pos, Move m) {
  const Piece pc = pos.pieceOn(moveFrom(m));
  return typeOf(pc) == Pawn && relativeRank(pos.side(), moveFrom(m)) > 3;
}

PriorMoveTable* priorTableOf(SearchThread& thread, Piece pc, Square to) {
  return &thread.priorMoveHistory[pc][to];
}

// A frame without a real move, such as one with a null move, has no table and adds nothing to the
// sum.
int32_t priorEntry(const PriorMoveTable* table, Piece pc, Square to) {
  return table ? (*table)[pc][to] : 0;
}

void printLocked(const std::string& text) {
  std::cout << OutputLock << text << std::endl << OutputUnlock;
}

// The weakened play of "Skill Level".
struct SkillHandicap {
  int level;
  Move chosenMove = NoMove;

  bool enabled() const { return level < 20; }
  Move chooseMove(uint64_t multiPV);
};

// The static is built once, on first use, so later searches continue the same random sequence
// instead of seeding again.
RandomGenerator& skillRandom() {
  static RandomGenerator generator(static_cast<uint64_t>(nowMilliseconds()));
  return generator;
}

// Adds a random push to each score and keeps the highest sum; needs sorted root moves and 1 <=
// multiPV <= their number. At level 10 weakness is 100. With scores 50 and 20 and a spread of 30,
// the first move gets a push of 0 to 23 (at most 30 * 99 >> 7) and the second 23 to 46, so the
// second can win with 66 against 50.
Move SkillHandicap::chooseMove(uint64_t multiPV) {
  RandomGenerator& rng = skillRandom();
  const std::vector<RootCandidate>& moves = threadGroup.mainThread()->rootMoves;
  const Value top = moves[0].score;
  const int spread = std::min(top - moves[multiPV - 1].score, PieceValues[Middlegame][Pawn]);
  const int weakness = 120 - 2 * level;
  int maxScore = -InfiniteValue;
  for (uint64_t i = 0; i < multiPV; ++i) {
    const uint32_t r = static_cast<uint32_t>(rng.next());
    const uint32_t sum = static_cast<uint32_t>((top - moves[i].score) * weakness) +
                         static_cast<uint32_t>(spread) * (r % static_cast<uint32_t>(weakness));
    const int push = static_cast<int>(sum >> 7);
    // The strict comparison leaves a tie with the move ranked higher by the search.
    if (moves[i].score + push > maxScore) {
      maxScore = moves[i].score + push;
      chosenMove = moves[i].pv[0];
    }
  }
  return chosenMove;
}

// Searches only until the position is quiet and returns the best value found, which may lie
// outside the window. InCheck must match the position: without it the side to move may stand pat
// on the static evaluation, with it the evasions have to be tried.
template <bool PvNode, bool InCheck>
Value quiescence(Position& pos, SearchFrame* frame, Value alpha, Value beta, Depth depth) {
  Move line[PvNode ? MaxPly + 1 : 1];  // only PV nodes keep a line
  Value oldAlpha = alpha;
  if (PvNode) {
    (frame + 1)->pv = line;
    // An empty line is set before any return, so the parent never copies moves left by an earlier
    // node.
    frame->pv[0] = NoMove;
  }
  frame->currentMove = NoMove;
  frame->ply = (frame - 1)->ply + 1;
  const Color us = pos.side();

  if (pos.isDrawn() || frame->ply >= MaxPly)
    return frame->ply >= MaxPly && !InCheck ? evaluatePosition(pos) : drawValues[us];

  // Two depth classes keep table entries apart: depth 0 and checks store as 0, anything deeper as
  // -1. An entry of class -1 therefore cannot cut off a node at depth 0, while the reverse is
  // allowed.
  const Depth ttDepth = InCheck || depth >= 0 ? 0 : -1;
  const Key posKey = pos.key();
  bool found;
  TranspositionEntry* tte = transpositionTable.probe(posKey, found);
  const Move ttMove = found ? tte->readMove() : NoMove;
  const Value ttValue = found ? valueFromTable(tte->readValue(), frame->ply) : NoneValue;
  const uint8_t generation = transpositionTable.currentGeneration();

  // A stored value cuts off only if its bound points the right way. With beta 50, a value of 80
  // needs the lower bound, since "at most 80" would prove nothing. PV nodes go on, to keep their
  // line.
  if (!PvNode && found && ttValue != NoneValue && tte->readDepth() >= ttDepth &&
      (tte->readBound() & (ttValue >= beta ? BoundLower : BoundUpper)))
    return ttValue;

  Value bestValue, futilityBase = -InfiniteValue;
  if (InCheck) {
    frame->staticEval = NoneValue;
    // No standing pat in check. If this value survives the loop, no legal evasion exists.
    bestValue = -InfiniteValue;
  } else {
    if (found) {
      Value eval = tte->readStaticEval();
      if (eval == NoneValue) eval = evaluatePosition(pos);
      frame->staticEval = bestValue = eval;
      if (ttValue != NoneValue &&
          (tte->readBound() & (ttValue > bestValue ? BoundLower : BoundUpper)))
        bestValue = ttValue;
    } else {
      // After a null move the position is the same with the other side to move, so the parent's
      // evaluation is negated and the tempo bonus changes hands. With a bonus of 20 and a parent
      // value of 50 (30 + 20), this gives 40 - 50 = -10, which is -30 + 20.
      frame->staticEval = bestValue = (frame - 1)->currentMove == NullMove
                                          ? 2 * TempoBonus - (frame - 1)->staticEval
                                          : evaluatePosition(pos);
    }
    // Standing pat: the side to move may decline every capture, so a static value at or above beta
    // is enough. It is stored at NoDepth, as no move was searched.
    if (bestValue >= beta) {
      if (!found)
        tte->store(posKey, valueToTable(bestValue, frame->ply), BoundLower, NoDepth, NoMove,
                   frame->staticEval, generation);
      return bestValue;
    }
    if (PvNode && bestValue > alpha) alpha = bestValue;
    futilityBase = bestValue + 128;
  }

  MoveOrderer orderer =
      MoveOrderer::forQuiescence(pos, ttMove, depth, moveTo((frame - 1)->currentMove));
  Move bestMove = NoMove;
  StateRecord st;

  while (Move move = orderer.pickNextMove()) {
    const bool givesCheck = pos.moveGivesCheck(move);
    if (!InCheck) {
      // Skips a move that cannot reach alpha even with the captured piece added. With alpha 300
      // and a base of 178, a capture worth 100 reaches only 278. bestValue is raised to 278 so
      // that the returned upper bound still covers the skipped move.
      if (!givesCheck && futilityBase > -WonEndgameBonus && !isAdvancedPawnPush(pos, move)) {
        const Value futilityValue = futilityBase + PieceValues[Endgame][pos.pieceOn(moveTo(move))];
        if (futilityValue <= alpha) {
          bestValue = std::max(bestValue, futilityValue);
          continue;
        }
        // The base alone does not pass alpha, so the move has to win material in the exchange to
        // be worth a search.
        if (futilityBase <= alpha && !pos.seeAtLeast(move, 1)) {
          bestValue = std::max(bestValue, futilityBase);
          continue;
        }
      }
      if (moveKind(move) != PromotionMove && !pos.seeAtLeast(move, 0)) continue;
    } else if (bestValue > -MateInMaxPlyValue && !pos.isCapture(move) &&
               moveKind(move) != PromotionMove && !pos.seeAtLeast(move, 0)) {
      // Losing evasions are dropped only after one has avoided a mate score, so pruning cannot be
      // mistaken for checkmate below.
      continue;
    }

    transpositionTable.prefetch(pos.speculativeKeyAfter(move));
    // The orderer can hand out moves that leave the king in check, so legality is settled just
    // before the move is made, after the pruning has removed many candidates.
    if (!pos.isLegalMove(move)) continue;

    frame->currentMove = move;
    pos.makeMove(move, st, givesCheck);
    const Value value = givesCheck
                            ? -quiescence<PvNode, true>(pos, frame + 1, -beta, -alpha, depth - 1)
                            : -quiescence<PvNode, false>(pos, frame + 1, -beta, -alpha, depth - 1);
    pos.unmakeMove(move);

    if (value > bestValue) {
      bestValue = value;
      if (value > alpha) {
        if (PvNode) updateLine(frame->pv, move, (frame + 1)->pv);
        // A PV node with room left below beta raises alpha and goes on. In a null window, any
        // value above alpha is already at least beta, so the other branch is a cut-off.
        if (PvNode && value < beta) {
          alpha = value;
          bestMove = move;
        } else {
          tte->store(posKey, valueToTable(value, frame->ply), BoundLower, ttDepth, move,
                     frame->staticEval, generation);
          return value;
        }
      }
    }
  }

  // Counting from the ply makes a later mate less bad: mated at ply 5 scores two points better
  // than at ply 3.
  if (InCheck && bestValue == -InfiniteValue) return frame->ply - MateValue;

  // Compared with oldAlpha because standing pat may itself have raised alpha; that value counts as
  // exact too.
  tte->store(posKey, valueToTable(bestValue, frame->ply),
             PvNode && bestValue > oldAlpha ? BoundExact : BoundUpper, ttDepth, bestMove,
             frame->staticEval, generation);
  return bestValue;
}

// Counts the node for the limit check, which runs every 4096 nodes of a
// thread; after it every thread restarts its count.
void countNodeForLimits(SearchThread& thread) {
  // Each thread resets its own count, and others only raise the flag. A relaxed read is enough,
  // since seeing the flag late merely shifts the next check.
  if (thread.resetCheckCounter.load(std::memory_order_relaxed)) {
    thread.resetCheckCounter = false;
    thread.nodesSinceCheck = 1;
  } else if (++thread.nodesSinceCheck > 4096) {
    for (SearchThread* t : threadGroup.all()) t->resetCheckCounter = true;
    checkLimits();
  }
}

// Searches one node to the given depth. Non-PV calls use a window one point wide, and cutNode says
// that a value of at least beta is expected. The frames from four before to two after this one
// must exist. Once a stop is requested the returned value means nothing and callers discard it.
template <bool PvNode>
Value alphaBeta(Position& pos, SearchFrame* frame, Value alpha, Value beta, Depth depth,
                bool cutNode) {
  constexpr int kind = PvNode ? 1 : 0;
  // The frames before the root are zeroed, so the root itself gets ply 1 and is the only PV node
  // whose parent has ply 0.
  const bool rootNode = PvNode && (frame - 1)->ply == 0;
  SearchThread& thread = *pos.owner();
  const bool inCheck = pos.checkers() != 0;
  const Color us = pos.side();

  // 1. Entry.
  frame->moveCount = 0;
  frame->historyScore = 0;
  frame->ply = (frame - 1)->ply + 1;

  // 2-3. Limit-check counting and selective depth.
  countNodeForLimits(thread);
  if (PvNode && thread.maxPlyReached < frame->ply) thread.maxPlyReached = frame->ply;

  // 4. Stop, draws, ply limit and mate-distance pruning.
  if (!rootNode) {
    // The root is exempt, because it must deliver a move even in a drawn position. At the ply
    // limit the node is evaluated instead of searched, except in check, where the draw score is
    // returned.
    if (searchSignals.stopRequested.load(std::memory_order_relaxed) || pos.isDrawn() ||
        frame->ply >= MaxPly)
      return frame->ply >= MaxPly && !inCheck ? evaluatePosition(pos) : drawValues[us];
    // Bounds the window by the fastest mates still possible from here. If an ancestor already has
    // a mate shorter than this node could give, the window closes and the node is skipped.
    alpha = std::max(alpha, frame->ply - MateValue);
    beta = std::min(beta, MateValue - 1 - frame->ply);
    if (alpha >= beta) return alpha;
  }

  // 5. Frames.
  const Move excludedMove = frame->excludedMove;
  // Clears what children read from this frame and what earlier visits left in the next ones.
  // Killers two plies down are cleared here rather than at their own node, so all nodes at that
  // ply below this one share them.
  frame->currentMove = NoMove;
  frame->priorMoveTable = nullptr;
  (frame + 1)->excludedMove = NoMove;
  (frame + 1)->noEarlyPruning = false;
  (frame + 2)->killers[0] = (frame + 2)->killers[1] = NoMove;
  const Square prevSq = moveTo((frame - 1)->currentMove);
  const uint8_t generation = transpositionTable.currentGeneration();

  // 6. Table probe.
  const Key posKey = pos.key() ^ static_cast<Key>(excludedMove);
  // The key is mixed with the excluded move, so a search that leaves a move out has its own entry
  // and does not pass for a result of the whole position.
  bool found;
  TranspositionEntry* tte = transpositionTable.probe(posKey, found);
  const Value ttValue = found ? valueFromTable(tte->readValue(), frame->ply) : NoneValue;
  // At the root the leading move of the current line goes first; the table might name a move that
  // already belongs to an earlier line.
  Move ttMove = rootNode ? thread.rootMoves[thread.multiPvIndex].pv[0]
                : found  ? tte->readMove()
                         : NoMove;

  // 7. Table cut-off.
  if (!PvNode && found && ttValue != NoneValue && tte->readDepth() >= depth &&
      (tte->readBound() & (ttValue >= beta ? BoundLower : BoundUpper))) {
    // A cut-off from the table teaches the move statistics as a searched one would: a quiet table
    // move gains, and the opponent's quiet move before it loses if it was the first one tried. A
    // null move has no such count, as its parent's moveCount is still 0.
    if (ttValue >= beta && ttMove) {
      if (!isCaptureOrPromotion(pos, ttMove))
        updateQuietStats(pos, frame, ttMove, nullptr, 0, historyBonus(depth));
      if ((frame - 1)->moveCount == 1 && !pos.capturedPiece())
        updatePriorMoveTables(frame - 1, pos.pieceOn(prevSq), prevSq, -historyBonus(depth + 1));
    }
    return ttValue;
  }

  // 8. Tablebases.
  if (!rootNode && tbPieceLimit) {
    // Positions below the piece limit are probed at any depth, those exactly at it only from the
    // depth floor up. With limit 6 and floor 4, six pieces at depth 3 are not probed but five are.
    // The halfmove clock must be zero because a win/draw/loss result does not take account of
    // moves already counted.
    const int pieceCount = bitCount(pos.pieces());
    if (pieceCount <= tbPieceLimit && (pieceCount < tbPieceLimit || depth >= tbDepthFloor) &&
        pos.halfmoveClock() == 0 && !pos.castlingRights()) {
      int status;
      const int v = lookupWdl(pos, status);
      if (status != 0) {
        thread.tablebaseHits.fetch_add(1, std::memory_order_relaxed);
        // With the 50-move rule honoured, a result of 1 is no win: it becomes 2 * 1 * 1 = 2, just
        // above a draw. Without the rule d is 0 and the same result scores as a win, less the ply
        // so that nearer wins rank higher.
        const int d = tbHonour50MoveRule ? 1 : 0;
        const Value value = v < -d  ? frame->ply - (TablebaseWinValue + 1)
                            : v > d ? TablebaseWinValue + 1 - frame->ply
                                    : 2 * v * d;
        // The result does not depend on search depth, so it is stored six deeper than asked to
        // serve later, deeper visits as well.
        tte->store(posKey, valueToTable(value, frame->ply), BoundExact,
                   std::min(depth + 6, MaxSearchDepth), NoMove, NoneValue, generation);
        return value;
      }
    }
  }

  // 9. Static evaluation.
  Value eval;
  if (inCheck) {
    frame->staticEval = eval = NoneValue;
  } else {
    if (found) {
      Value se = tte->readStaticEval();
      if (se == NoneValue) se = evaluatePosition(pos);
      frame->staticEval = eval = se;
      // A table value replaces the estimate if its bound supports the direction of the change.
      // frame->staticEval stays unrefined, because it is stored in the table and compared with
      // other plies.
      if (ttValue != NoneValue && (tte->readBound() & (ttValue > eval ? BoundLower : BoundUpper)))
        eval = ttValue;
    } else {
      eval = frame->staticEval = (frame - 1)->currentMove == NullMove
                                     ? 2 * TempoBonus - (frame - 1)->staticEval
                                     : evaluatePosition(pos);
      // Saves the evaluation without a bound, so another visit can reuse it even if this search is
      // stopped.
      tte->store(posKey, NoneValue, BoundNone, NoDepth, NoMove, eval, generation);
    }
  }

  // The flag switches off all the shortcuts below for a single frame. It is set for the reply to a
  // null move, which prevents two in a row, and for repeated searches of this same node.
  if (!inCheck && !frame->noEarlyPruning) {
    // 11. Razoring.
    if (!PvNode && depth < 4 && !ttMove && eval + RazorMargins[depth] <= alpha) {
      // At depth 1 quiescence decides at once. Deeper, a lowered window must confirm it: at depth
      // 2 with alpha 100, ralpha is 100 - 603 = -503, and only a value at or below that ends the
      // node.
      if (depth <= 1) return quiescenceSearchNonPv(pos, frame, alpha, beta, 0);
      const Value ralpha = alpha - RazorMargins[depth];
      const Value v = quiescenceSearchNonPv(pos, frame, ralpha, ralpha + 1, 0);
      if (v <= ralpha) return v;
    }

    // 12. Futility.
    if (!rootNode && depth < 7 && eval - 150 * depth >= beta && eval < WonEndgameBonus &&
        pos.nonPawnMaterial(us))
      return eval;

    // 13. Null move.
    if (!PvNode && eval >= beta && (frame->staticEval >= beta - 35 * (depth - 6) || depth >= 13) &&
        pos.nonPawnMaterial(us)) {
      // Letting the opponent move twice and still reaching beta suggests that a real move does so
      // too. That fails in zugzwang, hence the demand for non-pawn material. The static evaluation
      // needed falls with depth: 70 above beta at depth 4, 140 below it at depth 10.
      frame->currentMove = NullMove;
      frame->priorMoveTable = nullptr;
      // Depth 10 with eval 400 above beta gives (823 + 670) / 256 = 5 plus 400 / 188 = 2, so R is
      // 7 and 3 plies remain.
      const Depth R = (823 + 67 * depth) / 256 + std::min((eval - beta) / 188, 3);
      StateRecord st;
      pos.makeNullMove(st);
      (frame + 1)->noEarlyPruning = true;
      Value nullValue = depth - R < 1 ? -quiescenceSearchNonPv(pos, frame + 1, -beta, -beta + 1, 0)
                                      : -alphaBetaSearchNonPv(pos, frame + 1, -beta, -beta + 1,
                                                              depth - R, !cutNode);
      (frame + 1)->noEarlyPruning = false;
      pos.unmakeNullMove();

      if (nullValue >= beta) {
        // A mate found after passing is not proven for real play, so only beta is claimed.
        if (nullValue >= MateInMaxPlyValue) nullValue = beta;
        if (depth < 12 && std::abs(beta) < WonEndgameBonus) return nullValue;
        // Deep nodes, and those with a very large beta, confirm the result by a reduced search of
        // real moves with null moves off at this node, which guards against zugzwang.
        frame->noEarlyPruning = true;
        const Value v = depth - R < 1
                            ? quiescenceSearchNonPv(pos, frame, beta - 1, beta, 0)
                            : alphaBetaSearchNonPv(pos, frame, beta - 1, beta, depth - R, false);
        frame->noEarlyPruning = false;
        if (v >= beta) return nullValue;
      }
    }

    // 14. ProbCut.
    if (!PvNode && depth >= 5 && std::abs(beta) < MateInMaxPlyValue) {
      // If a move beats beta by 200 at four plies less, the full search is taken to beat beta as
      // well. Mate scores are left out, since a margin says nothing about them.
      const Value rbeta = std::min(beta + 200, InfiniteValue);
      MoveOrderer orderer = MoveOrderer::forProbCut(pos, ttMove, rbeta - frame->staticEval);
      StateRecord st;
      while (Move move = orderer.pickNextMove()) {
        if (!pos.isLegalMove(move)) continue;
        frame->currentMove = move;
        // Has to be read before the move is made, while the piece still stands on its origin
        // square.
        frame->priorMoveTable = priorTableOf(thread, pos.pieceOn(moveFrom(move)), moveTo(move));
        pos.makeMove(move, st, pos.moveGivesCheck(move));
        const Value value =
            -alphaBetaSearchNonPv(pos, frame + 1, -rbeta, -rbeta + 1, depth - 4, !cutNode);
        pos.unmakeMove(move);
        if (value >= rbeta) return value;
      }
    }

    // 15. Internal iterative deepening.
    if (depth >= 6 && !ttMove && (PvNode || frame->staticEval + 256 >= beta)) {
      // Without a table move, a shallower search of this node finds one to try first: depth 6 uses
      // (18 >> 2) - 2 = 2, depth 12 uses 7. Its value is ignored and its move is read back through
      // the table. The new probe is needed because the entry may have been moved or replaced
      // meanwhile.
      frame->noEarlyPruning = true;
      alphaBeta<PvNode>(pos, frame, alpha, beta, ((3 * depth) >> 2) - 2, cutNode);
      frame->noEarlyPruning = false;
      tte = transpositionTable.probe(posKey, found);
      ttMove = found ? tte->readMove() : NoMove;
    }
  }

  // 16. Move loop set-up.
  MoveOrderer orderer = MoveOrderer::forMainSearch(pos, ttMove, depth, frame);
  // Compares with this side's previous turn and picks the row of the reduction and move-count
  // tables. A check at that turn leaves nothing to compare and counts as improving.
  const bool improving =
      frame->staticEval >= (frame - 2)->staticEval || (frame - 2)->staticEval == NoneValue;
  // The table move is tested for being the only good one, provided its lower bound comes from a
  // search at most three plies shallower. The excludedMove condition keeps the test from nesting
  // in itself.
  const bool singularNode = !rootNode && depth >= 8 && ttMove && ttValue != NoneValue &&
                            !excludedMove && (tte->readBound() & BoundLower) &&
                            tte->readDepth() >= depth - 3;
  // The mark the other moves must miss: a table value of 60 at depth 10 gives 40. It has meaning
  // only when singularNode holds.
  const Value rBeta = std::max(ttValue - 2 * depth, -MateValue);
  Value bestValue = -InfiniteValue;
  Move bestMove = NoMove;
  int moveCount = 0, quietCount = 0;
  Move quiets[64];
  Move line[PvNode ? MaxPly + 1 : 1];  // only PV nodes keep a line
  // Tables of the moves one, two and four plies back; null where no move was made, as in the
  // zeroed frames before the root.
  const PriorMoveTable* t1 = (frame - 1)->priorMoveTable;
  const PriorMoveTable* t2 = (frame - 2)->priorMoveTable;
  const PriorMoveTable* t4 = (frame - 4)->priorMoveTable;
  MainSearchThread* mainThread = threadGroup.mainThread();
  const bool onMainThread = &thread == mainThread;
  StateRecord st;

  // 17. Moves.
  while (Move move = orderer.pickNextMove()) {
    if (move == excludedMove) continue;
    // Leaves out the moves of lines already finished and those not among the root moves. It also
    // makes the legality test below unnecessary at the root.
    if (rootNode && std::find(thread.rootMoves.begin() + thread.multiPvIndex,
                              thread.rootMoves.end(), move) == thread.rootMoves.end())
      continue;

    frame->moveCount = ++moveCount;

    if (rootNode && onMainThread && timeManager.elapsed() > TimeReportDelay) {
      std::ostringstream text;
      text << "info depth " << depth << " currmove " << formatMove(move, pos.chess960())
           << " currmovenumber " << moveCount + thread.multiPvIndex;
      printLocked(text.str());
    }

    // Null until a full-window search supplies a line, so the root can tell that there is none to
    // copy.
    if (PvNode) (frame + 1)->pv = nullptr;

    const bool captureOrPromotion = isCaptureOrPromotion(pos, move);
    const bool givesCheck = pos.moveGivesCheck(move);
    const Piece movedPiece = pos.pieceOn(moveFrom(move));
    const Square to = moveTo(move);
    // The depth test also keeps the table index in range. The result is used three times: against
    // check extensions, for pruning, and to allow reductions of captures.
    const bool moveCountPruning = depth < 16 && moveCount >= MoveCountLimits[improving][depth];

    int extension = 0;
    if (givesCheck && !moveCountPruning && pos.seeAtLeast(move, 0)) {
      extension = 1;
    } else if (singularNode && move == ttMove && pos.isLegalMove(move)) {
      // Searches this node again at half depth without the table move, on this same frame. It must
      // come before currentMove and priorMoveTable are set below, because the inner search
      // overwrites both. If all other moves stay below rBeta, the table move is extended by one
      // ply.
      frame->excludedMove = move;
      frame->noEarlyPruning = true;
      const Value v = alphaBetaSearchNonPv(pos, frame, rBeta - 1, rBeta, depth / 2, cutNode);
      frame->noEarlyPruning = false;
      frame->excludedMove = NoMove;
      extension = v < rBeta ? 1 : 0;
    }
    const Depth newDepth = depth - 1 + extension;

    // Nothing is pruned until one move has avoided a mate against us, so at least one legal move
    // has been searched by then.
    if (!rootNode && bestValue > -MateInMaxPlyValue) {
      if (!captureOrPromotion && !givesCheck && !isAdvancedPawnPush(pos, move)) {
        if (moveCountPruning) continue;
        // Quiet moves are judged by the depth a reduced search would leave. With newDepth 9 and a
        // reduction of 4 that is 5: the move goes if staticEval + 1256 is not above alpha, or if
        // the exchange loses more than 35 * 25 = 875.
        const int lmrDepth = std::max(
            newDepth -
                ReductionTable[kind][improving][std::min(depth, 63)][std::min(moveCount, 63)],
            0);
        // The moves one and two plies back must both speak against this one or be absent. The
        // table four plies back counts only if one of those two is missing.
        if (lmrDepth < 3 && (!t1 || (*t1)[movedPiece][to] < 0) &&
            (!t2 || (*t2)[movedPiece][to] < 0) && (!t4 || (*t4)[movedPiece][to] < 0 || (t1 && t2)))
          continue;
        if (lmrDepth < 7 && !inCheck && frame->staticEval + 256 + 200 * lmrDepth <= alpha) continue;
        if (lmrDepth < 8 && !pos.seeAtLeast(move, -35 * lmrDepth * lmrDepth)) continue;
      } else if (depth < 7 && !extension && !pos.seeAtLeast(move, -35 * depth * depth)) {
        // Captures, checks and advanced pawn pushes are dropped only for a bad exchange: at depth
        // 3, one that loses more than 35 * 9 = 315.
        continue;
      }
    }

    transpositionTable.prefetch(pos.speculativeKeyAfter(move));

    // Legality is tested late to spare pruned moves the cost. The count is taken back, so later
    // limits and the test for having no moves see legal moves only.
    if (!rootNode && !pos.isLegalMove(move)) {
      frame->moveCount = --moveCount;
      continue;
    }

    frame->currentMove = move;
    frame->priorMoveTable = priorTableOf(thread, movedPiece, to);
    pos.makeMove(move, st, givesCheck);

    Value value = -InfiniteValue;
    bool doFullDepthSearch;
    // Late moves are first searched at less depth in a null window. Captures and promotions join
    // in only when their move count is already past the limit.
    if (depth >= 3 && moveCount > 1 && (!captureOrPromotion || moveCountPruning)) {
      int r = ReductionTable[kind][improving][std::min(depth, 63)][std::min(moveCount, 63)];
      if (captureOrPromotion) {
        if (r > 0) --r;
      } else {
        // An expected cut-off node reduces two more. Elsewhere a piece whose way back would lose
        // material has probably escaped an attack and is reduced two less; the test runs on the
        // position after the move, so the reversed move starts at the new square.
        if (cutNode)
          r += 2;
        else if (moveKind(move) == NormalMove && typeOf(pos.pieceOn(to)) != Pawn &&
                 !pos.seeAtLeast(makeMove(to, moveFrom(move)), 0))
          r -= 2;
        // Sums the histories of the move, less a fixed offset. Each full 20000 shifts the
        // reduction by one: 45000 takes off 2, -45000 adds 2. A sign opposite to the parent's
        // score shifts it by one more; captures leave a score of 0 and so have no such effect.
        const int h = thread.historyTable[movedPiece][to] + priorEntry(t1, movedPiece, to) +
                      priorEntry(t2, movedPiece, to) + priorEntry(t4, movedPiece, to) +
                      thread.fromToTable[us][fromTo(move)] - 8000;
        frame->historyScore = h;
        if (h > 0 && (frame - 1)->historyScore < 0)
          --r;
        else if (h < 0 && (frame - 1)->historyScore > 0)
          ++r;
        r = std::max(r - h / 20000, 0);
      }
      // A reduced move keeps at least one ply and does not fall into quiescence.
      const Depth d = std::max(newDepth - r, 1);
      value = -alphaBetaSearchNonPv(pos, frame + 1, -(alpha + 1), -alpha, d, true);
      // A second search is needed only if the move beat alpha and the first one really was
      // shallower.
      doFullDepthSearch = value > alpha && d != newDepth;
    } else {
      // The first move of a PV node skips the null window and goes straight to the full one below.
      doFullDepthSearch = !PvNode || moveCount > 1;
    }

    if (doFullDepthSearch)
      value =
          newDepth < 1
              ? (givesCheck ? -quiescenceSearchNonPvInCheck(pos, frame + 1, -(alpha + 1), -alpha, 0)
                            : -quiescenceSearchNonPv(pos, frame + 1, -(alpha + 1), -alpha, 0))
              : -alphaBetaSearchNonPv(pos, frame + 1, -(alpha + 1), -alpha, newDepth, !cutNode);

    // The full window is used for the first move and for moves that land inside it. A value at or
    // above beta already cuts off, but the root searches again even then, to get a line and score
    // to report.
    if (PvNode && (moveCount == 1 || (value > alpha && (rootNode || value < beta)))) {
      (frame + 1)->pv = line;
      line[0] = NoMove;
      value = newDepth < 1
                  ? (givesCheck ? -quiescenceSearchPvInCheck(pos, frame + 1, -beta, -alpha, 0)
                                : -quiescenceSearchPv(pos, frame + 1, -beta, -alpha, 0))
                  : -alphaBetaSearchPv(pos, frame + 1, -beta, -alpha, newDepth, false);
    }

    pos.unmakeMove(move);

    // Checked after the move is taken back, so the position is whole again, and before anything is
    // stored, so a broken-off value reaches neither the root list nor the table.
    if (searchSignals.stopRequested.load(std::memory_order_relaxed)) return 0;

    if (rootNode) {
      RootCandidate& rc = *std::find(thread.rootMoves.begin(), thread.rootMoves.end(), move);
      // Only the first move and those above alpha have a score worth ranking. The rest get the
      // lowest score, so the stable sort leaves them in their former order behind the others.
      if (moveCount == 1 || value > alpha) {
        rc.score = value;
        rc.scoreDepth = depth;
        rc.pv.resize(1);
        if (const Move* child = (frame + 1)->pv)
          for (; *child; ++child) rc.pv.push_back(*child);
        // A change of best move after the first one makes the time control allow more thought.
        if (moveCount > 1 && onMainThread) mainThread->bestMoveInstability += 1.0;
      } else {
        rc.score = -InfiniteValue;
      }
    }

    if (value > bestValue) {
      bestValue = value;
      if (value > alpha) {
        // The tracker predicted a reply for this very position. If another move is best, or the
        // predicted one was not the first tried, the move is no longer easy.
        if (PvNode && onMainThread && easyMoveTracker.expectedKey == pos.key() &&
            easyMoveTracker.pv[2] && (move != easyMoveTracker.pv[2] || moveCount > 1))
          easyMoveTracker.clear();
        bestMove = move;
        if (PvNode && !rootNode) updateLine(frame->pv, move, (frame + 1)->pv);
        if (PvNode && value < beta)
          alpha = value;
        else
          break;
      }
    }

    // Only moves really searched without becoming best are collected; pruned ones do not get here.
    // The test against 64 keeps the array in bounds.
    if (!captureOrPromotion && move != bestMove && quietCount < 64) quiets[quietCount++] = move;
  }

  // 18. After the loop.
  if (!moveCount) {
    // Pruned moves stay counted, so zero means no legal move. With a move excluded, that move is
    // the only one: returning alpha reports a fail low, which lets the caller extend it. Otherwise
    // it is mate or stalemate.
    bestValue = excludedMove ? alpha : inCheck ? frame->ply - MateValue : drawValues[us];
  } else if (bestMove) {
    if (!isCaptureOrPromotion(pos, bestMove))
      updateQuietStats(pos, frame, bestMove, quiets, quietCount, historyBonus(depth));
    if ((frame - 1)->moveCount == 1 && !pos.capturedPiece())
      updatePriorMoveTables(frame - 1, pos.pieceOn(prevSq), prevSq, -historyBonus(depth + 1));
  } else if (depth >= 3 && !pos.capturedPiece() &&
             moveFrom((frame - 1)->currentMove) != moveTo((frame - 1)->currentMove)) {
    // No move here passed alpha, so the opponent's quiet move before it was good and gains. Null
    // and empty moves have equal origin and target squares and are kept out by that test.
    updatePriorMoveTables(frame - 1, pos.pieceOn(prevSq), prevSq, historyBonus(depth));
  }

  tte->store(posKey, valueToTable(bestValue, frame->ply),
             bestValue >= beta    ? BoundLower
             : PvNode && bestMove ? BoundExact
                                  : BoundUpper,
             depth, bestMove, frame->staticEval, generation);
  return bestValue;
}

}  // namespace

Value alphaBetaSearchPv(Position& pos, SearchFrame* frame, Value alpha, Value beta, Depth depth,
                        bool cutNode) {
  return alphaBeta<true>(pos, frame, alpha, beta, depth, cutNode);
}
Value alphaBetaSearchNonPv(Position& pos, SearchFrame* frame, Value alpha, Value beta, Depth depth,
                           bool cutNode) {
  return alphaBeta<false>(pos, frame, alpha, beta, depth, cutNode);
}
Value quiescenceSearchPv(Position& pos, SearchFrame* frame, Value alpha, Value beta, Depth depth) {
  return quiescence<true, false>(pos, frame, alpha, beta, depth);
}
// For positions where the side to move is in check; the plain variants need the opposite. Razoring
// and the null move meet that, since neither is tried in check.
Value quiescenceSearchPvInCheck(Position& pos, SearchFrame* frame, Value alpha, Value beta,
                                Depth depth) {
  return quiescence<true, true>(pos, frame, alpha, beta, depth);
}
Value quiescenceSearchNonPv(Position& pos, SearchFrame* frame, Value alpha, Value beta,
                            Depth depth) {
  return quiescence<false, false>(pos, frame, alpha, beta, depth);
}
Value quiescenceSearchNonPvInCheck(Position& pos, SearchFrame* frame, Value alpha, Value beta,
                                   Depth depth) {
  return quiescence<false, true>(pos, frame, alpha, beta, depth);
}

std::string formatPvInfo(const Position& pos, Depth depth, Value alpha, Value beta) {
  const SearchThread& thread = *pos.owner();
  // The added millisecond keeps the node rate from dividing by zero.
  const int64_t elapsed = int64_t{timeManager.elapsedMilliseconds()} + 1;
  const size_t lines =
      std::min<size_t>(optionAsInt(globalOptions.at("MultiPV")), thread.rootMoves.size());
  const uint64_t nodes = threadGroup.totalNodes();
  // Root moves ranked by the tables count as one hit each, as they are not in the threads' own
  // counters.
  const uint64_t tbHits =
      threadGroup.totalTbHits() + (rootResolvedByTablebase ? thread.rootMoves.size() : 0);

  std::ostringstream text;
  bool first = true;
  for (size_t i = 0; i < lines; ++i) {
    // A line claims only a score that a search found: its score of this
    // depth once it has one, else that of the depth before; a line with
    // neither, such as one cut short at depth 1, is left out.
    const RootCandidate& rc = thread.rootMoves[i];
    const bool scored =
        i <= thread.multiPvIndex && rc.score != -InfiniteValue && rc.scoreDepth >= depth;
    if (!scored && (depth == 1 || rc.previousScore == -InfiniteValue)) continue;
    const Depth d = scored ? depth : depth - 1;
    Value v = scored ? rc.score : rc.previousScore;
    // A root solved by the tables shows their score instead of the searched one, unless the search
    // found a value beyond the tablebase range, such as a real mate.
    const bool tablebaseScore = rootResolvedByTablebase && std::abs(v) <= TablebaseWinValue;
    if (tablebaseScore) v = tablebaseRootScore;

    if (!first) text << "\n";
    first = false;
    text << "info depth " << d << " seldepth " << thread.maxPlyReached << " multipv " << i + 1
         << " score " << formatScore(v);
    // Only the line being searched can be outside its window; the window passed in says nothing
    // about the other lines.
    if (scored && i == thread.multiPvIndex && !tablebaseScore)
      text << (v >= beta ? " lowerbound" : v <= alpha ? " upperbound" : "");
    text << " nodes " << nodes << " nps "
         << nodes * 1000 / static_cast<uint64_t>(elapsed > 0 ? elapsed : 1);
    if (elapsed > 1000) text << " hashfull " << transpositionTable.hashFull();
    text << " tbhits " << tbHits << " time " << elapsed << " pv";
    for (Move m : rc.pv) text << " " << formatMove(m, pos.chess960());
  }
  return text.str();
}

// Looks up the reply to a line of one move in the transposition table. The entry may come from
// another position or have been overwritten, so its move is accepted only if legal here. The
// position is restored in either case.
bool RootCandidate::fetchPonderMove(Position& pos) {
  if (!pv[0]) return false;
  StateRecord st;
  pos.makeMove(pv[0], st, pos.moveGivesCheck(pv[0]));
  bool found;
  const TranspositionEntry* tte = transpositionTable.probe(pos.key(), found);
  if (found) {
    const Move m = tte->readMove();
    if (m && MoveList(pos).contains(m)) pv.push_back(m);
  }
  pos.unmakeMove(pv[0]);
  return pv.size() > 1;
}

// When set, it runs just before the flag is stored, so a test can let "ponderhit" arrive at that
// exact moment.
void (*holdStopTestHook)() = nullptr;

namespace {

// The main thread would stop a "ponder" or "infinite" search: it marks that
// the stop waits for "ponderhit" and tells whether the search still has to
// wait. The order matters: the flag is stored before ponder is read again,
// while "ponderhit" clears ponder before it reads the flag, all sequentially
// consistent. Whichever of the two comes second sees the other's store, so
// either "ponderhit" raises the stop or this thread sees ponder cleared. Read
// only before the store, ponder could still look set to a thread whose flag
// "ponderhit" then finds clear, and the stop would wait for ever.
bool holdStopForPonderHit() {
  if (holdStopTestHook) holdStopTestHook();
  searchSignals.stopAfterPonderHit = true;
  return searchLimits.ponder.load(std::memory_order_seq_cst) || searchLimits.infinite;
}

// A search that is done stops, unless it is a "ponder" or "infinite" one:
// that answers only at "ponderhit" or "stop".
void stopOrHoldForPonderHit() {
  if (!(searchLimits.isPondering() || searchLimits.infinite) || !holdStopForPonderHit())
    searchSignals.stopRequested = true;
}

// Prints the thread's lines, if any has a score to show.
void printPvInfo(const Position& pos, Depth depth, Value alpha, Value beta) {
  const std::string text = formatPvInfo(pos, depth, alpha, beta);
  if (!text.empty()) printLocked(text);
}

}  // namespace

// Iterative deepening for one thread: each round goes one ply deeper and starts from the order of
// the last. Only the main thread reports, manages time and handles the skill choice. It needs at
// least one root move.
void SearchThread::search() {
  SearchFrame stack[SearchStackSize];
  // Clears the five frames before the root, the root and the two after it, which covers the reach
  // of alphaBeta at the first node. Later frames are prepared by the nodes above them.
  std::memset(static_cast<void*>(stack), 0, 8 * sizeof(SearchFrame));
  SearchFrame* const root = stack + 5;

  MainSearchThread* mainThread = index == 0 ? dynamic_cast<MainSearchThread*>(this) : nullptr;
  MainSearchThread* groupMain = threadGroup.mainThread();
  Move easyMove = NoMove;

  completedDepth = 0;
  if (mainThread) {
    // The prediction holds only if the game reached the expected position. It is read before the
    // tracker is cleared for this search.
    easyMove = easyMoveTracker.expectedKey == rootPosition.key() ? easyMoveTracker.pv[2] : NoMove;
    easyMoveTracker.clear();
    mainThread->iterationFailedLow = false;
    mainThread->easyMoveTaken = false;
    mainThread->bestMoveInstability = 0;
    transpositionTable.advanceGeneration();
  }

  uint64_t multiPV = static_cast<uint64_t>(optionAsInt(globalOptions.at("MultiPV")));
  SkillHandicap skill{optionAsInt(globalOptions.at("Skill Level"))};
  // A weakened engine needs several scored moves to choose from, even if the user asked for one
  // line.
  if (skill.enabled()) multiPV = std::max<uint64_t>(multiPV, 4);
  multiPV = std::min<uint64_t>(multiPV, rootMoves.size());

  Value bestValue = -InfiniteValue, alpha = -InfiniteValue, beta = InfiniteValue,
        delta = -InfiniteValue;
  auto stopped = [] { return searchSignals.stopRequested.load(std::memory_order_relaxed); };
  // A negative depth limit still searches depth 1: the move played is one
  // that was searched and reported.
  const int32_t depthLimit = searchLimits.depth ? std::max(searchLimits.depth, 1) : 0;
  bool mateLimitReached = false;

  while (true) {
    // Raised at the top of the loop, so skipped depths still advance. The depth limit is compared
    // with the main thread's depth, which keeps helpers working until the main thread is past it.
    const int32_t depthNow = rootDepth.load(std::memory_order_relaxed) + 1;
    rootDepth.store(depthNow, std::memory_order_relaxed);
    if (depthNow > MaxSearchDepth || stopped() ||
        (depthLimit && groupMain->rootDepth.load(std::memory_order_relaxed) > depthLimit))
      break;

    if (!mainThread) {
      const DepthSkipRow& row = DepthSkipTable[(index - 1) % 20];
      if (row.entries[(depthNow + rootPosition.gamePly()) % row.length]) continue;
    } else {
      // Older changes of best move fade: one change falls from 1 to below the 0.03 an easy move
      // needs after six further rounds.
      mainThread->bestMoveInstability *= 0.505;
      mainThread->iterationFailedLow = false;
    }

    for (RootCandidate& rc : rootMoves) rc.previousScore = rc.score;

    for (multiPvIndex = 0; multiPvIndex < multiPV && !stopped(); ++multiPvIndex) {
      if (depthNow >= 5) {
        // From depth 5 on, the window is narrow around the last score, which makes the search
        // faster. Shallower rounds keep the full window from the set-up.
        delta = 18;
        const Value previous = rootMoves[multiPvIndex].previousScore;
        alpha = std::max(previous - 18, -InfiniteValue);
        beta = std::min(previous + 18, InfiniteValue);
      }

      while (true) {
        bestValue = alphaBetaSearchPv(rootPosition, root, alpha, beta, depthNow, false);
        // Sorted even after a stop, because moves finished before it already have valid scores.
        std::stable_sort(rootMoves.begin() + multiPvIndex, rootMoves.end());
        if (stopped()) break;

        if (mainThread && multiPV == 1 && (bestValue <= alpha || bestValue >= beta) &&
            timeManager.elapsed() > TimeReportDelay)
          printPvInfo(rootPosition, depthNow, alpha, beta);

        // With a window of 22 to 58 and a value of 10, beta drops to 40 and alpha to 10 - 18 = -8.
        // The step then grows from 18 to 27, so repeated failures widen the window quickly.
        if (bestValue <= alpha) {
          beta = (alpha + beta) / 2;
          alpha = std::max(bestValue - delta, -InfiniteValue);
          if (mainThread) {
            mainThread->iterationFailedLow = true;
            // More time for the move, unless the mate limit has ended the search.
            if (!mateLimitReached) searchSignals.stopAfterPonderHit = false;
          }
        } else if (bestValue >= beta) {
          // The mirrored case: a value of 70 moves alpha from 22 to 40 and beta to 88.
          alpha = (alpha + beta) / 2;
          beta = std::min(bestValue + delta, InfiniteValue);
        } else {
          break;
        }
        delta += delta / 4 + 5;
      }

      // A later line may score higher than an earlier one, so all finished lines are ordered
      // again.
      std::stable_sort(rootMoves.begin(), rootMoves.begin() + multiPvIndex + 1);

      if (mainThread &&
          (stopped() || multiPvIndex + 1 == multiPV || timeManager.elapsed() > TimeReportDelay))
        printPvInfo(rootPosition, depthNow, alpha, beta);
    }

    // Only a round finished in full counts; the choice between threads at the end relies on it.
    if (!stopped()) completedDepth = depthNow;
    if (!mainThread) continue;

    // A lower level chooses from a shallower search: level 5 takes the scores of depth 6.
    if (skill.enabled() && depthNow == skill.level + 1) skill.chooseMove(multiPV);

    // The mate limit reads the best line, not the last one searched.
    const Value bestScore = rootMoves[0].score;
    // The root is ply 1, so a mate in 3 moves, five plies on, scores MateValue - 6, and 6 <= 2 * 3
    // meets the limit. The wider type keeps a huge limit from overflowing.
    if (searchLimits.mate && bestScore >= MateInMaxPlyValue &&
        MateValue - bestScore <= 2 * int64_t{searchLimits.mate}) {
      mateLimitReached = true;
      stopOrHoldForPonderHit();
    }

    if (!searchLimits.timeManaged()) continue;

    // Time decision.
    if (!stopped() && !searchSignals.stopAfterPonderHit) {
      // A falling score buys time: unchanged gives 357, a drop of 20 gives 477, and with a fail
      // low 596.
      const int scoreTrendFactor = std::clamp(357 + 119 * (mainThread->iterationFailedLow ? 1 : 0) -
                                                  6 * (bestValue - mainThread->lastBestScore),
                                              229, 715);
      const int32_t elapsed = timeManager.elapsed();
      // An easy move may be played after about 12 percent of the optimum time, if it matches the
      // prediction and the best move has been steady.
      const bool doEasyMove = rootMoves[0].pv[0] == easyMove && easyMove &&
                              mainThread->bestMoveInstability < 0.03 &&
                              elapsed > int64_t{timeManager.optimumTime} * 5 / 42;
      // At factor 357 a steady search stops after about 57 percent of the optimum time, and one
      // with an instability of 1 after about 114 percent. easyMoveTaken is set only if neither a
      // lone move nor the time ended the search.
      bool stop = false;
      if (rootMoves.size() == 1)
        stop = true;
      else if (elapsed > timeManager.optimumTime * (1 + mainThread->bestMoveInstability) *
                             0.0015923566878980893 * scoreTrendFactor)
        stop = true;
      else
        stop = mainThread->easyMoveTaken = doEasyMove;

      if (stop) stopOrHoldForPonderHit();
    }

    // Easy-move update.
    const std::vector<Move>& line = rootMoves[0].pv;
    if (line.size() >= 3) {
      // Counts rounds in a row that agree on our next move. The comparison must come before the
      // copy below overwrites the old line.
      easyMoveTracker.stableCount =
          line[2] == easyMoveTracker.pv[2] ? easyMoveTracker.stableCount + 1 : 0;
      if (!std::equal(line.begin(), line.begin() + 3, easyMoveTracker.pv)) {
        std::copy(line.begin(), line.begin() + 3, easyMoveTracker.pv);
        // Plays our move and the expected reply to get the key of our next turn. The moves are
        // taken back in reverse order, and both state records must live until then.
        StateRecord st[2];
        rootPosition.makeMove(line[0], st[0], rootPosition.moveGivesCheck(line[0]));
        rootPosition.makeMove(line[1], st[1], rootPosition.moveGivesCheck(line[1]));
        easyMoveTracker.expectedKey = rootPosition.key();
        rootPosition.unmakeMove(line[1]);
        rootPosition.unmakeMove(line[0]);
      }
    } else {
      easyMoveTracker.clear();
    }
  }

  if (!mainThread) return;

  // The prediction is kept only if it held for several rounds. It is dropped after an easy move,
  // so two such moves do not follow each other.
  if (easyMoveTracker.stableCount < 6 || mainThread->easyMoveTaken) easyMoveTracker.clear();

  if (skill.enabled()) {
    // If the search ended before the level's depth, the choice is made now. The chosen move goes
    // to the front, since the answer is taken from there.
    const Move chosen = skill.chosenMove ? skill.chosenMove : skill.chooseMove(multiPV);
    auto it = std::find(rootMoves.begin(), rootMoves.end(), chosen);
    if (it != rootMoves.end()) std::swap(rootMoves[0], *it);
  }
}

void MainSearchThread::search() {
  const Color us = rootPosition.side();
  timeManager.init(searchLimits, us, rootPosition.gamePly());

  // Contempt is in hundredths of a pawn of the score text, the endgame pawn.
  const int contempt = optionAsInt(globalOptions.at("Contempt")) * PieceValues[Endgame][Pawn] / 100;
  // A positive contempt makes a draw count as a loss for the side to move at the root. Set before
  // the helpers wake, because they read it while searching.
  drawValues[us] = -contempt;
  drawValues[us ^ 1] = contempt;

  if (rootMoves.empty()) {
    // A placeholder, so that the code below can read the first root move.
    rootMoves.emplace_back(NoMove);
    // Mate or stalemate is scored; a "searchmoves" list without a legal move
    // says nothing of the position, so no score is claimed for it.
    if (MoveList(rootPosition).size())
      printLocked("info string No move of searchmoves is legal");
    else
      printLocked(std::string("info depth 0 score ") +
                  formatScore(rootPosition.checkers() ? -MateValue : DrawValue));
  } else {
    for (SearchThread* t : threadGroup.all())
      if (t != this) t->wake(false);
    SearchThread::search();
  }

  if (searchLimits.nodesPerMs)
    timeManager.nodeBudget += searchLimits.inc[us] - static_cast<int64_t>(threadGroup.totalNodes());

  // The search may run out of depth while pondering or in infinite mode. The protocol forbids an
  // answer before "ponderhit" or "stop", so the thread waits here.
  if (!searchSignals.stopRequested && (searchLimits.isPondering() || searchLimits.infinite) &&
      holdStopForPonderHit())
    waitForFlag(searchSignals.stopRequested);

  searchSignals.stopRequested = true;

  // The helpers' results may be read only when they no longer write them. The stop signal must
  // therefore be raised first, or this wait would not end.
  for (SearchThread* t : threadGroup.all())
    if (t != this) t->waitUntilIdle();

  SearchThread* best = this;
  // A helper replaces the main thread's result only if it finished a greater depth and has a
  // higher score. A fixed depth, several lines, a skill choice or an easy move keep the main
  // thread's own move.
  if (!easyMoveTaken && optionAsInt(globalOptions.at("MultiPV")) == 1 && !searchLimits.depth &&
      optionAsInt(globalOptions.at("Skill Level")) > 19 && rootMoves[0].pv[0]) {
    for (SearchThread* t : threadGroup.all())
      if (t->completedDepth > best->completedDepth &&
          t->rootMoves[0].score > best->rootMoves[0].score)
        best = t;
  }

  // The next search compares its scores with this one to decide on its time.
  lastBestScore = best->rootMoves[0].score;

  // The lines printed so far came from the main thread, so the one that supports the answer is
  // shown first.
  if (best != this)
    printPvInfo(best->rootPosition, best->completedDepth, -InfiniteValue, InfiniteValue);

  RootCandidate& chosen = best->rootMoves[0];
  const bool chess960 = rootPosition.chess960();
  // The lock is held until the whole answer is written, so no other output can split the line.
  std::ostream& out = std::cout << OutputLock;
  out << "bestmove " << formatMove(chosen.pv[0], chess960);
  if (chosen.pv.size() > 1 || chosen.fetchPonderMove(rootPosition))
    out << " ponder " << formatMove(chosen.pv[1], chess960);
  out << std::endl << OutputUnlock;
}

}  // namespace brinewolf
