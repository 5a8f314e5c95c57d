#include "search/transposition.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "uci/debug.h"
#include "uci/options.h"
#include "uci/output.h"

namespace brinewolf {

TranspositionTable transpositionTable;

TranspositionTable::~TranspositionTable() {
  std::free(rawBlock);
  rawBlock = nullptr;
  clusters = nullptr;
  clusterCount = 0;
}

void TranspositionTable::resize(uint64_t megabytes) {
  // The option's range keeps the megabytes between 1 and 2^20; the bounds
  // here only keep the arithmetic defined for any argument.
  constexpr uint64_t MaxMegabytes = uint64_t{1} << 43;  // 2^43 * 2^20 fits 64 bits
  const uint64_t mb = megabytes < 1 ? 1 : megabytes > MaxMegabytes ? MaxMegabytes : megabytes;
  const uint64_t fitting = (mb << 20) / sizeof(TranspositionCluster);
  const uint64_t count = uint64_t{1} << (63 - __builtin_clzll(fitting));
  if (count == clusterCount) return;

  // The new block is had before the old one goes, so a size the machine
  // cannot give leaves the table as it is. calloc hands out zero pages
  // without touching them, so a large table costs nothing until it is used,
  // and it reports failure instead of throwing. A block larger than any
  // object can be is refused without asking.
  const uint64_t bytes = count * sizeof(TranspositionCluster) + 63;
  void* const block = bytes <= uint64_t{PTRDIFF_MAX} ? std::calloc(bytes, 1) : nullptr;
  if (!block) {
    std::cerr << "Failed to allocate " << megabytes << "MB for transposition table." << std::endl;
    if (!rawBlock) std::exit(1);  // at start-up there is no table to keep
    std::cout << OutputLock << "info string Failed to allocate " << megabytes
              << "MB for transposition table; keeping "
              << ((clusterCount * sizeof(TranspositionCluster)) >> 20) << "MB." << std::endl
              << OutputUnlock;
    return;
  }
  std::free(rawBlock);
  rawBlock = block;
  clusterCount = count;
  const uintptr_t address = reinterpret_cast<uintptr_t>(rawBlock);
  clusters = reinterpret_cast<TranspositionCluster*>((address + 63) & ~uintptr_t{63});
}

void TranspositionTable::clear() {
  if (clusters)
    std::memset(static_cast<void*>(clusters), 0, clusterCount * sizeof(TranspositionCluster));
}

TranspositionEntry* TranspositionTable::probe(Key key, bool& found) const {
  TranspositionEntry* const entries = clusterOf(key)->entries;
  const uint16_t tag = static_cast<uint16_t>(key >> 48);
  const uint8_t gen = currentGeneration();

  for (int i = 0; i < ClusterEntries; ++i) {
    const uint16_t entryTag = entries[i].readKeyTag();
    if (entryTag == 0) return found = false, &entries[i];
    if (entryTag == tag) {
      const uint8_t genBound = entries[i].readGenerationBound();
      if ((genBound & 0xFC) != gen)
        relaxedStore(entries[i].generationBound, static_cast<uint8_t>(gen | (genBound & 3)));
      return found = true, &entries[i];
    }
  }

  // Replace the least worthy entry: shallow and old. Ties keep the earlier.
  auto worth = [gen](const TranspositionEntry& e) {
    return e.readDepth() - 2 * ((259 + gen - e.readGenerationBound()) & 0xFC);
  };
  TranspositionEntry* choice = &entries[0];
  for (int i = 1; i < ClusterEntries; ++i)
    if (worth(entries[i]) < worth(*choice)) choice = &entries[i];
  found = false;
  return choice;
}

int TranspositionTable::hashFull() const {
  const uint8_t gen = currentGeneration();
  int count = 0;
  for (int i = 0; i < 333; ++i)
    for (const TranspositionEntry& e : clusters[i].entries)
      count += (e.readGenerationBound() & 0xFC) == gen;
  return count;
}

void TranspositionTable::prefetch(Key key) const {
  const uintptr_t address = reinterpret_cast<uintptr_t>(clusters) +
                            (key & (clusterCount - 1)) * sizeof(TranspositionCluster);
  prefetchHint(reinterpret_cast<const void*>(address));
}

void handleHashChange(const UciOption& option) {
  transpositionTable.resize(static_cast<uint64_t>(optionAsInt(option)));
}

}  // namespace brinewolf
