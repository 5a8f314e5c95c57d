// The board state of one thread: pieces, castling geometry, side to move and
// the chain of per-move state records with their hash keys.
#pragma once

#include <deque>
#include <iosfwd>
#include <string>

#include "board/bitboard.h"

namespace brinewolf {

class SearchThread;

// Per-move record. The first eight fields are copied into the next record by
// a move; the rest are recomputed.
struct StateRecord {
  Key pawnKey;
  Key materialKey;
  Value nonPawnMaterial[2];
  int castlingRights;
  int halfmoveClock;
  int pliesSinceNull;
  Score pieceSquareScore;
  Square enPassantSquare;

  Key positionKey;
  Bitboard checkers;
  Piece capturedPiece;
  StateRecord* previous;
  Bitboard kingBlockers[2];
  Bitboard kingPinners[2];
  Bitboard checkingSquares[8];
};

// Records never move while the list grows, so the previous links stay valid.
using StateRecordList = std::deque<StateRecord>;

struct ZobristKeyTable {
  Key sideToMove;
  Key castling[16];
  Key enPassantFile[8];
  Key pieceSquare[16][64];
};

extern ZobristKeyTable ZobristKeys;
extern const char PieceLetters[];  // " PNBRQK  pnbrqk", indexed by Piece

void initHashKeys();

// Material key of a balance given by piece counts (index = Piece code).
Key materialKeyOf(const int countByPiece[16]);

class Position {
 public:
  // Sets the position from FEN text. Text that does not describe a playable
  // position is refused as a whole: the result is false and neither the
  // Position nor the record is touched. Outside Chess960 a castling right is
  // kept only with the king on e1 or e8.
  bool setFromFen(const std::string& fen, bool chess960, StateRecord* record,
                  SearchThread* owner);
  std::string toFen() const;
  void flipColors();

  // Queries.
  Color side() const { return sideToMove; }
  Piece pieceOn(Square s) const { return placement[s]; }
  bool isEmpty(Square s) const { return placement[s] == NoPiece; }
  Bitboard pieces() const { return piecesByType[AllPieces]; }
  Bitboard pieces(PieceType pt) const { return piecesByType[pt]; }
  Bitboard pieces(PieceType a, PieceType b) const { return piecesByType[a] | piecesByType[b]; }
  Bitboard piecesOf(Color c) const { return piecesByColor[c]; }
  Bitboard piecesOf(Color c, PieceType pt) const { return piecesByColor[c] & piecesByType[pt]; }
  Bitboard piecesOf(Color c, PieceType a, PieceType b) const {
    return piecesByColor[c] & (piecesByType[a] | piecesByType[b]);
  }
  int count(Piece p) const { return countByPiece[p]; }
  int count(Color c, PieceType pt) const { return countByPiece[makePiece(c, pt)]; }
  const Square* squaresOf(Piece p) const { return squaresByPiece[p]; }
  Square kingSquare(Color c) const { return squaresByPiece[makePiece(c, King)][0]; }
  const StateRecord* state() const { return currentState; }
  Bitboard checkers() const { return currentState->checkers; }
  Key key() const { return currentState->positionKey; }
  Key pawnKey() const { return currentState->pawnKey; }
  Key materialKey() const { return currentState->materialKey; }
  Value nonPawnMaterial(Color c) const { return currentState->nonPawnMaterial[c]; }
  Score pieceSquareScore() const { return currentState->pieceSquareScore; }
  Square enPassantSquare() const { return currentState->enPassantSquare; }
  int castlingRights() const { return currentState->castlingRights; }
  bool canCastle(int right) const { return currentState->castlingRights & right; }
  bool castlingImpeded(int right) const { return pieces() & castlingEmptySquares[right]; }
  Square castlingRook(int right) const { return castlingRookOrigin[right]; }
  int halfmoveClock() const { return currentState->halfmoveClock; }
  int gamePly() const { return pliesPlayed; }
  bool chess960() const { return isChess960; }
  // Other threads sum the counts while this one searches: relaxed atomic accesses.
  uint64_t nodes() const { return __atomic_load_n(&nodeCount, __ATOMIC_RELAXED); }
  SearchThread* owner() const { return ownerThread; }
  Piece capturedPiece() const { return currentState->capturedPiece; }
  Bitboard kingBlockers(Color c) const { return currentState->kingBlockers[c]; }
  Bitboard kingPinners(Color c) const { return currentState->kingPinners[c]; }
  Bitboard checkingSquares(PieceType pt) const { return currentState->checkingSquares[pt]; }
  bool isCapture(Move m) const {
    return (!isEmpty(moveTo(m)) && moveKind(m) != CastlingMove) || moveKind(m) == EnPassantMove;
  }
  Phase gamePhase() const;

  Bitboard attackersOf(Square s, Bitboard occupancy) const;
  Bitboard findSliderBlockers(Bitboard sliders, Square s, Bitboard& pinners) const;

  // Legality, check, exchange and draw tests.
  bool isLegalMove(Move m) const;
  bool isPseudoLegalMove(Move m) const;
  bool moveGivesCheck(Move m) const;
  bool seeAtLeast(Move m, Value threshold) const;
  bool isDrawn() const;

  // Making and unmaking moves.
  void makeMove(Move m, StateRecord& newRecord, bool givesCheck);
  void unmakeMove(Move m);
  void makeNullMove(StateRecord& newRecord);
  void unmakeNullMove();
  Key speculativeKeyAfter(Move m) const;

  // Full recomputation of a record from the board (also used by tests to
  // check the incremental updates).
  void recomputeState(StateRecord& record) const;
  void updateCheckInfo(StateRecord& record) const;

 private:
  friend struct PositionInspector;
  bool parseFen(const std::string& fen);
  bool isPlayable() const;
  void addCastlingRight(Color c, Square rookSquare);
  void putPiece(Piece piece, Square s);
  void removePiece(Piece piece, Square s);
  void movePiece(Piece piece, Square from, Square to);
  void castlingDestinations(Color us, Square kingFrom, Square rookFrom, Square& kingTo,
                            Square& rookTo) const;

  Piece placement[64];
  Bitboard piecesByType[8];
  Bitboard piecesByColor[2];
  int countByPiece[16];
  Square squaresByPiece[16][16];
  int listIndex[64];
  int rightsLostBySquare[64];
  Square castlingRookOrigin[16];
  Bitboard castlingEmptySquares[16];
  uint64_t nodeCount;
  int pliesPlayed;
  Color sideToMove;
  SearchThread* ownerThread;
  StateRecord* currentState;
  bool isChess960;
};

// Writes the board diagram, the FEN, the key and the checkers (no final line end).
std::ostream& printBoard(std::ostream& os, const Position& pos);

}  // namespace brinewolf
