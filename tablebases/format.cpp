// Table file layout and block decoding. The files come from outside, so the
// parses check every size and offset against the mapped length, and the
// decoder keeps every read inside its sub-table.
#include <algorithm>
#include <cstring>

#include "tablebases/internal.h"

namespace brinewolf::tb {

namespace {

inline uint32_t read16(const uint8_t* p) { return p[0] | (p[1] << 8); }
inline uint32_t read32(const uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24);
}

// Big-endian read of `count` bytes; bytes past the end of the file read as 0.
inline uint64_t readBigEndian(const uint8_t* p, const uint8_t* end, int count) {
  uint64_t v = 0;
  for (int i = 0; i < count; ++i) v = (v << 8) | (p + i < end ? p[i] : 0);
  return v;
}

// A position inside the file, moved only after the bytes it passes were
// checked to lie in the file.
struct Cursor {
  const uint8_t* file;
  uint64_t length;
  uint64_t at;
  bool ok = true;

  bool has(uint64_t count) const { return ok && at <= length && count <= length - at; }
  const uint8_t* here() const { return file + at; }
  bool skip(uint64_t count) {
    if (!has(count)) return ok = false;
    at += count;
    return true;
  }
  void alignTo(uint64_t multiple) {
    uint64_t aligned = (at + multiple - 1) / multiple * multiple;
    if (aligned > length) ok = false;
    else at = aligned;
  }
};

// Fills the run lengths of every symbol; false on a child outside the table,
// a cycle, or a run longer than a byte can say.
bool computeSymbolLengths(BlockDecoder& d) {
  const uint32_t count = d.symbolCount;
  std::vector<uint8_t> state(count, 0);  // 0 new, 1 in progress, 2 done
  std::vector<uint32_t> stack;
  stack.reserve(count);
  for (uint32_t root = 0; root < count; ++root) {
    if (state[root] == 2) continue;
    stack.push_back(root);
    while (!stack.empty()) {
      uint32_t sym = stack.back();
      const uint8_t* w = d.pairTable + 3 * sym;
      uint32_t right = (w[1] >> 4) | (uint32_t(w[2]) << 4);
      if (right == 0xFFF) {
        d.symbolLengths[sym] = 0;
        state[sym] = 2;
        stack.pop_back();
        continue;
      }
      uint32_t left = w[0] | (uint32_t(w[1] & 15) << 8);
      if (left >= count || right >= count) return false;
      state[sym] = 1;
      bool waiting = false;
      for (uint32_t child : {right, left}) {
        if (state[child] == 1) return false;
        if (state[child] == 0) {
          stack.push_back(child);
          waiting = true;
        }
      }
      if (waiting) continue;
      uint32_t length = d.symbolLengths[left] + d.symbolLengths[right] + 1u;
      if (length > 255) return false;
      d.symbolLengths[sym] = static_cast<uint8_t>(length);
      state[sym] = 2;
      stack.pop_back();
    }
  }
  return true;
}

// Reads one block header at the cursor; sizes of its index table, size table
// and block data go to `sizes`. Null when the header is malformed.
std::unique_ptr<BlockDecoder> readBlockHeader(Cursor& c, uint64_t positionCount,
                                              uint64_t sizes[3], uint8_t& flags, bool isWdl) {
  auto d = std::make_unique<BlockDecoder>();
  d->fileEnd = c.file + c.length;
  d->positionCount = positionCount;
  sizes[0] = sizes[1] = sizes[2] = 0;
  if (!c.has(2)) return nullptr;
  const uint8_t* h = c.here();
  flags = h[0];
  if (flags & 0x80) {
    d->indexBits = 0;
    d->minCodeLength = isWdl ? h[1] : 0;
    c.skip(2);
    return d;
  }
  if (!c.has(12)) return nullptr;
  int e = h[1], b = h[2], extra = h[3];
  uint32_t real = read32(h + 4);
  int maxLength = h[8], minLength = h[9];
  // Shifts and the signed in-block arithmetic stay defined within these limits.
  if (e > 30 || b < 1 || b > 30 || minLength < 1 || maxLength > 64 || minLength > maxLength)
    return nullptr;
  int codeLengths = maxLength - minLength + 1;
  if (!c.has(12 + 2 * uint64_t(codeLengths))) return nullptr;
  uint32_t symbols = read16(h + 10 + 2 * codeLengths);
  if (symbols == 0 || symbols > 4096) return nullptr;
  uint64_t headerSize = 12 + 2 * uint64_t(codeLengths) + 3 * uint64_t(symbols) + (symbols & 1);
  if (!c.has(headerSize)) return nullptr;

  d->blockSizeExponent = e;
  d->indexBits = b;
  d->minCodeLength = minLength;
  d->maxCodeLength = maxLength;
  d->realBlocks = real;
  d->sizeEntries = real + uint32_t(extra);
  d->symbolCount = symbols;
  d->codeOffsets = h + 10;
  d->pairTable = h + 12 + 2 * codeLengths;
  d->symbolLengths.assign(symbols, 0);
  if (real == 0 || real > UINT32_MAX - 255 || !computeSymbolLengths(*d)) return nullptr;

  sizes[0] = 6 * ((positionCount + (uint64_t(1) << b) - 1) >> b);
  sizes[1] = 2 * uint64_t(d->sizeEntries);
  sizes[2] = uint64_t(real) << e;

  // Smallest code of each length, left-aligned in 64 bits.
  uint64_t* base = d->base;
  base[codeLengths - 1] = 0;
  for (int i = codeLengths - 2; i >= 0; --i)
    base[i] = (base[i + 1] + read16(d->codeOffsets + 2 * i) -
               read16(d->codeOffsets + 2 * (i + 1))) / 2;
  for (int i = 0; i < codeLengths; ++i) {
    int shift = 64 - (minLength + i);
    base[i] = shift >= 64 ? 0 : base[i] << shift;
  }
  c.skip(headerSize);
  return d;
}

// Places the index table, size table and block data of the decoders in file
// order: all index tables, all size tables, then each block area at a multiple of 64.
bool placeSubTables(Cursor& c, BlockDecoder* const* decoders, const uint64_t (*sizes)[3],
                    int count) {
  for (int i = 0; i < count; ++i) {
    decoders[i]->indexTable = c.here();
    if (!c.skip(sizes[i][0])) return false;
  }
  for (int i = 0; i < count; ++i) {
    decoders[i]->sizeTable = c.here();
    if (!c.skip(sizes[i][1])) return false;
  }
  for (int i = 0; i < count; ++i) {
    c.alignTo(64);
    if (!c.ok) return false;
    decoders[i]->blockData = c.here();
    if (!c.skip(sizes[i][2])) return false;
  }
  return true;
}

// The counts by piece code that a descriptor must list: the table's own
// material for every side index.
bool codesMatch(const uint8_t* codes, int n, const int expected[16]) {
  int seen[16] = {};
  for (int i = 0; i < n; ++i) {
    uint8_t pc = codes[i];
    if (typeOf(pc) == 0 || typeOf(pc) == 7) return false;
    // Pieces of one code stand next to each other.
    if (seen[pc] && codes[i - 1] != pc) return false;
    ++seen[pc];
  }
  return std::memcmp(seen, expected, sizeof(seen)) == 0;
}

}  // namespace

