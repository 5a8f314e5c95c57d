// Basic chess types shared by every part of the engine.
#pragma once

#include <cstdint>

namespace brinewolf {

using Bitboard = uint64_t;
using Key = uint64_t;
using Square = int;
using Color = int;
using PieceType = int;
using Piece = int;
using Move = int;
using Value = int;
using Depth = int;
using Phase = int;
using ScaleFactor = int;

constexpr Color White = 0;
constexpr Color Black = 1;

constexpr PieceType AllPieces = 0;
constexpr PieceType Pawn = 1;
constexpr PieceType Knight = 2;
constexpr PieceType Bishop = 3;
constexpr PieceType Rook = 4;
constexpr PieceType Queen = 5;
constexpr PieceType King = 6;

constexpr Piece NoPiece = 0;
constexpr Piece WhitePawn = 1, WhiteKnight = 2, WhiteBishop = 3, WhiteRook = 4, WhiteQueen = 5,
                WhiteKing = 6;
constexpr Piece BlackPawn = 9, BlackKnight = 10, BlackBishop = 11, BlackRook = 12,
                BlackQueen = 13, BlackKing = 14;

constexpr Square NoSquare = 64;

// Castling rights, one bit each.
constexpr int WhiteKingSide = 1;
constexpr int WhiteQueenSide = 2;
constexpr int BlackKingSide = 4;
constexpr int BlackQueenSide = 8;

constexpr Value DrawValue = 0;
constexpr Value WonEndgameBonus = 10000;
constexpr Value TablebaseWinValue = 31871;
constexpr Value MateInMaxPlyValue = 31744;
constexpr Value MateValue = 32000;
constexpr Value InfiniteValue = 32001;
constexpr Value NoneValue = 32002;

constexpr int MaxPly = 128;
constexpr int MaxSearchDepth = 127;

constexpr ScaleFactor DrawScale = 0;
constexpr ScaleFactor OnePawnScale = 48;
constexpr ScaleFactor NormalScale = 64;
constexpr ScaleFactor MaximumScale = 128;
constexpr ScaleFactor NoScale = 255;

constexpr int FullMiddlegameMaterial = 15258;
constexpr int PureEndgameMaterial = 3915;

constexpr Piece makePiece(Color c, PieceType pt) { return c * 8 + pt; }
constexpr PieceType typeOf(Piece p) { return p & 7; }
constexpr Color colorOf(Piece p) { return p >> 3; }

constexpr int fileOf(Square s) { return s & 7; }
constexpr int rankOf(Square s) { return s >> 3; }
constexpr Square makeSquare(int file, int rank) { return file + 8 * rank; }
// Rank of a square as seen from colour c (0 = its own first rank).
constexpr int relativeRank(Color c, Square s) { return rankOf(s) ^ (c * 7); }
constexpr Square relativeSquare(Color c, Square s) { return s ^ (c * 56); }
// One step towards the opponent's side.
constexpr int pawnPush(Color c) { return c == White ? 8 : -8; }

// Move: 16 bits in an int.
//   bits  0-5   destination square
//   bits  6-11  origin square
//   bits 12-13  promoted piece type minus knight (0 unless a promotion)
//   bits 14-15  kind: 0 normal, 1 promotion, 2 en passant, 3 castling
// Castling is coded as king origin to castling-rook origin.
constexpr Move NoMove = 0;
constexpr Move NullMove = 65;

constexpr int NormalMove = 0;
constexpr int PromotionMove = 1 << 14;
constexpr int EnPassantMove = 2 << 14;
constexpr int CastlingMove = 3 << 14;

constexpr Square moveFrom(Move m) { return (m >> 6) & 63; }
constexpr Square moveTo(Move m) { return m & 63; }
constexpr int moveKind(Move m) { return m & (3 << 14); }
constexpr PieceType promotionType(Move m) { return ((m >> 12) & 3) + Knight; }
constexpr int fromTo(Move m) { return m & 0xFFF; }
constexpr Move makeMove(Square from, Square to) { return from * 64 + to; }
constexpr Move makeSpecialMove(int kind, Square from, Square to, PieceType promoted = Knight) {
  return kind + (promoted - Knight) * 4096 + from * 64 + to;
}

struct ScoredMove {
  Move move;
  int score;
};

// Score: middlegame and endgame value in one 32-bit integer, eg * 65536 + mg.
//   bits  0-15  middlegame part (signed)
//   bits 16-31  endgame part (signed, corrected by the borrow of a negative mg)
using Score = int32_t;

constexpr Score packScore(int mg, int eg) {
  return static_cast<Score>(static_cast<uint32_t>(eg) << 16) + mg;
}
constexpr int middlegamePart(Score s) { return static_cast<int16_t>(static_cast<uint16_t>(s)); }
constexpr int endgamePart(Score s) {
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(s + 32768) >> 16));
}

constexpr int Middlegame = 0;
constexpr int Endgame = 1;

}  // namespace brinewolf
