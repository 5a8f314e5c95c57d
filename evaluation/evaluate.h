// Static evaluation of a position.
#pragma once

#include <algorithm>

#include "board/position.h"

namespace brinewolf {

struct MaterialInfo;
struct ThreadCaches;

constexpr Value TempoBonus = 20;

// Static value from the side to move's point of view, tempo included. The
// material, pawn and shelter caches of the position's owner thread are used.
Value evaluatePosition(const Position& pos);
// The same value computed with the given caches in place of the owner's.
Value evaluatePosition(const Position& pos, ThreadCaches& caches);

// Factor applied to the endgame part eg of the evaluation.
ScaleFactor computeScaleFactor(const Position& pos, const MaterialInfo& me, Value eg);

// The thresholds and closed formulas of the evaluation, used by it and open
// to the tests.

// Non-pawn material from which a side counts its attackers of the enemy king
// zone (the middlegame value of a queen).
constexpr Value KingZoneMaterial = 2513;
// Non-pawn material of both sides together from which space is evaluated.
constexpr Value SpaceMaterialMinimum = 12222;
constexpr int AttackWeightCap = 807;
constexpr int KingDangerCap = 1652;

constexpr bool attacksKingZone(Value nonPawnMaterial) {
  return nonPawnMaterial >= KingZoneMaterial;
}

constexpr bool evaluatesSpace(Value whiteNonPawn, Value blackNonPawn) {
  return whiteNonPawn + blackNonPawn >= SpaceMaterialMinimum;
}

// Share of the king danger that the number and weight of the attackers add.
constexpr int attackerWeightDanger(int attackers, int weight) {
  return std::min(attackers * weight, AttackWeightCap);
}

// Middlegame penalty for a king danger.
constexpr int kingDangerPenalty(int danger) {
  return danger > 0 ? std::min((danger * danger) >> 12, KingDangerCap) : 0;
}

// Space of one side from its safe squares in the space zone, those of them
// behind its own pawns, its piece count (king and pawns included) and the
// number of open files.
constexpr int spaceValue(int safeSquares, int safeBehindPawns, int pieceCount, int openFiles) {
  int count = std::min(16, safeSquares + safeBehindPawns);
  int weight = pieceCount - 2 * openFiles;
  return count * weight * weight / 18;
}

// Endgame correction for the side ahead in the endgame part eg: positive
// initiative increases that side's lead, negative lowers it by at most half.
constexpr int initiativeBonus(int eg, int fileAsymmetry, int kingDistance, int pawnCount) {
  int initiative = 8 * (fileAsymmetry + kingDistance - 15) + 12 * pawnCount;
  int sign = (eg > 0) - (eg < 0);
  int half = eg / 2;
  return sign * std::max(initiative, half < 0 ? half : -half);
}

// Phase blend of the two parts with the endgame part scaled, from white's
// point of view and before the tempo.
constexpr Value blendPhases(int mg, int eg, Phase phase, ScaleFactor scale) {
  return (mg * phase + eg * (128 - phase) * scale / 64) / 128;
}

}  // namespace brinewolf
