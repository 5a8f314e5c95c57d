/*
 * Rates the pawn cover of a king against the enemy pawns advancing on it. computeKingSafety runs
 * kingShelterValue on the king square and on each castling square whose right remains, keeps the
 * best result and pairs it with a penalty for distance to the nearest own pawn. It writes the
 * cache keys but not the score, so the caller must store the result before the entry can serve as
 * a hit.
 */
#include "evaluation/king_safety.h"

#include <algorithm>

namespace brinewolf {

namespace {

// [distance of the file to the nearer edge][relative rank of the own rearmost
// pawn on the file, 0 = none]
constexpr Value ShelterGapPenalty[4][8] = {
    {97, 21, 26, 51, 87, 89, 99, 0},
    {120, 0, 28, 76, 88, 103, 104, 0},
    {101, 7, 54, 78, 77, 92, 101, 0},
    {80, 11, 44, 68, 87, 90, 119, 0},
};

// [storm kind][distance of the file to the nearer edge][relative rank of the
// enemy's frontmost pawn on the file, 0 = none]
constexpr Value PawnStormPenalty[4][4][8] = {
    {{0, 67, 134, 38, 32, 0, 0, 0},
     {0, 57, 139, 37, 22, 0, 0, 0},
     {0, 43, 115, 43, 27, 0, 0, 0},
     {0, 68, 124, 57, 32, 0, 0, 0}},
    {{20, 43, 100, 56, 20, 0, 0, 0},
     {23, 20, 98, 40, 15, 0, 0, 0},
     {23, 39, 103, 36, 18, 0, 0, 0},
     {28, 19, 108, 42, 26, 0, 0, 0}},
    {{0, 0, 75, 14, 2, 0, 0, 0},
     {0, 0, 150, 30, 4, 0, 0, 0},
     {0, 0, 160, 22, 5, 0, 0, 0},
     {0, 0, 166, 24, 13, 0, 0, 0}},
    {{0, -283, -281, 57, 31, 0, 0, 0},
     {0, 58, 141, 39, 18, 0, 0, 0},
     {0, 65, 142, 48, 32, 0, 0, 0},
     {0, 60, 126, 51, 19, 0, 0, 0}},
};

// The pawn of a set nearest to Us's first rank.
template <Color Us>
inline Square rearmost(Bitboard b) {
  // Both calls pass a non-empty set. For enemy pawns the same pick gives the one furthest advanced
  // towards Us.
  return Us == White ? lowestSquare(b) : highestSquare(b);
}

}  // namespace

template <Color Us>
Value kingShelterValue(const PawnInfo&, const Position& pos, Square ksq) {
  constexpr Color Them = Us ^ 1;
  Bitboard b = pos.pieces(Pawn) & (RankMask[rankOf(ksq)] | RanksAheadMask[Us][rankOf(ksq)]);
  Bitboard ours = b & pos.piecesOf(Us);
  Bitboard theirs = b & pos.piecesOf(Them);
  int kingFile = fileOf(ksq);
  // Clamping keeps all three files on the board: a king on file 7 gives files 5 to 7.
  int center = std::clamp(kingFile, 1, 6);
  Value value = ShelterBase;

  for (int f = center - 1; f <= center + 1; ++f) {
    int d = std::min(f, 7 - f);
    Bitboard own = ours & FileMask[f];
    int rkUs = own ? relativeRank(Us, rearmost<Us>(own)) : 0;
    Bitboard enemy = theirs & FileMask[f];
    int rkThem = enemy ? relativeRank(Us, rearmost<Us>(enemy)) : 0;
    // The first match wins: off the king's file, an enemy pawn on relative rank 1 with no own pawn
    // is StormNoShield, although rkThem == rkUs + 1 holds too.
    int kind = f == kingFile && rkThem == relativeRank(Us, ksq) + 1 ? StormFacingKing
               : rkUs == 0                                          ? StormNoShield
               : rkThem == rkUs + 1                                 ? StormStopped
                                                                    : StormFree;
    // White king g1, pawns f2, g2, h2, no enemy pawns: the gaps cost 7 + 0 + 21 and StormFree 23 +
    // 23 + 20, leaving 258 - 94 = 164.
    value -= ShelterGapPenalty[d][rkUs] + PawnStormPenalty[kind][d][rkThem];
  }
  return value;
}

template <Color Us>
Score computeKingSafety(PawnInfo& pi, const Position& pos, Square ksq) {
  pi.cachedKingSquare[Us] = ksq;
  // Rights belong to the key because losing one removes a candidate square below even if the king
  // has not moved.
  pi.cachedCastlingRights[Us] = castlingRightsOf<Us>(pos);

  // Distance to the nearest own pawn; every other square lies on some ring.
  int distance = 0;
  // Without own pawns the distance stays 0 and costs nothing; the test also ensures that the ring
  // search ends.
  if (Bitboard pawns = pos.piecesOf(Us, Pawn)) {
    distance = 1;
    while (!(RingMask[ksq][distance - 1] & pawns)) ++distance;
  }

  Value bonus = kingShelterValue<Us>(pi, pos, ksq);
  if (pos.canCastle(Us == White ? WhiteKingSide : BlackKingSide))
    bonus = std::max(bonus, kingShelterValue<Us>(pi, pos, relativeSquare(Us, makeSquare(6, 0))));
  if (pos.canCastle(Us == White ? WhiteQueenSide : BlackQueenSide))
    bonus = std::max(bonus, kingShelterValue<Us>(pi, pos, relativeSquare(Us, makeSquare(2, 0))));
  return packScore(bonus, -16 * distance);
}

template Value kingShelterValue<White>(const PawnInfo&, const Position&, Square);
template Value kingShelterValue<Black>(const PawnInfo&, const Position&, Square);
template Score computeKingSafety<White>(PawnInfo&, const Position&, Square);
template Score computeKingSafety<Black>(PawnInfo&, const Position&, Square);

}  // namespace brinewolf
