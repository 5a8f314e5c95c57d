/*
 * Derives from the material alone the game phase, endgame evaluator or scalers, scale factors and
 * imbalance, and caches them by material key. On a miss probeMaterial refills the slot in order of
 * precedence: an evaluator registered for the key, the lone-king evaluator, a registered scaler,
 * then the general rules. A match in one of the first three ends the fill, so the later fields
 * keep their defaults.
 */
#include "evaluation/material.h"

#include "evaluation/thread_caches.h"
#include "search/thread.h"

namespace brinewolf {

namespace {

constexpr Value BishopMaterial = 826, RookMaterial = 1285, QueenMaterial = 2513;

// Quadratic imbalance coefficients. Kind 0 is the bishop pair, then pawn,
// knight, bishop, rook, queen; a row uses the columns up to its own kind.
constexpr int ImbalanceOwnTable[6][6] = {
    {1667},
    {40, 2},
    {32, 255, -3},
    {0, 104, 4, 0},
    {-26, -2, 47, 105, -149},
    {-185, 24, 122, 137, -134, 0},
};
constexpr int ImbalanceOpponentTable[6][6] = {
    {0},
    {36, 0},
    {9, 63, 0},
    {59, 65, 42, 0},
    {46, 39, 24, -24, 0},
    {101, 100, -37, 141, 268, 0},
};

int imbalance(const int own[6], const int their[6]) {
  int sum = 0;
  for (int k1 = 0; k1 < 6; ++k1) {
    if (!own[k1]) continue;
    int v = 0;
    // Stopping at k1 counts each pair of kinds once, in the row of the later kind.
    for (int k2 = 0; k2 <= k1; ++k2)
      v += ImbalanceOwnTable[k1][k2] * own[k2] + ImbalanceOpponentTable[k1][k2] * their[k2];
    sum += own[k1] * v;
  }
  return sum;
}

}  // namespace

MaterialInfo* probeMaterial(const Position& pos) { return probeMaterial(pos, *pos.owner()); }

// The result points into the table, so a later probe whose key shares the slot overwrites it.
MaterialInfo* probeMaterial(const Position& pos, ThreadCaches& caches) {
  const Key key = pos.materialKey();
  MaterialInfo* e = caches.materialTable.entryFor(key);
  if (e->key == key) return e;

  *e = MaterialInfo{};
  e->key = key;
  e->scaleFactor[White] = e->scaleFactor[Black] = NormalScale;
  e->gamePhase = pos.gamePhase();

  const EndgameRegistry& registry = caches.endgameRegistry;
  if ((e->valueEvaluator = registry.findValueEvaluator(key))) return e;

  const Value npm[2] = {pos.nonPawnMaterial(White), pos.nonPawnMaterial(Black)};
  // A side with a single piece has just its king. Two bishops (1652) reach the rook threshold of
  // 1285, one bishop (826) does not.
  for (Color c = White; c <= Black; ++c)
    if (!moreThanOne(pos.piecesOf(c ^ 1)) && npm[c] >= RookMaterial) {
      e->valueEvaluator = &LoneKingEvaluators[c];
      return e;
    }

  if (const ScalingEvaluator* s = registry.findScaler(key)) {
    e->scalers[s->strongSide()] = s;
    return e;
  }

  for (Color c = White; c <= Black; ++c) {
    const Color them = c ^ 1;
    // Equal material plus a bishop count of 1 means the bishop is c's only piece besides king and
    // pawns; the opponent's material is not restricted.
    if (npm[c] == BishopMaterial && pos.count(c, Bishop) == 1 && pos.count(c, Pawn) >= 1)
      e->scalers[c] = &BishopPawnsScalers[c];
    else if (!pos.count(c, Pawn) && npm[c] == QueenMaterial && pos.count(c, Queen) == 1 &&
             pos.count(them, Rook) == 1 && pos.count(them, Pawn) >= 1)
      e->scalers[c] = &QueenVsRookPawnsScalers[c];
  }

  if (npm[White] + npm[Black] == 0 && pos.pieces(Pawn)) {
    if (!pos.count(Black, Pawn))
      e->scalers[White] = &PawnsVsLoneKingScalers[White];
    else if (!pos.count(White, Pawn))
      e->scalers[Black] = &PawnsVsLoneKingScalers[Black];
    else if (pos.count(White, Pawn) == 1 && pos.count(Black, Pawn) == 1) {
      e->scalers[White] = &PawnVsPawnScalers[White];
      e->scalers[Black] = &PawnVsPawnScalers[Black];
    }
  }

  // Without pawns a side needs more than a minor piece's worth of extra
  // material to win; with one pawn its winning chances are reduced.
  for (Color c = White; c <= Black; ++c) {
    const Color them = c ^ 1;
    // The limit is inclusive: rook and bishop against rook, without own pawns, leads by exactly
    // 826 and gets 14. Rook against bishop would get 4, and a lone bishop DrawScale.
    if (!pos.count(c, Pawn) && npm[c] - npm[them] <= BishopMaterial)
      e->scaleFactor[c] = npm[c] < RookMaterial ? DrawScale : npm[them] <= BishopMaterial ? 4 : 14;
    else if (pos.count(c, Pawn) == 1 && npm[c] - npm[them] <= BishopMaterial)
      e->scaleFactor[c] = OnePawnScale;
  }

  int counts[2][6];
  for (Color c = White; c <= Black; ++c) {
    // Slot 0 is a flag, not a count: three bishops still make one pair.
    counts[c][0] = pos.count(c, Bishop) > 1;
    for (PieceType pt = Pawn; pt <= Queen; ++pt) counts[c][pt] = pos.count(c, pt);
  }
  // Positive favours White, and equal material cancels to 0. Two bishops against two knights, with
  // nothing else but kings, give (1835 - 6) / 16 = 114.
  e->imbalance = static_cast<int16_t>(
      (imbalance(counts[White], counts[Black]) - imbalance(counts[Black], counts[White])) / 16);
  return e;
}

}  // namespace brinewolf
