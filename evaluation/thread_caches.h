// The caches that one search thread owns for the evaluation.
#pragma once

#include "evaluation/hash_table.h"

namespace brinewolf {

// Placeholder entries until the material and pawn tables are built.
struct MaterialInfo {
  Key key;
};
struct PawnInfo {
  Key key;
};
using MaterialTable = HashTable<MaterialInfo, 8192>;
using PawnTable = HashTable<PawnInfo, 16384>;

struct ThreadCaches {
  PawnTable pawnTable;
  MaterialTable materialTable;
};

}  // namespace brinewolf
