// Piece values and piece-square scores.
#pragma once

#include "board/types.h"

namespace brinewolf {

// [phase][piece]: middlegame row 0, endgame row 1; black entries are filled at start-up.
extern Value PieceValues[2][16];
// [piece type][rank][distance of the file to the nearer edge]
extern Score PieceSquareBonus[7][8][4];
// [piece][square]: value plus bonus, black mirrored and negated.
extern Score PieceSquareScores[16][64];

void initPieceSquareScores();

}  // namespace brinewolf
