/*
 * Checks a position by working out again, in a slower and plainer way, what it stores or
 * generates, and describes each mismatch as text, with an empty string meaning agreement.
 * nodeFaults drives the stages in order: board forms and state record, then move lists, then
 * making and unmaking moves, then FEN and colour flips, ending at the first stage that reports
 * something. The reference generator copies the pieces into its own 64-square array and takes only
 * the side to move, the en-passant square and the castling data from the position. Move lists are
 * compared in sorted order, so any list built here has to stay sorted. Moves made on the position
 * are unmade before the functions return.
 */
#include "tests/board_checks.h"

#include <algorithm>
#include <array>
#include <sstream>

#include "board/movegen.h"
#include "tests/engine_setup.h"
#include "uci/notation.h"

namespace brinewolf {

// Takes placement as the truth, rebuilds the bitboards and counts from it, and then compares the
// stored forms with them.
std::string PositionInspector::boardFault(const Position& pos) {
  std::ostringstream out;
  Bitboard byType[8] = {}, byColor[2] = {};
  int counts[16] = {};
  for (Square s = 0; s < 64; ++s) {
    Piece p = pos.placement[s];
    if (!p) continue;
    // A bad code is reported and left out of the rebuilt sets, so it can lead to further
    // differences in the same text.
    if (typeOf(p) < Pawn || typeOf(p) > King) {
      out << "bad piece code " << p << " on " << formatSquare(s) << "; ";
      continue;
    }
    byType[AllPieces] |= SquareMask[s];
    byType[typeOf(p)] |= SquareMask[s];
    byColor[colorOf(p)] |= SquareMask[s];
    ++counts[p];
    // The slot at colour times 8 holds the total for that colour: 16 in slot 0 and 16 in slot 8
    // for the starting position.
    ++counts[colorOf(p) * 8];
    // The index is range-checked before it is used, as a list has 16 slots. The list entry must
    // point back to the same square.
    int index = pos.listIndex[s];
    if (index < 0 || index > 15 || pos.squaresByPiece[p][index] != s)
      out << "piece list misses " << formatSquare(s) << "; ";
  }
  for (int t = 0; t < 8; ++t)
    if (byType[t] != pos.piecesByType[t]) out << "piecesByType[" << t << "] differs; ";
  for (Color c = White; c <= Black; ++c)
    if (byColor[c] != pos.piecesByColor[c]) out << "piecesByColor[" << c << "] differs; ";
  for (Piece p = 0; p < 16; ++p) {
    if (counts[p] != pos.countByPiece[p]) out << "countByPiece[" << p << "] differs; ";
    bool listed = typeOf(p) >= Pawn && typeOf(p) <= King;
    // Slots after the last piece must hold NoSquare. Codes that are not real pieces start at slot
    // 0, so their whole row must be unused, even where their count slot holds a colour total.
    for (int k = listed ? counts[p] : 0; k < 16; ++k)
      if (pos.squaresByPiece[p][k] != NoSquare) out << "piece list " << p << " not ended; ";
  }
  return out.str();
}

std::string PositionInspector::differences(const Position& a, const Position& b) {
  std::ostringstream out;
  for (Square s = 0; s < 64; ++s)
    if (a.placement[s] != b.placement[s]) out << "placement on " << formatSquare(s) << "; ";
  for (int t = 0; t < 8; ++t)
    if (a.piecesByType[t] != b.piecesByType[t]) out << "piecesByType[" << t << "]; ";
  for (Color c = White; c <= Black; ++c)
    if (a.piecesByColor[c] != b.piecesByColor[c]) out << "piecesByColor[" << c << "]; ";
  for (Piece p = 0; p < 16; ++p) {
    if (a.countByPiece[p] != b.countByPiece[p]) out << "countByPiece[" << p << "]; ";
    // The lists are compared as sorted copies because their order may change when a piece is
    // removed and put back. The same squares then compare equal, with the unused slots sorted
    // together. For the same reason listIndex is not compared at all.
    std::array<Square, 16> la{}, lb{};
    std::copy(a.squaresByPiece[p], a.squaresByPiece[p] + 16, la.begin());
    std::copy(b.squaresByPiece[p], b.squaresByPiece[p] + 16, lb.begin());
    std::sort(la.begin(), la.end());
    std::sort(lb.begin(), lb.end());
    if (la != lb) out << "squares of piece " << p << "; ";
  }
  for (Square s = 0; s < 64; ++s)
    if (a.rightsLostBySquare[s] != b.rightsLostBySquare[s]) out << "rightsLostBySquare; ";
  for (int r = 0; r < 16; ++r)
    if (a.castlingRookOrigin[r] != b.castlingRookOrigin[r] ||
        a.castlingEmptySquares[r] != b.castlingEmptySquares[r])
      out << "castling geometry; ";
  if (a.pliesPlayed != b.pliesPlayed) out << "pliesPlayed; ";
  if (a.sideToMove != b.sideToMove) out << "sideToMove; ";
  if (a.currentState != b.currentState) out << "currentState; ";
  if (a.isChess960 != b.isChess960) out << "isChess960; ";
  return out.str();
}

namespace test {

std::string stateFault(const Position& pos) {
  const StateRecord& st = *pos.state();
  // Starting from a copy means that a field which recomputeState leaves alone compares equal
  // instead of holding garbage.
  StateRecord fresh = st;
  pos.recomputeState(fresh);
  std::ostringstream out;
  // The lambda is generic because the fields have different types. It prints the stored value and
  // the recomputed one.
  auto check = [&](const char* name, auto have, auto want) {
    if (have != want) out << name << " is " << have << ", recomputed " << want << "; ";
  };
  check("positionKey", st.positionKey, fresh.positionKey);
  check("pawnKey", st.pawnKey, fresh.pawnKey);
  check("materialKey", st.materialKey, fresh.materialKey);
  check("nonPawnMaterial[white]", st.nonPawnMaterial[White], fresh.nonPawnMaterial[White]);
  check("nonPawnMaterial[black]", st.nonPawnMaterial[Black], fresh.nonPawnMaterial[Black]);
  check("pieceSquareScore", st.pieceSquareScore, fresh.pieceSquareScore);
  check("checkers", st.checkers, fresh.checkers);
  for (Color c = White; c <= Black; ++c) {
    check("kingBlockers", st.kingBlockers[c], fresh.kingBlockers[c]);
    check("kingPinners", st.kingPinners[c], fresh.kingPinners[c]);
  }
  for (PieceType pt = Pawn; pt <= King; ++pt)
    check("checkingSquares", st.checkingSquares[pt], fresh.checkingSquares[pt]);

  // Fields that cannot be recomputed must at least fit the board.
  const Color us = pos.side(), them = us ^ 1;
  // The square must be empty, on the sixth rank seen from the side to move, with the enemy pawn
  // just beyond it and an own pawn able to capture. With white to move and d6 stored, black needs
  // a pawn on d5 and white one on c5 or e5. Those two squares are found as the attacks of a black
  // pawn on d6.
  if (Square ep = st.enPassantSquare; ep != NoSquare) {
    bool fits = ep >= 0 && ep < 64 && relativeRank(us, ep) == 5 && pos.isEmpty(ep) &&
                pos.pieceOn(ep - pawnPush(us)) == makePiece(them, Pawn) &&
                (LeaperAttacks[makePiece(them, Pawn)][ep] & pos.piecesOf(us, Pawn));
    if (!fits) out << "implausible en-passant square " << ep << "; ";
  }
  // The rights are single bits, so right takes the values 1, 2, 4 and 8.
  for (int right = 1; right < 16; right <<= 1)
    if (st.castlingRights & right) {
      Color c = right & (WhiteKingSide | WhiteQueenSide) ? White : Black;
      // A Chess960 king may start on various files, so only its rank is tested here. The file is
      // tested below for standard games.
      if (pos.pieceOn(pos.castlingRook(right)) != makePiece(c, Rook) ||
          relativeRank(c, pos.kingSquare(c)) != 0)
        out << "castling right " << right << " without its rook or king; ";
      // A standard game castles from e1 or e8 only.
      else if (!pos.chess960() && pos.kingSquare(c) != relativeSquare(c, 4))
        out << "castling right " << right << " with the king off its start square; ";
    }
  return out.str();
}

namespace {

// File and rank steps stay separate so that onBoard can detect a step over the edge, which a
// single square offset would hide.
struct Delta {
  int df, dr;
};
constexpr Delta KnightDeltas[8] = {{1, 2},   {2, 1},   {2, -1}, {1, -2},
                                   {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
constexpr Delta KingDeltas[8] = {{1, 0},  {1, 1},   {0, 1},  {-1, 1},
                                 {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
constexpr Delta RookDirections[4] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
constexpr Delta BishopDirections[4] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};

using Board = std::array<Piece, 64>;

bool onBoard(int file, int rank) { return file >= 0 && file < 8 && rank >= 0 && rank < 8; }

// Searches outwards from the square for each kind of attacker. This works because knight, king and
// slider attacks are the same in both directions; pawns need their own rank.
bool attackedBy(const Board& b, Square s, Color by) {
  const int f = fileOf(s), r = rankOf(s);
  // A pawn attacks forwards, so the attacker stands one rank behind the square from its own view.
  // For e4 these are white pawns on d3 and f3, or black ones on d5 and f5.
  const int pawnRank = r + (by == White ? -1 : 1);
  for (int df : {-1, 1})
    if (onBoard(f + df, pawnRank) && b[makeSquare(f + df, pawnRank)] == makePiece(by, Pawn))
      return true;
  for (const Delta& d : KnightDeltas)
    if (onBoard(f + d.df, r + d.dr) && b[makeSquare(f + d.df, r + d.dr)] == makePiece(by, Knight))
      return true;
  for (const Delta& d : KingDeltas)
    if (onBoard(f + d.df, r + d.dr) && b[makeSquare(f + d.df, r + d.dr)] == makePiece(by, King))
      return true;
  auto slides = [&](const Delta* directions, PieceType slider) {
    for (int i = 0; i < 4; ++i)
      for (int ff = f + directions[i].df, rr = r + directions[i].dr; onBoard(ff, rr);
           ff += directions[i].df, rr += directions[i].dr) {
        Piece p = b[makeSquare(ff, rr)];
        // A queen is accepted on both sets of directions. Any other piece, of either colour, ends
        // the ray.
        if (p == makePiece(by, slider) || p == makePiece(by, Queen)) return true;
        if (p) break;
      }
    return false;
  };
  return slides(RookDirections, Rook) || slides(BishopDirections, Bishop);
}

// Callers use the result as a square straight away, so the side whose moves are sought must have
// its king on the board.
Square kingOn(const Board& b, Color c) {
  for (Square s = 0; s < 64; ++s)
    if (b[s] == makePiece(c, King)) return s;
  return NoSquare;
}

// The board after a move, played as the rules describe it.
Board play(Board b, Move m, Color us) {
  const Square from = moveFrom(m), to = moveTo(m);
  Piece pc = b[from];
  // A castling move stores the rook's square as its target, not the square where the king lands.
  if (moveKind(m) == CastlingMove) {
    // The rook stands to the right of the king for king-side castling in both colours, so
    // comparing squares is enough.
    bool kingSide = to > from;
    // Both squares are cleared before either piece is placed, since in Chess960 one may land where
    // the other stood. With king f1 and rook g1 they swap places, and clearing afterwards would
    // erase them.
    b[from] = b[to] = NoPiece;
    b[relativeSquare(us, kingSide ? 6 : 2)] = makePiece(us, King);
    b[relativeSquare(us, kingSide ? 5 : 3)] = makePiece(us, Rook);
    return b;
  }
  // The captured pawn is on the target's file but on the mover's rank: e5 takes d6 removes the
  // pawn on d5.
  if (moveKind(m) == EnPassantMove) b[makeSquare(fileOf(to), rankOf(from))] = NoPiece;
  if (moveKind(m) == PromotionMove) pc = makePiece(us, promotionType(m));
  b[from] = NoPiece;
  b[to] = pc;
  return b;
}

}  // namespace

std::vector<Move> referenceLegalMoves(const Position& pos) {
  Board b;
  for (Square s = 0; s < 64; ++s) b[s] = pos.pieceOn(s);
  const Color us = pos.side(), them = us ^ 1;
  std::vector<Move> candidates;

  for (Square from = 0; from < 64; ++from) {
    const Piece pc = b[from];
    if (!pc || colorOf(pc) != us) continue;
    const int f = fileOf(from), r = rankOf(from);
    // Own pieces bar a square, while empty and enemy squares can be entered.
    auto reachable = [&](Square to) { return !b[to] || colorOf(b[to]) == them; };
    auto leaps = [&](const Delta* deltas) {
      for (int i = 0; i < 8; ++i) {
        int ff = f + deltas[i].df, rr = r + deltas[i].dr;
        if (onBoard(ff, rr) && reachable(makeSquare(ff, rr)))
          candidates.push_back(makeMove(from, makeSquare(ff, rr)));
      }
    };
    auto rays = [&](const Delta* directions) {
      for (int i = 0; i < 4; ++i)
        for (int ff = f + directions[i].df, rr = r + directions[i].dr; onBoard(ff, rr);
             ff += directions[i].df, rr += directions[i].dr) {
          Square to = makeSquare(ff, rr);
          // The move is added before the blocker test, so a ray includes the capture that ends it
          // but not an own piece.
          if (reachable(to)) candidates.push_back(makeMove(from, to));
          if (b[to]) break;
        }
    };
    switch (typeOf(pc)) {
      case Pawn: {
        const int up = us == White ? 1 : -1, lastRank = us == White ? 7 : 0;
        // A pawn arriving on the last rank yields four moves, one for each promotion piece, and
        // otherwise one.
        auto pawnTo = [&](Square to) {
          if (rankOf(to) != lastRank) {
            candidates.push_back(makeMove(from, to));
            return;
          }
          for (PieceType pt : {Knight, Bishop, Rook, Queen})
            candidates.push_back(makeSpecialMove(PromotionMove, from, to, pt));
        };
        if (onBoard(f, r + up) && !b[makeSquare(f, r + up)]) {
          pawnTo(makeSquare(f, r + up));
          // This is nested in the test of the single step, so a double step needs both squares
          // empty: e2 to e4 needs e3 and e4.
          if (r == (us == White ? 1 : 6) && !b[makeSquare(f, r + 2 * up)])
            candidates.push_back(makeMove(from, makeSquare(f, r + 2 * up)));
        }
        for (int df : {-1, 1}) {
          if (!onBoard(f + df, r + up)) continue;
          Square to = makeSquare(f + df, r + up);
          // The en-passant square is considered only if no enemy piece stands on the target, as
          // that capture goes to an empty square.
          if (b[to] && colorOf(b[to]) == them)
            pawnTo(to);
          else if (to == pos.enPassantSquare())
            candidates.push_back(makeSpecialMove(EnPassantMove, from, to));
        }
        break;
      }
      case Knight:
        leaps(KnightDeltas);
        break;
      case King:
        leaps(KingDeltas);
        break;
      case Bishop:
        rays(BishopDirections);
        break;
      case Rook:
        rays(RookDirections);
        break;
      case Queen:
        rays(BishopDirections);
        rays(RookDirections);
        break;
    }
  }

  // Castling: the squares both pieces cross are empty, and the king is not in
  // check and crosses no attacked square; where it lands is tested below.
  const Square kingFrom = kingOn(b, us);
  if (!attackedBy(b, kingFrom, them))
    for (int right : {us == White ? WhiteKingSide : BlackKingSide,
                      us == White ? WhiteQueenSide : BlackQueenSide}) {
      // This asks only for the right itself; empty and attacked squares are judged below on the
      // copied board.
      if (!pos.canCastle(right)) continue;
      const bool kingSide = right & (WhiteKingSide | BlackKingSide);
      const Square rookFrom = pos.castlingRook(right);
      const Square kingTo = relativeSquare(us, kingSide ? 6 : 2);
      const Square rookTo = relativeSquare(us, kingSide ? 5 : 3);
      bool possible = b[rookFrom] == makePiece(us, Rook);
      // Each span includes both ends, and the two moving pieces do not block each other. Standard
      // queen-side castling takes the rook from a1 to d1, so b1 must be empty although the king
      // never crosses it.
      for (auto [x, y] : {std::pair{kingFrom, kingTo}, std::pair{rookFrom, rookTo}})
        for (Square s = std::min(x, y); s <= std::max(x, y); ++s)
          if (s != kingFrom && s != rookFrom && b[s]) possible = false;
      // Walks from the landing square back towards the king and does nothing if the king is
      // already there. The rook still stands on its old square here, so a line it opens shows only
      // on the board after the move. With king c1, rook b1 and an enemy rook on a1, castling
      // passes this loop but is rejected below.
      for (Square s = kingTo; s != kingFrom; s += kingTo > kingFrom ? -1 : 1)
        if (attackedBy(b, s, them)) possible = false;
      if (possible) candidates.push_back(makeSpecialMove(CastlingMove, kingFrom, rookFrom));
    }

  std::vector<Move> legal;
  // Playing each candidate and looking for an attack on the own king covers pins, king steps into
  // attack, unanswered checks and en-passant captures that open a line.
  for (Move m : candidates) {
    Board after = play(b, m, us);
    if (!attackedBy(after, kingOn(after, us), them)) legal.push_back(m);
  }
  std::sort(legal.begin(), legal.end());
  return legal;
}

uint64_t referencePerft(Position& pos, int depth) {
  std::vector<Move> moves = referenceLegalMoves(pos);
  // At the last level the number of legal moves is the leaf count, so these moves are not made.
  if (depth <= 1) return moves.size();
  uint64_t total = 0;
  for (Move m : moves) {
    // The record belongs to this loop pass and has to live until unmakeMove, so the recursion and
    // the unmake both stay inside its scope. The check flag is worked out before the move is made.
    StateRecord st;
    pos.makeMove(m, st, pos.moveGivesCheck(m));
    total += referencePerft(pos, depth - 1);
    pos.unmakeMove(m);
  }
  return total;
}

// Takes a half-open range and drops the scores, so that lists can be compared by move alone.
std::vector<Move> sorted(const ScoredMove* begin, const ScoredMove* end) {
  std::vector<Move> moves;
  for (const ScoredMove* sm = begin; sm != end; ++sm) moves.push_back(sm->move);
  std::sort(moves.begin(), moves.end());
  return moves;
}

std::string movesText(const std::vector<Move>& moves, bool chess960) {
  std::string text;
  for (Move m : moves) {
    if (!text.empty()) text += ' ';
    text += formatMove(m, chess960);
  }
  return text;
}

namespace {

std::string difference(const std::vector<Move>& have, const std::vector<Move>& want,
                       bool chess960) {
  // Both inputs must be sorted, as set_difference requires. Repeats count: a move twice in the
  // first list and once in the second appears once under extra.
  std::vector<Move> extra, missing;
  std::set_difference(have.begin(), have.end(), want.begin(), want.end(),
                      std::back_inserter(extra));
  std::set_difference(want.begin(), want.end(), have.begin(), have.end(),
                      std::back_inserter(missing));
  std::ostringstream out;
  out << "extra [" << movesText(extra, chess960) << "] missing [" << movesText(missing, chess960)
      << "]";
  return out.str();
}

template <GenerationKind Kind>
std::vector<Move> generated(const Position& pos) {
  // generate writes into this array and returns the end of what it wrote, which closes the range
  // to sort.
  ScoredMove list[MoveListCapacity];
  return sorted(list, generate<Kind>(pos, list));
}

bool hasDuplicates(const std::vector<Move>& sortedMoves) {
  // Equal moves are neighbours only in a sorted list, so the input must be sorted.
  return std::adjacent_find(sortedMoves.begin(), sortedMoves.end()) != sortedMoves.end();
}

// The generator kinds against each other and against the reference.
std::string listFaults(const Position& pos) {
  std::ostringstream out;
  const bool c960 = pos.chess960();
  const std::vector<Move> legal = generated<GenerationKind::Legal>(pos);
  const std::vector<Move> reference = referenceLegalMoves(pos);
  if (hasDuplicates(legal)) out << "Legal repeats a move; ";
  if (legal != reference)
    out << "Legal vs reference: " << difference(legal, reference, c960) << "; ";

  // Works on its own copy of the list, and erasing keeps the order, so the result can be compared
  // directly with the sorted legal moves.
  auto filtered = [&](std::vector<Move> moves) {
    std::erase_if(moves, [&](Move m) { return !pos.isLegalMove(m); });
    return moves;
  };
  // In check only the evasions are compared with the legal moves, and the other kinds are not
  // generated for such positions.
  if (pos.checkers()) {
    std::vector<Move> evasions = filtered(generated<GenerationKind::Evasions>(pos));
    if (evasions != legal)
      out << "Evasions filtered: " << difference(evasions, legal, c960) << "; ";
    return out.str();
  }

  const std::vector<Move> captures = generated<GenerationKind::Captures>(pos);
  const std::vector<Move> quiets = generated<GenerationKind::Quiets>(pos);
  const std::vector<Move> all = generated<GenerationKind::AllPseudoLegal>(pos);
  std::vector<Move> both;
  // A merge keeps both sorted lists in order and, unlike a union, keeps repeats. A move present in
  // captures and quiets alike therefore shows up as extra.
  std::merge(captures.begin(), captures.end(), quiets.begin(), quiets.end(),
             std::back_inserter(both));
  if (both != all)
    out << "Captures + Quiets vs AllPseudoLegal: " << difference(both, all, c960) << "; ";
  if (filtered(all) != legal) out << "AllPseudoLegal filtered differs from Legal; ";

  // QuietChecks holds the quiet moves that give check, except king steps onto
  // a queen line of the enemy king, rook and bishop promotions, and knight
  // promotions whose knight does not attack the king itself.
  const Square eksq = pos.kingSquare(pos.side() ^ 1);
  std::vector<Move> expected;
  // The quiet moves are pseudo-legal and are not filtered here, so QuietChecks is also expected to
  // hold moves that would expose the own king. Going through them in order keeps the expected list
  // sorted.
  for (Move m : quiets) {
    if (!pos.moveGivesCheck(m)) continue;
    // The knight table is read from the promotion square. A knight promotion that checks only by
    // uncovering another piece is left out.
    if (moveKind(m) == PromotionMove &&
        (promotionType(m) != Knight || !(LeaperAttacks[WhiteKnight][moveTo(m)] & SquareMask[eksq])))
      continue;
    // The empty-board table ignores pieces in between, so a blocked line counts as well. Castling
    // is a different kind of move, so one that gives check stays in.
    if (moveKind(m) == NormalMove && typeOf(pos.pieceOn(moveFrom(m))) == King &&
        (EmptyBoardAttacks[Queen][eksq] & SquareMask[moveTo(m)]))
      continue;
    expected.push_back(m);
  }
  const std::vector<Move> quietChecks = generated<GenerationKind::QuietChecks>(pos);
  if (hasDuplicates(quietChecks)) out << "QuietChecks repeats a move; ";
  if (quietChecks != expected)
    out << "QuietChecks: " << difference(quietChecks, expected, c960) << "; ";
  return out.str();
}

// Makes and unmakes every legal move, checking the position in between.
std::string moveFaults(Position& pos) {
  std::ostringstream out;
  const std::string fen = pos.toFen();
  const Key key = pos.key();
  // The full copy is the standard for the comparison after each unmake.
  const Position before = pos;
  const StateRecord* record = pos.state();
  for (const ScoredMove& sm : MoveList(pos)) {
    const Move m = sm.move;
    // Everything that depends on the position before the move is read here, ahead of makeMove.
    const bool givesCheck = pos.moveGivesCheck(m);
    const bool resets = pos.isCapture(m) || typeOf(pos.pieceOn(moveFrom(m))) == Pawn;
    // The target square does not show the captured piece in two cases: in en passant it is empty,
    // and in castling it holds the own rook.
    const Piece captured = moveKind(m) == EnPassantMove  ? makePiece(pos.side() ^ 1, Pawn)
                           : moveKind(m) == CastlingMove ? NoPiece
                                                         : pos.pieceOn(moveTo(m));
    const Key speculative = pos.speculativeKeyAfter(m);

    StateRecord st;
    pos.makeMove(m, st, givesCheck);
    std::string fault = PositionInspector::boardFault(pos) + stateFault(pos);
    // After makeMove the side to move is the opponent, so this looks for the mover's pieces
    // attacking the opponent's king.
    const bool inCheck =
        pos.attackersOf(pos.kingSquare(pos.side()), pos.pieces()) & pos.piecesOf(pos.side() ^ 1);
    if (givesCheck != inCheck) fault += "moveGivesCheck wrong; ";
    if (st.previous != record || st.capturedPiece != captured) fault += "previous/captured; ";
    // A quiet piece move takes a halfmove clock of 7 to 8, while a capture or pawn move sets it to
    // 0. pliesSinceNull grows by one in either case.
    if (st.halfmoveClock != (resets ? 0 : record->halfmoveClock + 1) ||
        st.pliesSinceNull != record->pliesSinceNull + 1)
      fault += "counters; ";
    // The predicted key is compared only for normal moves with no en-passant square before or
    // after and with unchanged castling rights. In other cases a difference is not reported.
    if (moveKind(m) == NormalMove && record->enPassantSquare == NoSquare &&
        st.enPassantSquare == NoSquare && st.castlingRights == record->castlingRights &&
        speculative != st.positionKey)
      fault += "speculativeKeyAfter differs; ";
    // The unmake comes before the comparison with the saved copy and before st goes out of scope.
    pos.unmakeMove(m);

    fault += PositionInspector::differences(before, pos);
    if (pos.toFen() != fen || pos.key() != key) fault += "not restored; ";
    if (!fault.empty()) out << formatMove(m, pos.chess960()) << ": " << fault;
  }
  return out.str();
}

// The position read back from its FEN text, and flipped twice.
std::string textFaults(const Position& pos) {
  std::ostringstream out;
  const std::string fen = pos.toFen();
  // The flips are done on this second position, so the caller's stays untouched.
  Game copy(fen, pos.chess960());
  if (copy.pos.key() != pos.key() || copy.pos.toFen() != fen) out << "FEN round trip; ";

  copy.pos.flipColors();
  Position& flipped = copy.pos;
  std::string fault = PositionInspector::boardFault(flipped) + stateFault(flipped);
  if (!fault.empty()) out << "flipped: " << fault;
  // Swapping colours must negate the piece-square score and exchange the two material sums, while
  // the numbers of legal moves and of checking pieces stay the same.
  if (flipped.pieceSquareScore() != -pos.pieceSquareScore() ||
      flipped.nonPawnMaterial(White) != pos.nonPawnMaterial(Black) ||
      flipped.nonPawnMaterial(Black) != pos.nonPawnMaterial(White) ||
      MoveList(flipped).size() != MoveList(pos).size() ||
      bitCount(flipped.checkers()) != bitCount(pos.checkers()))
    out << "flipped position is not the mirror; ";
  flipped.flipColors();
  if (flipped.toFen() != fen || flipped.key() != pos.key())
    out << "flip twice: " << flipped.toFen() << "; ";
  return out.str();
}

}  // namespace

std::string nodeFaults(Position& pos) {
  std::string fault = PositionInspector::boardFault(pos) + stateFault(pos);
  // The later stages read the same board and record, so a fault found there would only bring a
  // string of follow-on errors.
  if (fault.empty()) fault = listFaults(pos);
  if (fault.empty()) fault = moveFaults(pos);
  if (fault.empty()) fault = textFaults(pos);
  return fault;
}

}  // namespace test
}  // namespace brinewolf