int decodeValue(const BlockDecoder& d, uint64_t index) {
  if (d.indexBits == 0) return static_cast<uint8_t>(d.minCodeLength);
  if (index >= d.positionCount) return -1;
  const int b = d.indexBits;
  uint64_t mainIndex = index >> b;
  int32_t inBlock = static_cast<int32_t>(index & ((uint64_t(1) << b) - 1)) - (1 << (b - 1));
  const uint8_t* entry = d.indexTable + 6 * mainIndex;
  uint32_t block = read32(entry);
  inBlock += static_cast<int32_t>(read16(entry + 4));
  if (block >= d.sizeEntries) return -1;

  if (inBlock < 0) {
    do {
      if (block == 0) return -1;
      --block;
      inBlock += static_cast<int32_t>(read16(d.sizeTable + 2 * block)) + 1;
    } while (inBlock < 0);
  } else {
    while (inBlock > static_cast<int32_t>(read16(d.sizeTable + 2 * block))) {
      inBlock -= static_cast<int32_t>(read16(d.sizeTable + 2 * block)) + 1;
      if (++block >= d.sizeEntries) return -1;
    }
  }
  if (block >= d.realBlocks) return -1;

  const uint8_t* p = d.blockData + (uint64_t(block) << d.blockSizeExponent);
  const uint8_t* blockEnd = p + (uint64_t(1) << d.blockSizeExponent);
  uint64_t code = readBigEndian(p, d.fileEnd, 8);
  p += 8;
  int consumed = 0;
  const int m = d.minCodeLength;
  uint32_t sym;
  for (;;) {
    int l = m;
    while (code < d.base[l - m]) {
      if (++l > d.maxCodeLength) return -1;
    }
    sym = read16(d.codeOffsets + 2 * (l - m)) + static_cast<uint32_t>((code - d.base[l - m]) >> (64 - l));
    if (sym >= d.symbolCount) return -1;
    if (d.symbolLengths[sym] >= inBlock) break;
    inBlock -= d.symbolLengths[sym] + 1;
    code = l < 64 ? code << l : 0;
    consumed += l;
    if (consumed >= 32) {
      // The window may look a few bytes past its block, never further.
      if (p > blockEnd + 8) return -1;
      consumed -= 32;
      code |= readBigEndian(p, d.fileEnd, 4) << consumed;
      p += 4;
    }
  }
  while (d.symbolLengths[sym] != 0) {
    const uint8_t* w = d.pairTable + 3 * sym;
    uint32_t left = w[0] | (uint32_t(w[1] & 15) << 8);
    uint32_t right = (w[1] >> 4) | (uint32_t(w[2]) << 4);
    if (d.symbolLengths[left] >= inBlock) {
      sym = left;
    } else {
      inBlock -= d.symbolLengths[left] + 1;
      sym = right;
    }
  }
  return d.pairTable[3 * sym];
}


