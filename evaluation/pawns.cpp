/*
 * Scores the pawn structure once per pawn configuration and keeps the result in the calling
 * thread's table. On a miss, probePawns claims the slot and runs evaluatePawns for both colours,
 * each filling only its own half of the entry, then derives the fields that need both halves. The
 * connected-pawn bonuses come from a table that initPawnTables must fill before the first probe,
 * otherwise they count as zero.
 */
#include "evaluation/pawns.h"

#include "board/bitboard.h"
#include "board/position.h"
#include "evaluation/thread_caches.h"
#include "search/thread.h"

namespace brinewolf {

const Score IsolatedPenalty[2] = {packScore(45, 40), packScore(30, 27)};
const Score BackwardPenalty[2] = {packScore(56, 33), packScore(41, 19)};
const Score UnsupportedPenalty = packScore(17, 8);
const Score DoubledPenalty = packScore(18, 38);
const Score LeverBonus[8] = {0, 0, 0, 0, packScore(17, 16), packScore(33, 32), 0, 0};

Score ConnectedBonus[2][2][2][8];

void initPawnTables() {
  constexpr int Base[8] = {0, 8, 19, 13, 71, 94, 169, 323};
  for (int opposed = 0; opposed <= 1; ++opposed)
    for (int phalanx = 0; phalanx <= 1; ++phalanx)
      for (int supported = 0; supported <= 1; ++supported)
        for (int r = 0; r < 8; ++r) {
          Score& entry = ConnectedBonus[opposed][phalanx][supported][r];
          entry = 0;
          if (r == 0 || r == 7) continue;
          // Base[r + 1] stays in range because rank 7 was skipped. For r = 3 with a phalanx, v is
          // 13 + (71 - 13) / 2 = 42; opposed halves it to 21, a second supporter raises it to 31,
          // and the entry becomes packScore(31, 19).
          int v = Base[r] + (phalanx ? (Base[r + 1] - Base[r]) / 2 : 0);
          v >>= opposed;
          v += supported ? v / 2 : 0;
          entry = packScore(v, v * 5 / 8);
        }
}

namespace {

// Fills the colour's fields of the entry and returns its structure terms.
template <Color Us>
Score evaluatePawns(const Position& pos, PawnInfo* e) {
  constexpr Color Them = Us ^ 1;
  constexpr int Up = pawnPush(Us);
  const Bitboard ourPawns = pos.piecesOf(Us, Pawn), theirPawns = pos.piecesOf(Them, Pawn);

  e->passedPawns[Us] = e->attackSpan[Us] = 0;
  e->cachedKingSquare[Us] = NoSquare;
  e->halfOpenFiles[Us] = 0xFF;
  e->pawnAttacks[Us] = Us == White ? shiftBy<9>(ourPawns) | shiftBy<7>(ourPawns)
                                   : shiftBy<-9>(ourPawns) | shiftBy<-7>(ourPawns);
  e->pawnsOnSquareColor[Us][1] = bitCount(ourPawns & DarkSquares);
  e->pawnsOnSquareColor[Us][0] = pos.count(Us, Pawn) - e->pawnsOnSquareColor[Us][1];

  Score score = 0;
  const Square* list = pos.squaresOf(makePiece(Us, Pawn));
  for (int i = 0; i < pos.count(Us, Pawn); ++i) {
    const Square s = list[i];
    const int f = fileOf(s), r = relativeRank(Us, s);

    e->halfOpenFiles[Us] &= ~(1 << f);
    e->attackSpan[Us] |= PawnReachMask[Us][s];

    const bool opposed = theirPawns & FileAheadMask[Us][s];
    const Bitboard stoppers = theirPawns & PassedPawnZone[Us][s];
    const Bitboard lever = theirPawns & LeaperAttacks[makePiece(Us, Pawn)][s];
    const bool doubled = ourPawns & SquareMask[s + Up];
    const Bitboard neighbours = ourPawns & NeighbourFileMask[f];
    const Bitboard phalanx = neighbours & RankMask[rankOf(s)];
    const Bitboard supported = neighbours & RankMask[rankOf(s - Up)];
    const bool connected = phalanx | supported;

    // Backward: the neighbours have all gone ahead and the square in front
    // is controlled by an enemy pawn.
    bool backward = false;
    if (neighbours && !lever && r < 4) {
      const Bitboard behind = neighbours | stoppers;
      // Whichever pawn stands rearmost decides. With white pawns on e3 and d4 and a black pawn on
      // d5, the rearmost is d4; its rank shifted up on the neighbouring files gives d5 and f5,
      // which hits the stopper, so e3 is backward. A neighbour level with or behind the pawn would
      // be rearmost itself and clear it.
      const Square rearmost = Us == White ? lowestSquare(behind) : highestSquare(behind);
      const Bitboard b = RankMask[rankOf(rearmost)];
      backward = (b | shiftBy<Up>(b & NeighbourFileMask[f])) & stoppers;
    }

    // Of several own pawns on one file only the foremost can count as passed.
    if (!stoppers && !(ourPawns & FileAheadMask[Us][s])) e->passedPawns[Us] |= SquareMask[s];

    // At most one of these three penalties applies. The terms after them are independent, so a
    // phalanx pawn without a supporter pays UnsupportedPenalty and still earns its ConnectedBonus.
    if (!neighbours)
      score -= IsolatedPenalty[opposed];
    else if (backward)
      score -= BackwardPenalty[opposed];
    else if (!supported)
      score -= UnsupportedPenalty;
    if (connected) score += ConnectedBonus[opposed][phalanx != 0][moreThanOne(supported)][r];
    if (doubled) score -= DoubledPenalty;
    if (lever) score += LeverBonus[r];
  }
  return score;
}

}  // namespace

PawnInfo* probePawns(const Position& pos) { return probePawns(pos, *pos.owner()); }

PawnInfo* probePawns(const Position& pos, ThreadCaches& caches) {
  const Key key = pos.pawnKey();
  PawnInfo* e = caches.pawnTable.entryFor(key);
  // A hit returns the entry untouched, so a king-shelter value cached in it survives.
  if (e->key == key) return e;

  e->key = key;
  const Score black = evaluatePawns<Black>(pos, e);
  const Score white = evaluatePawns<White>(pos, e);
  e->score = white - black;
  // Needs both colours' masks. White pawns on files a and b against black ones on b and c give
  // 0xFC and 0xF9: the XOR has 2 bits, the AND has 5.
  e->fileAsymmetry = bitCount(e->halfOpenFiles[White] ^ e->halfOpenFiles[Black]);
  e->openFiles = bitCount(e->halfOpenFiles[White] & e->halfOpenFiles[Black]);
  return e;
}

}  // namespace brinewolf
