/*
 * Scores a position from the side to move's view. Evaluation::value first asks the material entry,
 * whose value evaluator, when there is one, replaces the rest. Otherwise it adds up packed
 * middlegame and endgame terms, white minus black. The stages share one EvaluationContext and
 * depend on their order: setUp for both colours, then the piece terms that fill the attack maps,
 * then the king, threat, passed pawn and space terms that read them. Finally computeScaleFactor
 * adjusts the endgame half and both halves are blended by game phase.
 */
#include "evaluation/evaluate.h"

#include <cstdlib>

#include "board/psq.h"
#include "evaluation/endgame.h"
#include "evaluation/king_safety.h"
#include "evaluation/material.h"
#include "evaluation/pawns.h"
#include "evaluation/thread_caches.h"
#include "evaluation/trace.h"
#include "search/thread.h"

namespace brinewolf {

// Indexed by term, colour and phase. There is one table for the whole program, so each traced
// evaluation that records its terms overwrites the previous one.
double traceTable[TermCount][2][2];

namespace {

constexpr Score S(int mg, int eg) { return packScore(mg, eg); }

constexpr Score MinorShieldedBonus = S(16, 0);
constexpr Score BishopColorPawnPenalty = S(8, 12);
constexpr Score CornerBishopTrapPenalty = S(50, 50);
constexpr Score RookPawnTargetBonus = S(8, 24);
constexpr int BoxedRookPenalty = 92;
constexpr Score PinnableQueenPenalty = S(35, 0);
constexpr Score CheckThreatPenalty = S(20, 20);
constexpr Score UnsafeCheckPenalty = S(10, 10);
constexpr Score KingWingPressurePenalty = S(7, 0);
constexpr Score EmptyKingWingPenalty = S(20, 80);
constexpr Score UnguardedEnemyBonus = S(0, 25);
constexpr Score UnsafePawnThreatBonus = S(71, 61);
constexpr Score UndefendedTargetBonus = S(48, 27);
constexpr Score PawnPushThreatBonus = S(38, 22);
constexpr Score EnemyInPassedPathPenalty = S(7, 0);
constexpr Score PawnRaceRankBonus = S(0, 20);

// [knight 0, bishop 1][defended by an own pawn]
constexpr Score OutpostBonus[2][2] = {{S(43, 11), S(65, 20)}, {S(20, 3), S(29, 8)}};
constexpr Score OutpostReachBonus[2][2] = {{S(21, 5), S(35, 8)}, {S(8, 0), S(14, 4)}};
// [half-open 0, open 1]
constexpr Score RookFileBonus[2] = {S(20, 7), S(45, 20)};
// By the type of the attacked piece.
constexpr Score MinorTargetBonus[8] = {S(0, 0),    S(0, 33),   S(45, 43), S(46, 47),
                                       S(72, 107), S(48, 118), S(0, 0),   S(0, 0)};
constexpr Score RookTargetBonus[8] = {S(0, 0),  S(0, 25),  S(40, 62), S(40, 59),
                                      S(0, 34), S(35, 48), S(0, 0),   S(0, 0)};
constexpr Score SafePawnTargetBonus[8] = {S(0, 0),     S(0, 0),     S(176, 139), S(131, 127),
                                          S(217, 218), S(203, 215), S(0, 0),     S(0, 0)};
// [more than one]
constexpr Score KingTargetBonus[2] = {S(3, 62), S(9, 138)};
constexpr Score PassedPawnFileBonus[8] = {S(9, 10),    S(2, 10), S(1, -8), S(-20, -12),
                                          S(-20, -12), S(1, -8), S(2, 10), S(9, 10)};

// [piece type][attacked squares inside the mobility area]
constexpr Score MobilityTable[6][32] = {
    {},
    {},
    {S(-75, -76), S(-56, -54), S(-9, -26), S(-2, -10), S(6, 5), S(15, 11), S(22, 26), S(30, 28),
     S(36, 29)},
    {S(-48, -58), S(-21, -19), S(16, -2), S(26, 12), S(37, 22), S(51, 42), S(54, 54), S(63, 58),
     S(65, 63), S(71, 70), S(79, 74), S(81, 86), S(92, 90), S(97, 94)},
    {S(-56, -78), S(-25, -18), S(-11, 26), S(-5, 55), S(-4, 70), S(-1, 81), S(8, 109), S(14, 120),
     S(21, 128), S(23, 143), S(31, 154), S(32, 160), S(43, 165), S(49, 168), S(59, 169)},
    {S(-40, -35), S(-25, -12), S(2, 7),     S(4, 19),    S(14, 37),   S(24, 55),   S(25, 62),
     S(40, 76),   S(43, 79),   S(47, 87),   S(54, 94),   S(56, 102),  S(60, 111),  S(70, 116),
     S(72, 118),  S(73, 122),  S(75, 128),  S(77, 130),  S(85, 133),  S(94, 136),  S(99, 140),
     S(108, 157), S(112, 158), S(113, 161), S(118, 174), S(119, 177), S(123, 191), S(128, 199)},
};

// [phase][relative rank of the passed pawn - 1, counted from 0]
constexpr int PassedRankBonus[2][8] = {{5, 5, 31, 73, 166, 252, 0, 0},
                                       {7, 14, 38, 73, 166, 252, 0, 0}};

constexpr int KingZoneAttackerWeight[8] = {0, 0, 78, 56, 45, 11, 0, 0};

// King danger weights.
constexpr int QueenContactDanger = 997;
constexpr int KingOnlyDefenceDanger = 235;
constexpr int AdjacentHitDanger = 101;
constexpr int UndefendedZoneDanger = 134;
constexpr int NoQueenDanger = -717;
constexpr int SafeCheckDanger[8] = {0, 0, 874, 538, 638, 695, 0, 0};

constexpr Bitboard FileABits = 0x0101010101010101ULL;
// Both ends are included: filesBetween(0, 3) sets files a to d on all ranks.
constexpr Bitboard filesBetween(int first, int last) {
  Bitboard b = 0;
  for (int f = first; f <= last; ++f) b |= FileABits << f;
  return b;
}
constexpr Bitboard RanksOneToFive = 0x000000FFFFFFFFFFULL;
constexpr Bitboard RanksFourToEight = 0xFFFFFFFFFF000000ULL;
// A king on files a to c looks at a to d, on d or e at c to f, on f to h at e to h.
constexpr Bitboard wingFiles(int kingFile) {
  return kingFile <= 2   ? filesBetween(0, 3)
         : kingFile <= 4 ? filesBetween(2, 5)
                         : filesBetween(4, 7);
}
// Per colour and king file, the wing files limited to the five ranks nearest that colour's side.
// The two colours' masks overlap in the middle and together cover the files completely.
struct KingWingTable {
  Bitboard masks[2][8];
  constexpr KingWingTable() : masks() {
    for (int f = 0; f < 8; ++f) {
      masks[White][f] = wingFiles(f) & RanksOneToFive;
      masks[Black][f] = wingFiles(f) & RanksFourToEight;
    }
  }
};
constexpr KingWingTable KingWingMask;

// Files c to f: ranks 2 to 4 for white, 5 to 7 for black.
constexpr Bitboard SpaceZone[2] = {0x3C3C3C00ULL, 0x3C3C3C00000000ULL};

// The rank with relative number r (0 = own first rank) of colour Us.
template <Color Us>
constexpr Bitboard relativeRankMask(int r) {
  // For black the rank is counted from the top, so number 1 is rank 7.
  return 0xFFULL << (8 * (Us == White ? r : 7 - r));
}

// One step toward the enemy side, and back.
template <Color Us>
constexpr Bitboard shiftForward(Bitboard b) {
  return Us == White ? b << 8 : b >> 8;
}
template <Color Us>
constexpr Bitboard shiftBackward(Bitboard b) {
  return Us == White ? b >> 8 : b << 8;
}

// Squares that Us's pawns on b attack.
template <Color Us>
constexpr Bitboard pawnAttacksOf(Bitboard b) {
  return Us == White ? shiftBy<9>(b) | shiftBy<7>(b) : shiftBy<-9>(b) | shiftBy<-7>(b);
}

constexpr bool isDark(Square s) { return DarkSquares & (1ULL << s); }

// Scratch state of one evaluation.
struct EvaluationContext {
  // [colour][0 = all, 1..6 by piece type]
  Bitboard attackMap[2][8];
  // Squares attacked at least twice.
  Bitboard doubleAttacks[2];
  // By the colour of the king; empty when the other side has too little material.
  Bitboard kingZone[2];
  // By the attacking colour.
  int kingZoneAttackers[2];
  // Sum of KingZoneAttackerWeight over the pieces that reach the zone; pawns add none.
  int kingZoneAttackWeight[2];
  // Hits on squares next to the enemy king; a square attacked by two pieces counts twice.
  int kingAdjacentHits[2];
  // Own pieces among the blockers before their own king; pieceTerms cuts their attacks to the line
  // through it.
  Bitboard pinned[2];
  MaterialInfo* material;
  PawnInfo* pawns;
};

inline void record(EvalTerm term, Color c, Score s) {
  traceTable[term][c][Middlegame] = middlegamePart(s) / 248.0;
  traceTable[term][c][Endgame] = endgamePart(s) / 248.0;
}

// One evaluation; with Trace the terms are recorded in traceTable as well.
template <bool Trace>
class Evaluation {
 public:
  Evaluation(const Position& p, ThreadCaches& c) : pos(p), caches(c) {}
  Value value();

