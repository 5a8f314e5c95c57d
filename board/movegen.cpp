/*
 * Writes moves into a caller's array and returns the pointer behind the last one. generate picks
 * the side, generateForSide turns the requested kind into a set of target squares, and generateAll
 * runs the pawn, piece, king and castling generators on it. Queen promotions count as captures and
 * the other promotions as quiet moves, whether or not they take a piece. Pins and attacked king
 * squares are ignored until the Legal kind filters its list with isLegalMove. Evasions require a
 * side to move that is in check, and castling is generated on the assumption that it is not.
 */
#include "board/movegen.h"

namespace brinewolf {

namespace {

using GK = GenerationKind;

// Sets the move and leaves the score untouched. There is no bounds check, so the array must have
// room for the longest list.
inline ScoredMove* add(ScoredMove* list, Move m) {
  list->move = m;
  return ++list;
}

// Splits the four pieces between kinds so that Captures and Quiets together yield each promotion
// once. QuietChecks takes just a knight that attacks the enemy king from the promotion square.
template <GK Kind>
ScoredMove* addPromotions(ScoredMove* list, Square from, Square to, Square eksq) {
  if constexpr (Kind == GK::Captures) {
    list = add(list, makeSpecialMove(PromotionMove, from, to, Queen));
  } else if constexpr (Kind == GK::Quiets) {
    for (PieceType pt : {Rook, Bishop, Knight})
      list = add(list, makeSpecialMove(PromotionMove, from, to, pt));
  } else if constexpr (Kind == GK::QuietChecks) {
    if (LeaperAttacks[WhiteKnight][to] & SquareMask[eksq])
      list = add(list, makeSpecialMove(PromotionMove, from, to, Knight));
  } else {
    for (PieceType pt : {Queen, Rook, Bishop, Knight})
      list = add(list, makeSpecialMove(PromotionMove, from, to, pt));
  }
  return list;
}

template <Color Us, GK Kind>
ScoredMove* generatePawnMoves(const Position& pos, ScoredMove* list, Bitboard target) {
  constexpr Color Them = Us ^ 1;
  constexpr int Up = Us == White ? 8 : -8;
  constexpr int CaptureA = Us == White ? 9 : -9;
  constexpr int CaptureB = Us == White ? 7 : -7;
  // Ranks are named from the mover's view, so for Black Rank7 is the board's second rank.
  constexpr Bitboard Rank7 = Us == White ? 0x00FF000000000000ULL : 0x000000000000FF00ULL;
  constexpr Bitboard Rank3 = Us == White ? 0x0000000000FF0000ULL : 0x0000FF0000000000ULL;
  constexpr Bitboard Rank8 = Us == White ? 0xFF00000000000000ULL : 0x00000000000000FFULL;

  const Square eksq = pos.kingSquare(Them);
  const Bitboard pawnsOn7 = pos.piecesOf(Us, Pawn) & Rank7;
  const Bitboard pawnsNotOn7 = pos.piecesOf(Us, Pawn) & ~Rank7;
  // While evading, a capture has to hit the checking piece, which is the sole enemy inside target.
  const Bitboard enemies = Kind == GK::Evasions ? pos.piecesOf(Them) & target : pos.piecesOf(Them);
  Bitboard emptySquares = ~pos.pieces();

  // Pushes and double pushes.
  if constexpr (Kind != GK::Captures) {
    Bitboard empty = Kind == GK::Quiets || Kind == GK::QuietChecks ? target : emptySquares;
    Bitboard single = shiftBy<Up>(pawnsNotOn7) & empty;
    // A double push must pass an empty third-rank square, so it is derived from the single pushes
    // that succeeded.
    Bitboard twice = shiftBy<Up>(single & Rank3) & empty;
    if constexpr (Kind == GK::Evasions) {
      // Target is applied after the double pushes are derived: a pawn on e2 may block on e4
      // although e3 does not help.
      single &= target;
      twice &= target;
    }
    if constexpr (Kind == GK::QuietChecks) {
      // The squares from which a pawn checks the king are those an enemy pawn on the king's square
      // would attack.
      single &= LeaperAttacks[makePiece(Them, Pawn)][eksq];
      twice &= LeaperAttacks[makePiece(Them, Pawn)][eksq];
      // These pawns stand between the enemy king and a slider of this side, so leaving the line
      // gives check. On the king's own file a push stays on the line and is dropped.
      Bitboard dcPawns = pawnsNotOn7 & pos.kingBlockers(Them);
      if (dcPawns) {
        Bitboard dc1 = shiftBy<Up>(dcPawns) & empty & ~FileMask[fileOf(eksq)];
        Bitboard dc2 = shiftBy<Up>(dc1 & Rank3) & empty;
        single |= dc1;
        twice |= dc2;
      }
    }
    for (Square to : squares(single)) list = add(list, makeMove(to - Up, to));
    for (Square to : squares(twice)) list = add(list, makeMove(to - 2 * Up, to));
  }

  // Promotions, unless evading a check that no last-rank square can answer.
  if (pawnsOn7 && (Kind != GK::Evasions || (target & Rank8))) {
    if constexpr (Kind == GK::Captures) emptySquares = ~pos.pieces();
    if constexpr (Kind == GK::Evasions) emptySquares &= target;
    for (Square to : squares(shiftBy<CaptureA>(pawnsOn7) & enemies))
      list = addPromotions<Kind>(list, to - CaptureA, to, eksq);
    for (Square to : squares(shiftBy<CaptureB>(pawnsOn7) & enemies))
      list = addPromotions<Kind>(list, to - CaptureB, to, eksq);
    // Promotions by push are generated for Captures too, since the queen belongs to that kind.
    for (Square to : squares(shiftBy<Up>(pawnsOn7) & emptySquares))
      list = addPromotions<Kind>(list, to - Up, to, eksq);
  }

  // Captures and en passant.
  if constexpr (Kind == GK::Captures || Kind == GK::Evasions || Kind == GK::AllPseudoLegal) {
    for (Square to : squares(shiftBy<CaptureA>(pawnsNotOn7) & enemies))
      list = add(list, makeMove(to - CaptureA, to));
    for (Square to : squares(shiftBy<CaptureB>(pawnsNotOn7) & enemies))
      list = add(list, makeMove(to - CaptureB, to));

    Square ep = pos.enPassantSquare();
    if (ep != NoSquare) {
      // Evading, the capture only helps when it removes the checking pawn.
      if (Kind == GK::Evasions && !(target & SquareMask[ep - Up])) return list;
      // Looks backwards from the target square: an enemy pawn on e6 would attack d5 and f5, which
      // is where a white pawn must stand to take there.
      for (Square from : squares(pawnsNotOn7 & LeaperAttacks[makePiece(Them, Pawn)][ep]))
        list = add(list, makeSpecialMove(EnPassantMove, from, ep));
    }
  }
  return list;
}

template <Color Us, PieceType Pt, bool Checks>
ScoredMove* generatePieceMoves(const Position& pos, ScoredMove* list, Bitboard target) {
  const Piece piece = makePiece(Us, Pt);
  // The piece list ends with NoSquare, and its order sets the order of the moves.
  for (const Square* s = pos.squaresOf(piece); *s != NoSquare; ++s) {
    Square from = *s;
    if constexpr (Checks) {
      // Quiet moves of these pieces give discovered check and were already added by
      // generateForSide, so they would appear twice.
      if (pos.kingBlockers(Us ^ 1) & SquareMask[from]) continue;
      // Skips a slider that could not reach a checking square even on an empty board.
      if ((Pt == Bishop || Pt == Rook || Pt == Queen) && !(EmptyBoardAttacks[Pt][from] & target))
        continue;
    }
    for (Square to : squares(pieceAttacks(piece, from, pos.pieces()) & target))
      list = add(list, makeMove(from, to));
  }
  return list;
}

template <Color Us, bool KingSide, bool Chess960, bool Checks>
ScoredMove* generateCastling(const Position& pos, ScoredMove* list) {
  constexpr int Right = KingSide ? (Us == White ? WhiteKingSide : BlackKingSide)
                                 : (Us == White ? WhiteQueenSide : BlackQueenSide);
  // Gives up when the right is gone or a piece stands in the way.
  if (!pos.canCastle(Right) || pos.castlingImpeded(Right)) return list;

  const Square kingFrom = pos.kingSquare(Us);
  const Square rookFrom = pos.castlingRook(Right);
  const Square kingTo = relativeSquare(Us, KingSide ? 6 : 2);
  const Bitboard enemies = pos.piecesOf(Us ^ 1);
  // Walk from the king's destination towards the king, on whichever side of
  // it the king stands (in Chess960 either can).
  const int step = kingTo > kingFrom ? -1 : 1;
  // For White king side this tests g1 and f1 and stops at e1. The king's own square is not tested,
  // so the caller must not be in check.
  for (Square s = kingTo; s != kingFrom; s += step)
    if (pos.attackersOf(s, pos.pieces()) & enemies) return list;

  // A rook or queen behind the castling rook would attack the castled king.
  // Only a rook off its corner can hide one: Chess960, or a standard game set
  // up from FEN text.
  if ((Chess960 || fileOf(rookFrom) != (KingSide ? 7 : 0)) &&
      (rookAttacks(kingTo, pos.pieces() ^ SquareMask[rookFrom]) &
       pos.piecesOf(Us ^ 1, Rook, Queen)))
    return list;

  // Castling is stored as king square to rook square, not to the king's destination; makeMove and
  // unmakeMove depend on this.
  Move m = makeSpecialMove(CastlingMove, kingFrom, rookFrom);
  if (Checks && !pos.moveGivesCheck(m)) return list;
  return add(list, m);
}

template <Color Us, bool Checks>
ScoredMove* generateCastlingStep(const Position& pos, ScoredMove* list) {
  constexpr int Rights = Us == White ? WhiteKingSide | WhiteQueenSide : BlackKingSide | BlackQueenSide;
  if (!(pos.castlingRights() & Rights)) return list;
  if (pos.chess960()) {
    list = generateCastling<Us, true, true, Checks>(pos, list);
    return generateCastling<Us, false, true, Checks>(pos, list);
  }
  list = generateCastling<Us, true, false, Checks>(pos, list);
  return generateCastling<Us, false, false, Checks>(pos, list);
}

template <Color Us, GK Kind>
ScoredMove* generateAll(const Position& pos, ScoredMove* list, Bitboard target) {
  constexpr bool Checks = Kind == GK::QuietChecks;
  list = generatePawnMoves<Us, Kind>(pos, list, target);
  // For quiet checks the target shrinks to empty squares from which this piece type attacks the
  // enemy king.
  list = generatePieceMoves<Us, Knight, Checks>(
      pos, list, Checks ? target & pos.checkingSquares(Knight) : target);
  list = generatePieceMoves<Us, Bishop, Checks>(
      pos, list, Checks ? target & pos.checkingSquares(Bishop) : target);
  list = generatePieceMoves<Us, Rook, Checks>(
      pos, list, Checks ? target & pos.checkingSquares(Rook) : target);
  list = generatePieceMoves<Us, Queen, Checks>(
      pos, list, Checks ? target & pos.checkingSquares(Queen) : target);

  // For QuietChecks and Evasions generateForSide has already added the king moves, under stricter
  // conditions.
  if constexpr (Kind != GK::QuietChecks && Kind != GK::Evasions) {
    Square ksq = pos.kingSquare(Us);
    for (Square to : squares(LeaperAttacks[makePiece(Us, King)][ksq] & target))
      list = add(list, makeMove(ksq, to));
  }
  if constexpr (Kind == GK::Quiets || Kind == GK::AllPseudoLegal || Kind == GK::QuietChecks)
    list = generateCastlingStep<Us, Checks>(pos, list);
  return list;
}

template <Color Us, GK Kind>
ScoredMove* generateForSide(const Position& pos, ScoredMove* list) {
  const Color them = Us ^ 1;
  if constexpr (Kind == GK::Captures) {
    return generateAll<Us, Kind>(pos, list, pos.piecesOf(them));
  } else if constexpr (Kind == GK::Quiets) {
    return generateAll<Us, Kind>(pos, list, ~pos.pieces());
  } else if constexpr (Kind == GK::AllPseudoLegal) {
    return generateAll<Us, Kind>(pos, list, ~pos.piecesOf(Us));
  } else if constexpr (Kind == GK::QuietChecks) {
    const Square eksq = pos.kingSquare(them);
    // Any quiet move of such a piece uncovers check, because one able to slide along the line
    // would already be attacking the king. Pawns are left to generatePawnMoves.
    for (Square from : squares(pos.kingBlockers(them) & pos.piecesOf(Us) & ~pos.pieces(Pawn))) {
      Piece piece = pos.pieceOn(from);
      Bitboard b = pieceAttacks(piece, from, pos.pieces()) & ~pos.pieces();
      // The king can step along the line and keep it closed, so squares on lines of the enemy king
      // are removed.
      if (typeOf(piece) == King) b &= ~EmptyBoardAttacks[Queen][eksq];
      for (Square to : squares(b)) list = add(list, makeMove(from, to));
    }
    return generateAll<Us, Kind>(pos, list, ~pos.pieces());
  } else {  // Evasions
    const Square ksq = pos.kingSquare(Us);
    Bitboard forbidden = 0;
    // Forbids the whole line of a sliding checker, including the square behind the king, but not
    // the checker itself, which may be taken. Pawns are excluded because they do not attack behind
    // the king.
    for (Square checker : squares(pos.checkers() & ~pos.pieces(Knight, Pawn)))
      forbidden |= LineThrough[checker][ksq] ^ SquareMask[checker];
    for (Square to : squares(LeaperAttacks[makePiece(Us, King)][ksq] & ~pos.piecesOf(Us) & ~forbidden))
      list = add(list, makeMove(ksq, to));
    // Two checkers cannot be blocked or captured with one move, so king moves are all there is.
    if (moreThanOne(pos.checkers())) return list;
    Square checker = lowestSquare(pos.checkers());
    // Other pieces may block between or take the checker; for a knight or an adjacent checker the
    // between set is empty.
    Bitboard target = SquaresBetween[checker][ksq] | SquareMask[checker];
    return generateAll<Us, Kind>(pos, list, target);
  }
}

}  // namespace

template <GenerationKind Kind>
ScoredMove* generate(const Position& pos, ScoredMove* list) {
  if constexpr (Kind == GK::Legal) {
    const Color us = pos.side();
    const Square ksq = pos.kingSquare(us);
    const Bitboard pinned = pos.kingBlockers(us) & pos.piecesOf(us);
    ScoredMove* end = pos.checkers() ? generate<GK::Evasions>(pos, list)
                                     : generate<GK::AllPseudoLegal>(pos, list);
    while (list != end) {
      // Without pinned pieces, only king moves and en passant can expose the king, so other moves
      // skip the costly test.
      bool mustTest = pinned || moveFrom(list->move) == ksq || moveKind(list->move) == EnPassantMove;
      // Fills the gap with the last move and stays on this entry, so the replacement is tested
      // too. This changes the order of the list.
      if (mustTest && !pos.isLegalMove(list->move))
        list->move = (--end)->move;
      else
        ++list;
    }
    return end;
  } else {
    return pos.side() == White ? generateForSide<White, Kind>(pos, list)
                               : generateForSide<Black, Kind>(pos, list);
  }
}

// The template body is in this source file, so other sources can link only against the kinds
// instantiated here.
template ScoredMove* generate<GK::Captures>(const Position&, ScoredMove*);
template ScoredMove* generate<GK::Quiets>(const Position&, ScoredMove*);
template ScoredMove* generate<GK::QuietChecks>(const Position&, ScoredMove*);
template ScoredMove* generate<GK::Evasions>(const Position&, ScoredMove*);
template ScoredMove* generate<GK::AllPseudoLegal>(const Position&, ScoredMove*);
template ScoredMove* generate<GK::Legal>(const Position&, ScoredMove*);

}  // namespace brinewolf
