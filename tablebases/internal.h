// Records, decoders and index operations shared by the tablebase sources.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tablebases/file_mapping.h"
#include "tablebases/tablebases.h"

namespace brinewolf::tb {

constexpr int TBMAX_PIECE = 254;
constexpr int TBMAX_PAWN = 256;
constexpr int HSHMAX = 5;
constexpr int MaterialHashBuckets = 1024;
constexpr int TablePieceLimit = 6;

// Decoder of one compressed sub-table. Every pointer lies inside the mapping;
// the sizes it was checked against are kept so that reads stay inside it.
struct BlockDecoder {
  const uint8_t* indexTable = nullptr;
  const uint8_t* sizeTable = nullptr;  // 16-bit entries
  const uint8_t* blockData = nullptr;
  const uint8_t* codeOffsets = nullptr;  // stored entry 0 is the shortest code length
  const uint8_t* pairTable = nullptr;
  const uint8_t* fileEnd = nullptr;
  std::vector<uint8_t> symbolLengths;
  int blockSizeExponent = 0;
  int indexBits = 0;       // 0: constant sub-table
  int minCodeLength = 0;   // the constant value of a constant sub-table
  int maxCodeLength = 0;
  uint32_t realBlocks = 0;
  uint32_t sizeEntries = 0;
  uint32_t symbolCount = 0;
  uint64_t positionCount = 0;
  uint64_t base[65] = {};  // by code length minus the shortest length
};

// Stored byte of one position, or -1 when the data leads outside the sub-table.
int decodeValue(const BlockDecoder& d, uint64_t index);

struct TablebaseRecordHead {
  const uint8_t* base = nullptr;
  Key key = 0;
  FileMapping mapping;
  std::atomic<bool> ready{false};
  uint8_t pieceCount = 0;
  bool symmetric = false;
  bool hasPawns = false;
  int materialCounts[16] = {};  // pieces by code of the table's name
};

// One file section (all of a pawnless table, one leading-pawn file class of a
// table with pawns), per side index.
struct PawnFileSection {
  std::unique_ptr<BlockDecoder> decoders[2];
  int32_t factors[2][6] = {};
  uint8_t pieceCodes[2][6] = {};
  uint8_t groupSizes[2][6] = {};
};

struct WdlTable : TablebaseRecordHead {
  uint8_t encodingType = 0;      // pawnless only
  uint8_t leadingPawnCount = 0;  // with pawns only
  uint8_t otherPawnCount = 0;
  PawnFileSection sections[4];   // a pawnless table uses section 0
};
struct PawnlessWdlTable : WdlTable {};
struct PawnWdlTable : WdlTable {};

struct DtzFileSection {
  std::unique_ptr<BlockDecoder> decoder;
  int32_t factors[6] = {};
  uint8_t pieceCodes[6] = {};
  uint8_t groupSizes[6] = {};
};

struct DtzTable : TablebaseRecordHead {
  uint8_t encodingType = 0;
  uint8_t leadingPawnCount = 0;
  uint8_t otherPawnCount = 0;
  DtzFileSection sections[4];
  uint8_t flags[4] = {};
  uint16_t valueMapOffsets[4][4] = {};
  uint8_t valueMapLengths[4][4] = {};
  const uint8_t* valueMapBase = nullptr;
};
struct PawnlessDtzTable : DtzTable {};
struct PawnDtzTable : DtzTable {};

struct MaterialHashSlot {
  std::atomic<Key> key{0};
  WdlTable* table = nullptr;
};

struct DtzCacheSlot {
  Key key = 0;
  Key swappedKey = 0;
  std::unique_ptr<DtzTable> table;
};

extern PawnlessWdlTable pawnlessWdlTables[TBMAX_PIECE];
extern PawnWdlTable pawnWdlTables[TBMAX_PAWN];
extern int pawnlessWdlCount;
extern int pawnWdlCount;
extern MaterialHashSlot materialHash[MaterialHashBuckets][HSHMAX];
extern DtzCacheSlot dtzCache[64];
extern std::mutex tablebaseMutex;

// Index tables.
extern int32_t BinomialTable[5][64];
extern int32_t PawnGroupIndex[5][24];
extern int32_t PawnFileFactor[5][4];
extern uint8_t FileFold[8];
extern uint8_t TransposeSquare[64];
extern int8_t OffDiagonalSign[64];
extern uint8_t DiagonalIndex[64];
extern uint8_t BelowDiagonalIndex[64];
extern uint8_t TriangleClass[64];
extern int16_t KingPairIndex[10][64];
extern uint8_t PawnSquareOrder[64];
extern uint8_t LeadingPawnIndex[64];
void initIndexTables();

inline int64_t binomial(int n, int k) {
  if (k == 0) return 1;
  if (n < 0 || n > 63 || k > 5) return 0;
  return BinomialTable[k - 1][n];
}

// Registry operations.
void registerTable(const std::string& name);
WdlTable* findTable(Key key, MaterialHashSlot** slot = nullptr);
// Takes the table out under both its material keys (both colour arrangements),
// so that no probe finds it again until the registry is rebuilt. Called by a
// failed load, under tablebaseMutex.
void removeTable(const WdlTable& table);
MapResult mapTableFile(const std::string& name, const char* suffix, FileMapping& mapping);
void releaseRegistry();

// Prints one message of the tables as a whole line (the line end is added)
// on the standard output stream under the output lock, so that it never runs
// into the lines of the search threads and the log copies it like any other
// reply. A loader calls it holding tablebaseMutex: the table mutex is always
// taken before the output lock, never after.
void printMessageLine(const std::string& text);

// Header parses. False when the file does not hold a well-formed table of the
// record's material (the caller then treats it as corrupt).
bool parseWdlFile(WdlTable& table, const FileMapping& file);
bool parseDtzFile(DtzTable& table, const FileMapping& file);

// Position indexing.
void pawnlessGroupSizes(int n, int encodingType, const uint8_t* pieceCodes, uint8_t* groupSizes);
uint64_t pawnlessFactors(int32_t* factors, int n, int step, const uint8_t* groupSizes,
                         int encodingType, bool& complete);
void pawnGroupSizes(int n, int leadingPawnCount, int otherPawnCount, uint8_t* groupSizes,
                    const uint8_t* pieceCodes);
uint64_t pawnFileFactors(int32_t* factors, int n, int step, int otherStep,
                         const uint8_t* groupSizes, int fileClass, bool& complete);
int pawnFileClass(int leadingPawnCount, Square* squares);
uint64_t pawnlessTableIndex(int n, int encodingType, const uint8_t* groupSizes, Square* squares,
                            const int32_t* factors);
uint64_t pawnTableIndex(int n, int leadingPawnCount, int otherPawnCount,
                        const uint8_t* groupSizes, Square* squares, const int32_t* factors);

WdlOutcome lookupWdlWithCaptures(Position& pos, int alpha, int beta, ProbeStatus& status);

}  // namespace brinewolf::tb
