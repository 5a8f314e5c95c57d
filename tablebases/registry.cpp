// Which tables exist: the registry of table records by material key, the
// directory list, and the file access of the loaders.
#include <cstdlib>
#include <iostream>

#include "tablebases/internal.h"
#include "uci/options.h"
#include "uci/output.h"

namespace brinewolf {

// Builds and owns the set of known tables, which the probes consult by material key.
// initTablebases drops the old registry, splits the directory list, composes candidate names of up
// to six pieces and registers those whose outcome file can be opened. Registration takes a record
// from a fixed pool and hashes it under both colour orders. File contents are not read here: a
// probe maps them on first use through mapTableFile, and removeTable hides a record whose load
// failed.
const Value WdlToScore[5] = {-TablebaseWinValue, -2, 0, 2, TablebaseWinValue};
int maxTablePieces = 0;

namespace tb {

PawnlessWdlTable pawnlessWdlTables[TBMAX_PIECE];
PawnWdlTable pawnWdlTables[TBMAX_PAWN];
int pawnlessWdlCount = 0;
int pawnWdlCount = 0;
// The top ten bits of a 64-bit key pick the bucket, whose slots are then scanned in order. Slots
// point into the record pools above.
MaterialHashSlot materialHash[MaterialHashBuckets][HSHMAX];
DtzCacheSlot dtzCache[64];
std::mutex tablebaseMutex;

namespace {

std::vector<std::string> tablebaseDirectories;
bool indexTablesReady = false;

void resetRecord(WdlTable& t) {
  unmapFile(t.mapping);
  t.base = nullptr;
  t.key = 0;
  t.ready.store(false, std::memory_order_relaxed);
  t.pieceCount = 0;
  t.symmetric = t.hasPawns = false;
  std::fill(std::begin(t.materialCounts), std::end(t.materialCounts), 0);
  t.encodingType = t.leadingPawnCount = t.otherPawnCount = 0;
  for (PawnFileSection& s : t.sections) s = PawnFileSection{};
}

// A slot is free when its table pointer is null. One cleared by removeTable has key 0 but keeps
// its pointer, so it is not reused until releaseRegistry. A full bucket ends the program.
void insertSlot(Key key, WdlTable* table) {
  for (MaterialHashSlot& slot : materialHash[key >> 54]) {
    if (!slot.table) {
      slot.key.store(key, std::memory_order_relaxed);
      slot.table = table;
      return;
    }
  }
  printMessageLine("HSHMAX too low!");
  std::exit(1);
}

// Xor with 8 moves a count to the same piece of the other colour, such as index 1 to 9.
Key keyOfCounts(const int counts[16], bool swap) {
  int c[16] = {};
  for (int p = 0; p < 16; ++p) c[swap ? p ^ 8 : p] = counts[p];
  return materialKeyOf(c);
}

}  // namespace

// Unmaps the files behind the records and cached distance tables, so no probe may be running. The
// pool counts bound the first loops and are zeroed afterwards.
void releaseRegistry() {
  for (int i = 0; i < pawnlessWdlCount; ++i) resetRecord(pawnlessWdlTables[i]);
  for (int i = 0; i < pawnWdlCount; ++i) resetRecord(pawnWdlTables[i]);
  for (DtzCacheSlot& slot : dtzCache) {
    if (slot.table) unmapFile(slot.table->mapping);
    slot = DtzCacheSlot{};
  }
  pawnlessWdlCount = pawnWdlCount = 0;
  maxTablePieces = 0;
  for (auto& bucket : materialHash)
    for (MaterialHashSlot& slot : bucket) {
      slot.key.store(0, std::memory_order_relaxed);
      slot.table = nullptr;
    }
  tablebaseDirectories.clear();
}

// Letters before the 'v' count for White, those after it for Black: "KQvK" gives White a king and
// queen, Black a king.
void registerTable(const std::string& name) {
  int counts[16] = {};
  Color side = White;
  for (char ch : name) {
    const char* letters = "PNBRQK";
    if (ch == 'v') side = Black;
    for (int pt = Pawn; pt <= King; ++pt)
      if (ch == letters[pt - 1]) ++counts[makePiece(side, pt)];
  }
  Key key = keyOfCounts(counts, false), swappedKey = keyOfCounts(counts, true);
  bool pawns = counts[WhitePawn] + counts[BlackPawn] > 0;

  WdlTable* t;
  if (pawns) {
    if (pawnWdlCount == TBMAX_PAWN) {
      printMessageLine("TBMAX_PAWN limit too low!");
      std::exit(1);
    }
    t = &pawnWdlTables[pawnWdlCount++];
  } else {
    if (pawnlessWdlCount == TBMAX_PIECE) {
      printMessageLine("TBMAX_PIECE limit too low!");
      std::exit(1);
    }
    t = &pawnlessWdlTables[pawnlessWdlCount++];
  }
  resetRecord(*t);
  t->key = key;
  int pieces = 0, singles = 0;
  for (int p = 0; p < 16; ++p) {
    t->materialCounts[p] = counts[p];
    pieces += counts[p];
    singles += counts[p] == 1;
  }
  t->pieceCount = static_cast<uint8_t>(pieces);
  t->symmetric = key == swappedKey;
  t->hasPawns = pawns;
  maxTablePieces = std::max(maxTablePieces, pieces);
  if (!pawns) {
    // The kings are two singles, so one further unpaired piece reaches 3: KRvK has three singles
    // and gets type 0, KRRvK has two and gets type 2.
    t->encodingType = singles >= 3 ? 0 : 2;
  } else {
    int white = counts[WhitePawn], black = counts[BlackPawn];
    t->leadingPawnCount = white;
    t->otherPawnCount = black;
    // The side with fewer pawns leads, provided it has one: 2 against 1 gives leading 1 and other
    // 2, while 0 against 2 gives leading 2 and other 0.
    if (black > 0 && (white == 0 || black < white)) std::swap(t->leadingPawnCount, t->otherPawnCount);
  }
  insertSlot(key, t);
  if (swappedKey != key) insertSlot(swappedKey, t);
}

WdlTable* findTable(Key key, MaterialHashSlot** found) {
  for (MaterialHashSlot& slot : materialHash[key >> 54])
    if (slot.table && slot.key.load(std::memory_order_relaxed) == key) {
      if (found) *found = &slot;
      return slot.table;
    }
  return nullptr;
}

// Clears the key under both colour orders but leaves the table pointer alone, since other threads
// may be scanning the bucket in findTable without the mutex.
void removeTable(const WdlTable& table) {
  for (Key key : {table.key, keyOfCounts(table.materialCounts, true)})
    for (MaterialHashSlot& slot : materialHash[key >> 54])
      if (slot.table == &table) slot.key.store(0, std::memory_order_relaxed);
}

void printMessageLine(const std::string& text) {
  std::cout << OutputLock << text << std::endl << OutputUnlock;
}

// The first directory that has the file decides. A file that is found but cannot be mapped also
// ends the search, so later directories are not tried.
MapResult mapTableFile(const std::string& name, const char* suffix, FileMapping& mapping) {
  for (const std::string& dir : tablebaseDirectories) {
    MapResult r = mapWholeFile(dir + "/" + name + suffix, mapping);
    if (r != MapResult::NotFound) return r;
  }
  mapping = FileMapping{};
  return MapResult::NotFound;
}

}  // namespace tb

using namespace tb;

int registeredTableCount() { return pawnlessWdlCount + pawnWdlCount; }

void initTablebases(const std::string& paths) {
  if (!indexTablesReady) {
    initIndexTables();
    indexTablesReady = true;
  }
  releaseRegistry();
  if (paths.empty() || paths == "<empty>") return;

  size_t start = 0;
  while (start <= paths.size()) {
    size_t end = paths.find(';', start);
    if (end == std::string::npos) end = paths.size();
    if (end > start) tablebaseDirectories.push_back(paths.substr(start, end - start));
    start = end + 1;
  }

  // Returns at the first hit, so a table present in several directories is registered once.
  auto registerIfPresent = [](const std::string& name) {
    for (const std::string& dir : tablebaseDirectories)
      if (canOpenForReading(dir + "/" + name + ".rtbw")) {
        registerTable(name);
        return;
      }
  };
  const char* letters = " QRBNP";
  auto name = [&](std::initializer_list<int> white, std::initializer_list<int> black) {
    std::string s = "K";
    for (int i : white) s += letters[i];
    s += "vK";
    for (int i : black) s += letters[i];
    return s;
  };
  for (int i = 1; i <= 5; ++i) registerIfPresent(name({i}, {}));
  for (int i = 1; i <= 5; ++i)
    for (int j = i; j <= 5; ++j) registerIfPresent(name({i}, {j}));
  for (int i = 1; i <= 5; ++i)
    for (int j = i; j <= 5; ++j) registerIfPresent(name({i, j}, {}));
  for (int i = 1; i <= 5; ++i)
    for (int j = i; j <= 5; ++j)
      for (int k = 1; k <= 5; ++k) registerIfPresent(name({i, j}, {k}));
  for (int i = 1; i <= 5; ++i)
    for (int j = i; j <= 5; ++j)
      for (int k = j; k <= 5; ++k) registerIfPresent(name({i, j, k}, {}));
  // Starting l at j when k equals i skips mirrored pairs. For i = 1, j = 2, k = 1 it starts at 2,
  // so KQRvKQQ is not tried; KQQvKQR was, and its swapped key covers both.
  for (int i = 1; i <= 5; ++i)
    for (int j = i; j <= 5; ++j)
      for (int k = i; k <= 5; ++k)
        for (int l = (k == i ? j : k); l <= 5; ++l) registerIfPresent(name({i, j}, {k, l}));
  for (int i = 1; i <= 5; ++i)
    for (int j = i; j <= 5; ++j)
      for (int k = j; k <= 5; ++k)
        for (int l = 1; l <= 5; ++l) registerIfPresent(name({i, j, k}, {l}));
  for (int i = 1; i <= 5; ++i)
    for (int j = i; j <= 5; ++j)
      for (int k = j; k <= 5; ++k)
        for (int l = k; l <= 5; ++l) registerIfPresent(name({i, j, k, l}, {}));

  printMessageLine("info string Found " + std::to_string(registeredTableCount()) + " tablebases.");
}

void handleTablebasePathChange(const UciOption& option) { initTablebases(option.currentText); }

// Pieces run from king down to pawn, the order used in the file names. White king against king and
// queen gives "KvKQ", or "KQvK" with swap.
std::string materialName(const Position& pos, bool swap) {
  std::string s;
  for (Color c : {swap ? Black : White, swap ? White : Black}) {
    if (!s.empty()) s += 'v';
    for (PieceType pt : {King, Queen, Rook, Bishop, Knight, Pawn})
      s.append(pos.count(c, pt), "PNBRQK"[pt - 1]);
  }
  return s;
}

Key materialKeyOf(const Position& pos, bool swap) {
  int counts[16] = {};
  for (int p = 0; p < 16; ++p) counts[p] = pos.count(p);
  return keyOfCounts(counts, swap);
}

}  // namespace brinewolf
