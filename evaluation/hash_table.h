// Direct-mapped per-thread cache: index = key & (size - 1), entries start zeroed.
#pragma once

#include <vector>

#include "board/types.h"

namespace brinewolf {

template <class Entry, int Size>
class HashTable {
  static_assert((Size & (Size - 1)) == 0, "size must be a power of two");

 public:
  Entry* entryFor(Key key) { return &entries[key & (Size - 1)]; }

 private:
  std::vector<Entry> entries = std::vector<Entry>(Size);
};

}  // namespace brinewolf
