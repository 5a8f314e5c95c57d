// Independent checks of a Position for the board tests: the redundant board
// forms against each other, the incremental record against a recomputed one,
// and a plain square-by-square move generator to compare the generators with.
#pragma once

#include <string>
#include <vector>

#include "board/position.h"

namespace brinewolf {

// Reads the Position's private board fields (declared a friend there).
struct PositionInspector {
  // Empty when placement, bitboards, piece lists, list indices and counts agree.
  static std::string boardFault(const Position& pos);
  // Empty when two positions hold the same pieces, side, ply and record
  // (piece lists may differ in order).
  static std::string differences(const Position& a, const Position& b);
  static Bitboard castlingEmptySquares(const Position& pos, int right) {
    return pos.castlingEmptySquares[right];
  }
  static int rightsLostOn(const Position& pos, Square s) { return pos.rightsLostBySquare[s]; }
};

namespace test {

// Empty when every incremental field of the current record equals the value
// recomputed from the board.
std::string stateFault(const Position& pos);

// The legal moves found by walking the board square by square and trying each
// move on a copy of it, without the engine's tables; sorted.
std::vector<Move> referenceLegalMoves(const Position& pos);

// Leaf count with the reference generator at every node (the engine only
// makes and unmakes the moves).
uint64_t referencePerft(Position& pos, int depth);

// Empty when the position passes every check: board forms and record as
// above; the generator kinds against each other (Captures plus Quiets,
// QuietChecks, Evasions) and Legal against the reference; every legal move
// made and unmade with its check flag, counters and keys right; the FEN text
// read back and the colours flipped twice give the position back.
std::string nodeFaults(Position& pos);

// The moves of a generated list, sorted.
std::vector<Move> sorted(const ScoredMove* begin, const ScoredMove* end);

// The moves as text, in the given order, joined by blanks.
std::string movesText(const std::vector<Move>& moves, bool chess960);

}  // namespace test
}  // namespace brinewolf
