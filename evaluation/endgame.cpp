// The endgame registry, the generic pairs and the value evaluators.
#include "evaluation/endgame.h"

#include <algorithm>

#include "board/movegen.h"
#include "board/psq.h"
#include "evaluation/bitbase.h"

namespace brinewolf {

// Built before main, in this order; read by every thread.
const LoneKingEvaluator LoneKingEvaluators[2] = {LoneKingEvaluator(White),
                                                 LoneKingEvaluator(Black)};
const BishopPawnsScaler BishopPawnsScalers[2] = {BishopPawnsScaler(White),
                                                 BishopPawnsScaler(Black)};
const QueenVsRookPawnsScaler QueenVsRookPawnsScalers[2] = {QueenVsRookPawnsScaler(White),
                                                           QueenVsRookPawnsScaler(Black)};
const PawnsVsLoneKingScaler PawnsVsLoneKingScalers[2] = {PawnsVsLoneKingScaler(White),
                                                         PawnsVsLoneKingScaler(Black)};
const PawnVsPawnScaler PawnVsPawnScalers[2] = {PawnVsPawnScaler(White), PawnVsPawnScaler(Black)};

// Counts the letters of each half into a piece table and hashes that. KRPKR splits at index 3: K,
// R and P count for strong, the second K and R for the other colour. Without a second king, find
// returns npos and the whole code goes to strong.
Key materialKeyForCode(std::string_view code, Color strong) {
  int counts[16] = {};
  // The weak half starts at the second king.
  const size_t weakStart = code.find('K', 1);
  for (size_t i = 0; i < code.size(); ++i) {
    const Color c = i < weakStart ? strong : strong ^ 1;
    for (PieceType pt = Pawn; pt <= King; ++pt)
      if (code[i] == PieceLetters[pt]) ++counts[makePiece(c, pt)];
  }
  return materialKeyOf(counts);
}

// The base class of each type decides which map its two objects go to, so a scaler and a value
// evaluator never compete for one entry.
EndgameRegistry::EndgameRegistry() {
  registerEndgame<KPKEvaluator>("KPK");
  registerEndgame<KNNKEvaluator>("KNNK");
  registerEndgame<KBNKEvaluator>("KBNK");
  registerEndgame<KRKPEvaluator>("KRKP");
  registerEndgame<KRKBEvaluator>("KRKB");
  registerEndgame<KRKNEvaluator>("KRKN");
  registerEndgame<KQKPEvaluator>("KQKP");
  registerEndgame<KQKREvaluator>("KQKR");

  registerEndgame<KNPKScaler>("KNPK");
  registerEndgame<KNPKBScaler>("KNPKB");
  registerEndgame<KRPKRScaler>("KRPKR");
  registerEndgame<KRPKBScaler>("KRPKB");
  registerEndgame<KBPKBScaler>("KBPKB");
  registerEndgame<KBPKNScaler>("KBPKN");
  registerEndgame<KBPPKBScaler>("KBPPKB");
  registerEndgame<KRPPKRPScaler>("KRPPKRP");
}

// ---------------------------------------------------------------------------
// Value evaluators: r from the strong side's view, negated when the weak side
// is to move.

namespace {

// The highest value below MateInMaxPlyValue; LoneKingEvaluator caps its sum here so that plentiful
// material is not mistaken for a mate score.
constexpr Value WinCapValue = MateInMaxPlyValue - 1;

// By the distance between the kings.
constexpr int KingProximityBonus[8] = {0, 0, 100, 80, 60, 40, 20, 10};
// By the distance between the weak king and its knight.
constexpr int SeparationBonus[8] = {0, 5, 20, 40, 60, 80, 90, 100};

// Drives the weak king to any edge (a1 first, by rank).
constexpr int EdgeDriveBonus[64] = {
    100, 90, 80, 70, 70, 80, 90, 100,
    90,  70, 60, 50, 50, 60, 70, 90,
    80,  60, 40, 30, 30, 40, 60, 80,
    70,  50, 30, 20, 20, 30, 50, 70,
    70,  50, 30, 20, 20, 30, 50, 70,
    80,  60, 40, 30, 30, 40, 60, 80,
    90,  70, 60, 50, 50, 60, 70, 90,
    100, 90, 80, 70, 70, 80, 90, 100,
};

// Drives the weak king to the a1 or h8 corner.
constexpr int CornerDriveBonus[64] = {
    200, 190, 180, 170, 160, 150, 140, 130,
    190, 180, 170, 160, 150, 140, 130, 140,
    180, 170, 155, 140, 140, 125, 140, 150,
    170, 160, 140, 120, 110, 140, 150, 160,
    160, 150, 140, 110, 120, 140, 160, 170,
    150, 140, 125, 140, 140, 155, 170, 180,
    140, 130, 140, 150, 160, 170, 180, 190,
    130, 140, 150, 160, 170, 180, 190, 200,
};

// 0xA5 sets bits 0, 2, 5 and 7 of each rank.
constexpr Bitboard FilesACFH = 0xA5A5A5A5A5A5A5A5ULL;

// Reads entry 0 without looking at the count, so the balance must guarantee the piece. With
// several of a type it returns just one of them.
inline Square firstSquare(const Position& pos, Color c, PieceType pt) {
  return pos.squaresOf(makePiece(c, pt))[0];
}
inline int dist(Square a, Square b) { return ChebyshevDistance[a][b]; }
// Bit 0 of d tells whether the files differ in parity, bit 3 whether the ranks do; the colours
// differ when exactly one does. For a1 and b1 d is 1 and the result 1; for a1 and b2 d is 9 and
// the result 0.
inline bool oppositeColors(Square a, Square b) {
  int d = a ^ b;
  return (d ^ (d >> 3)) & 1;
}
inline Value egValue(PieceType pt) { return PieceValues[Endgame][pt]; }

}  // namespace

// Two knights cannot force mate against a bare king, so placement does not matter.
Value KNNKEvaluator::evaluate(const Position&) const { return DrawValue; }

Value KBNKEvaluator::evaluate(const Position& pos) const {
  Square wk = firstSquare(pos, strong, King), lk = firstSquare(pos, weak, King);
  Square b = firstSquare(pos, strong, Bishop);
  // Flip so that the corner of the bishop's colour is a1 or h8.
  if ((fileOf(b) + rankOf(b)) & 1) {
    // XOR with 56 mirrors the ranks, so the light corners a8 and h1 become a1 and h8. The kings
    // alone need it, since the bishop's square is not read again.
    wk ^= 56;
    lk ^= 56;
  }
  Value r = WonEndgameBonus + KingProximityBonus[dist(wk, lk)] + CornerDriveBonus[lk];
  return strong == pos.side() ? r : -r;
}

// No material is added, so the score stays between 20 and 100, close to a draw, and only pulls the
// weak king toward the edge.
Value KRKBEvaluator::evaluate(const Position& pos) const {
  Value r = EdgeDriveBonus[firstSquare(pos, weak, King)];
  return strong == pos.side() ? r : -r;
}

// As with the bishop there is no material term; a king on a1 with its knight seven squares away
// gives 100 + 100.
Value KRKNEvaluator::evaluate(const Position& pos) const {
  Square lk = firstSquare(pos, weak, King), n = firstSquare(pos, weak, Knight);
  Value r = EdgeDriveBonus[lk] + SeparationBonus[dist(lk, n)];
  return strong == pos.side() ? r : -r;
}

Value KQKREvaluator::evaluate(const Position& pos) const {
  Square wk = firstSquare(pos, strong, King), lk = firstSquare(pos, weak, King);
  Value r = egValue(Queen) - egValue(Rook) + EdgeDriveBonus[lk] + KingProximityBonus[dist(wk, lk)];
  return strong == pos.side() ? r : -r;
}

Value KQKPEvaluator::evaluate(const Position& pos) const {
  Square wk = firstSquare(pos, strong, King), lk = firstSquare(pos, weak, King);
  Square p = firstSquare(pos, weak, Pawn);
  Value r = KingProximityBonus[dist(wk, lk)];
  // A rook or bishop pawn on its seventh rank, next to its king, may hold the draw.
  bool drawish = relativeRank(weak, p) == 6 && dist(lk, p) == 1 && (FilesACFH & SquareMask[p]);
  // In the drawish case only the king proximity remains, at most 100.
  if (!drawish) r += egValue(Queen) - egValue(Pawn);
  return strong == pos.side() ? r : -r;
}

Value KRKPEvaluator::evaluate(const Position& pos) const {
  // Squares as seen by the strong side (vertical flip only).
  const int flip = strong * 56;
  const Square wk = firstSquare(pos, strong, King) ^ flip;
  const Square bk = firstSquare(pos, weak, King) ^ flip;
  const Square rsq = firstSquare(pos, strong, Rook) ^ flip;
  const Square psq = firstSquare(pos, weak, Pawn) ^ flip;
  // After the flip the weak pawn runs down to rank 0, where a square's number equals its file.
  const Square queening = fileOf(psq);
  const int tempoWeak = pos.side() == weak, tempoStrong = pos.side() == strong;
  Value r;
  // The first matching case decides: the strong king stands in the pawn's way, the weak king is
  // too far from both pawn and rook, an advanced pawn has its king beside it while the strong king
  // is distant, or else a race. psq - 8 is the pawn's next square. With the strong king 3 from it,
  // the weak king 1 and the pawn 2 from queening, the race gives 200 - 8 * (3 - 1 - 2) = 200.
  if (wk < psq && fileOf(wk) == fileOf(psq))
    r = egValue(Rook) - dist(wk, psq);
  else if (dist(bk, psq) >= 3 + tempoWeak && dist(bk, rsq) >= 3)
    r = egValue(Rook) - dist(wk, psq);
  else if (rankOf(bk) <= 2 && dist(bk, psq) == 1 && rankOf(wk) >= 3 &&
           dist(wk, psq) > 2 + tempoStrong)
    r = 80 - 8 * dist(wk, psq);
  else
    r = 200 - 8 * (dist(wk, psq - 8) - dist(bk, psq - 8) - dist(psq, queening));
  return strong == pos.side() ? r : -r;
}

Value KPKEvaluator::evaluate(const Position& pos) const {
  Square wk = firstSquare(pos, strong, King), bk = firstSquare(pos, weak, King);
  Square p = firstSquare(pos, strong, Pawn);
  // The bitbase holds pawns on files a to d moving up the board. XOR with 7 mirrors the files and
  // XOR with 56 the ranks; they touch different bits, so their order is free, but all three
  // squares must get the same treatment.
  if (fileOf(p) >= 4) {
    wk ^= 7;
    bk ^= 7;
    p ^= 7;
  }
  if (strong == Black) {
    wk ^= 56;
    bk ^= 56;
    p ^= 56;
  }
  // After the flip the strong side is white for the bitbase whatever its real colour.
  const Color us = strong == pos.side() ? White : Black;
  // Adding the rank makes a won position score higher as the pawn advances; a drawn one stays 0.
  Value r = probeKpkBitbase(wk, p, bk, us) ? WonEndgameBonus + egValue(Pawn) + rankOf(p) : 0;
  return strong == pos.side() ? r : -r;
}

Value LoneKingEvaluator::evaluate(const Position& pos) const {
  // A stalemated bare king.
  if (pos.side() == weak && MoveList(pos).size() == 0) return DrawValue;

  Square wk = firstSquare(pos, strong, King), lk = firstSquare(pos, weak, King);
  // nonPawnMaterial leaves the pawns out, so they are added by count.
  Value r = pos.nonPawnMaterial(strong) + egValue(Pawn) * pos.count(strong, Pawn) +
            EdgeDriveBonus[lk] + KingProximityBonus[dist(wk, lk)];

  const Square* bishops = pos.squaresOf(makePiece(strong, Bishop));
  // Two bishops on one colour cannot mate, hence the colour test. Without mating material, for
  // example with pawns alone, the score keeps the material and king terms but gets no
  // WonEndgameBonus.
  bool canMate = pos.count(strong, Queen) || pos.count(strong, Rook) ||
                 (pos.count(strong, Bishop) && pos.count(strong, Knight)) ||
                 (pos.count(strong, Bishop) >= 2 && oppositeColors(bishops[0], bishops[1]));
  if (canMate) r = std::min(r + WonEndgameBonus, WinCapValue);
  return strong == pos.side() ? r : -r;
}

}  // namespace brinewolf
