// Direct-mapped per-thread cache: index = key & (size - 1), full key compared.
#pragma once

#include <vector>

#include "board/types.h"

namespace brinewolf {

// Entry needs a Key field named key. Every other field starts zeroed.
template <class Entry, int Size>
class HashTable {
  static_assert(Size >= 2 && (Size & (Size - 1)) == 0, "size must be a power of two");

 public:
  // A never-used slot must not look like a hit, even for key 0 (a position
  // without pawns has pawn key 0). Each slot starts with a key that cannot
  // index it, so a probe stays one comparison.
  HashTable() {
    for (int i = 0; i < Size; ++i) entries[i].key = ~static_cast<Key>(i);
  }

  Entry* entryFor(Key key) { return &entries[key & (Size - 1)]; }

 private:
  std::vector<Entry> entries = std::vector<Entry>(Size);
};

}  // namespace brinewolf
