/*
 * Builds the lookup tables for squares, lines and attacks in an order where later tables read
 * earlier ones. initBitboards fills the bit counts and masks first, then the distances, which keep
 * rays and leaps from wrapping round the board edge. With these initSliderMagics searches a
 * multiplier per square and fills the attack pools. After that bishopAttacks and rookAttacks work,
 * and they serve to build the empty-board, line and between tables.
 */
#include "board/bitboard.h"

#include <initializer_list>

#include "board/random.h"

namespace brinewolf {

uint8_t BitCount16[65536];
Bitboard SquareMask[64];
Bitboard FileMask[8];
Bitboard RankMask[8];
Bitboard NeighbourFileMask[8];
Bitboard RanksAheadMask[2][8];
Bitboard FileAheadMask[2][64];
Bitboard PawnReachMask[2][64];
Bitboard PassedPawnZone[2][64];
int ChebyshevDistance[64][64];
Bitboard RingMask[64][8];
Bitboard LeaperAttacks[16][64];
Bitboard EmptyBoardAttacks[8][64];
Bitboard LineThrough[64][64];
Bitboard SquaresBetween[64][64];

SliderMagics BishopSliderMagics;
SliderMagics RookSliderMagics;

namespace {

Bitboard BishopAttackPool[5248];
Bitboard RookAttackPool[102400];

#if defined(BRINEWOLF_MAGIC64)
constexpr int MagicSeeds[8] = {728, 10316, 55013, 32803, 12281, 15100, 16645, 255};
constexpr unsigned IndexBits = 64;
#else
constexpr int MagicSeeds[8] = {8977, 44560, 54343, 38998, 5731, 95205, 104912, 17020};
constexpr unsigned IndexBits = 32;
#endif

constexpr int RookSteps[4] = {8, 1, -8, -1};
constexpr int BishopSteps[4] = {9, -7, -9, 7};

// Walks each ray and stops at the first occupied square, which still belongs to the result. A step
// off the board edge shows as a jump: from h1 (7), step 1 gives a2 (8) at distance 7, so the ray
// ends.
Bitboard slidingAttacks(const int steps[4], Square s, Bitboard occupancy) {
  Bitboard attacks = 0;
  for (int i = 0; i < 4; ++i) {
    for (Square t = s + steps[i], prev = s;
         t >= 0 && t <= 63 && ChebyshevDistance[t][prev] == 1; prev = t, t += steps[i]) {
      attacks |= SquareMask[t];
      if (occupancy & SquareMask[t]) break;
    }
  }
  return attacks;
}

void initSliderMagics(const int steps[4], SliderMagics& magics, Bitboard* pool) {
  static Bitboard occupancy[4096], reference[4096];
  static int marks[4096];
  for (int& m : marks) m = 0;
  int attempt = 0;
  Bitboard* slice = pool;

  for (Square s = 0; s < 64; ++s) {
    // A piece on the last square of a ray cannot shorten it, so edges are left out unless the
    // slider stands on that edge. A rook on a1 keeps a2 to a7 and b1 to g1, 12 bits, hence 4096
    // occupancies.
    Bitboard edges = (0xFF000000000000FFULL & ~RankMask[rankOf(s)]) |
                     (0x8181818181818181ULL & ~FileMask[fileOf(s)]);
    magics.masks[s] = slidingAttacks(steps, s, 0) & ~edges;
    magics.shifts[s] = IndexBits - bitCount(magics.masks[s]);
    magics.attackSlices[s] = slice;

    int size = 0;
    Bitboard b = 0;
    // Visits each subset of the mask once and ends when the value returns to 0. A mask of binary
    // 101 gives 000, 001, 100, 101.
    do {
      occupancy[size] = b;
      reference[size++] = slidingAttacks(steps, s, b);
      b = (b - magics.masks[s]) & magics.masks[s];
    } while (b);
    slice += size;

    RandomGenerator rng(MagicSeeds[rankOf(s)]);
    for (bool found = false; !found;) {
      uint64_t candidate;
      do {
        candidate = rng.next() & rng.next() & rng.next();
      } while (bitCount((magics.masks[s] * candidate) >> 56) < 6);
      magics.multipliers[s] = candidate;
      // marks holds the attempt that last wrote an entry, so entries of failed candidates count as
      // empty without clearing the table.
      ++attempt;
      found = true;
      for (int i = 0; i < size; ++i) {
        unsigned idx = magicIndex(magics, s, occupancy[i]);
        if (marks[idx] < attempt) {
          marks[idx] = attempt;
          magics.attackSlices[s][idx] = reference[i];
        } else if (magics.attackSlices[s][idx] != reference[i]) {
          // Two occupancies may share an index as long as their attack sets are equal; a differing
          // set rejects the candidate.
          found = false;
          break;
        }
      }
    }
  }
}

}  // namespace

void initBitboards() {
  // Comes first because bitCount may read this table during the magic search.
  for (int i = 0; i < 65536; ++i) BitCount16[i] = static_cast<uint8_t>(__builtin_popcount(i));
  for (Square s = 0; s < 64; ++s) SquareMask[s] = 1ULL << s;

  for (int r = 0; r < 8; ++r) RankMask[r] = 0xFFULL << (8 * r);
  for (int f = 0; f < 8; ++f) FileMask[f] = 0x0101010101010101ULL << f;
  for (int f = 0; f < 8; ++f)
    NeighbourFileMask[f] = (f > 0 ? FileMask[f - 1] : 0) | (f < 7 ? FileMask[f + 1] : 0);
  for (int r = 0; r < 8; ++r) {
    RanksAheadMask[Black][r] = 0;
    for (int below = 0; below < r; ++below) RanksAheadMask[Black][r] |= RankMask[below];
  }
  // For r = 5 the complement of ranks 0 to 5 leaves ranks 6 and 7. Rank 7 is set separately
  // because r + 1 would leave the array.
  for (int r = 0; r < 7; ++r) RanksAheadMask[White][r] = ~RanksAheadMask[Black][r + 1];
  RanksAheadMask[White][7] = 0;

  for (Color c = White; c <= Black; ++c)
    for (Square s = 0; s < 64; ++s) {
      FileAheadMask[c][s] = RanksAheadMask[c][rankOf(s)] & FileMask[fileOf(s)];
      PawnReachMask[c][s] = RanksAheadMask[c][rankOf(s)] & NeighbourFileMask[fileOf(s)];
      PassedPawnZone[c][s] = PawnReachMask[c][s] | FileAheadMask[c][s];
    }

  for (Square s1 = 0; s1 < 64; ++s1)
    for (Square s2 = 0; s2 < 64; ++s2)
      if (s1 != s2) {
        int fd = fileOf(s1) - fileOf(s2), rd = rankOf(s1) - rankOf(s2);
        fd = fd < 0 ? -fd : fd;
        rd = rd < 0 ? -rd : rd;
        ChebyshevDistance[s1][s2] = fd > rd ? fd : rd;
        RingMask[s1][ChebyshevDistance[s1][s2] - 1] |= SquareMask[s2];
      }

  constexpr int PawnSteps[] = {7, 9};
  constexpr int KnightSteps[] = {17, 15, 10, 6, -6, -10, -15, -17};
  constexpr int KingSteps[] = {9, 7, -7, -9, 8, 1, -1, -8};
  struct Leaper {
    PieceType type;
    const int* steps;
    int count;
  };
  const Leaper leapers[] = {{Pawn, PawnSteps, 2}, {Knight, KnightSteps, 8}, {King, KingSteps, 8}};
  for (Color c = White; c <= Black; ++c)
    for (const Leaper& leaper : leapers)
      for (Square s = 0; s < 64; ++s)
        for (int i = 0; i < leaper.count; ++i) {
          Square t = s + (c == White ? leaper.steps[i] : -leaper.steps[i]);
          // Real leaps span at most two files or ranks, so a larger distance means the step
          // wrapped round an edge.
          if (t >= 0 && t <= 63 && ChebyshevDistance[s][t] <= 2)
            LeaperAttacks[makePiece(c, leaper.type)][s] |= SquareMask[t];
        }

  initSliderMagics(RookSteps, RookSliderMagics, RookAttackPool);
  initSliderMagics(BishopSteps, BishopSliderMagics, BishopAttackPool);

  for (Square s1 = 0; s1 < 64; ++s1) {
    EmptyBoardAttacks[Bishop][s1] = bishopAttacks(s1, 0);
    EmptyBoardAttacks[Rook][s1] = rookAttacks(s1, 0);
    EmptyBoardAttacks[Queen][s1] = EmptyBoardAttacks[Bishop][s1] | EmptyBoardAttacks[Rook][s1];
  }
  // Needs its own loop, since a line reads the empty-board attacks of both squares. Pairs that
  // share no line keep 0.
  for (Square s1 = 0; s1 < 64; ++s1) {
    for (PieceType slider : {Bishop, Rook})
      for (Square s2 : squares(EmptyBoardAttacks[slider][s1])) {
        Piece piece = makePiece(White, slider);
        LineThrough[s1][s2] = (EmptyBoardAttacks[slider][s1] & EmptyBoardAttacks[slider][s2]) |
                              SquareMask[s1] | SquareMask[s2];
        // Each slider is blocked by the other's square, so the overlap is what lies strictly
        // between: a1 and a4 give a2 and a3, neighbours give 0.
        SquaresBetween[s1][s2] =
            pieceAttacks(piece, s1, SquareMask[s2]) & pieceAttacks(piece, s2, SquareMask[s1]);
      }
  }
}

}  // namespace brinewolf
