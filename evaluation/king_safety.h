// Pawn shelter and pawn storm in front of a king, cached per colour in the
// pawn-table entry together with the king square and castling rights they
// were computed for.
#pragma once

#include "board/position.h"
#include "evaluation/pawns.h"

namespace brinewolf {

constexpr Value ShelterBase = 258;

enum StormKind { StormNoShield, StormFree, StormStopped, StormFacingKing };

// Shelter-and-storm value for a king of colour Us standing on ksq; reads only
// the pawns of the position.
template <Color Us>
Value kingShelterValue(const PawnInfo& pi, const Position& pos, Square ksq);

// Pawn part of Us's king safety: the best shelter among the king square and
// the castling squares still reachable, and the distance to the nearest own
// pawn. Records ksq and Us's castling rights in the entry; storing the result
// in cachedKingSafety is left to the caller.
template <Color Us>
Score computeKingSafety(PawnInfo& pi, const Position& pos, Square ksq);

// Us's castling-right bits as they are kept in the cache.
template <Color Us>
inline int castlingRightsOf(const Position& pos) {
  return pos.castlingRights() &
         (Us == White ? WhiteKingSide | WhiteQueenSide : BlackKingSide | BlackQueenSide);
}

// The cached shelter of Us when it still fits the king square and rights,
// else a fresh one, which is stored.
template <Color Us>
inline Score kingSafetyFromCache(PawnInfo& pi, const Position& pos) {
  Square ksq = pos.kingSquare(Us);
  if (pi.cachedKingSquare[Us] == ksq && pi.cachedCastlingRights[Us] == castlingRightsOf<Us>(pos))
    return pi.cachedKingSafety[Us];
  return pi.cachedKingSafety[Us] = computeKingSafety<Us>(pi, pos, ksq);
}

}  // namespace brinewolf
