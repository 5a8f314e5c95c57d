// King and pawn against king: every position solved at start-up, one bit each.
#pragma once

#include "board/types.h"

namespace brinewolf {

// Solves all king-and-pawn-against-king positions; called once at start-up,
// after the bitboard tables are filled.
void initKpkBitbase();

// True when white (the side with the pawn) wins. The position must be
// normalised: white has the pawn, which stands on files a to d and ranks 2 to 7.
bool probeKpkBitbase(Square whiteKing, Square pawn, Square blackKing, Color sideToMove);

}  // namespace brinewolf
