/*
 * Holds a chess position in three matching forms, bitboards, a square array and piece lists, and
 * changes them together when pieces are put, removed or moved. Values that are hard to undo, such
 * as keys, rights and checkers, live in StateRecords supplied by the caller and linked through
 * previous. makeMove and makeNullMove push a record and their counterparts pop it, so moves are
 * undone in reverse order and a record must outlive its move. recomputeState derives from scratch
 * what makeMove updates step by step, and the two must agree. Generators, legality tests and the
 * exchange test read the blockers and checking squares that updateCheckInfo stores.
 */
#include "board/position.h"

#include <cstring>
#include <iomanip>
#include <ostream>
#include <sstream>

#include "board/movegen.h"
#include "board/psq.h"
#include "board/random.h"
#include "search/thread.h"
#include "search/transposition.h"
#include "uci/debug.h"
#include "uci/notation.h"

namespace brinewolf {

ZobristKeyTable ZobristKeys;
// The position in the string is the piece code: white pawn to king are 1 to 6, black 9 to 14, and
// blanks mark unused codes.
const char PieceLetters[] = " PNBRQK  pnbrqk";

namespace {
// Random keys are drawn in this order, so changing it changes the hash keys.
constexpr Piece PieceCodes[12] = {WhitePawn, WhiteKnight, WhiteBishop, WhiteRook,
                                  WhiteQueen, WhiteKing, BlackPawn, BlackKnight,
                                  BlackBishop, BlackRook, BlackQueen, BlackKing};

int pieceFromLetter(char c) {
  const char* p = std::strchr(PieceLetters, c);
  // strchr also finds the terminating zero and the blanks, so both are refused explicitly.
  if (c == '\0' || c == ' ' || !p) return NoPiece;
  return static_cast<int>(p - PieceLetters);
}

// The largest counters FEN text may give: nine digits, far more than any
// game reaches, and toFen never writes more.
constexpr int MaxHalfmoveClock = 999999999;
constexpr int MaxFullmoveNumber = 999999999;

// Whole decimal number made of digits only, within [0, limit].
bool parseCounter(const std::string& text, int limit, int& value) {
  // Nine digits fit in an int, so the sum below cannot overflow. Longer text is refused even if it
  // is all zeros.
  if (text.empty() || text.size() > 9) return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return value <= limit;
}
}  // namespace

void initHashKeys() {
  RandomGenerator rng(1070372);
  ZobristKeys = {};
  for (Piece p : PieceCodes)
    for (Square s = 0; s < 64; ++s) ZobristKeys.pieceSquare[p][s] = rng.next();
  for (int f = 0; f < 8; ++f) ZobristKeys.enPassantFile[f] = rng.next();
  // A set of rights gets the XOR of its single-right keys, so rights can be dropped one group at a
  // time: castling[7] ^ castling[3] is castling[4]. A single right is reached before any larger
  // set containing it, so its key exists when needed.
  for (int set = 1; set < 16; ++set)
    for (int bit = 1; bit < 16; bit <<= 1)
      if (set & bit) {
        if (!ZobristKeys.castling[bit]) ZobristKeys.castling[bit] = rng.next();
        if (set != bit) ZobristKeys.castling[set] ^= ZobristKeys.castling[bit];
      }
  ZobristKeys.sideToMove = rng.next();
}

// Encodes how many of each piece there are, not where they stand: two white knights contribute
// their keys for indexes 0 and 1. Adding or removing one piece therefore changes a single term,
// which makeMove relies on.
Key materialKeyOf(const int countByPiece[16]) {
  Key key = 0;
  for (Piece p : PieceCodes)
    for (int k = 0; k < countByPiece[p]; ++k) key ^= ZobristKeys.pieceSquare[p][k];
  return key;
}

// ---------------------------------------------------------------------------
// Piece list primitives. Their effect on list order fixes the order of
// generated moves.

void Position::putPiece(Piece piece, Square s) {
  placement[s] = piece;
  piecesByType[AllPieces] |= SquareMask[s];
  piecesByType[typeOf(piece)] |= SquareMask[s];
  piecesByColor[colorOf(piece)] |= SquareMask[s];
  // Appends the square to the piece's list and remembers its slot, so that removal needs no
  // search.
  listIndex[s] = countByPiece[piece]++;
  squaresByPiece[piece][listIndex[s]] = s;
  // Codes 0 and 8 are no pieces, so their counters hold each side's total.
  ++countByPiece[colorOf(piece) * 8];
}

// Leaves placement[s] as it is; the caller has to overwrite or clear it when the square ends up
// empty.
void Position::removePiece(Piece piece, Square s) {
  piecesByType[AllPieces] ^= SquareMask[s];
  piecesByType[typeOf(piece)] ^= SquareMask[s];
  piecesByColor[colorOf(piece)] ^= SquareMask[s];
  // The last square of the list moves into the freed slot, which changes the list order. If s is
  // itself the last, it is written back and then replaced by NoSquare, which ends the list.
  Square last = squaresByPiece[piece][--countByPiece[piece]];
  listIndex[last] = listIndex[s];
  squaresByPiece[piece][listIndex[last]] = last;
  squaresByPiece[piece][countByPiece[piece]] = NoSquare;
  --countByPiece[colorOf(piece) * 8];
}

// Expects an empty target, so a captured piece must be removed first; otherwise the XOR would
// clear its bits instead of setting the mover's. The piece keeps its list slot.
void Position::movePiece(Piece piece, Square from, Square to) {
  Bitboard fromTo = SquareMask[from] ^ SquareMask[to];
  piecesByType[AllPieces] ^= fromTo;
  piecesByType[typeOf(piece)] ^= fromTo;
  piecesByColor[colorOf(piece)] ^= fromTo;
  placement[from] = NoPiece;
  placement[to] = piece;
  listIndex[to] = listIndex[from];
  squaresByPiece[piece][listIndex[to]] = to;
}

// ---------------------------------------------------------------------------
// FEN input and output

void Position::addCastlingRight(Color c, Square rookSquare) {
  Square k = kingSquare(c);
  bool kingSide = k < rookSquare;
  // White has bits 1 and 2, Black 4 and 8, king side first in each pair.
  int right = kingSide ? 1 << (2 * c) : 1 << (2 * c + 1);
  currentState->castlingRights |= right;
  // A move from or to either square will cancel the right. The king's square collects the rights
  // of both sides of the board.
  rightsLostBySquare[k] |= right;
  rightsLostBySquare[rookSquare] |= right;
  castlingRookOrigin[right] = rookSquare;

  Square rookTo = relativeSquare(c, kingSide ? 5 : 3);
  Square kingTo = relativeSquare(c, kingSide ? 6 : 2);
  // Joins the paths of rook and king and leaves out both pieces themselves. For e1 and h1 that is
  // f1 and g1, for e1 and a1 it is b1, c1 and d1.
  for (Square s = std::min(rookSquare, rookTo); s <= std::max(rookSquare, rookTo); ++s)
    castlingEmptySquares[right] |= SquareMask[s];
  for (Square s = std::min(k, kingTo); s <= std::max(k, kingTo); ++s)
    castlingEmptySquares[right] |= SquareMask[s];
  castlingEmptySquares[right] &= ~(SquareMask[k] | SquareMask[rookSquare]);
}

bool Position::setFromFen(const std::string& fen, bool chess960, StateRecord* record,
                          SearchThread* owner) {
  // Read into a scratch copy so that refused text leaves everything as it was.
  Position scratch;
  StateRecord scratchRecord;
  std::memset(static_cast<void*>(&scratch), 0, sizeof scratch);
  std::memset(static_cast<void*>(&scratchRecord), 0, sizeof scratchRecord);
  scratch.currentState = &scratchRecord;
  scratch.isChess960 = chess960;
  scratch.ownerThread = owner;
  if (!scratch.parseFen(fen)) return false;

  *this = scratch;
  *record = scratchRecord;
  // The copied pointer still refers to the scratch record, which ends with this function, so it
  // must be redirected. The new record has no predecessor, and the caller must keep it alive.
  currentState = record;
  return true;
}

bool Position::parseFen(const std::string& fen) {
  // Move generation reads each piece list up to NoSquare, so the lists need it before the first
  // piece is placed.
  for (auto& list : squaresByPiece)
    for (Square& s : list) s = NoSquare;

  std::istringstream in(fen);
  std::string board, sideText, castling, enPassant, halfmoves, fullmoves;
  in >> board >> sideText;
  // Board and side are required, while the fields after them may be missing and then count as
  // empty or zero.
  if (sideText.size() != 1) return false;  // truncated text
  in >> castling >> enPassant >> halfmoves >> fullmoves;

  // Board: eight ranks from rank 8 down, each exactly eight squares wide.
  int rank = 7, file = 0;
  for (char c : board) {
    if (c == '/') {
      if (file != 8 || rank == 0) return false;
      --rank;
      file = 0;
    } else if (c >= '1' && c <= '8') {
      file += c - '0';
      if (file > 8) return false;
    } else if (Piece piece = pieceFromLetter(c)) {
      // Tested before putPiece so that neither the rank nor the piece list can overflow.
      if (file > 7 || countByPiece[piece] >= 16) return false;
      putPiece(piece, makeSquare(file++, rank));
    } else {
      return false;
    }
  }
  if (rank != 0 || file != 8) return false;
  // The castling and en-passant code below asks for king squares, so it needs one king a side.
  if (countByPiece[WhiteKing] != 1 || countByPiece[BlackKing] != 1) return false;

  // Spell out the side to move as the traditional reader does: 'w' is white,
  // every other letter black.
  sideToMove = sideText[0] == 'w' ? White : Black;

  for (char c : castling) {
    if (c == '-') continue;
    Color color = std::islower(static_cast<unsigned char>(c)) ? Black : White;
    char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (upper != 'K' && upper != 'Q' && (upper < 'A' || upper > 'H')) return false;
    Square king = kingSquare(color);
    // In a standard game a king that has left its start square has lost its
    // rights, and a castling move from elsewhere would read like a king step:
    // such a right is dropped.
    if (!isChess960 && king != relativeSquare(color, 4)) continue;
    Piece rook = makePiece(color, Rook);
    if (relativeRank(color, king) != 0) return false;
    Square rookSquare = NoSquare;
    // K and Q mean the outermost rook, so the search runs from the corner towards the king and
    // takes the first one.
    if (upper == 'K') {
      for (Square s = relativeSquare(color, 7); s > king; --s)
        if (placement[s] == rook) {
          rookSquare = s;
          break;
        }
    } else if (upper == 'Q') {
      for (Square s = relativeSquare(color, 0); s < king; ++s)
        if (placement[s] == rook) {
          rookSquare = s;
          break;
        }
    } else {
      Square s = relativeSquare(color, upper - 'A');
      if (placement[s] == rook) rookSquare = s;
    }
    // A right without its rook, or one given twice, refuses the whole text rather than being
    // skipped.
    if (rookSquare == NoSquare) return false;
    int right = rookSquare > king ? 1 << (2 * color) : 1 << (2 * color + 1);
    if (currentState->castlingRights & right) return false;
    addCastlingRight(color, rookSquare);
  }

  // The en-passant square is kept only where a capture there is possible:
  // on its own rank, behind the pawn just pushed, with both squares it passed
  // empty and a pawn of the side to move attacking it. The push must also have
  // been playable: with the pawn back on its origin the side to move was not
  // in check (otherwise a check along a line through the square could be
  // blocked by the capture, which move generation does not expect).
  currentState->enPassantSquare = NoSquare;
  if (!enPassant.empty() && enPassant != "-") {
    if (enPassant.size() != 2 || enPassant[0] < 'a' || enPassant[0] > 'h' ||
        enPassant[1] < '1' || enPassant[1] > '8')
      return false;
    Square ep = makeSquare(enPassant[0] - 'a', enPassant[1] - '1');
    Color us = sideToMove, them = us ^ 1;
    // With White to move and a target of e6, the pushed pawn is on e5 and came from e7. The rank
    // is tested first below, so these squares are read only when they lie on the board.
    Square pushed = ep - pawnPush(us), origin = ep + pawnPush(us);
    if (relativeRank(us, ep) == 5 && placement[pushed] == makePiece(them, Pawn) &&
        isEmpty(ep) && isEmpty(origin) && (attackersOf(ep, pieces()) & piecesOf(us, Pawn))) {
      Bitboard before = pieces() ^ SquareMask[pushed] ^ SquareMask[origin];
      Square ksq = kingSquare(us);
      // The pushed pawn is still in the bitboards, so it is excluded as an attacker and its attack
      // from the origin square is tested separately.
      bool checkedBefore = (attackersOf(ksq, before) & piecesOf(them) & ~SquareMask[pushed]) ||
                           (LeaperAttacks[makePiece(them, Pawn)][origin] & SquareMask[ksq]);
      // An unusable square is dropped and does not refuse the text.
      if (!checkedBefore) currentState->enPassantSquare = ep;
    }
  }

  // Counters up to nine digits: far more than any list of moves can reach, so
  // the text that toFen writes after a long game is always read back.
  int halfmoveClock = 0, fullmoveNumber = 0;
  if (!halfmoves.empty() && !parseCounter(halfmoves, MaxHalfmoveClock, halfmoveClock))
    return false;
  if (!fullmoves.empty() && !parseCounter(fullmoves, MaxFullmoveNumber, fullmoveNumber))
    return false;
  currentState->halfmoveClock = halfmoveClock;
  // Move 3 with Black to move gives 2 * 2 + 1 = 5 plies, which toFen turns back into 3. Move
  // number 0 is treated like 1.
  pliesPlayed = std::max(2 * (fullmoveNumber - 1), 0) + (sideToMove == Black);

  // Checked before the record is filled: the piece-square sum of a board with
  // too many pieces would overflow the packed score.
  if (!isPlayable()) return false;
  recomputeState(*currentState);
  return true;
}

// A position the engine can play from: no pawn on the first or last rank,
// the side that just moved not in check, and at most eight pawns plus
// promoted pieces a side (which also bounds the length of every move list).
bool Position::isPlayable() const {
  if (pieces(Pawn) & (RankMask[0] | RankMask[7])) return false;
  if (attackersOf(kingSquare(sideToMove ^ 1), pieces()) & piecesOf(sideToMove)) return false;
  for (Color c = White; c <= Black; ++c) {
    // Pieces beyond the starting set must have come from pawns: three knights with eight pawns
    // count 9 and are refused.
    int pawns = count(c, Pawn);
    int promoted = std::max(count(c, Knight) - 2, 0) + std::max(count(c, Bishop) - 2, 0) +
                   std::max(count(c, Rook) - 2, 0) + std::max(count(c, Queen) - 1, 0);
    if (pawns + promoted > 8) return false;
  }
  return true;
}

// Reads the board, the side to move and the record's castling rights and en-passant square, which
// must be set beforehand, and derives the rest. A term added here also needs its step in makeMove.
void Position::recomputeState(StateRecord& record) const {
  record.positionKey = record.pawnKey = record.materialKey = 0;
  record.nonPawnMaterial[White] = record.nonPawnMaterial[Black] = 0;
  record.pieceSquareScore = 0;
  record.checkers = attackersOf(kingSquare(sideToMove), pieces()) & piecesOf(sideToMove ^ 1);
  updateCheckInfo(record);

  for (Square s : squares(pieces())) {
    record.positionKey ^= ZobristKeys.pieceSquare[placement[s]][s];
    record.pieceSquareScore += PieceSquareScores[placement[s]][s];
  }
  if (record.enPassantSquare != NoSquare)
    record.positionKey ^= ZobristKeys.enPassantFile[fileOf(record.enPassantSquare)];
  if (sideToMove == Black) record.positionKey ^= ZobristKeys.sideToMove;
  record.positionKey ^= ZobristKeys.castling[record.castlingRights];

  for (Square s : squares(pieces(Pawn))) record.pawnKey ^= ZobristKeys.pieceSquare[placement[s]][s];

  for (Piece p : PieceCodes)
    if (typeOf(p) != Pawn && typeOf(p) != King)
      record.nonPawnMaterial[colorOf(p)] += countByPiece[p] * PieceValues[Middlegame][p];
  record.materialKey = materialKeyOf(countByPiece);
}

// Looks outwards from s with each piece's pattern and keeps matching pieces of both colours. Pawns
// use the opposite colour's pattern, as a white pawn attacks s from where a black pawn on s would
// attack. Occupancy affects sliders' rays alone, so a piece removed from it is still reported
// unless the caller masks it.
Bitboard Position::attackersOf(Square s, Bitboard occupancy) const {
  return (LeaperAttacks[BlackPawn][s] & piecesOf(White, Pawn)) |
         (LeaperAttacks[WhitePawn][s] & piecesOf(Black, Pawn)) |
         (LeaperAttacks[WhiteKnight][s] & pieces(Knight)) |
         (rookAttacks(s, occupancy) & pieces(Rook, Queen)) |
         (bishopAttacks(s, occupancy) & pieces(Bishop, Queen)) |
         (LeaperAttacks[WhiteKing][s] & pieces(King));
}

// Finds pieces that stand alone between s and one of the sliders. They can be of either colour:
// one of the same colour as the piece on s is pinned, the other can give discovered check.
Bitboard Position::findSliderBlockers(Bitboard sliders, Square s, Bitboard& pinners) const {
  Bitboard result = 0;
  pinners = 0;
  Bitboard candidates = ((pieces(Rook, Queen) & EmptyBoardAttacks[Rook][s]) |
                         (pieces(Bishop, Queen) & EmptyBoardAttacks[Bishop][s])) &
                        sliders;
  for (Square c : squares(candidates)) {
    Bitboard b = SquaresBetween[s][c] & pieces();
    // An empty gap means a direct attack and two pieces mean that neither is tied to the line, so
    // both cases are skipped.
    if (b && !moreThanOne(b)) {
      result |= b;
      if (b & piecesOf(colorOf(placement[s]))) pinners |= SquareMask[c];
    }
  }
  return result;
}

// Must run after the board and sideToMove have been updated, because the checking squares are
// those from which the side to move attacks the other king.
void Position::updateCheckInfo(StateRecord& record) const {
  record.kingBlockers[White] =
      findSliderBlockers(piecesOf(Black), kingSquare(White), record.kingPinners[White]);
  record.kingBlockers[Black] =
      findSliderBlockers(piecesOf(White), kingSquare(Black), record.kingPinners[Black]);
  Color them = sideToMove ^ 1;
  Square k = kingSquare(them);
  record.checkingSquares[Pawn] = LeaperAttacks[makePiece(them, Pawn)][k];
  record.checkingSquares[Knight] = LeaperAttacks[WhiteKnight][k];
  record.checkingSquares[Bishop] = bishopAttacks(k, pieces());
  record.checkingSquares[Rook] = rookAttacks(k, pieces());
  record.checkingSquares[Queen] = record.checkingSquares[Bishop] | record.checkingSquares[Rook];
  // A king cannot give check directly, so moveGivesCheck finds no match for king moves here.
  record.checkingSquares[King] = 0;
}

std::string Position::toFen() const {
  std::ostringstream ss;
  for (int rank = 7; rank >= 0; --rank) {
    for (int file = 0; file < 8; ++file) {
      int empty = 0;
      // Moves file over a run of empty squares, so the outer loop continues after the piece that
      // ends it. A run up to the edge leaves file at 8 and prints no piece.
      for (; file < 8 && isEmpty(makeSquare(file, rank)); ++file) ++empty;
      if (empty) ss << empty;
      if (file < 8) ss << PieceLetters[placement[makeSquare(file, rank)]];
    }
    if (rank > 0) ss << '/';
  }
  ss << (sideToMove == White ? " w " : " b ");
  const int rights = castlingRights();
  for (int right = 1; right < 16; right <<= 1)
    if (rights & right) {
      // K and Q name the outermost rook; a standard game set up with a file
      // letter for an inner rook keeps that letter, so that the text reads back
      // as the same position.
      const Color c = right >= BlackKingSide ? Black : White;
      const Square rook = castlingRookOrigin[right];
      const int step = rook > kingSquare(c) ? 1 : -1;
      bool outermost = true;
      // Looks for another rook between this one and the edge. The walk ends when the file wraps
      // round: after h1 (7) comes square 8 on file 0.
      for (Square s = rook + step; fileOf(s) != (step > 0 ? 0 : 7); s += step)
        if (placement[s] == makePiece(c, Rook)) outermost = false;
      if (isChess960 || !outermost)
        ss << static_cast<char>((c == Black ? 'a' : 'A') + fileOf(rook));
      else
        ss << "KQkq"[__builtin_ctz(right)];
    }
  if (!rights) ss << '-';
  if (enPassantSquare() == NoSquare)
    ss << " - ";
  else
    ss << ' ' << formatSquare(enPassantSquare()) << ' ';
  // Counters that moves have carried past what FEN text may give are written
  // at that limit, so that the text still reads back (the colour flip and the
  // search threads' root positions go through it).
  ss << std::min(halfmoveClock(), MaxHalfmoveClock) << ' '
     << std::min(1 + (pliesPlayed - (sideToMove == Black)) / 2, MaxFullmoveNumber);
  return ss.str();
}

// Scales the non-pawn material of both sides to a range from 0, pure endgame, to 128, full
// middlegame; halfway between the two limits gives 64.
Phase Position::gamePhase() const {
  int npm = nonPawnMaterial(White) + nonPawnMaterial(Black);
  if (npm > FullMiddlegameMaterial) return 128;
  if (npm <= PureEndgameMaterial) return 0;
  return (npm - PureEndgameMaterial) * 128 / (FullMiddlegameMaterial - PureEndgameMaterial);
}

std::ostream& printBoard(std::ostream& os, const Position& pos) {
  os << "\n +---+---+---+---+---+---+---+---+\n";
  for (int rank = 7; rank >= 0; --rank) {
    for (int file = 0; file < 8; ++file) os << " | " << PieceLetters[pos.pieceOn(makeSquare(file, rank))];
    os << " |\n +---+---+---+---+---+---+---+---+\n";
  }
  // The number format and fill character are set back afterwards because they stay in the stream.
  os << "\nFen: " << pos.toFen() << "\nKey: " << std::hex << std::uppercase << std::setfill('0')
     << std::setw(16) << pos.key() << std::dec << std::nouppercase << std::setfill(' ')
     << "\nCheckers: ";
  for (Square s : squares(pos.checkers())) os << formatSquare(s) << " ";
  return os;
}

void Position::flipColors() {
  std::istringstream in(toFen());
  std::string f, token;
  for (int rank = 0; rank < 8; ++rank) {
    std::getline(in, token, rank < 7 ? '/' : ' ');
    // Inserting each rank at the front turns the board upside down; the first one read ends up
    // last and carries the blank after the board.
    f.insert(0, token + (f.empty() ? " " : "/"));
  }
  in >> token;
  // Written in capitals because the loop below swaps the case of everything, which also exchanges
  // the colours of pieces and castling letters.
  f += token == "w" ? "B " : "W ";
  in >> token;
  f += token + " ";
  for (char& c : f)
    c = std::islower(static_cast<unsigned char>(c))
            ? static_cast<char>(std::toupper(static_cast<unsigned char>(c)))
            : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  in >> token;
  // Mirrors the rank between 3 and 6. It is added after the case swap so that the file letter
  // stays small.
  if (token != "-") token[1] = token[1] == '3' ? '6' : '3';
  f += token;
  std::getline(in, token);
  f += token;
  // Reuses the current record, which loses its link to earlier ones, so moves made before the flip
  // can no longer be unmade.
  setFromFen(f, isChess960, currentState, ownerThread);
}

// ---------------------------------------------------------------------------
// Making and unmaking moves

void Position::castlingDestinations(Color us, Square kingFrom, Square rookFrom, Square& kingTo,
                                    Square& rookTo) const {
  // The order of king and rook decides the side, not the distance, so Chess960 setups work. The
  // destinations are the g and f files or the c and d files.
  bool kingSide = kingFrom < rookFrom;
  kingTo = relativeSquare(us, kingSide ? 6 : 2);
  rookTo = relativeSquare(us, kingSide ? 5 : 3);
}

// Plays a move that must be legal and trusts givesCheck, which should come from moveGivesCheck
// before the move. Works on a local copy of the key and stores it at the end.
void Position::makeMove(Move m, StateRecord& newRecord, bool givesCheck) {
  // The addition itself is not atomic, so one thread alone may make moves here while others read
  // the counter.
  __atomic_store_n(&nodeCount, nodeCount + 1, __ATOMIC_RELAXED);
  Key key = currentState->positionKey ^ ZobristKeys.sideToMove;

  // Copies the members in front of positionKey and no more. Those updated step by step below have
  // to be declared before it, and the later ones must be set in this function.
  std::memcpy(static_cast<void*>(&newRecord), currentState, offsetof(StateRecord, positionKey));
  newRecord.previous = currentState;
  currentState = &newRecord;
  StateRecord& st = newRecord;
  ++pliesPlayed;
  ++st.halfmoveClock;
  ++st.pliesSinceNull;

  Color us = sideToMove, them = us ^ 1;
  Square from = moveFrom(m), to = moveTo(m);
  Piece pc = placement[from];
  Piece captured = moveKind(m) == EnPassantMove ? makePiece(them, Pawn) : placement[to];

  if (moveKind(m) == CastlingMove) {
    Piece rook = makePiece(us, Rook);
    Square rookFrom = to, rookTo, kingTo;
    castlingDestinations(us, from, rookFrom, kingTo, rookTo);
    // Both pieces leave before either is placed, since in Chess960 one may land on the square
    // where the other stood.
    removePiece(pc, from);
    removePiece(rook, rookFrom);
    placement[from] = placement[rookFrom] = NoPiece;
    putPiece(pc, kingTo);
    putPiece(rook, rookTo);
    st.pieceSquareScore += PieceSquareScores[rook][rookTo] - PieceSquareScores[rook][rookFrom];
    key ^= ZobristKeys.pieceSquare[rook][rookFrom] ^ ZobristKeys.pieceSquare[rook][rookTo];
    // From here on the move looks like a plain king move, so the shared key and score updates
    // below apply. The own rook found on the target is no capture.
    to = kingTo;
    captured = NoPiece;
  }

  if (captured) {
    Square capsq = to;
    if (moveKind(m) == EnPassantMove) {
      capsq = to - pawnPush(us);
      // Moving the pawn overwrites its target square, not this one, so it has to be cleared here.
      placement[capsq] = NoPiece;
    }
    if (typeOf(captured) == Pawn)
      st.pawnKey ^= ZobristKeys.pieceSquare[captured][capsq];
    else
      st.nonPawnMaterial[them] -= PieceValues[Middlegame][captured];
    removePiece(captured, capsq);
    key ^= ZobristKeys.pieceSquare[captured][capsq];
    // Runs after removePiece, so the new count is the index of the lost piece: with two knights
    // before, the term for index 1 goes.
    st.materialKey ^= ZobristKeys.pieceSquare[captured][countByPiece[captured]];
    if (ownerThread) prefetchHint(ownerThread->materialTable.entryFor(st.materialKey));
    st.pieceSquareScore -= PieceSquareScores[captured][capsq];
    st.halfmoveClock = 0;
  }

  key ^= ZobristKeys.pieceSquare[pc][from] ^ ZobristKeys.pieceSquare[pc][to];

  if (st.enPassantSquare != NoSquare) {
    key ^= ZobristKeys.enPassantFile[fileOf(st.enPassantSquare)];
    st.enPassantSquare = NoSquare;
  }

  if (st.castlingRights) {
    // Covers a king or rook that moves and a rook captured on its origin square.
    int lost = rightsLostBySquare[from] | rightsLostBySquare[to];
    if (lost) {
      // With all rights and White's king moving, castling[3] is taken out and what remains equals
      // castling[12].
      key ^= ZobristKeys.castling[st.castlingRights & lost];
      st.castlingRights &= ~lost;
    }
  }

  if (moveKind(m) != CastlingMove) movePiece(pc, from, to);

  if (typeOf(pc) == Pawn) {
    // A double push alone gives 16: e2 (12) to e4 (28) does, while e2 to e3 gives 24. The passed
    // square is the mean, 20.
    if ((from ^ to) == 16) {
      Square passed = (from + to) / 2;
      // The square is recorded only if an enemy pawn stands ready to take there, so that otherwise
      // equal positions keep the same key for repetition tests.
      if (LeaperAttacks[makePiece(us, Pawn)][passed] & piecesOf(them, Pawn)) {
        st.enPassantSquare = passed;
        key ^= ZobristKeys.enPassantFile[fileOf(passed)];
      }
    } else if (moveKind(m) == PromotionMove) {
      Piece promotion = makePiece(us, promotionType(m));
      // The pawn has already moved to the last rank and is replaced there. Its terms for that
      // square are cancelled by the general updates around this block, which leaves the loss on
      // the origin square and the gain of the new piece.
      removePiece(pc, to);
      putPiece(promotion, to);
      key ^= ZobristKeys.pieceSquare[pc][to] ^ ZobristKeys.pieceSquare[promotion][to];
      st.pawnKey ^= ZobristKeys.pieceSquare[pc][to];
      st.materialKey ^= ZobristKeys.pieceSquare[promotion][countByPiece[promotion] - 1] ^
                        ZobristKeys.pieceSquare[pc][countByPiece[pc]];
      st.pieceSquareScore += PieceSquareScores[promotion][to] - PieceSquareScores[pc][to];
      st.nonPawnMaterial[us] += PieceValues[Middlegame][promotion];
    }
    st.pawnKey ^= ZobristKeys.pieceSquare[pc][from] ^ ZobristKeys.pieceSquare[pc][to];
    if (ownerThread) prefetchHint(ownerThread->pawnTable.entryFor(st.pawnKey));
    st.halfmoveClock = 0;
  }

  st.pieceSquareScore += PieceSquareScores[pc][to] - PieceSquareScores[pc][from];
  st.positionKey = key;
  st.capturedPiece = captured;
  // Needs the final board, so it comes after all piece changes. If givesCheck is wrongly false,
  // the opponent's check goes unnoticed.
  st.checkers = givesCheck ? attackersOf(kingSquare(them), pieces()) & piecesOf(us) : 0;
  sideToMove = them;
  updateCheckInfo(st);
}

// Must get the move made last. Keys, scores and rights come back with the previous record, so only
// board and lists are restored. Pieces that were taken off are appended to their lists, so the
// list order can differ from before the move.
void Position::unmakeMove(Move m) {
  sideToMove ^= 1;
  Color us = sideToMove;
  Square from = moveFrom(m), to = moveTo(m);
  Piece pc = placement[to];

  // Turns the promoted piece back into a pawn first, so that the common step moves the right
  // piece.
  if (moveKind(m) == PromotionMove) {
    removePiece(pc, to);
    putPiece(makePiece(us, Pawn), to);
    pc = makePiece(us, Pawn);
  }

  if (moveKind(m) == CastlingMove) {
    Square rookFrom = to, rookTo, kingTo;
    castlingDestinations(us, from, rookFrom, kingTo, rookTo);
    Piece king = makePiece(us, King), rook = makePiece(us, Rook);
    removePiece(king, kingTo);
    removePiece(rook, rookTo);
    placement[kingTo] = placement[rookTo] = NoPiece;
    putPiece(king, from);
    putPiece(rook, rookFrom);
  } else {
    // Frees the target square before the captured piece returns to it.
    movePiece(pc, to, from);
    if (Piece captured = currentState->capturedPiece) {
      Square capsq = moveKind(m) == EnPassantMove ? to - pawnPush(us) : to;
      putPiece(captured, capsq);
    }
  }
  currentState = currentState->previous;
  --pliesPlayed;
}

// Copies the whole record, checkers included, and does not recompute them, so the side to move
// must not be in check. pliesPlayed does not change.
void Position::makeNullMove(StateRecord& newRecord) {
  std::memcpy(static_cast<void*>(&newRecord), currentState, sizeof(StateRecord));
  newRecord.previous = currentState;
  currentState = &newRecord;
  if (newRecord.enPassantSquare != NoSquare) {
    newRecord.positionKey ^= ZobristKeys.enPassantFile[fileOf(newRecord.enPassantSquare)];
    newRecord.enPassantSquare = NoSquare;
  }
  newRecord.positionKey ^= ZobristKeys.sideToMove;
  transpositionTable.prefetch(newRecord.positionKey);
  ++newRecord.halfmoveClock;
  // Keeps isDrawn from comparing positions across the null move.
  newRecord.pliesSinceNull = 0;
  sideToMove ^= 1;
  updateCheckInfo(newRecord);
}

void Position::unmakeNullMove() {
  currentState = currentState->previous;
  sideToMove ^= 1;
}

// Leaves out changes to castling rights and the en-passant square and treats each move as a normal
// one, so the result can differ from the key makeMove produces.
Key Position::speculativeKeyAfter(Move m) const {
  Square from = moveFrom(m), to = moveTo(m);
  Piece pc = placement[from], captured = placement[to];
  Key k = currentState->positionKey ^ ZobristKeys.sideToMove;
  if (captured) k ^= ZobristKeys.pieceSquare[captured][to];
  return k ^ ZobristKeys.pieceSquare[pc][to] ^ ZobristKeys.pieceSquare[pc][from];
}

// ---------------------------------------------------------------------------
// Legality, check, exchange and draw tests

bool Position::isLegalMove(Move m) const {
  Color us = sideToMove, them = us ^ 1;
  Square from = moveFrom(m), to = moveTo(m), ksq = kingSquare(us);

  if (moveKind(m) == EnPassantMove) {
    // Two pawns leave one rank at once, which the blockers do not reveal. With a king on a5, pawns
    // on b5 and c5 and an enemy rook on h5, neither pawn is pinned, yet b5 takes c6 exposes the
    // king.
    Square capsq = to - pawnPush(us);
    Bitboard occupancy = (pieces() ^ SquareMask[from] ^ SquareMask[capsq]) | SquareMask[to];
    return !(rookAttacks(ksq, occupancy) & piecesOf(them, Rook, Queen)) &&
           !(bishopAttacks(ksq, occupancy) & piecesOf(them, Bishop, Queen));
  }
  // Castling squares were tested during generation. For other king moves the king still stands in
  // the occupancy, so squares behind it on a checking line must have been excluded by the evasion
  // generator.
  if (typeOf(placement[from]) == King)
    return moveKind(m) == CastlingMove || !(attackersOf(to, pieces()) & piecesOf(them));

  Bitboard pinned = kingBlockers(us) & piecesOf(us);
  // A pinned piece may move as long as it stays on the line through its own king.
  return !(pinned & SquareMask[from]) || (LineThrough[from][to] & SquareMask[ksq]);
}

bool Position::isPseudoLegalMove(Move m) const {
  Color us = sideToMove, them = us ^ 1;
  Square from = moveFrom(m), to = moveTo(m);
  Piece pc = placement[from];

  // Special moves are rare enough to be looked up in the full legal list, so for them the answer
  // is already a legal one.
  if (moveKind(m) != NormalMove) return MoveList(*this).contains(m);

  if (m & 0x3000) return false;
  if (pc == NoPiece || colorOf(pc) != us) return false;
  if (piecesOf(us) & SquareMask[to]) return false;

  if (typeOf(pc) == Pawn) {
    // Reaching the last rank requires a promotion move, so a normal one is refused.
    if (relativeRank(us, to) == 7) return false;
    bool capture = (LeaperAttacks[pc][from] & piecesOf(them) & SquareMask[to]);
    bool push = to == from + pawnPush(us) && isEmpty(to);
    bool doublePush = to == from + 2 * pawnPush(us) && relativeRank(us, from) == 1 &&
                      isEmpty(to) && isEmpty(to - pawnPush(us));
    if (!capture && !push && !doublePush) return false;
  } else if (!(pieceAttacks(pc, from, pieces()) & SquareMask[to])) {
    return false;
  }

  if (Bitboard ch = checkers()) {
    // The king is lifted from the board so that a slider also covers the square behind it.
    if (typeOf(pc) == King)
      return !(attackersOf(to, pieces() ^ SquareMask[from]) & piecesOf(them));
    if (moreThanOne(ch)) return false;
    Square checker = lowestSquare(ch);
    // Matches the evasion generator: another piece must take the single checker or step between.
    // Pins are left to isLegalMove.
    return to == checker || (SquaresBetween[checker][kingSquare(us)] & SquareMask[to]);
  }
  return true;
}

// Must be asked before the move is made, as it reads the current record. Direct and discovered
// checks are settled first with stored sets, then the special moves that change more than one
// square.
bool Position::moveGivesCheck(Move m) const {
  Color us = sideToMove, them = us ^ 1;
  Square from = moveFrom(m), to = moveTo(m), eksq = kingSquare(them);

  if (checkingSquares(typeOf(placement[from])) & SquareMask[to]) return true;
  if ((kingBlockers(them) & piecesOf(us) & SquareMask[from]) &&
      !(LineThrough[from][to] & SquareMask[eksq]))
    return true;

  switch (moveKind(m)) {
    case NormalMove:
      return false;
    case PromotionMove:
      // The pawn's old square is emptied because the new piece may look through it: after e7 to
      // e8, a rook there reaches a king on e5.
      return pieceAttacks(makePiece(us, promotionType(m)), to, pieces() ^ SquareMask[from]) &
             SquareMask[eksq];
    case EnPassantMove: {
      // The captured pawn stands on the target's file and the mover's rank. Removing both pawns
      // can open a line that neither blocked alone.
      Square capsq = makeSquare(fileOf(to), rankOf(from));
      Bitboard b = (pieces() ^ SquareMask[from] ^ SquareMask[capsq]) | SquareMask[to];
      return (rookAttacks(eksq, b) & piecesOf(us, Rook, Queen)) ||
             (bishopAttacks(eksq, b) & piecesOf(us, Bishop, Queen));
    }
    default: {
      Square kingTo, rookTo;
      castlingDestinations(us, from, to, kingTo, rookTo);
      if (!(EmptyBoardAttacks[Rook][rookTo] & SquareMask[eksq])) return false;
      // Both origin squares are cleared before the destinations are set, which stays right when
      // they overlap.
      Bitboard occupancy = (pieces() ^ SquareMask[from] ^ SquareMask[to]) | SquareMask[rookTo] |
                           SquareMask[kingTo];
      return rookAttacks(rookTo, occupancy) & SquareMask[eksq];
    }
  }
}

// Tells whether the captures on the target square, made with the cheapest piece each time, leave
// the mover at least threshold ahead. With pawn 1 and rook 5, a rook taking a defended pawn at
// threshold 0 starts at 1 - 5 = -4; the pawn that retakes raises it to -3, still below 0, so the
// answer is false.
bool Position::seeAtLeast(Move m, Value threshold) const {
  if (moveKind(m) == CastlingMove) return threshold <= 0;

  Square from = moveFrom(m), to = moveTo(m);
  Color mover = colorOf(placement[from]);
  Value value = PieceValues[Middlegame][placement[to]];
  Square capsq = NoSquare;
  if (moveKind(m) == EnPassantMove) {
    value = PieceValues[Middlegame][Pawn];
    capsq = to - pawnPush(mover);
  }
  if (value < threshold) return false;
  // A legal king capture cannot be answered on that square, so the gain stands.
  if (typeOf(placement[from]) == King) return true;

  Value balance = value - PieceValues[Middlegame][typeOf(placement[from])];
  // The result holds even if the moving piece is lost for nothing.
  if (balance >= threshold) return true;

  Bitboard occupancy = pieces() ^ SquareMask[from] ^ SquareMask[to];
  if (capsq != NoSquare) occupancy ^= SquareMask[capsq];
  Bitboard attackers = attackersOf(to, occupancy) & occupancy;
  Color stm = mover ^ 1;
  // The answer if the side to move stops capturing now; it flips with each capture.
  bool flag = true;

  while (true) {
    Bitboard own = attackers & piecesOf(stm);
    // Pinned pieces stay out while all pinners are on the board; once one has joined the exchange,
    // they may take part.
    if (!(kingPinners(stm) & ~occupancy)) own &= ~kingBlockers(stm);
    if (!own) return flag;

    PieceType chosen = King;
    for (PieceType pt = Pawn; pt <= Queen; ++pt)
      if (Bitboard b = own & pieces(pt)) {
        chosen = pt;
        occupancy ^= b & -b;
        // Removing a piece can uncover a slider behind it, on diagonals for a pawn, bishop or
        // queen and on straight lines for a rook or queen. The mask below drops pieces already
        // used, which the new lookup would find again.
        if (pt == Pawn || pt == Bishop || pt == Queen)
          attackers |= bishopAttacks(to, occupancy) & pieces(Bishop, Queen);
        if (pt == Rook || pt == Queen) attackers |= rookAttacks(to, occupancy) & pieces(Rook, Queen);
        attackers &= occupancy;
        break;
      }
    // The king may take last, and not while the other side still attacks the square.
    if (chosen == King) return (attackers & piecesOf(stm ^ 1)) ? flag : !flag;

    balance += flag ? PieceValues[Middlegame][chosen] : -PieceValues[Middlegame][chosen];
    flag = !flag;
    // Ends early when winning the capturing piece would not help the opponent's side of the
    // comparison enough, so further captures cannot change the answer.
    if (flag == (balance >= threshold)) return flag;
    stm ^= 1;
  }
}

bool Position::isDrawn() const {
  const StateRecord* st = currentState;
  // A hundred plies without capture or pawn move draw the game unless the last one gave checkmate,
  // hence the search for a legal move when in check.
  if (st->halfmoveClock > 99 && (!st->checkers || MoveList(*this).size())) return true;
  // A position cannot repeat across a capture or pawn move. pliesSinceNull starts at 0 in
  // setFromFen, so a large clock from FEN text does not lead the walk past the first record.
  int end = std::min(st->halfmoveClock, st->pliesSinceNull);
  if (end < 2) return false;
  const StateRecord* back = st->previous->previous;
  // Steps by two because the same side must be to move; one earlier occurrence is enough.
  for (int distance = 2; distance <= end; distance += 2) {
    if (back->positionKey == st->positionKey) return true;
    // Moves back only when another comparison follows, so it does not read beyond the start of the
    // chain.
    if (distance + 2 <= end) back = back->previous->previous;
  }
  return false;
}

}  // namespace brinewolf
