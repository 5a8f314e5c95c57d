// The transposition table: one power-of-two array of 32-byte clusters of
// three entries, shared by every search thread without locks.
#pragma once

#include <cstdint>

#include "board/types.h"

namespace brinewolf {

struct UciOption;

using Bound = int;
constexpr Bound BoundNone = 0;
constexpr Bound BoundUpper = 1;  // the true score is at most the stored value
constexpr Bound BoundLower = 2;  // the true score is at least the stored value
constexpr Bound BoundExact = BoundUpper | BoundLower;

// Depth of an entry that holds only a static evaluation.
constexpr Depth NoDepth = -6;

// Threads read and write entries concurrently, field by field. Each field is
// a relaxed atomic access: a plain load or store on the target, but a
// well-defined race, so a reader sees each field either old or new. A mixed
// entry is caught by the key tag and by the searches' own checks.
template <class T>
inline T relaxedLoad(const T& field) {
  return __atomic_load_n(&field, __ATOMIC_RELAXED);
}
template <class T>
inline void relaxedStore(T& field, T value) {
  __atomic_store_n(&field, value, __ATOMIC_RELAXED);
}

struct TranspositionEntry {
  uint16_t keyTag;  // key >> 48; 0 marks an empty slot
  uint16_t move;
  int16_t value;            // in table form, NoneValue for none
  int16_t staticEval;       // NoneValue when none was computed
  uint8_t generationBound;  // generation in bits 2-7, Bound in bits 0-1
  int8_t depth;

  Move readMove() const { return relaxedLoad(move); }
  Value readValue() const { return relaxedLoad(value); }
  Value readStaticEval() const { return relaxedLoad(staticEval); }
  Depth readDepth() const { return relaxedLoad(depth); }
  Bound readBound() const { return relaxedLoad(generationBound) & 3; }
  uint16_t readKeyTag() const { return relaxedLoad(keyTag); }
  uint8_t readGenerationBound() const { return relaxedLoad(generationBound); }

  // Writes a search result into the slot that probe returned for the key.
  // A move-less store keeps the move of the same position, and a result more
  // than three plies shallower than the stored one keeps the rest, unless it
  // is exact.
  void store(Key key, Value v, Bound bound, Depth d, Move m, Value eval, uint8_t gen) {
    const uint16_t tag = static_cast<uint16_t>(key >> 48);
    const bool otherPosition = relaxedLoad(keyTag) != tag;
    if (m || otherPosition) relaxedStore(move, static_cast<uint16_t>(m));
    if (otherPosition || d > relaxedLoad(depth) - 4 || bound == BoundExact) {
      relaxedStore(keyTag, tag);
      relaxedStore(value, static_cast<int16_t>(v));
      relaxedStore(staticEval, static_cast<int16_t>(eval));
      relaxedStore(generationBound, static_cast<uint8_t>(gen | bound));
      relaxedStore(depth, static_cast<int8_t>(d));
    }
  }
};

static_assert(sizeof(TranspositionEntry) == 10, "an entry is ten bytes");

constexpr int ClusterEntries = 3;

struct TranspositionCluster {
  TranspositionEntry entries[ClusterEntries];
  char padding[2];  // two clusters to a cache line
};

static_assert(sizeof(TranspositionCluster) == 32, "a cluster is 32 bytes");

class TranspositionTable {
 public:
  // Frees the block at program exit. The table has no constructor: the
  // global starts all zero, without clusters until the first resize.
  ~TranspositionTable();

  // Sizes the table to the largest power of two of clusters within the
  // megabytes. An unchanged cluster count keeps the contents; any other size
  // starts empty. When the new size cannot be allocated, the table keeps its
  // size and contents and says so in an "info string"; only the first sizing,
  // with no table to keep, ends the program with code 1.
  void resize(uint64_t megabytes);
  void clear();

  // The entry of the key (found) or the slot a store for it should overwrite.
  TranspositionEntry* probe(Key key, bool& found) const;

  void advanceGeneration() {
    relaxedStore(generation, static_cast<uint8_t>(currentGeneration() + 4));
  }
  uint8_t currentGeneration() const { return relaxedLoad(generation); }

  // Entries of the current generation among the first 999, read as per mille.
  int hashFull() const;

  uint64_t size() const { return clusterCount; }

  TranspositionCluster* clusterOf(Key key) const { return &clusters[key & (clusterCount - 1)]; }

  // Prefetch of the cluster of a key; only integer arithmetic on the address,
  // so it is harmless even before the first resize.
  void prefetch(Key key) const;

  uint64_t clusterCount;
  TranspositionCluster* clusters;
  void* rawBlock;
  uint8_t generation;  // a multiple of 4
};

extern TranspositionTable transpositionTable;

// Mate and tablebase scores are stored relative to the node, so that they
// stay valid at any ply.
constexpr Value valueToTable(Value v, int ply) {
  return v >= MateInMaxPlyValue ? v + ply : v <= -MateInMaxPlyValue ? v - ply : v;
}
constexpr Value valueFromTable(Value v, int ply) {
  return v == NoneValue            ? NoneValue
         : v >= MateInMaxPlyValue  ? v - ply
         : v <= -MateInMaxPlyValue ? v + ply
                                   : v;
}

// Change handler of "Hash".
void handleHashChange(const UciOption& option);

}  // namespace brinewolf
