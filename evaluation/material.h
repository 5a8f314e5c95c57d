// Material table: what the evaluation derives from the piece counts alone,
// cached per search thread.
#pragma once

#include <cstdint>

#include "evaluation/endgame.h"
#include "evaluation/hash_table.h"

namespace brinewolf {

struct ThreadCaches;

struct MaterialInfo {
  Key key;
  int16_t imbalance;           // added to the evaluation as (imbalance, imbalance)
  uint8_t scaleFactor[2];      // default factor of that colour's endgame score when ahead
  const ValueEvaluator* valueEvaluator;  // when set, it gives the whole evaluation
  const ScalingEvaluator* scalers[2];    // consulted when that colour is ahead
  Phase gamePhase;
};

using MaterialTable = HashTable<MaterialInfo, 8192>;

// The entry for the position's material, computed on a miss. It stays valid
// until the next probe of another balance in the same slot.
MaterialInfo* probeMaterial(const Position& pos, ThreadCaches& caches);
// The same through the position's owner thread.
MaterialInfo* probeMaterial(const Position& pos);

}  // namespace brinewolf
