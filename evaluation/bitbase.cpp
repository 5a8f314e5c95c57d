/*
 * Solves king and pawn against king by working backwards from decided positions, and keeps one win
 * bit per position. initKpkBitbase gives each index a first verdict from initialResult, then runs
 * classify over the undecided records until a pass settles nothing more, and packs the wins into
 * KpkBitbase. probeKpkBitbase uses the same kpkIndex layout and needs that table filled first.
 */
#include "evaluation/bitbase.h"

#include <vector>

#include "board/bitboard.h"

namespace brinewolf {

namespace {

// Index: white king (bits 0-5), black king (6-11), side to move (12),
// pawn file a-d (13-14), 6 - pawn rank (15-17).
constexpr int KpkPositions = 2 * 24 * 64 * 64;
uint32_t KpkBitbase[KpkPositions / 32];

// A pawn on rank 7 stores 0 and one on rank 2 stores 5, filling the 24 pawn slots. File e would
// carry into the rank bits, so callers must mirror it first.
constexpr unsigned kpkIndex(Square whiteKing, Square blackKing, Color us, Square pawn) {
  return whiteKing | blackKing << 6 | us << 12 | fileOf(pawn) << 13 | (6 - rankOf(pawn)) << 15;
}

// Result bits, OR-ed over successors. Win is always white's.
enum KpkResult : int { Invalid = 0, Unknown = 1, Draw = 2, Win = 4 };

struct KpkRecord {
  int32_t sideToMove;
  int32_t whiteKing;
  int32_t blackKing;
  int32_t pawnSquare;
  int32_t result;
};

const Bitboard* kingAttacks() { return LeaperAttacks[WhiteKing]; }

int initialResult(Color us, Square wk, Square bk, Square psq) {
  const Bitboard pawnAttacks = LeaperAttacks[WhitePawn][psq];
  if (wk == psq || bk == psq) return Invalid;
  if (ChebyshevDistance[wk][bk] <= 1) return Invalid;
  if (us == White) {
    if (pawnAttacks & SquareMask[bk]) return Invalid;
    // The pawn promotes at once and the new queen survives: black's king is not near the square,
    // or white's king guards it.
    if (rankOf(psq) == 6 && wk != psq + 8 &&
        (ChebyshevDistance[bk][psq + 8] > 1 || (kingAttacks()[wk] & SquareMask[psq + 8])))
      return Win;
    return Unknown;
  }
  if (!(kingAttacks()[bk] & ~(kingAttacks()[wk] | pawnAttacks))) return Draw;
  if ((kingAttacks()[bk] & SquareMask[psq]) && !(kingAttacks()[wk] & SquareMask[psq])) return Draw;
  return Unknown;
}

// ORs the successors' results into a set; Invalid is 0 and adds nothing. With Win and Unknown both
// present (5), white takes the Win while black stays Unknown.
int classify(const std::vector<KpkRecord>& db, const KpkRecord& r) {
  const Square wk = r.whiteKing, bk = r.blackKing, psq = r.pawnSquare;
  int found = Invalid;
  if (r.sideToMove == White) {
    for (Square s : squares(kingAttacks()[wk])) found |= db[kpkIndex(s, bk, Black, psq)].result;
    if (rankOf(psq) < 6) {
      found |= db[kpkIndex(wk, bk, Black, psq + 8)].result;
      // The target record knows nothing of the square jumped over, so both kings are tested
      // against it here.
      if (rankOf(psq) == 1 && psq + 8 != wk && psq + 8 != bk)
        found |= db[kpkIndex(wk, bk, Black, psq + 16)].result;
    }
    return found & Win ? Win : found & Unknown ? Unknown : Draw;
  }
  for (Square s : squares(kingAttacks()[bk])) found |= db[kpkIndex(wk, s, White, psq)].result;
  return found & Draw ? Draw : found & Unknown ? Unknown : Win;
}

}  // namespace

void initKpkBitbase() {
  std::vector<KpkRecord> db(KpkPositions, KpkRecord{});

  for (unsigned i = 0; i < KpkPositions; ++i) {
    Color us = (i >> 12) & 1;
    Square wk = i & 63, bk = (i >> 6) & 63;
    Square psq = makeSquare((i >> 13) & 3, 6 - static_cast<int>(i >> 15));
    db[i] = {us, wk, bk, psq, initialResult(us, wk, bk, psq)};
  }

  // Later records of a pass already see the results found earlier in it.
  for (bool changed = true; changed;) {
    changed = false;
    for (KpkRecord& r : db)
      if (r.result == Unknown) {
        r.result = classify(db, r);
        changed |= r.result != Unknown;
      }
  }

  for (uint32_t& word : KpkBitbase) word = 0;
  // Records still Unknown after the last pass get no bit and so read as not won.
  for (unsigned i = 0; i < KpkPositions; ++i)
    if (db[i].result == Win) KpkBitbase[i >> 5] |= 1u << (i & 31);
}

bool probeKpkBitbase(Square whiteKing, Square pawn, Square blackKing, Color sideToMove) {
  unsigned i = kpkIndex(whiteKing, blackKing, sideToMove, pawn);
  return KpkBitbase[i >> 5] & (1u << (i & 31));
}

}  // namespace brinewolf
