// Random games that favour the special moves. At every position along them the
// incremental state must equal the state recomputed from the board, the
// generators must agree with each other and with a plain reference generator,
// every legal move must make and unmake cleanly, and FEN text and colour flips
// must give the position back.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "board/movegen.h"
#include "board/random.h"
#include "tests/board_checks.h"
#include "tests/engine_setup.h"
#include "uci/notation.h"

namespace brinewolf::test {
namespace {

struct Coverage {
  int kingSideCastles = 0, queenSideCastles = 0, enPassants = 0, castlingRookCaptures = 0;
  int promotions[4] = {};  // by promoted type - knight
  int nullMoves = 0, checks = 0, evasions = 0;
};

std::string difference(const std::vector<Move>& have, const std::vector<Move>& want,
                       bool chess960) {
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
  ScoredMove list[MoveListCapacity];
  return sorted(list, generate<Kind>(pos, list));
}

bool hasDuplicates(const std::vector<Move>& sortedMoves) {
  return std::adjacent_find(sortedMoves.begin(), sortedMoves.end()) != sortedMoves.end();
}

// The generator kinds against each other and against the reference.
std::string listFaults(const Position& pos) {
  std::ostringstream out;
  const bool c960 = pos.chess960();
  const std::vector<Move> legal = generated<GenerationKind::Legal>(pos);
  const std::vector<Move> reference = referenceLegalMoves(pos);
  if (hasDuplicates(legal)) out << "Legal repeats a move; ";
  if (legal != reference) out << "Legal vs reference: " << difference(legal, reference, c960) << "; ";

  auto filtered = [&](std::vector<Move> moves) {
    std::erase_if(moves, [&](Move m) { return !pos.isLegalMove(m); });
    return moves;
  };
  if (pos.checkers()) {
    std::vector<Move> evasions = filtered(generated<GenerationKind::Evasions>(pos));
    if (evasions != legal) out << "Evasions filtered: " << difference(evasions, legal, c960) << "; ";
    return out.str();
  }

  const std::vector<Move> captures = generated<GenerationKind::Captures>(pos);
  const std::vector<Move> quiets = generated<GenerationKind::Quiets>(pos);
  const std::vector<Move> all = generated<GenerationKind::AllPseudoLegal>(pos);
  std::vector<Move> both;
  std::merge(captures.begin(), captures.end(), quiets.begin(), quiets.end(),
             std::back_inserter(both));
  if (both != all) out << "Captures + Quiets vs AllPseudoLegal: " << difference(both, all, c960) << "; ";
  if (filtered(all) != legal) out << "AllPseudoLegal filtered differs from Legal; ";

  // QuietChecks holds the quiet moves that give check, except king steps onto
  // a queen line of the enemy king, rook and bishop promotions, and knight
  // promotions whose knight does not attack the king itself.
  const Square eksq = pos.kingSquare(pos.side() ^ 1);
  std::vector<Move> expected;
  for (Move m : quiets) {
    if (!pos.moveGivesCheck(m)) continue;
    if (moveKind(m) == PromotionMove &&
        (promotionType(m) != Knight || !(LeaperAttacks[WhiteKnight][moveTo(m)] & SquareMask[eksq])))
      continue;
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
  const Position before = pos;
  const StateRecord* record = pos.state();
  for (const ScoredMove& sm : MoveList(pos)) {
    const Move m = sm.move;
    const bool givesCheck = pos.moveGivesCheck(m);
    const bool resets = pos.isCapture(m) || typeOf(pos.pieceOn(moveFrom(m))) == Pawn;
    const Piece captured = moveKind(m) == EnPassantMove  ? makePiece(pos.side() ^ 1, Pawn)
                           : moveKind(m) == CastlingMove ? NoPiece
                                                         : pos.pieceOn(moveTo(m));
    const Key speculative = pos.speculativeKeyAfter(m);

    StateRecord st;
    pos.makeMove(m, st, givesCheck);
    std::string fault = PositionInspector::boardFault(pos) + stateFault(pos);
    const bool inCheck = pos.attackersOf(pos.kingSquare(pos.side()), pos.pieces()) &
                         pos.piecesOf(pos.side() ^ 1);
    if (givesCheck != inCheck) fault += "moveGivesCheck wrong; ";
    if (st.previous != record || st.capturedPiece != captured) fault += "previous/captured; ";
    if (st.halfmoveClock != (resets ? 0 : record->halfmoveClock + 1) ||
        st.pliesSinceNull != record->pliesSinceNull + 1)
      fault += "counters; ";
    if (moveKind(m) == NormalMove && record->enPassantSquare == NoSquare &&
        st.enPassantSquare == NoSquare && st.castlingRights == record->castlingRights &&
        speculative != st.positionKey)
      fault += "speculativeKeyAfter differs; ";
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
  Game copy(fen, pos.chess960());
  if (copy.pos.key() != pos.key() || copy.pos.toFen() != fen) out << "FEN round trip; ";

  copy.pos.flipColors();
  Position& flipped = copy.pos;
  std::string fault = PositionInspector::boardFault(flipped) + stateFault(flipped);
  if (!fault.empty()) out << "flipped: " << fault;
  if (flipped.pieceSquareScore() != -pos.pieceSquareScore() ||
      flipped.nonPawnMaterial(White) != pos.nonPawnMaterial(Black) ||
      flipped.nonPawnMaterial(Black) != pos.nonPawnMaterial(White) ||
      MoveList(flipped).size() != MoveList(pos).size() ||
      bitCount(flipped.checkers()) != bitCount(pos.checkers()))
    out << "flipped position is not the mirror; ";
  flipped.flipColors();
  if (flipped.toFen() != fen || flipped.key() != pos.key()) out << "flip twice: " << flipped.toFen() << "; ";
  return out.str();
}

bool checkNode(Position& pos, const std::string& line) {
  std::string fault = PositionInspector::boardFault(pos) + stateFault(pos);
  if (fault.empty()) fault = listFaults(pos);
  if (fault.empty()) fault = moveFaults(pos);
  if (fault.empty()) fault = textFaults(pos);
  if (fault.empty()) return true;
  ADD_FAILURE() << pos.toFen() << " after" << line << "\n  " << fault;
  return false;
}

bool isCastlingRookCapture(const Position& pos, Move m) {
  Color them = pos.side() ^ 1;
  for (int right = 1; right < 16; right <<= 1) {
    bool theirs = them == White ? right <= WhiteQueenSide : right >= BlackKingSide;
    if (theirs && pos.canCastle(right) && moveKind(m) != CastlingMove &&
        pos.castlingRook(right) == moveTo(m))
      return true;
  }
  return false;
}

// A legal move, drawn with weights that make the special moves common.
Move chooseMove(const Position& pos, const MoveList& legal, RandomGenerator& rng) {
  auto weight = [&](Move m) -> uint64_t {
    if (moveKind(m) == CastlingMove || moveKind(m) == EnPassantMove) return 60;
    if (isCastlingRookCapture(pos, m)) return 60;
    if (moveKind(m) == PromotionMove) return 15;
    if (pos.isCapture(m)) return 4;
    return 1;
  };
  uint64_t sum = 0;
  for (const ScoredMove& sm : legal) sum += weight(sm.move);
  uint64_t pick = rng.next() % sum;
  for (const ScoredMove& sm : legal) {
    if (pick < weight(sm.move)) return sm.move;
    pick -= weight(sm.move);
  }
  return legal.begin()->move;
}

void tally(const Position& pos, Move m, Coverage& coverage) {
  if (moveKind(m) == CastlingMove) ++(moveTo(m) > moveFrom(m) ? coverage.kingSideCastles
                                                               : coverage.queenSideCastles);
  if (moveKind(m) == EnPassantMove) ++coverage.enPassants;
  if (moveKind(m) == PromotionMove) ++coverage.promotions[promotionType(m) - Knight];
  if (isCastlingRookCapture(pos, m)) ++coverage.castlingRookCaptures;
  if (pos.moveGivesCheck(m)) ++coverage.checks;
  if (pos.checkers()) ++coverage.evasions;
}

// Plays random games from a position, checking every position reached, then
// takes every move back.
void walk(const std::string& fen, bool chess960, uint64_t seed, Coverage& coverage) {
  const int games = BRINEWOLF_DEEP_TESTS ? 12 : 3, plies = 80;
  RandomGenerator rng(seed);
  for (int g = 0; g < games; ++g) {
    Game game(fen, chess960);
    Position& pos = game.pos;
    const std::string startFen = pos.toFen();
    const Key startKey = pos.key();
    std::vector<Move> line;
    std::string lineText;
    for (int ply = 0; ply < plies; ++ply) {
      if (!checkNode(pos, lineText)) return;
      MoveList legal(pos);
      if (!legal.size()) break;
      if (!pos.checkers() && rng.next() % 10 == 0 && (line.empty() || line.back() != NullMove)) {
        pos.makeNullMove(game.states.emplace_back());
        line.push_back(NullMove);
        lineText += " 0000";
        ++coverage.nullMoves;
        continue;
      }
      Move m = chooseMove(pos, legal, rng);
      tally(pos, m, coverage);
      lineText += ' ';
      lineText += formatMove(m, chess960);
      pos.makeMove(m, game.states.emplace_back(), pos.moveGivesCheck(m));
      line.push_back(m);
    }
    for (auto m = line.rbegin(); m != line.rend(); ++m)
      if (*m == NullMove)
        pos.unmakeNullMove();
      else
        pos.unmakeMove(*m);
    EXPECT_EQ(pos.toFen(), startFen);
    EXPECT_EQ(pos.key(), startKey);
    EXPECT_EQ(pos.state(), &game.states.front());
  }
}

const char* const StandardStarts[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r3k2r/1b4b1/8/8/8/8/1B4B1/R3K2R w KQkq - 0 1",
    "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1",
    "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "rnbqkbnr/pp1p1ppp/8/2pPp3/8/8/PPP1PPPP/RNBQKBNR w KQkq c6 0 3",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "4k3/pppppppp/8/8/8/8/PPPPPPPP/4K3 w - - 0 1",
    // Castling rooks off their usual squares, as FEN text may give them.
    "1r2k2r/8/8/8/8/8/8/RK5R w Qk - 0 1",
};

std::vector<std::string> chess960Starts() {
  std::vector<std::string> fens = {"1r2k1r1/8/8/8/8/8/8/1R3KR1 w GBgb - 0 1",
                                   "rk5r/8/8/8/8/8/8/RK5R w HAha - 0 1"};
  std::ifstream in(std::string(BRINEWOLF_DATA_DIR) + "/perft-chess960.epd");
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) fens.push_back(line.substr(0, line.find(" ;")));
  return fens;
}

TEST(StateWalk, StandardGamesKeepEveryIncrementalField) {
  Coverage coverage;
  uint64_t seed = 1;
  for (const char* fen : StandardStarts) walk(fen, false, seed++, coverage);
  printf("DBG %d %d %d %d [%d %d %d %d] %d %d %d\n", coverage.kingSideCastles, coverage.queenSideCastles, coverage.enPassants, coverage.castlingRookCaptures, coverage.promotions[0], coverage.promotions[1], coverage.promotions[2], coverage.promotions[3], coverage.nullMoves, coverage.checks, coverage.evasions);
  EXPECT_GT(coverage.kingSideCastles, 0);
  EXPECT_GT(coverage.queenSideCastles, 0);
  EXPECT_GT(coverage.enPassants, 0);
  EXPECT_GT(coverage.castlingRookCaptures, 0);
  for (int n : coverage.promotions) EXPECT_GT(n, 0);
  EXPECT_GT(coverage.nullMoves, 0);
  EXPECT_GT(coverage.checks, 0);
  EXPECT_GT(coverage.evasions, 0);
}

TEST(StateWalk, Chess960GamesKeepEveryIncrementalField) {
  Coverage coverage;
  uint64_t seed = 100;
  for (const std::string& fen : chess960Starts()) walk(fen, true, seed++, coverage);
  EXPECT_GT(coverage.kingSideCastles, 0);
  EXPECT_GT(coverage.queenSideCastles, 0);
  EXPECT_GT(coverage.castlingRookCaptures, 0);
  EXPECT_GT(coverage.nullMoves, 0);
  printf("DBG %d %d %d %d [%d %d %d %d] %d %d %d\n", coverage.kingSideCastles, coverage.queenSideCastles, coverage.enPassants, coverage.castlingRookCaptures, coverage.promotions[0], coverage.promotions[1], coverage.promotions[2], coverage.promotions[3], coverage.nullMoves, coverage.checks, coverage.evasions);
}

}  // namespace
}  // namespace brinewolf::test
