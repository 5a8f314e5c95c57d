// Scalers: the endgame part's ScaleFactor in balances where the side ahead
// often cannot win. Every rule ends in NoScale (no opinion) when nothing applies.
#include <algorithm>
#include <cstdlib>

#include "evaluation/bitbase.h"
#include "evaluation/endgame.h"

namespace brinewolf {

namespace {

// Indexed by the relative rank, from 0, of the farther strong pawn: the scale grows from 9 on rank
// 1 to 44 on rank 5.
constexpr int KRPPKRPRankFactor[8] = {0, 9, 10, 14, 21, 44, 0, 0};
constexpr Bitboard RookFiles = 0x8181818181818181ULL;

inline Square firstSquare(const Position& pos, Color c, PieceType pt) {
  return pos.squaresOf(makePiece(c, pt))[0];
}
inline int dist(Square a, Square b) { return ChebyshevDistance[a][b]; }
inline int fileDist(Square a, Square b) { return std::abs(fileOf(a) - fileOf(b)); }
inline bool oppositeColors(Square a, Square b) {
  int d = a ^ b;
  return (d ^ (d >> 3)) & 1;
}

// Maps squares so that the strong side plays up the board as white with its
// pawn on files a to d.
class Normaliser {
 public:
  // Both mirrors are folded into one XOR mask. A black pawn on g4 (30) gives 7 ^ 56 = 63 and maps
  // to b5 (33). Sending every piece through the same object keeps distances intact.
  Normaliser(Color strong, Square strongPawn)
      : mask((fileOf(strongPawn) >= 4 ? 7 : 0) ^ (strong == Black ? 56 : 0)) {}
  Square operator()(Square s) const { return s ^ mask; }

