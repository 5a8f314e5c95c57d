// Bitboards and the precomputed square, line and attack tables.
#pragma once

#include "board/types.h"

namespace brinewolf {

extern uint8_t BitCount16[65536];
extern Bitboard SquareMask[64];
extern Bitboard FileMask[8];
extern Bitboard RankMask[8];
extern Bitboard NeighbourFileMask[8];
// Indexed by colour, then rank; ahead means higher ranks for White and lower ranks for Black,
// without the given rank itself.
extern Bitboard RanksAheadMask[2][8];
extern Bitboard FileAheadMask[2][64];
extern Bitboard PawnReachMask[2][64];
extern Bitboard PassedPawnZone[2][64];
extern int ChebyshevDistance[64][64];
// The second index is the distance minus 1, so entry 0 holds the adjacent squares.
extern Bitboard RingMask[64][8];
// Indexed by coloured piece. Pawn rows hold capture squares, not pushes, and slider rows stay 0.
extern Bitboard LeaperAttacks[16][64];
extern Bitboard EmptyBoardAttacks[8][64];
// The whole line from edge to edge, both squares included, or 0 when they share no rank, file or
// diagonal.
extern Bitboard LineThrough[64][64];
extern Bitboard SquaresBetween[64][64];

// Lookup data of one slider type: per square the relevant occupancy, the
// magic multiplier, the start of its slice of the attack pool and the shift.
struct SliderMagics {
  Bitboard masks[64];
  uint64_t multipliers[64];
  // Points into a static pool, so nothing here is to be freed.
  Bitboard* attackSlices[64];
  // Index width minus the number of mask bits, which leaves an index below the slice size.
  unsigned shifts[64];
};

extern SliderMagics BishopSliderMagics;
extern SliderMagics RookSliderMagics;

constexpr Bitboard DarkSquares = 0xAA55AA55AA55AA55ULL;

void initBitboards();

inline int bitCount(Bitboard b) {
#if defined(BRINEWOLF_POPCNT)
  return __builtin_popcountll(b);
#else
  return BitCount16[b & 0xFFFF] + BitCount16[(b >> 16) & 0xFFFF] +
         BitCount16[(b >> 32) & 0xFFFF] + BitCount16[b >> 48];
#endif
}

// The set must not be empty, because the builtin has no defined result for 0; the same holds for
// highestSquare.
inline Square lowestSquare(Bitboard b) { return __builtin_ctzll(b); }
// The XOR equals 63 minus the leading zeros: for 0x10 there are 59, and 63 ^ 59 is 4.
inline Square highestSquare(Bitboard b) { return 63 ^ __builtin_clzll(b); }
inline bool moreThanOne(Bitboard b) { return b & (b - 1); }

inline unsigned magicIndex(const SliderMagics& magics, Square s, Bitboard occupancy) {
  Bitboard m = occupancy & magics.masks[s];
  uint64_t k = magics.multipliers[s];
#if defined(BRINEWOLF_MAGIC64)
  return static_cast<unsigned>((m * k) >> magics.shifts[s]);
#else
  // Multiplies the two halves separately in 32 bits and mixes them, so the multipliers differ from
  // those of the 64-bit branch.
  uint32_t lo = static_cast<uint32_t>(m) * static_cast<uint32_t>(k);
  uint32_t hi = static_cast<uint32_t>(m >> 32) * static_cast<uint32_t>(k >> 32);
  return (lo ^ hi) >> magics.shifts[s];
#endif
}

// The result includes the first blocker on each ray whatever its colour, so callers mask off their
// own pieces.
inline Bitboard bishopAttacks(Square s, Bitboard occupancy) {
  return BishopSliderMagics.attackSlices[s][magicIndex(BishopSliderMagics, s, occupancy)];
}
inline Bitboard rookAttacks(Square s, Bitboard occupancy) {
  return RookSliderMagics.attackSlices[s][magicIndex(RookSliderMagics, s, occupancy)];
}
inline Bitboard queenAttacks(Square s, Bitboard occupancy) {
  return bishopAttacks(s, occupancy) | rookAttacks(s, occupancy);
}

inline Bitboard pieceAttacks(Piece piece, Square s, Bitboard occupancy) {
  switch (typeOf(piece)) {
    case Bishop: return bishopAttacks(s, occupancy);
    case Rook: return rookAttacks(s, occupancy);
    case Queen: return queenAttacks(s, occupancy);
    // Occupancy plays no part for leapers, and a pawn yields its capture squares.
    default: return LeaperAttacks[piece][s];
  }
}

// Shifts a whole set one step; files that would wrap around are cut.
template <int Step>
constexpr Bitboard shiftBy(Bitboard b) {
  // Without the cut, h1 (7) shifted by 9 would land on a3 (16), and a1 shifted by 7 on h1.
  constexpr Bitboard NotFileA = ~0x0101010101010101ULL, NotFileH = ~0x8080808080808080ULL;
  if constexpr (Step == 8) return b << 8;
  else if constexpr (Step == -8) return b >> 8;
  else if constexpr (Step == 9) return (b & NotFileH) << 9;
  else if constexpr (Step == 7) return (b & NotFileA) << 7;
  else if constexpr (Step == -7) return (b & NotFileH) >> 7;
  else if constexpr (Step == -9) return (b & NotFileA) >> 9;
  else if constexpr (Step == 1) return (b & NotFileH) << 1;
  else if constexpr (Step == -1) return (b & NotFileA) >> 1;
  else static_assert(Step == 8, "unsupported step");
}

// Range-for over the squares of a set, lowest square first.
class SquareRange {
 public:
  explicit constexpr SquareRange(Bitboard b) : bits(b) {}
  class Iterator {
   public:
    explicit constexpr Iterator(Bitboard b) : bits(b) {}
    Square operator*() const { return lowestSquare(bits); }
    Iterator& operator++() {
      // Clears the lowest set bit, so the iterator equals end() once the set is empty.
      bits &= bits - 1;
      return *this;
    }
    bool operator!=(const Iterator& other) const { return bits != other.bits; }

   private:
    Bitboard bits;
  };
  Iterator begin() const { return Iterator(bits); }
  Iterator end() const { return Iterator(0); }

 private:
  Bitboard bits;
};

inline SquareRange squares(Bitboard b) { return SquareRange(b); }

}  // namespace brinewolf