 private:
  template <Color Us>
  void setUp();
  template <Color Us, PieceType Pt>
  Score pieceTerms();
  Score allPieceTerms();
  template <Color Us>
  Score kingTerms();
  template <Color Us>
  Score threatTerms();
  template <Color Us>
  Score passedPawnTerms();
  template <Color Us>
  int spaceTerm();

  const Position& pos;
  ThreadCaches& caches;
  EvaluationContext ctx;
  // Filled across the pieceTerms calls but left out of their sums, so value must add it once they
  // are done.
  Score mobility[2];
  Bitboard mobilityArea[2];
};

// Prepares the maps of Us and the zone round the enemy king. It must have run for both colours
// before any pieceTerms, which reads the zone and king attacks stored here.
template <bool Trace>
template <Color Us>
void Evaluation<Trace>::setUp() {
  constexpr Color Them = Us ^ 1;
  const PawnInfo& pi = *ctx.pawns;
  Square ksq = pos.kingSquare(Us);

  ctx.pinned[Us] = pos.piecesOf(Us) & pos.kingBlockers(Us);

  Bitboard kingAttacks = LeaperAttacks[makePiece(Us, King)][ksq];
  // ctx starts uninitialised and pieceTerms only ORs into these maps, so they must be cleared.
  for (PieceType pt = Knight; pt <= Queen; ++pt) ctx.attackMap[Us][pt] = 0;
  ctx.attackMap[Us][7] = 0;
  ctx.attackMap[Us][King] = kingAttacks;
  ctx.attackMap[Us][Pawn] = pi.pawnAttacks[Us];
  ctx.attackMap[Us][AllPieces] = kingAttacks | pi.pawnAttacks[Us];
  // Begins with the squares shared by king and pawns; pieceTerms adds later overlaps. A square
  // attacked by two pawns alone does not count as doubled.
  ctx.doubleAttacks[Us] = kingAttacks & pi.pawnAttacks[Us];

  ctx.kingZoneAttackWeight[Us] = ctx.kingAdjacentHits[Us] = 0;
  if (attacksKingZone(pos.nonPawnMaterial(Us))) {
    Bitboard enemyKingAttacks = LeaperAttacks[makePiece(Them, King)][pos.kingSquare(Them)];
    // The enemy king's neighbours plus the same squares moved one rank toward Us. For a black king
    // on g8 this adds f6, g6 and h6.
    ctx.kingZone[Them] = enemyKingAttacks | shiftBackward<Us>(enemyKingAttacks);
    // Counts the squares next to the king that pawns attack, not the pawns.
    ctx.kingZoneAttackers[Us] = bitCount(enemyKingAttacks & pi.pawnAttacks[Us]);
  } else {
    // With an empty zone no piece counts as an attacker, so kingTerms skips the danger sum for the
    // other king.
    ctx.kingZone[Them] = 0;
    ctx.kingZoneAttackers[Us] = 0;
  }

  // Pawns that cannot move freely, the king and the squares that enemy pawns
  // attack do not count for mobility.
  Bitboard lowPawns = pos.piecesOf(Us, Pawn) & (relativeRankMask<Us>(1) | relativeRankMask<Us>(2) |
                                                shiftBackward<Us>(pos.pieces()));
  mobilityArea[Us] = ~(lowPawns | SquareMask[ksq] | pi.pawnAttacks[Them]);
  mobility[Us] = 0;
}

// Handles all pieces of one type and colour. It returns their positional terms and, as side
// effects, extends the attack maps, the pressure on the enemy king zone and the mobility sum, on
// which later stages rely.
template <bool Trace>
template <Color Us, PieceType Pt>
Score Evaluation<Trace>::pieceTerms() {
  constexpr Color Them = Us ^ 1;
  constexpr Piece Pc = makePiece(Us, Pt);
  const PawnInfo& pi = *ctx.pawns;
  Square ksq = pos.kingSquare(Us);
  Bitboard occupied = pos.pieces();
  Score sum = 0;

  const Square* list = pos.squaresOf(Pc);
  for (int i = 0, n = pos.count(Pc); i < n; ++i) {
    Square s = list[i];

    // Own queens are transparent to bishops, own rooks and queens to rooks, so batteries count: a
    // rook on a1 behind one on a2 still reaches a3. The pieces removed are a subset of occupied,
    // so XOR clears them.
    Bitboard b = Pt == Knight   ? LeaperAttacks[Pc][s]
                 : Pt == Bishop ? bishopAttacks(s, occupied ^ pos.piecesOf(Us, Queen))
                 : Pt == Rook   ? rookAttacks(s, occupied ^ pos.piecesOf(Us, Rook, Queen))
                                : queenAttacks(s, occupied);
    if (ctx.pinned[Us] & SquareMask[s]) b &= LineThrough[ksq][s];

    // Must come before b joins the AllPieces map, or every square would meet itself and look
    // doubly attacked.
    ctx.doubleAttacks[Us] |= ctx.attackMap[Us][AllPieces] & b;
    ctx.attackMap[Us][Pt] |= b;
    ctx.attackMap[Us][AllPieces] |= b;

    if (b & ctx.kingZone[Them]) {
      ++ctx.kingZoneAttackers[Us];
      ctx.kingZoneAttackWeight[Us] += KingZoneAttackerWeight[Pt];
      ctx.kingAdjacentHits[Us] += bitCount(b & ctx.attackMap[Them][King]);
    }

    Bitboard area = mobilityArea[Us];
    if (Pt == Queen)
      area &=
          ~(ctx.attackMap[Them][Knight] | ctx.attackMap[Them][Bishop] | ctx.attackMap[Them][Rook]);
    // Squares held by own pieces count too, unless setUp took them out of the area.
    int mob = bitCount(b & area);
    mobility[Us] += MobilityTable[Pt][mob];

    if (Pt == Knight || Pt == Bishop) {
      constexpr int m = Pt == Bishop;
      // Relative ranks 3 to 5, counted from 0, outside the enemy pawns' attackSpan. A piece
      // already there gets the full bonus; one that can move there gets the smaller one.
      Bitboard outposts =
          (relativeRankMask<Us>(3) | relativeRankMask<Us>(4) | relativeRankMask<Us>(5)) &
          ~pi.attackSpan[Them];
      if (outposts & SquareMask[s]) {
        sum += OutpostBonus[m][bool(pi.pawnAttacks[Us] & SquareMask[s])];
      } else if (Bitboard reach = outposts & b & ~pos.piecesOf(Us)) {
        sum += OutpostReachBonus[m][bool(reach & pi.pawnAttacks[Us])];
      }
      if (relativeRank(Us, s) <= 3 && (pos.pieces(Pawn) & SquareMask[s + pawnPush(Us)]))
        sum += MinorShieldedBonus;

      if (Pt == Bishop) {
        sum -= BishopColorPawnPenalty * pi.pawnsOnSquareColor[Us][isDark(s)];

        // A Chess960 bishop in its corner behind an own pawn on the diagonal.
        if (pos.chess960() && (s == relativeSquare(Us, makeSquare(0, 0)) ||
                               s == relativeSquare(Us, makeSquare(7, 0)))) {
          // The diagonal step toward the centre: +9 from a1, +7 from h1, -7 from a8, -9 from h8.
          // The penalty is fourfold when the pawn on it is blocked, 200 in each phase, double when
          // another own pawn follows on the diagonal, and single otherwise.
          int d = pawnPush(Us) + (fileOf(s) == 0 ? 1 : -1);
          Piece ownPawn = makePiece(Us, Pawn);
          if (pos.pieceOn(s + d) == ownPawn)
            sum -= CornerBishopTrapPenalty * (!pos.isEmpty(s + d + pawnPush(Us))  ? 4
                                              : pos.pieceOn(s + 2 * d) == ownPawn ? 2
                                                                                  : 1);
        }
      }
    }

    if (Pt == Rook) {
      // The empty-board attacks ignore blockers, so all enemy pawns on the rook's rank and file
      // count.
      if (relativeRank(Us, s) >= 4)
        sum +=
            RookPawnTargetBonus * bitCount(pos.piecesOf(Them, Pawn) & EmptyBoardAttacks[Rook][s]);

      int f = fileOf(s);
      if (pi.halfOpenFiles[Us] & (1 << f)) {
        sum += RookFileBonus[bool(pi.halfOpenFiles[Them] & (1 << f))];
      } else if (mob <= 3) {
        int kf = fileOf(ksq);
        // The files from the king to the board edge on the rook's side. With the king on g1 and
        // the rook on h1 this is 0xFF & ~127 = 0x80, the h-file. If one of them is half-open for
        // Us, the rook has a way out and no penalty applies.
        int kingSideFiles = f < kf ? (1 << kf) - 1 : 0xFF & ~((2 << kf) - 1);
        if ((kf < 4) == (f < kf) && (rankOf(ksq) == rankOf(s) || relativeRank(Us, ksq) == 0) &&
            !(pi.halfOpenFiles[Us] & kingSideFiles)) {
          bool noRights = !castlingRightsOf<Us>(pos);
          // With 0 to 3 reachable squares the penalty is 92, 70, 48 or 26, doubled once castling
          // is no longer possible.
          sum -= packScore(BoxedRookPenalty - 22 * mob, 0) * (1 + noRights);
        }
      }
    }

    if (Pt == Queen) {
      Bitboard pinners;
      if (pos.findSliderBlockers(pos.piecesOf(Them, Rook, Bishop), s, pinners))
        sum -= PinnableQueenPenalty;
    }
  }

  // The trace terms of the pieces share their numbers with the piece types.
  if constexpr (Trace) record(EvalTerm(Pt), Us, sum);
  return sum;
}

template <bool Trace>
Score Evaluation<Trace>::allPieceTerms() {
  // Every knight, bishop and rook comes before the first queen: the queens'
  // mobility area needs the complete minor and rook attacks of the enemy.
  Score white = pieceTerms<White, Knight>();
  Score black = pieceTerms<Black, Knight>();
  Score score = white - black;
  // The calls stay separate statements because C++ leaves the evaluation order of operands open;
  // in one long expression a queen could be scored before the enemy rooks.
  white = pieceTerms<White, Bishop>();
  black = pieceTerms<Black, Bishop>();
  score += white - black;
  white = pieceTerms<White, Rook>();
  black = pieceTerms<Black, Rook>();
  score += white - black;
  white = pieceTerms<White, Queen>();
  black = pieceTerms<Black, Queen>();
  score += white - black;
  return score;
}

// Starts from the cached king safety score and subtracts for danger around the king. It reads the
// complete attack maps of both colours, so it must follow allPieceTerms.
template <bool Trace>
template <Color Us>
Score Evaluation<Trace>::kingTerms() {
  constexpr Color Them = Us ^ 1;
  PawnInfo& pi = *ctx.pawns;
  Square ksq = pos.kingSquare(Us);
  Bitboard theirPieces = pos.piecesOf(Them);

  Score ks = kingSafetyFromCache<Us>(pi, pos);

  if (ctx.kingZoneAttackers[Them]) {
    // Squares next to the king that the enemy attacks and only the king defends.
    Bitboard undefended =
        ctx.attackMap[Them][AllPieces] & ctx.attackMap[Us][King] & ~ctx.doubleAttacks[Us];
    // Zone squares that the enemy attacks and Us does not defend at all, not even with the king.
    Bitboard zone = ctx.attackMap[Them][AllPieces] & ctx.kingZone[Us] &
                    ~ctx.attackMap[Us][AllPieces] & ~theirPieces;
    // Squares beside the king where the enemy queen could land with support while only the king
    // defends.
    Bitboard contact =
        undefended & ~theirPieces & ctx.doubleAttacks[Them] & ctx.attackMap[Them][Queen];

    // Gathers the danger in plain units that kingDangerPenalty turns into a score below. Two
    // squares defended by the king alone add 470, a missing enemy queen takes off 717, and a
    // middlegame king safety of 100 takes off 7 * 100 / 5 = 140.
    int danger = attackerWeightDanger(ctx.kingZoneAttackers[Them], ctx.kingZoneAttackWeight[Them]) +
                 AdjacentHitDanger * ctx.kingAdjacentHits[Them] +
                 KingOnlyDefenceDanger * bitCount(undefended) +
                 UndefendedZoneDanger * (bitCount(zone) + (ctx.pinned[Us] != 0)) +
                 QueenContactDanger * bitCount(contact) +
                 (pos.piecesOf(Them, Queen) ? 0 : NoQueenDanger) - 7 * middlegamePart(ks) / 5 - 5;

    Bitboard safe = ~(ctx.attackMap[Us][AllPieces] | theirPieces);
    // Also admits squares the enemy attacks twice and only our queen defends: she attacks them,
    // and no second defender exists.
    Bitboard safeForPieces = safe | (ctx.doubleAttacks[Them] & ctx.attackMap[Us][Queen] &
                                     ~(ctx.doubleAttacks[Us] | theirPieces));
    // Leaves out squares our pawns attack and enemy pawns blocked by a pawn in front, which cannot
    // clear the square for a checking piece.
    Bitboard other =
        ~(pi.pawnAttacks[Us] | (pos.piecesOf(Them, Pawn) & shiftForward<Us>(pos.pieces(Pawn))));

    // Lines run outward from the king: a slider standing on one of these squares would give check.
    Bitboard rookLines = rookAttacks(ksq, pos.pieces());
    Bitboard bishopLines = bishopAttacks(ksq, pos.pieces());

    // The queen gets only the stricter test; an unsafe queen check costs nothing.
    if ((rookLines | bishopLines) & ctx.attackMap[Them][Queen] & safe) {
      ks -= CheckThreatPenalty;
      danger += SafeCheckDanger[Queen];
    }
    // Counts once per piece type, however many checking squares there are. A check on a defended
    // square lowers the score slightly but adds no danger.
    auto check = [&](PieceType pt, Bitboard checks) {
      if (checks & safeForPieces) {
        ks -= CheckThreatPenalty;
        danger += SafeCheckDanger[pt];
      } else if (checks & other) {
        ks -= UnsafeCheckPenalty;
      }
    };
    check(Rook, rookLines & ctx.attackMap[Them][Rook]);
    check(Bishop, bishopLines & ctx.attackMap[Them][Bishop]);
    check(Knight, LeaperAttacks[WhiteKnight][ksq] & ctx.attackMap[Them][Knight]);

    ks -= kingDangerPenalty(danger);
  }

  int kf = fileOf(ksq);
  Bitboard wing = ctx.attackMap[Them][AllPieces] & KingWingMask.masks[Us][kf];
  // Attacked squares count once, and again if doubly attacked and not guarded by our pawns. Ten
  // attacked squares, three of them such doubles, cost 7 * 13 = 91.
  ks -= KingWingPressurePenalty *
        (bitCount(wing) + bitCount(wing & ctx.doubleAttacks[Them] & ~pi.pawnAttacks[Us]));

  // Joining both colours' masks covers the wing files on every rank, so the penalty means no pawn
  // of either colour there.
  if (!(pos.pieces(Pawn) & (KingWingMask.masks[White][kf] | KingWingMask.masks[Black][kf])))
    ks -= EmptyKingWingPenalty;

  if constexpr (Trace) record(TermKingSafety, Us, ks);
  return ks;
}

template <bool Trace>
template <Color Us>
Score Evaluation<Trace>::threatTerms() {
  constexpr Color Them = Us ^ 1;
  const PawnInfo& pi = *ctx.pawns;
  Bitboard theirPieces = pos.piecesOf(Them);
  Bitboard theirNonPawns = theirPieces & ~pos.pieces(Pawn);
  Score sum = 0;

  // Given once if any enemy pawn, minor piece or rook is attacked by neither side, and so is
  // undefended.
  if (theirPieces & ~pos.pieces(Queen, King) &
      ~(ctx.attackMap[White][AllPieces] | ctx.attackMap[Black][AllPieces]))
    sum += UnguardedEnemyBonus;

  if (Bitboard targets = theirNonPawns & pi.pawnAttacks[Us]) {
    // Pawns that are defended or not attacked. Targets they hit are paid by type; if any target is
    // hit only by other pawns, one flat bonus is added.
    Bitboard safePawns =
        pos.piecesOf(Us, Pawn) & (ctx.attackMap[Us][AllPieces] | ~ctx.attackMap[Them][AllPieces]);
    Bitboard safeTargets = pawnAttacksOf<Us>(safePawns) & targets;
    if (targets != safeTargets) sum += UnsafePawnThreatBonus;
    for (Square s : squares(safeTargets)) sum += SafePawnTargetBonus[typeOf(pos.pieceOn(s))];
  }

  // The two sets are disjoint: pieces covered by an enemy pawn, and pieces or pawns without such
  // cover that we attack. Minor pieces earn on both, since even a defended piece may be worth the
  // exchange.
  Bitboard defended = theirNonPawns & pi.pawnAttacks[Them];
  Bitboard weak = theirPieces & ~pi.pawnAttacks[Them] & ctx.attackMap[Us][AllPieces];
  if (defended | weak) {
    for (Square s :
         squares((defended | weak) & (ctx.attackMap[Us][Knight] | ctx.attackMap[Us][Bishop])))
      sum += MinorTargetBonus[typeOf(pos.pieceOn(s))];
    // Rooks earn on weak targets, and on queens even when a pawn covers them.
    for (Square s : squares((pos.piecesOf(Them, Queen) | weak) & ctx.attackMap[Us][Rook]))
      sum += RookTargetBonus[typeOf(pos.pieceOn(s))];
    sum += UndefendedTargetBonus * bitCount(weak & ~ctx.attackMap[Them][AllPieces]);
    if (Bitboard b = weak & ctx.attackMap[Us][King]) sum += KingTargetBonus[moreThanOne(b)];
  }

  // Safe pawn pushes that would attack an enemy piece.
  Bitboard empty = ~pos.pieces();
  // Pawns on relative rank 6 are left out because their push promotes.
  Bitboard pushes = shiftForward<Us>(pos.piecesOf(Us, Pawn) & ~relativeRankMask<Us>(6)) & empty;
  // Pawns now on relative rank 2 came from their start rank and may step again. The first step had
  // to be empty to be in the set, so none jumps over a piece.
  pushes |= shiftForward<Us>(pushes & relativeRankMask<Us>(2)) & empty;
  pushes &=
      ~pi.pawnAttacks[Them] & (ctx.attackMap[Us][AllPieces] | ~ctx.attackMap[Them][AllPieces]);
  // Targets already attacked by our pawns were scored above and are dropped here.
  Bitboard hits = pawnAttacksOf<Us>(pushes) & theirPieces & ~pi.pawnAttacks[Us];
  sum += PawnPushThreatBonus * bitCount(hits);

  if constexpr (Trace) record(TermThreats, Us, sum);
  return sum;
}

template <bool Trace>
template <Color Us>
Score Evaluation<Trace>::passedPawnTerms() {
  constexpr Color Them = Us ^ 1;
  Square ourKing = pos.kingSquare(Us), theirKing = pos.kingSquare(Them);
  Score sum = 0;

  for (Square s : squares(ctx.pawns->passedPawns[Us])) {
    // A pawn on its second rank has r = 0, one on its seventh r = 5.
    int r = relativeRank(Us, s) - 1;
    // For r from 0 to 5 this is 0, 0, 2, 6, 12 and 20, so the king and path rules start on the
    // fourth rank and grow quickly.
    int rr = r * (r - 1);
    int mg = PassedRankBonus[Middlegame][r], eg = PassedRankBonus[Endgame][r];
    Bitboard path = FileAheadMask[Us][s];
    Bitboard hinder = path & (pos.piecesOf(Them) | ctx.attackMap[Them][AllPieces]);

    if (rr) {
      Square block = s + pawnPush(Us);
      // Rewards a distant enemy king and a near own king. At r = 4, distances of 4 and 2 give (20
      // - 4) * 12 = 192.
      eg += (5 * ChebyshevDistance[theirKing][block] - 2 * ChebyshevDistance[ourKing][block]) * rr;
      // Skipped when the next square is the promotion square, since the one beyond would be off
      // the board.
      if (relativeRank(Us, block) != 7) eg -= ChebyshevDistance[ourKing][block + pawnPush(Us)] * rr;

      if (pos.isEmpty(block)) {
        // Heavy pieces behind the pawn on its file, nothing in between.
        Bitboard behind =
            FileAheadMask[Them][s] & pos.pieces(Rook, Queen) & rookAttacks(s, pos.pieces());
        // An own rook or queen behind the pawn counts as defending the whole path; an enemy one
        // there makes all of it unsafe.
        Bitboard defended = behind & pos.piecesOf(Us) ? path : path & ctx.attackMap[Us][AllPieces];
        Bitboard unsafe = behind & pos.piecesOf(Them) ? path : hinder;
        // 18 for a path free of enemies and their attacks, 8 if only the next square is free, plus
        // 6 or 4 for own cover of all or of that square. A free, fully covered path at r = 5 adds
        // 24 * 20 = 480 in both phases.
        int k = !unsafe ? 18 : !(unsafe & SquareMask[block]) ? 8 : 0;
        k += defended == path ? 6 : defended & SquareMask[block] ? 4 : 0;
        mg += k * rr;
        eg += k * rr;
      } else if (pos.piecesOf(Us) & SquareMask[block]) {
        // An own piece on the next square can step aside, so a small bonus stays: 12 + 8 = 20 at r
        // = 4.
        mg += rr + 2 * r;
        eg += rr + 2 * r;
      }
    }
    sum += packScore(mg, eg) + PassedPawnFileBonus[fileOf(s)] -
           EnemyInPassedPathPenalty * bitCount(hinder);
  }

  if constexpr (Trace) record(TermPassedPawns, Us, sum);
  return sum;
}

// Counts zone squares that no enemy pawn attacks and that are either ours by attack or left alone
// by the enemy. Those behind our own pawns are passed on as a second count.
template <bool Trace>
template <Color Us>
int Evaluation<Trace>::spaceTerm() {
  constexpr Color Them = Us ^ 1;
  const PawnInfo& pi = *ctx.pawns;
  Bitboard ourPawns = pos.piecesOf(Us, Pawn);
  Bitboard safe = SpaceZone[Us] & ~ourPawns & ~pi.pawnAttacks[Them] &
                  (ctx.attackMap[Us][AllPieces] | ~ctx.attackMap[Them][AllPieces]);
  // The pawns and up to three squares behind each of them.
  Bitboard behind = ourPawns | shiftBackward<Us>(ourPawns);
  // The pawn and the square behind it, copied two ranks back, reach three squares behind: e4 gives
  // e4, e3, e2 and e1.
  behind |= Us == White ? behind >> 16 : behind << 16;
  return spaceValue(bitCount(safe), bitCount(behind & safe), pos.count(makePiece(Us, AllPieces)),
                    pi.openFiles);
}

template <bool Trace>
Value Evaluation<Trace>::value() {
  MaterialInfo* me = ctx.material = probeMaterial(pos, caches);
  // The evaluator already answers from the side to move's view, so neither sign change nor tempo
  // bonus follows, and no terms are recorded.
  if (me->valueEvaluator) return me->valueEvaluator->evaluate(pos);

  Score score = packScore(me->imbalance, me->imbalance) + pos.pieceSquareScore();
  // Must precede setUp, which reads ctx.pawns.
  PawnInfo* pi = ctx.pawns = probePawns(pos, caches);
  score += pi->score;

  setUp<White>();
  setUp<Black>();

  score += allPieceTerms();
  score += mobility[White] - mobility[Black];

  Score white = kingTerms<White>();
  Score black = kingTerms<Black>();
  score += white - black;
  white = threatTerms<White>();
  black = threatTerms<Black>();
  score += white - black;
  white = passedPawnTerms<White>();
  black = passedPawnTerms<Black>();
  score += white - black;

  // A white passed pawn on the sixth rank adds 20 * 5 = 100 to the endgame half.
  Value whiteMaterial = pos.nonPawnMaterial(White), blackMaterial = pos.nonPawnMaterial(Black);
  if (!whiteMaterial && !blackMaterial) {
    // Pawn race: the most advanced passed pawn of each side.
    if (Bitboard b = pi->passedPawns[White]) score += PawnRaceRankBonus * rankOf(highestSquare(b));
    // Black pawns advance downward, so the lowest square is the farthest one.
    if (Bitboard b = pi->passedPawns[Black])
      score -= PawnRaceRankBonus * relativeRank(Black, lowestSquare(b));
  }
  // The trace shows space also where it does not count.
  bool withSpace = evaluatesSpace(whiteMaterial, blackMaterial);
  int space[2] = {0, 0};
  if (Trace || withSpace) {
    space[White] = spaceTerm<White>();
    space[Black] = spaceTerm<Black>();
  }
  if (withSpace) score += space[White] - space[Black];

  Square wk = pos.kingSquare(White), bk = pos.kingSquare(Black);
  // File distance minus rank distance, which can be negative: kings on e1 and g8 give 2 - 7 = -5.
  int kingDistance = std::abs(fileOf(wk) - fileOf(bk)) - std::abs(rankOf(wk) - rankOf(bk));
  // Comes after the other terms because the bonus depends on the endgame total reached so far.
  score += packScore(0, initiativeBonus(endgamePart(score), pi->fileAsymmetry, kingDistance,
                                        pos.count(WhitePawn) + pos.count(BlackPawn)));

  int mg = middlegamePart(score), eg = endgamePart(score);
  ScaleFactor scale = computeScaleFactor(pos, *me, eg);
  Value v = blendPhases(mg, eg, me->gamePhase, scale);
  // Turned before the tempo bonus, so that the bonus favours whichever side is to move.
  if (pos.side() == Black) v = -v;
  v += TempoBonus;

  if constexpr (Trace) {
    record(TermMaterial, White, pos.pieceSquareScore());
    record(TermImbalance, White, packScore(me->imbalance, me->imbalance));
    record(TermPawns, White, pi->score);
    record(TermMobility, White, mobility[White]);
    record(TermMobility, Black, mobility[Black]);
    record(TermSpace, White, packScore(space[White], 0));
    record(TermSpace, Black, packScore(space[Black], 0));
    record(TermTotal, White, score);
    // These terms are net white minus black values kept under White; black's entries are zeroed so
    // that nothing from an earlier trace remains.
    for (EvalTerm t : {TermMaterial, TermImbalance, TermPawns, TermTotal}) record(t, Black, 0);
  }
  return v;
}

}  // namespace

// Takes the caches from the position's owner; the overload below lets the caller supply them.
Value evaluatePosition(const Position& pos) { return Evaluation<false>(pos, *pos.owner()).value(); }

Value evaluatePosition(const Position& pos, ThreadCaches& caches) {
  return Evaluation<false>(pos, caches).value();
}

Value evaluatePositionTraced(const Position& pos, ThreadCaches& caches) {
  return Evaluation<true>(pos, caches).value();
}

// The side that the endgame score favours is the strong one; at exactly 0 that is Black. Its
// scaler has the first say, then the material entry's stored factor, and the general rules below
// run only while that factor is an ordinary one.
ScaleFactor computeScaleFactor(const Position& pos, const MaterialInfo& me, Value eg) {
  Color strong = eg > 0 ? White : Black, weak = strong ^ 1;

  ScaleFactor scale = me.scalers[strong] ? me.scalers[strong]->evaluate(pos) : NoScale;
  if (scale == NoScale) scale = me.scaleFactor[strong];

  // From phase 128 upward, or with a special factor already found, nothing below may change the
  // result.
  if (me.gamePhase >= 128 || (scale != NormalScale && scale != OnePawnScale)) return scale;

  // Opposite-coloured bishops.
  if (pos.count(WhiteBishop) == 1 && pos.count(BlackBishop) == 1 &&
      isDark(pos.squaresOf(WhiteBishop)[0]) != isDark(pos.squaresOf(BlackBishop)[0])) {
    // With bishops alone the factor is 31 with two or more pawns on the board and 9 with fewer;
    // other pieces beside them raise it to 46.
    if (pos.nonPawnMaterial(White) == PieceValues[Middlegame][Bishop] &&
        pos.nonPawnMaterial(Black) == PieceValues[Middlegame][Bishop])
      return moreThanOne(pos.pieces(Pawn)) ? 31 : 9;
    return 46;
  }

  // A few strong pawns that the weak king stands in front of.
  int strongPawns = pos.count(strong, Pawn);
  // The endgame lead must not exceed a bishop. One strong pawn gives 44, two give 51; with none
  // the pawn mask is empty and the rule does not apply.
  if (std::abs(eg) <= PieceValues[Endgame][Bishop] && strongPawns <= 2 &&
      (pos.piecesOf(strong, Pawn) & PassedPawnZone[weak][pos.kingSquare(weak)]))
    return 37 + 7 * strongPawns;

  return scale;
}

}  // namespace brinewolf