 private:
  int mask;
};

}  // namespace

ScaleFactor KNPKScaler::evaluate(const Position& pos) const {
  const Normaliser n(strong, firstSquare(pos, strong, Pawn));
  const Square p = n(firstSquare(pos, strong, Pawn)), k = n(firstSquare(pos, weak, King));
  constexpr Square A7 = 48, A8 = 56;
  // A rook pawn on the seventh with the weak king at its corner is drawn despite the knight. After
  // normalising, this one test also covers h7 and black's a2 and h2.
  if (p == A7 && dist(k, A8) <= 1) return DrawScale;
  return NoScale;
}

ScaleFactor KBPKNScaler::evaluate(const Position& pos) const {
  const Square p = firstSquare(pos, strong, Pawn), b = firstSquare(pos, strong, Bishop);
  const Square k = firstSquare(pos, weak, King);
  // The weak king blocks the pawn's file. It cannot be driven off by a bishop of the other square
  // colour; up to relative rank 5 the draw is given on either colour.
  if (fileOf(k) == fileOf(p) && relativeRank(strong, p) < relativeRank(strong, k) &&
      (oppositeColors(k, b) || relativeRank(strong, k) <= 5))
    return DrawScale;
  return NoScale;
}

ScaleFactor KNPKBScaler::evaluate(const Position& pos) const {
  const Square p = firstSquare(pos, strong, Pawn), b = firstSquare(pos, weak, Bishop);
  const Square k = firstSquare(pos, weak, King);
  // The bishop watches the pawn's path: the nearer the king, the likelier the draw.
  if (FileAheadMask[strong][p] & bishopAttacks(b, pos.pieces())) return dist(k, p);
  return NoScale;
}

ScaleFactor KRPPKRPScaler::evaluate(const Position& pos) const {
  const Square* pawns = pos.squaresOf(makePiece(strong, Pawn));
  const Square p1 = pawns[0], p2 = pawns[1], k = firstSquare(pos, weak, King);
  const Bitboard weakPawns = pos.piecesOf(weak, Pawn);
  // A draw-like scale needs both strong pawns held up by a weak pawn and the weak king within one
  // file of each. With pawns on relative ranks 3 and 4 and the king beyond rank 4, the result is
  // entry 4, 21.
  if (!(weakPawns & PassedPawnZone[strong][p1]) || !(weakPawns & PassedPawnZone[strong][p2]))
    return NoScale;
  if (fileDist(k, p1) > 1 || fileDist(k, p2) > 1) return NoScale;
  const int r = std::max(relativeRank(strong, p1), relativeRank(strong, p2));
  if (relativeRank(strong, k) > r) return KRPPKRPRankFactor[r];
  return NoScale;
}

// Normalises every piece, then tries known drawn set-ups before the nearly won ones. The first
// match returns, so the order of the tests is part of the rule.
ScaleFactor KRPKRScaler::evaluate(const Position& pos) const {
  const Normaliser n(strong, firstSquare(pos, strong, Pawn));
  const Square wk = n(firstSquare(pos, strong, King)), bk = n(firstSquare(pos, weak, King));
  const Square wr = n(firstSquare(pos, strong, Rook)), br = n(firstSquare(pos, weak, Rook));
  const Square wp = n(firstSquare(pos, strong, Pawn));
  const int f = fileOf(wp), r = rankOf(wp);
  const Square q = makeSquare(f, 7);
  // 1 when the strong side moves; added to or taken from distances, it counts the move in hand in
  // the king races.
  const int tempo = pos.side() == strong;
  // Square numbers after normalising. H5 is the last square of the fifth rank, so wk <= H5 means
  // the strong king has not passed that rank.
  constexpr Square H5 = 39, A7 = 48, G7 = 54, H7 = 55, A8 = 56;

  // The defending king holds the promotion square with its rook well placed.
  if (r <= 4 && dist(bk, q) <= 1 && wk <= H5 &&
      (rankOf(br) == 5 || (r <= 2 && rankOf(wr) != 5)))
    return DrawScale;
  // With the pawn on the sixth the weak rook must check from the first rank, or from the side at
  // least three files away when its own side is to move.
  if (r == 5 && dist(bk, q) <= 1 && rankOf(wk) + tempo <= 5 &&
      (rankOf(br) == 0 || (!tempo && std::abs(fileOf(br) - f) >= 3)))
    return DrawScale;
  if (r >= 5 && bk == q && rankOf(br) == 0 && (!tempo || dist(wk, wp) >= 2)) return DrawScale;
  // The strong rook is shut in before its own pawn on a7 while the weak rook stands behind it on
  // the a-file; the king on g7 or h7 leaves no shelter from checks.
  if (wp == A7 && wr == A8 && (bk == H7 || bk == G7) && fileOf(br) == 0 &&
      (rankOf(br) <= 2 || fileOf(wk) >= 3 || rankOf(wk) <= 4))
    return DrawScale;
  // The defending king blocks the pawn, the attacking king is far away.
  if (r <= 4 && bk == wp + 8 && dist(wk, wp) - tempo >= 2 && dist(wk, br) - tempo >= 2)
    return DrawScale;
  // The pawn is close to promotion with the rook behind it: nearly won.
  if (r == 6 && f != 0 && fileOf(wr) == f && wr != q && dist(wk, q) < dist(bk, q) - 2 + tempo &&
      dist(wk, q) < dist(bk, wr) + tempo)
    return MaximumScale - 2 * dist(wk, q);
  // The rook supports the pawn from behind and the strong king wins the race to both q and the
  // next square, by two moves less the tempo. A pawn 3 and a king 2 from q cost 24 + 4 of
  // MaximumScale.
  if (f != 0 && fileOf(wr) == f && wr < wp && dist(wk, q) < dist(bk, q) - 2 + tempo &&
      dist(wk, wp + 8) < dist(bk, wp + 8) - 2 + tempo &&
      (dist(bk, wr) + tempo >= 3 ||
       (dist(wk, q) < dist(bk, wr) + tempo && dist(wk, wp + 8) < dist(bk, wr) + tempo)))
    return MaximumScale - 8 * dist(wp, q) - 2 * dist(wk, q);
  // The defending king is ahead of a pawn that has not gone far.
  if (r <= 3 && bk > wp) {
    if (fileOf(bk) == f) return 10;
    // Kings 3 to 7 apart give 18 down to 10.
    if (std::abs(fileOf(bk) - f) == 1 && dist(wk, bk) > 2) return 24 - 2 * dist(wk, bk);
  }
  return NoScale;
}

ScaleFactor KRPKBScaler::evaluate(const Position& pos) const {
  // The rules below apply to rook pawns only.
  if (!(pos.pieces(Pawn) & RookFiles)) return NoScale;
  const Square k = firstSquare(pos, weak, King), b = firstSquare(pos, weak, Bishop);
  const Square p = firstSquare(pos, strong, Pawn);
  const int rk = relativeRank(strong, p), u = pawnPush(strong);
  // With the pawn on relative rank 4, p + 3 * u is the promotion square. A weak king within two
  // squares of it holds better, so 24, except when it stands on that square with the strong king
  // two ranks directly below, which gives 48.
  if (rk == 4 && !oppositeColors(b, p)) {
    const int d = dist(p + 3 * u, k);
    if (d <= 2 && !(d == 0 && k == firstSquare(pos, strong, King) + 2 * u)) return 24;
    return 48;
  }
  // One rank further on, the bishop must bear on the square in front of the pawn from at least two
  // files away. EmptyBoardAttacks ignores pieces in between.
  if (rk == 5 && dist(p + 2 * u, k) <= 1 && (EmptyBoardAttacks[Bishop][b] & SquareMask[p + u]) &&
      fileDist(b, p) >= 2)
    return 8;
  return NoScale;
}

ScaleFactor KBPKBScaler::evaluate(const Position& pos) const {
  const Square p = firstSquare(pos, strong, Pawn), sb = firstSquare(pos, strong, Bishop);
  const Square wb = firstSquare(pos, weak, Bishop), k = firstSquare(pos, weak, King);
  if (fileOf(k) == fileOf(p) && relativeRank(strong, p) < relativeRank(strong, k) &&
      (oppositeColors(k, sb) || relativeRank(strong, k) <= 5))
    return DrawScale;
  // With bishops on opposite colours the strong one cannot contest the weak bishop's squares, so a
  // pawn not past relative rank 4, a king on its path, or a bishop watching the path from a
  // distance of 3 or more is enough to draw.
  if (oppositeColors(sb, wb)) {
    const Bitboard path = FileAheadMask[strong][p];
    if (relativeRank(strong, p) <= 4) return DrawScale;
    if (path & SquareMask[k]) return DrawScale;
    if ((bishopAttacks(wb, pos.pieces()) & path) && dist(wb, p) >= 3) return DrawScale;
  }
  return NoScale;
}

ScaleFactor KBPPKBScaler::evaluate(const Position& pos) const {
  const Square sb = firstSquare(pos, strong, Bishop), wb = firstSquare(pos, weak, Bishop);
  if (!oppositeColors(sb, wb)) return NoScale;
  const Square k = firstSquare(pos, weak, King);
  const Square* pawns = pos.squaresOf(makePiece(strong, Pawn));
  const Square p1 = pawns[0], p2 = pawns[1];
  Square block1, block2;
  // block1 lies in front of the farther pawn, block2 on the other pawn's file level with the
  // farther one. White pawns on c4 and d5 give block1 = d6 and block2 = c5.
  if (relativeRank(strong, p1) > relativeRank(strong, p2)) {
    block1 = p1 + pawnPush(strong);
    block2 = makeSquare(fileOf(p2), rankOf(p1));
  } else {
    block1 = p2 + pawnPush(strong);
    block2 = makeSquare(fileOf(p1), rankOf(p2));
  }
  const Bitboard weakBishops = pos.piecesOf(weak, Bishop);
  switch (fileDist(p1, p2)) {
    case 0:
      if (fileOf(k) == fileOf(block1) && relativeRank(strong, k) >= relativeRank(strong, block1) &&
          oppositeColors(k, sb))
        return DrawScale;
      return NoScale;
    case 1:
      // The king holds one blocking square and the bishop the other. Bishop attacks are symmetric,
      // so attacks from block2 that hit the weak bishop mean it reaches block2. Pawns two or more
      // ranks apart need no such help.
      if (k == block1 && oppositeColors(k, sb) &&
          (wb == block2 || (bishopAttacks(block2, pos.pieces()) & weakBishops) ||
           std::abs(rankOf(p1) - rankOf(p2)) >= 2))
        return DrawScale;
      if (k == block2 && oppositeColors(k, sb) &&
          (wb == block1 || (bishopAttacks(block1, pos.pieces()) & weakBishops)))
        return DrawScale;
      return NoScale;
    // Pawns two or more files apart are too wide for this blockade.
    default:
      return NoScale;
  }
}

ScaleFactor BishopPawnsScaler::evaluate(const Position& pos) const {
  const Bitboard pawns = pos.piecesOf(strong, Pawn);
  // Needs at least one strong pawn; the file of any pawn serves, since the rules below require all
  // pawns to share it.
  const int pf = fileOf(lowestSquare(pawns));
  const Square bishop = firstSquare(pos, strong, Bishop), weakKing = firstSquare(pos, weak, King);

  // Rook pawns with a bishop that does not control the promotion square.
  if ((pf == 0 || pf == 7) && !(pawns & ~FileMask[pf])) {
    const Square q = relativeSquare(strong, makeSquare(pf, 7));
    // The bishop can never cover the corner, and the weak king is already there or next to it.
    if (oppositeColors(q, bishop) && dist(q, weakKing) <= 1) return DrawScale;
  }

  // Knight-file pawns blocked on the seventh rank by a defending pawn.
  if ((pf == 1 || pf == 6) && !(pos.pieces(Pawn) & ~FileMask[pf]) &&
      pos.nonPawnMaterial(weak) == 0 && pos.count(weak, Pawn) >= 1) {
    const Bitboard weakPawns = pos.piecesOf(weak, Pawn);
    // The weak pawn nearest its own home rank. Against a white strong side that is b7 or g7,
    // blocked by a strong pawn on b6 or g6.
    const Square wp = weak == White ? lowestSquare(weakPawns) : highestSquare(weakPawns);
    if (relativeRank(strong, wp) == 6 && (pawns & SquareMask[wp + pawnPush(weak)]) &&
        (oppositeColors(wp, bishop) || pos.count(strong, Pawn) == 1)) {
      const int dk = dist(wp, weakKing), sk = dist(wp, firstSquare(pos, strong, King));
      // The weak king must be within two squares of its pawn and no farther from it than the
      // strong king.
      if (relativeRank(strong, weakKing) >= 6 && dk <= 2 && dk <= sk) return DrawScale;
    }
  }
  return NoScale;
}

ScaleFactor QueenVsRookPawnsScaler::evaluate(const Position& pos) const {
  // The pawn test below works backwards: squares that a strong pawn on rsq would attack are those
  // from which a weak pawn guards rsq. Intersected with the king's neighbours, they leave a guard
  // that the king protects too. The strong king must still be outside, beyond the rook's rank.
  const Square k = firstSquare(pos, weak, King), rsq = firstSquare(pos, weak, Rook);
  // A rook guarded by a pawn next to its king, in front of the king: a fortress.
  if (relativeRank(weak, k) <= 1 && relativeRank(weak, firstSquare(pos, strong, King)) >= 3 &&
      relativeRank(weak, rsq) == 2 &&
      (pos.piecesOf(weak, Pawn) & LeaperAttacks[WhiteKing][k] &
       LeaperAttacks[makePiece(strong, Pawn)][rsq]))
    return DrawScale;
  return NoScale;
}

ScaleFactor PawnsVsLoneKingScaler::evaluate(const Position& pos) const {
  const Square k = firstSquare(pos, weak, King);
  // No pawn may lie outside RanksAheadMask as seen by the weak king, so none has passed it. With
  // all pawns on one file, the lowest one gives the file to compare.
  const Bitboard pawns = pos.piecesOf(strong, Pawn);
  // Rook pawns on one file with the defending king in front of them.
  if (!(pawns & ~RanksAheadMask[weak][rankOf(k)]) &&
      (!(pawns & ~FileMask[0]) || !(pawns & ~FileMask[7])) &&
      fileDist(k, lowestSquare(pawns)) <= 1)
    return DrawScale;
  return NoScale;
}

ScaleFactor PawnVsPawnScaler::evaluate(const Position& pos) const {
  const Normaliser n(strong, firstSquare(pos, strong, Pawn));
  const Square wk = n(firstSquare(pos, strong, King)), bk = n(firstSquare(pos, weak, King));
  const Square p = n(firstSquare(pos, strong, Pawn));
  // An extra weak pawn can still have a move where the bitbase counts on stalemate, so its draws
  // are not taken over for a pawn this far advanced, rook pawns excepted.
  if (rankOf(p) >= 4 && fileOf(p) != 0) return NoScale;
  // Otherwise the weak pawn is ignored and the bitbase decides.
  return probeKpkBitbase(wk, p, bk, pos.side() == strong ? White : Black) ? NoScale : DrawScale;
}

}  // namespace brinewolf