namespace {

// Reads the descriptor of one sub-table: the piece codes from the chosen
// nibble of n bytes; checks them against the table's material.
bool readPieceCodes(Cursor& c, int offset, int n, int nibble, uint8_t* codes,
                    const int counts[16]) {
  if (!c.has(offset + n)) return false;
  for (int i = 0; i < n; ++i) codes[i] = (c.here()[offset + i] >> (4 * nibble)) & 15;
  return codesMatch(codes, n, counts);
}

bool pawnCodesLead(const uint8_t* codes, int leading, int other) {
  if (typeOf(codes[0]) != Pawn) return false;
  for (int i = 1; i < leading; ++i)
    if (codes[i] != codes[0]) return false;
  for (int i = leading; i < leading + other; ++i)
    if (codes[i] != (codes[0] ^ 8)) return false;
  return true;
}

// Leading three (encoding 0) are pieces alone of their kind; or the two kings.
bool pawnlessCodesLead(const uint8_t* codes, int encodingType, const int counts[16]) {
  if (encodingType == 2) return typeOf(codes[0]) == King && typeOf(codes[1]) == King;
  for (int i = 0; i < 3; ++i)
    if (counts[codes[i]] != 1) return false;
  return true;
}

// One side's encoding in the descriptor at the cursor (k bytes wide): its piece
// codes, group sizes and index factors, and the number of positions it
// indexes. file is the pawn-file class, or -1 for a pawnless table.
template <class Table>
bool readEncoding(Cursor& c, const Table& t, int k, int side, int file, uint8_t* pieceCodes,
                  uint8_t* groupSizes, int32_t* factors, uint64_t& count) {
  const int n = t.pieceCount;
  if (!readPieceCodes(c, k, n, side, pieceCodes, t.materialCounts)) return false;
  const int step = (c.here()[0] >> (4 * side)) & 15;
  bool complete;
  if (file < 0) {
    if (!pawnlessCodesLead(pieceCodes, t.encodingType, t.materialCounts)) return false;
    pawnlessGroupSizes(n, t.encodingType, pieceCodes, groupSizes);
    count = pawnlessFactors(factors, n, step, groupSizes, t.encodingType, complete);
  } else {
    if (!pawnCodesLead(pieceCodes, t.leadingPawnCount, t.otherPawnCount)) return false;
    const int otherStep = k == 2 ? (c.here()[1] >> (4 * side)) & 15 : 15;
    pawnGroupSizes(n, t.leadingPawnCount, t.otherPawnCount, groupSizes, pieceCodes);
    count = pawnFileFactors(factors, n, step, otherStep, groupSizes, file, complete);
  }
  return complete;
}

}  // namespace

