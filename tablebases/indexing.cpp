// Position indexing: squares of a position's pieces, in a table's piece
// order, to the number of its entry, with the board's symmetries removed.
#include <algorithm>

#include "tablebases/internal.h"

namespace brinewolf::tb {

// Holds C(n, k + 1) at [k][n] and is read through binomial(). Like the tables below, it stays zero
// until initIndexTables has run; the index functions only read them.
int32_t BinomialTable[5][64];
int32_t PawnGroupIndex[5][24];
int32_t PawnFileFactor[5][4];
uint8_t FileFold[8];
uint8_t TransposeSquare[64];
int8_t OffDiagonalSign[64];
uint8_t DiagonalIndex[64];
uint8_t BelowDiagonalIndex[64];
uint8_t TriangleClass[64];
int16_t KingPairIndex[10][64];
uint8_t PawnSquareOrder[64];
uint8_t LeadingPawnIndex[64];

namespace {

// Placements of the leading group by encoding type. The four branches of pawnlessTableIndex give
// 6*63*62 + 4*28*62 + 4*7*28 + 4*7*6 = 31332; KingPairIndex numbers 462 king pairs.
constexpr int32_t LeadingGroupCount[3] = {31332, 0, 462};
// Representative square of each triangle class: b1 c1 d1 c2 d2 d3 a1 b2 c3 d4.
constexpr Square TriangleSquare[10] = {1, 2, 3, 10, 11, 19, 0, 9, 18, 27};

bool kingsApart(Square a, Square b) {
  int df = fileOf(a) - fileOf(b), dr = rankOf(a) - rankOf(b);
  return std::max(std::abs(df), std::abs(dr)) > 1;
}

// Below(m) of the index formulas: how many of the first `count` squares are smaller.
int smallerAmong(const Square* squares, int count, Square s) {
  int below = 0;
  for (int j = 0; j < count; ++j) below += squares[j] < s;
  return below;
}

void sortAscending(Square* squares, int count) {
  for (int i = 0; i < count; ++i)
    for (int j = i + 1; j < count; ++j)
      if (squares[j] < squares[i]) std::swap(squares[i], squares[j]);
}

// Adds the groups from `from` on, each as a combination of its squares.
uint64_t addGroups(uint64_t index, int from, int n, const uint8_t* groupSizes, Square* squares,
                   const int32_t* factors) {
  // A group's size stands at its first piece's index, so i jumps from group to group, and
  // factors[i] is the multiplier of the same group.
  for (int i = from; i < n;) {
    int t = groupSizes[i];
    if (t <= 0) break;  // malformed sizes never come from a parsed table
    sortAscending(squares + i, t);
    uint64_t s = 0;
    // Squares held by earlier groups are squeezed out, then the ascending squares are ranked as a
    // combination: squeezed squares 3 and 7 give C(3,1) + C(7,2) = 3 + 21 = 24.
    for (int m = i; m < i + t; ++m)
      s += binomial(squares[m] - smallerAmong(squares, i, squares[m]), m - i + 1);
    index += s * static_cast<uint64_t>(factors[i]);
    i += t;
  }
  return index;
}

}  // namespace

void initIndexTables() {
  for (int k = 0; k < 5; ++k)
    for (int n = 0; n < 64; ++n) {
      int64_t c = 1;
      // Each division is exact, since c is a full binomial after every step: for C(5,2) it goes 1,
      // 5, 10.
      for (int j = 0; j <= k; ++j) c = c * (n - j) / (j + 1);
      BinomialTable[k][n] = n < k + 1 ? 0 : static_cast<int32_t>(c);
    }

  for (int f = 0; f < 8; ++f) FileFold[f] = std::min(f, 7 - f);
  for (Square s = 0; s < 64; ++s) {
    int f = fileOf(s), r = rankOf(s);
    TransposeSquare[s] = r + 8 * f;
    OffDiagonalSign[s] = f == r ? 0 : f > r ? -1 : 1;
    DiagonalIndex[s] = f == r ? r : f + r == 7 ? 8 + r : 0;
    bool rankEdge = r == 0 || r == 7;
    // Equals 2 * (23 - LeadingPawnIndex), plus 1 on files a to d: a2 is 47, h2 46, e7 0. The pawn
    // with the smallest LeadingPawnIndex therefore has the highest order once mirrored to files a
    // to d.
    PawnSquareOrder[s] = rankEdge ? 0 : 12 * (3 - std::min(f, 7 - f)) + 2 * (6 - r) + (f <= 3);
    LeadingPawnIndex[s] = rankEdge ? 0 : 6 * std::min(f, 7 - f) + (r - 1);

    int ff = f > 3 ? 7 - f : f, rr = r > 3 ? 7 - r : r;
    if (rr > ff) std::swap(ff, rr);
    for (int c = 0; c < 10; ++c)
      if (TriangleSquare[c] == makeSquare(ff, rr)) TriangleClass[s] = c;
  }
  for (Square s = 0; s < 64; ++s) {
    int f = fileOf(s), r = rankOf(s);
    Square below = f >= r ? s : TransposeSquare[s];
    int bf = fileOf(below), br = rankOf(below);
    // Squares off the diagonal take 0 to 27 (b1 is 0, h1 is 6, c2 is 7, h7 is 27), diagonal
    // squares 28 to 35.
    if (bf == br) {
      BelowDiagonalIndex[s] = 28 + br;
    } else {
      int v = 0;
      for (int k = 0; k < br; ++k) v += 7 - k;
      BelowDiagonalIndex[s] = v + bf - br - 1;
    }
  }

  int next = 0;
  for (int c = 0; c < 10; ++c)
    for (Square s = 0; s < 64; ++s) KingPairIndex[c][s] = -1;
  for (int c = 0; c < 6; ++c)
    for (Square s = 0; s < 64; ++s)
      if (s != TriangleSquare[c] && kingsApart(s, TriangleSquare[c])) KingPairIndex[c][s] = next++;
  // With the first king on the diagonal, transposing the board leaves it there, so only one of two
  // mirrored squares gets a number. Squares above the diagonal keep -1.
  for (int c = 6; c < 10; ++c)
    for (Square s = 0; s < 64; ++s)
      if (fileOf(s) > rankOf(s) && kingsApart(s, TriangleSquare[c])) KingPairIndex[c][s] = next++;
  for (int c = 6; c < 10; ++c)
    for (Square s = 0; s < 64; ++s)
      if (fileOf(s) == rankOf(s) && s != TriangleSquare[c] && kingsApart(s, TriangleSquare[c]))
        KingPairIndex[c][s] = next++;

  // Reads binomial() and PawnSquareOrder, so it must follow the loops that fill them. Each leading
  // square starts after the placements of the squares before it in its file: with two pawns, a2
  // starts at 0, a3 at 47, and file a totals 252.
  for (int p = 1; p <= 5; ++p)
    for (int c = 0; c < 4; ++c) {
      int32_t sum = 0;
      for (int j = 6 * c; j < 6 * c + 6; ++j) {
        PawnGroupIndex[p - 1][j] = sum;
        Square s = makeSquare(j / 6, 1 + j % 6);
        sum += p == 1 ? 1 : static_cast<int32_t>(binomial(PawnSquareOrder[s], p - 1));
      }
      PawnFileFactor[p - 1][c] = sum;
    }
}

// Sizes stand at the index of each group's first piece, with zeros between: two kings and two
// rooks of one colour give 2, 0, 2, 0, 0, 0. Equal codes must be adjacent, which codesMatch has
// checked.
void pawnlessGroupSizes(int n, int encodingType, const uint8_t* pieceCodes, uint8_t* groupSizes) {
  std::fill(groupSizes, groupSizes + 6, 0);
  groupSizes[0] = encodingType == 0 ? 3 : 2;
  for (int i = groupSizes[0]; i < n;) {
    int run = 1;
    while (i + run < n && pieceCodes[i + run] == pieceCodes[i]) ++run;
    groupSizes[i] = run;
    i += run;
  }
}

void pawnGroupSizes(int n, int leadingPawnCount, int otherPawnCount, uint8_t* groupSizes,
                    const uint8_t* pieceCodes) {
  std::fill(groupSizes, groupSizes + 6, 0);
  groupSizes[0] = leadingPawnCount;
  if (otherPawnCount > 0) groupSizes[leadingPawnCount] = otherPawnCount;
  for (int i = leadingPawnCount + otherPawnCount; i < n;) {
    int run = 1;
    while (i + run < n && pieceCodes[i + run] == pieceCodes[i]) ++run;
    groupSizes[i] = run;
    i += run;
  }
}

namespace {

// Gives a group its multiplier, the product of the placement counts before
// it, and multiplies the product by the group's own count; fits turns false
// once a multiplier no longer fits 32 bits.
void takeFactor(int32_t& factor, uint64_t& product, uint64_t placements, bool& fits) {
  // Checked before the cast, which would cut off a larger value. The final product may exceed 32
  // bits, as it is only the position count.
  fits &= product <= INT32_MAX;
  factor = static_cast<int32_t>(product);
  product *= placements;
}

// The group of pieces that starts at index i; false where the descriptor ends.
bool takePieceGroup(int32_t* factors, const uint8_t* groupSizes, int& i, int& freeSquares,
                    uint64_t& product, bool& fits) {
  int g = groupSizes[i];
  if (g <= 0) return false;
  takeFactor(factors[i], product, binomial(freeSquares, g), fits);
  freeSquares -= g;
  i += g;
  return true;
}

}  // namespace

// `complete` tells whether the leading group (and the other pawns) got their
// multiplier: a descriptor whose step lies beyond the last group leaves it unset.
uint64_t pawnlessFactors(int32_t* factors, int n, int step, const uint8_t* groupSizes,
                         int encodingType, bool& complete) {
  std::fill(factors, factors + 6, 0);
  int freeSquares = 64 - groupSizes[0];
  uint64_t f = 1;
  bool leadSet = false, fits = true;
  // step says how many piece groups come before the leading group in the product. Two kings and a
  // rook with step 0 give factors[0] = 1 and factors[2] = 462; with step 1 they give 62 and 1.
  // Both count 28644 positions.
  for (int i = groupSizes[0], k = 0; i < n || k == step; ++k) {
    if (k == step) {
      takeFactor(factors[0], f, LeadingGroupCount[encodingType], fits);
      leadSet = true;
    } else if (!takePieceGroup(factors, groupSizes, i, freeSquares, f, fits)) {
      break;
    }
  }
  complete = leadSet && fits;
  return f;
}

uint64_t pawnFileFactors(int32_t* factors, int n, int step, int otherStep,
                         const uint8_t* groupSizes, int fileClass, bool& complete) {
  std::fill(factors, factors + 6, 0);
  int p = groupSizes[0];
  int i = p;
  // readEncoding passes 15 when there are no pawns of the other side. Otherwise their group is
  // stepped over here, because it gets its factor at otherStep.
  if (otherStep < 15) i += groupSizes[p];
  int freeSquares = 64 - i;
  uint64_t f = 1;
  bool leadSet = false, otherSet = otherStep >= 15, fits = true;
  // If both steps are equal, the first branch wins, otherSet stays false and the descriptor is
  // rejected.
  for (int k = 0; i < n || k == step || k == otherStep; ++k) {
    if (k == step) {
      takeFactor(factors[0], f, PawnFileFactor[p - 1][fileClass], fits);
      leadSet = true;
    } else if (k == otherStep) {
      // Pawns have 48 squares, of which the leading pawns hold p.
      takeFactor(factors[p], f, binomial(48 - p, groupSizes[p]), fits);
      otherSet = true;
    } else if (!takePieceGroup(factors, groupSizes, i, freeSquares, f, fits)) {
      break;
    }
  }
  complete = leadSet && otherSet && fits;
  return f;
}

// Moves the leading pawn to squares[0], where pawnTableIndex expects it, and returns the file
// class that selects the section. Swapping is harmless because these pawns share one code.
int pawnFileClass(int leadingPawnCount, Square* squares) {
  for (int i = 1; i < leadingPawnCount; ++i)
    if (LeadingPawnIndex[squares[0]] > LeadingPawnIndex[squares[i]])
      std::swap(squares[0], squares[i]);
  return FileFold[fileOf(squares[0])];
}

uint64_t pawnlessTableIndex(int n, int encodingType, const uint8_t* groupSizes, Square* squares,
                            const int32_t* factors) {
  // Mirrors the whole board until the first piece stands in a1 to d4.
  if (squares[0] & 4)
    for (int i = 0; i < n; ++i) squares[i] ^= 7;
  if (squares[0] & 32)
    for (int i = 0; i < n; ++i) squares[i] ^= 56;

  int leading = encodingType == 0 ? 3 : 2;
  // The first piece off the diagonal decides the transposition, but only if it is in the leading
  // group; later pieces have no say.
  int i = 0;
  while (i < n && OffDiagonalSign[squares[i]] == 0) ++i;
  if (i < leading && OffDiagonalSign[squares[i]] > 0)
    for (int j = 0; j < n; ++j) squares[j] = TransposeSquare[squares[j]];

  uint64_t lead;
  if (encodingType == 0) {
    Square s0 = squares[0], s1 = squares[1], s2 = squares[2];
    // a and b close the gaps left by earlier pieces, so s1 - a runs over 63 values and s2 - b over
    // 62.
    int a = s1 > s0;
    int b = (s2 > s0) + (s2 > s1);
    if (OffDiagonalSign[s0])
      lead = TriangleClass[s0] * 3906 + (s1 - a) * 62 + (s2 - b);
    else if (OffDiagonalSign[s1])
      lead = 23436 + DiagonalIndex[s0] * 1736 + BelowDiagonalIndex[s1] * 62 + (s2 - b);
    else if (OffDiagonalSign[s2])
      lead = 30380 + DiagonalIndex[s0] * 196 + (DiagonalIndex[s1] - a) * 28 +
             BelowDiagonalIndex[s2];
    else
      lead = 31164 + DiagonalIndex[s0] * 42 + (DiagonalIndex[s1] - a) * 6 +
             (DiagonalIndex[s2] - b);
  } else {
    // Adjacent kings would read -1 here, so the position must be legal.
    lead = static_cast<uint64_t>(KingPairIndex[TriangleClass[squares[0]]][squares[1]]);
  }
  return addGroups(lead * static_cast<uint64_t>(factors[0]), leading, n, groupSizes, squares,
                   factors);
}

uint64_t pawnTableIndex(int n, int leadingPawnCount, int otherPawnCount,
                        const uint8_t* groupSizes, Square* squares, const int32_t* factors) {
  const int p = leadingPawnCount, q = otherPawnCount;
  // Only files are mirrored, since pawns move in one direction.
  if (squares[0] & 4)
    for (int i = 0; i < n; ++i) squares[i] ^= 7;

  // The other leading pawns go in descending order, to match the falling p - i in the sum below.
  for (int i = 1; i < p - 1; ++i)
    for (int j = i + 1; j < p; ++j)
      if (PawnSquareOrder[squares[i]] < PawnSquareOrder[squares[j]])
        std::swap(squares[i], squares[j]);

  // Pawns on a2 and b2 give 0 + C(35,1) = 35, below the 47 where a3 starts.
  uint64_t index = PawnGroupIndex[p - 1][LeadingPawnIndex[squares[0]]];
  for (int i = 1; i < p; ++i) index += binomial(PawnSquareOrder[squares[i]], p - i);
  index *= static_cast<uint64_t>(factors[0]);

  if (q > 0) {
    sortAscending(squares + p, q);
    uint64_t s = 0;
    // The 8 removes the first rank, where no pawn stands, so the values fit the 48 - p squares
    // counted in pawnFileFactors.
    for (int m = p; m < p + q; ++m)
      s += binomial(squares[m] - smallerAmong(squares, p, squares[m]) - 8, m - p + 1);
    index += s * static_cast<uint64_t>(factors[p]);
  }
  return addGroups(index, p + q, n, groupSizes, squares, factors);
}

}  // namespace brinewolf::tb
