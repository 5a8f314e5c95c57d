/*
 * Counts the leaves of the legal move tree by making and unmaking each move, taking the size of
 * the last move list instead of playing its moves.
 */
#include "board/perft.h"

#include <iostream>

#include "board/movegen.h"
#include "uci/notation.h"
#include "uci/output.h"

namespace brinewolf {

namespace {
uint64_t countAfter(Position& pos, Move m, int depth) {
  StateRecord st;
  pos.makeMove(m, st, pos.moveGivesCheck(m));
  // The recursion ends here, so perftCount must not start below depth 2; perftRoot handles depth 1
  // itself.
  uint64_t count = depth == 2 ? MoveList(pos).size() : perftCount(pos, depth - 1);
  pos.unmakeMove(m);
  return count;
}
}  // namespace

uint64_t perftCount(Position& pos, int depth) {
  uint64_t total = 0;
  for (const ScoredMove& sm : MoveList(pos)) total += countAfter(pos, sm.move, depth);
  return total;
}

uint64_t perftRoot(Position& pos, int depth) {
  uint64_t total = 0;
  for (const ScoredMove& sm : MoveList(pos)) {
    uint64_t count = depth <= 1 ? 1 : countAfter(pos, sm.move, depth);
    total += count;
    std::cout << OutputLock << formatMove(sm.move, pos.chess960()) << ": " << count << std::endl
              << OutputUnlock;
  }
  return total;
}

}  // namespace brinewolf