bool parseWdlFile(WdlTable& t, const FileMapping& file) {
  Cursor c{file.address, file.length, 0};
  if (!c.has(5)) return false;
  const uint8_t flags = file.address[4];
  const bool split = flags & 1;
  const int files = flags & 2 ? 4 : 1;
  const int n = t.pieceCount;
  const int sides = split ? 2 : 1;
  // Every side index a probe can ask for must exist.
  if (t.hasPawns != (files == 4) || (!t.symmetric && !split)) return false;
  c.skip(5);

  uint64_t counts[4][2] = {};
  if (!t.hasPawns) {
    PawnFileSection& sec = t.sections[0];
    if (!c.has(1)) return false;
    for (int s = 0; s < 2; ++s)
      if (!readEncoding(c, t, 1, s, -1, sec.pieceCodes[s], sec.groupSizes[s], sec.factors[s],
                        counts[0][s]))
        return false;
    c.skip(n + 1);
  } else {
    const int k = t.otherPawnCount > 0 ? 2 : 1;
    for (int f = 0; f < 4; ++f) {
      PawnFileSection& sec = t.sections[f];
      if (!c.has(k)) return false;
      for (int s = 0; s < 2; ++s)
        if (!readEncoding(c, t, k, s, f, sec.pieceCodes[s], sec.groupSizes[s], sec.factors[s],
                          counts[f][s]))
          return false;
      c.skip(n + k);
    }
  }
  // Every sub-table leads with the same pawns, so one square list serves all.
  if (t.hasPawns)
    for (const PawnFileSection& sec : t.sections)
      for (int s = 0; s < 2; ++s)
        if (sec.pieceCodes[s][0] != t.sections[0].pieceCodes[0][0]) return false;
  c.alignTo(2);

  BlockDecoder* order[8];
  uint64_t sizes[8][3];
  int count = 0;
  for (int f = 0; f < files; ++f)
    for (int s = 0; s < sides; ++s) {
      uint8_t subFlags;
      auto d = readBlockHeader(c, counts[f][s], sizes[count], subFlags, true);
      if (!d) return false;
      order[count++] = d.get();
      t.sections[f].decoders[s] = std::move(d);
    }
  if (!placeSubTables(c, order, sizes, count)) return false;
  // Stored outcomes are 0..4; a constant outside that is no WDL table.
  for (int i = 0; i < count; ++i)
    if (order[i]->indexBits == 0 && order[i]->minCodeLength > 4) return false;
  return true;
}

bool parseDtzFile(DtzTable& t, const FileMapping& file) {
  Cursor c{file.address, file.length, 0};
  if (!c.has(5)) return false;
  const int files = file.address[4] & 2 ? 4 : 1;
  const int n = t.pieceCount;
  if (t.hasPawns != (files == 4)) return false;
  c.skip(5);

  uint64_t counts[4] = {};
  if (!t.hasPawns) {
    DtzFileSection& sec = t.sections[0];
    if (!c.has(1)) return false;
    if (!readEncoding(c, t, 1, 0, -1, sec.pieceCodes, sec.groupSizes, sec.factors, counts[0]))
      return false;
    c.skip(n + 1);
  } else {
    const int k = t.otherPawnCount > 0 ? 2 : 1;
    for (int f = 0; f < 4; ++f) {
      DtzFileSection& sec = t.sections[f];
      if (!c.has(k)) return false;
      if (!readEncoding(c, t, k, 0, f, sec.pieceCodes, sec.groupSizes, sec.factors, counts[f]))
        return false;
      c.skip(n + k);
    }
  }
  if (t.hasPawns)
    for (const DtzFileSection& sec : t.sections)
      if (sec.pieceCodes[0] != t.sections[0].pieceCodes[0]) return false;
  c.alignTo(2);

  BlockDecoder* order[4];
  uint64_t sizes[4][3];
  for (int f = 0; f < files; ++f) {
    auto d = readBlockHeader(c, counts[f], sizes[f], t.flags[f], false);
    if (!d) return false;
    order[f] = d.get();
    t.sections[f].decoder = std::move(d);
    // A symmetric table answers for both sides through side index 0, so it
    // must store that side; else the one-ply fallback would never end.
    if (t.symmetric && (t.flags[f] & 1)) return false;
  }
  if (!c.ok) return false;
  t.valueMapBase = c.here();
  bool anyMaps = false;
  for (int f = 0; f < files; ++f) {
    if (!(t.flags[f] & 2)) continue;
    anyMaps = true;
    for (int i = 0; i < 4; ++i) {
      if (!c.has(1)) return false;
      uint64_t offset = c.at + 1 - static_cast<uint64_t>(t.valueMapBase - c.file);
      if (offset > UINT16_MAX) return false;
      t.valueMapOffsets[f][i] = static_cast<uint16_t>(offset);
      t.valueMapLengths[f][i] = c.here()[0];
      if (!c.skip(1 + uint64_t(c.here()[0]))) return false;
    }
  }
  if (t.hasPawns || anyMaps) c.alignTo(2);
  return c.ok && placeSubTables(c, order, sizes, files);
}

}  // namespace brinewolf::tb
