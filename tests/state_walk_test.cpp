// Random games that favour the special moves. At every position along them the
// incremental state must equal the state recomputed from the board, the
// generators must agree with each other and with a plain reference generator,
// every legal move must make and unmake cleanly, and FEN text and colour flips
// must give the position back.
#include <gtest/gtest.h>

#include <fstream>

#include "board/movegen.h"
#include "board/random.h"
#include "tests/board_checks.h"
#include "tests/engine_setup.h"
#include "uci/notation.h"

namespace brinewolf::test {
namespace {

// Counts the special events met over the walks of one test. The tests end by expecting counts
// above zero, so a run whose random games never castled, for example, fails instead of passing
// without having tried it.
struct Coverage {
  int kingSideCastles = 0, queenSideCastles = 0, enPassants = 0, castlingRookCaptures = 0;
  int promotions[4] = {};  // by promoted type - knight
  int nullMoves = 0, checks = 0, evasions = 0;
};

// ADD_FAILURE records the failure without leaving the function, so the false result is what tells
// walk() to stop.
bool checkNode(Position& pos, const std::string& line) {
  std::string fault = nodeFaults(pos);
  if (fault.empty()) return true;
  ADD_FAILURE() << pos.toFen() << " after" << line << "\n  " << fault;
  return false;
}

// Needs the position before m is made: the side to move is then the capturing side, and the other
// side still holds its rights.
bool isCastlingRookCapture(const Position& pos, Move m) {
  Color them = pos.side() ^ 1;
  for (int right = 1; right < 16; right <<= 1) {
    // The loop visits the bits 1, 2, 4 and 8, and White's rights lie below Black's, so one
    // comparison finds the owner.
    bool theirs = them == White ? right <= WhiteQueenSide : right >= BlackKingSide;
    if (theirs && pos.canCastle(right) && moveKind(m) != CastlingMove &&
        pos.castlingRook(right) == moveTo(m))
      return true;
  }
  return false;
}

// A legal move, drawn with weights that make the special moves common.
Move chooseMove(const Position& pos, const MoveList& legal, RandomGenerator& rng) {
  // The order of the tests matters: a promotion that takes a castling rook weighs 60, not 15. One
  // castling move among 30 plain quiet moves is drawn with chance 60 in 90.
  auto weight = [&](Move m) -> uint64_t {
    if (moveKind(m) == CastlingMove || moveKind(m) == EnPassantMove) return 60;
    if (isCastlingRookCapture(pos, m)) return 60;
    if (moveKind(m) == PromotionMove) return 15;
    if (pos.isCapture(m)) return 4;
    return 1;
  };
  uint64_t sum = 0;
  for (const ScoredMove& sm : legal) sum += weight(sm.move);
  // Each move weighs at least 1, so sum is above zero unless the list is empty, which walk() rules
  // out first.
  uint64_t pick = rng.next() % sum;
  for (const ScoredMove& sm : legal) {
    // With weights 1, 4 and 60 and a pick of 3, the first move is passed and leaves 2, which is
    // below 4, so the second is taken.
    if (pick < weight(sm.move)) return sm.move;
    pick -= weight(sm.move);
  }
  return legal.begin()->move;
}

// Must run before the move is made, since the check, evasion and rook capture tests read the
// position it is played from.
void tally(const Position& pos, Move m, Coverage& coverage) {
  if (moveKind(m) == CastlingMove)
    ++(moveTo(m) > moveFrom(m) ? coverage.kingSideCastles : coverage.queenSideCastles);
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
  // One generator serves all the games of a walk, so its state carries over from game to game,
  // while the fixed seed lets a failing line be replayed.
  RandomGenerator rng(seed);
  for (int g = 0; g < games; ++g) {
    Game game(fen, chess960);
    Position& pos = game.pos;
    const std::string startFen = pos.toFen();
    const Key startKey = pos.key();
    std::vector<Move> line;
    std::string lineText;
    for (int ply = 0; ply < plies; ++ply) {
      // Leaves the whole walk, not just this game, because nothing after a faulty position can be
      // relied on.
      if (!checkNode(pos, lineText)) return;
      MoveList legal(pos);
      if (!legal.size()) break;
      // Passing while in check would leave the king to be captured, and two null moves in a row
      // are ruled out. Otherwise about one ply in ten passes.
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
      // The check test is an argument, so it still sees the position before the move. Each move
      // gets its own new state record.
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
    "1r2k2r/8/8/8/8/8/8/1R2K1R1 w KQkq - 0 1",
};

std::vector<std::string> chess960Starts() {
  // The castling letters name the files of the rooks: GB means the white rooks on g1 and b1.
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
  // Seeds follow the list order, so a start inserted in the middle changes the games of those
  // after it.
  for (const char* fen : StandardStarts) walk(fen, false, seed++, coverage);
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
}

}  // namespace
}  // namespace brinewolf::test
