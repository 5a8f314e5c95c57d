// Pawn table: the pawn-structure terms of each pawn configuration, cached per
// search thread together with each side's king-shelter value.
#pragma once

#include "evaluation/hash_table.h"

namespace brinewolf {

class Position;
struct ThreadCaches;

struct PawnInfo {
  Key key;
  Score score;                   // white's pawn-structure terms minus black's
  Bitboard passedPawns[2];
  Bitboard pawnAttacks[2];
  Bitboard attackSpan[2];        // every square the colour's pawns could attack while advancing
  // King-shelter cache, filled by the king-safety evaluation; probePawns only
  // invalidates it (NoSquare) when it refills the entry.
  Square cachedKingSquare[2];
  Score cachedKingSafety[2];
  int cachedCastlingRights[2];
  int halfOpenFiles[2];          // bit f set: no own pawn on file f
  int pawnsOnSquareColor[2][2];  // [colour][0] light squares, [colour][1] dark squares
  int fileAsymmetry;             // files with pawns of one colour only
  int openFiles;                 // files without any pawn
};

using PawnTable = HashTable<PawnInfo, 16384>;

// Score constants of the pawn structure.
extern const Score IsolatedPenalty[2];  // [opposed]
extern const Score BackwardPenalty[2];  // [opposed]
extern const Score UnsupportedPenalty;
extern const Score DoubledPenalty;
extern const Score LeverBonus[8];       // [relative rank]
// [opposed][phalanx][more than one supporter][relative rank], filled by initPawnTables.
extern Score ConnectedBonus[2][2][2][8];

void initPawnTables();

// The entry for the position's pawns, computed on a miss (which also resets
// the king-shelter cache). It stays valid until the next probe of another
// configuration in the same slot.
PawnInfo* probePawns(const Position& pos, ThreadCaches& caches);
// The same through the position's owner thread.
PawnInfo* probePawns(const Position& pos);

}  // namespace brinewolf
