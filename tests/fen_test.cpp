// FEN text in and out: what is accepted and how it reads, what is refused
// (leaving the previous position as it was), and random mutations of valid
// text, whose accepted forms must be sound positions.
#include <gtest/gtest.h>

#include <cstring>
#include <iomanip>
#include <set>
#include <sstream>

#include "board/movegen.h"
#include "board/perft.h"
#include "board/random.h"
#include "tests/board_checks.h"
#include "tests/engine_setup.h"
#include "uci/notation.h"

namespace brinewolf::test {
namespace {

const char* const StartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// A record filled with a pattern, to see that refused text writes nothing.
struct MarkedRecord {
  StateRecord record;
  MarkedRecord() { std::memset(static_cast<void*>(&record), 0xA5, sizeof record); }
  bool untouched() const {
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&record);
    for (size_t i = 0; i < sizeof record; ++i)
      if (bytes[i] != 0xA5) return false;
    return true;
  }
};

TEST(FenText, RefusesTextThatIsNoPlayablePosition) {
  const std::string hostile[] = {
      "",
      "   ",
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR",   // ends after the board
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR ",  // no side to move
      "rnbqkbnr/pppp",
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN w KQkq - 0 1",     // short last rank
      "rnbqkbnr/pppppppp/7/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",    // short rank
      "rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",    // digit 9
      "rnbqkbnr/pppppppp/08/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",   // digit 0
      "rnbqkbnr/ppppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",   // nine on a rank
      "rnbqkbnr/pppppppp/44/8/8/8/PPPPPPPP/RNBQKBNR1 w KQkq - 0 1",  // runs off h1
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/ w KQkq - 0 1",   // '/' after rank 1
      "rnbqkbnr/pppppppp/8/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",  // nine ranks
      "rnbqkbnr/pppppppp/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",      // seven ranks
      "rnbqkbnr//pppppppp/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
      "//////// w - - 0 1",
      "88888888/8/8/8/8/8/8/4K2k w - - 0 1",
      "4k3/8/8/8/8/8/8/4K2X w - - 0 1",  // unknown letters
      "4k3/8/8/8/8/8/8/4K2x w - - 0 1",
      "4k3/8/8/8/8/8/8/4K2- w - - 0 1",
      "4k3/8/8/8/8/8/8/4K1 1 w - - 0 1",
      std::string("4k3/8/8/8/8/8/8/4K2") + '\0' + " w - - 0 1",
      "4k3/8/8/8/8/8/8/8 w - - 0 1",  // kings missing or doubled
      "8/8/8/8/8/8/8/4K3 w - - 0 1",
      "4k3/8/8/8/8/8/8/K3K3 w - - 0 1",
      "4k2k/8/8/8/8/8/8/4K3 w - - 0 1",
      "QQQQQQQQ/QQQQQQQQ/Q7/8/8/8/8/4K2k w - - 0 1",  // more than a piece list holds
      "NNNNNNNN/NNNNNNNN/NNNNNNNN/NNNNNNNN/NNNNNNNN/NNNNNNNN/NNNNNNNN/NNNK3k w - - 0 1",
      "4k3/8/8/8/8/8/PPPPPPPP/QQ2K3 w - - 0 1",  // nine pawns and promoted pieces
      "4k3/8/8/8/8/PPPPPPPP/8/NNN1K3 w - - 0 1",
      "rrrk4/pppppppp/8/8/8/8/8/4K3 b - - 0 1",
      "P3k3/8/8/8/8/8/8/4K3 w - - 0 1",  // pawns on the first or last rank
      "4k3/8/8/8/8/8/8/p3K3 w - - 0 1",
      "4k3/8/8/8/8/8/8/P3K3 w - - 0 1",
      "3pk3/8/8/8/8/8/8/4K3 b - - 0 1",
      "4k3/8/8/8/8/8/8/4R1K1 w - - 0 1",  // the side not to move in check
      "4k3/8/8/8/8/8/8/4r1K1 b - - 0 1",
      "8/8/8/3kK3/8/8/8/8 w - - 0 1",
      "4k3/8/8/8/8/8/8/4K3 w K - 0 1",  // castling rights without their rook
      "4k3/8/8/8/8/8/8/4K3 w Q - 0 1",
      "4k3/8/8/8/8/8/8/4K3 w k - 0 1",
      "4k3/8/8/8/8/8/8/4KB1r w K - 0 1",
      "4k3/8/8/8/8/8/8/R3K3 w K - 0 1",
      "4k3/8/8/8/8/8/8/4K2R w Q - 0 1",
      "4k3/8/8/8/8/8/8/4K2R w G - 0 1",
      "4k3/8/8/8/8/8/8/4K2R w E - 0 1",
      "4k3/8/8/8/8/8/8/4K2R w h - 0 1",
      "4k3/8/8/8/8/8/8/4K2R w KK - 0 1",  // a right twice
      "4k3/8/8/8/8/8/8/4K2R w KH - 0 1",
      "4k3/8/8/8/8/8/8/4K1RR w KG - 0 1",
      "4k3/8/8/8/8/8/8/4K2R w KX - 0 1",  // unknown castling letters
      "4k3/8/8/8/8/8/8/4K2R w K1 - 0 1",
      "4k3/8/8/8/8/8/8/4K3 w - e9 0 1",  // malformed en-passant squares
      "4k3/8/8/8/8/8/8/4K3 w - i6 0 1",
      "4k3/8/8/8/8/8/8/4K3 w - e 0 1",
      "4k3/8/8/8/8/8/8/4K3 w - e66 0 1",
      "4k3/8/8/8/8/8/8/4K3 w - E6 0 1",
      "4k3/8/8/8/8/8/8/4K3 w - - -1 1",  // absurd counters
      "4k3/8/8/8/8/8/8/4K3 w - - 0 -1",
      "4k3/8/8/8/8/8/8/4K3 w - - 1000000000 1",
      "4k3/8/8/8/8/8/8/4K3 w - - 0 1000000000",
      "4k3/8/8/8/8/8/8/4K3 w - - 99999999999999999999 1",
      "4k3/8/8/8/8/8/8/4K3 w - - 0 99999999999999999999",
      "4k3/8/8/8/8/8/8/4K3 w - - 0x1 1",
      "4k3/8/8/8/8/8/8/4K3 w - - 5a 1",
      "4k3/8/8/8/8/8/8/4K3 w - - 0 1.5",
      "4k3/8/8/8/8/8/8/4K3 w - - +3 1",
      "4k3/8/8/8/8/8/8/4K3 w - - - 1",
      "4k3/8/8/8/8/8/8/4K3 white - - 0 1",  // side to move as a word
      "4k3/8/8/8/8/8/8/4K3 wb - - 0 1",
      std::string(100000, '/'),
      std::string(5000, '8') + " w - - 0 1",
      std::string(5000, 'K') + " w - - 0 1",
  };
  for (bool chess960 : {false, true})
    for (const std::string& fen : hostile) {
      Game game("r3k2r/8/8/3pP3/8/8/8/R3K2R w KQkq d6 4 30");
      const std::string before = game.pos.toFen();
      const Key key = game.pos.key();
      MarkedRecord other;
      EXPECT_FALSE(game.pos.setFromFen(fen, chess960, &other.record, nullptr)) << fen;
      EXPECT_TRUE(other.untouched()) << fen;
      // The record in use may be the one offered, as the colour flip does.
      EXPECT_FALSE(game.pos.setFromFen(fen, chess960, &game.states.back(), nullptr)) << fen;
      EXPECT_EQ(game.pos.toFen(), before) << fen;
      EXPECT_EQ(game.pos.key(), key) << fen;
      EXPECT_EQ(game.pos.state(), &game.states.back());
      EXPECT_EQ(stateFault(game.pos), "");
    }
}

TEST(FenText, AcceptedFieldsReadAsDocumented) {
  struct Case {
    const char* fen;
    bool chess960;
    const char* written;
    int ply;
  };
  const Case cases[] = {
      {StartFen, false, StartFen, 0},
      {"4k3/8/8/8/8/8/8/4K3 b", false, "4k3/8/8/8/8/8/8/4K3 b - - 0 1", 1},
      // 'w' is white, any other single letter black.
      {"4k3/8/8/8/8/8/8/4K3 W - - 0 1", false, "4k3/8/8/8/8/8/8/4K3 b - - 0 1", 1},
      {"4k3/8/8/8/8/8/8/4K3 x - - 3 7", false, "4k3/8/8/8/8/8/8/4K3 b - - 3 7", 13},
      {"8/8/8/8/8/8/8/K6k b - - 0 40", false, "8/8/8/8/8/8/8/K6k b - - 0 40", 79},
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 0", false, "4k3/8/8/8/8/8/8/4K3 w - - 0 1", 0},
      {"4k3/8/8/8/8/8/8/4K3 b - - 0 0", false, "4k3/8/8/8/8/8/8/4K3 b - - 0 1", 1},
      {"4k3/8/8/8/8/8/8/4K3 w - - 999999999 999999999", false,
       "4k3/8/8/8/8/8/8/4K3 w - - 999999999 999999999", 1999999996},
      {"4k3/8/8/8/8/8/8/4K3 w", false, "4k3/8/8/8/8/8/8/4K3 w - - 0 1", 0},
      {"4k3/8/8/8/8/8/8/4K3 w - - 7", false, "4k3/8/8/8/8/8/8/4K3 w - - 7 1", 0},
      {"  4k3/8/8/8/8/8/8/4K3   w  -  -  0  1 trailing words", false,
       "4k3/8/8/8/8/8/8/4K3 w - - 0 1", 0},
      {"r3k2r/8/8/8/8/8/8/R3K2R w qkQK - 0 1", false, "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 0},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", true, "r3k2r/8/8/8/8/8/8/R3K2R w HAha - 0 1", 0},
      {"r3k2r/8/8/8/8/8/8/R3K2R w HAha - 0 1", false, "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 0},
      // King on b1, rooks on a1 and g1: KQ and GA name the same rights.
      {"4k3/8/8/8/8/8/8/RK4R1 w KQ - 0 1", true, "4k3/8/8/8/8/8/8/RK4R1 w GA - 0 1", 0},
      {"4k3/8/8/8/8/8/8/RK4R1 w GA - 0 1", true, "4k3/8/8/8/8/8/8/RK4R1 w GA - 0 1", 0},
      // K takes the outermost rook, a file letter the rook it names.
      {"4k3/8/8/8/8/8/8/4K1RR w K - 0 1", true, "4k3/8/8/8/8/8/8/4K1RR w H - 0 1", 0},
      {"4k3/8/8/8/8/8/8/4K1RR w G - 0 1", true, "4k3/8/8/8/8/8/8/4K1RR w G - 0 1", 0},
      {"rk6/8/8/8/8/8/8/4K3 w a - 0 1", true, "rk6/8/8/8/8/8/8/4K3 w a - 0 1", 0},
      // A standard game keeps the file letter of an inner rook, so that the
      // text reads back as the same position.
      {"1r2k1r1/8/8/8/8/8/8/RR2K1R1 w GBgb - 0 1", false, "1r2k1r1/8/8/8/8/8/8/RR2K1R1 w KBkq - 0 1",
       0},
  };
  for (const Case& c : cases) {
    Game game(c.fen, c.chess960);
    EXPECT_EQ(game.pos.toFen(), c.written) << c.fen;
    EXPECT_EQ(game.pos.gamePly(), c.ply) << c.fen;
    EXPECT_EQ(game.pos.chess960(), c.chess960);
  }

  Game rook("4k3/8/8/8/8/8/8/4K2R w K - 0 1");
  EXPECT_EQ(rook.pos.castlingRights(), WhiteKingSide);
  EXPECT_EQ(rook.pos.castlingRook(WhiteKingSide), sq("h1"));
  EXPECT_EQ(PositionInspector::castlingEmptySquares(rook.pos, WhiteKingSide),
            SquareMask[sq("f1")] | SquareMask[sq("g1")]);
  EXPECT_EQ(PositionInspector::rightsLostOn(rook.pos, sq("e1")), WhiteKingSide);
  EXPECT_EQ(PositionInspector::rightsLostOn(rook.pos, sq("h1")), WhiteKingSide);
  EXPECT_EQ(PositionInspector::rightsLostOn(rook.pos, sq("a1")), 0);

  Game b1("4k3/8/8/8/8/8/8/RK4R1 w GA - 0 1", true);
  EXPECT_EQ(b1.pos.castlingRook(WhiteKingSide), sq("g1"));
  EXPECT_EQ(b1.pos.castlingRook(WhiteQueenSide), sq("a1"));
  EXPECT_EQ(PositionInspector::castlingEmptySquares(b1.pos, WhiteQueenSide),
            SquareMask[sq("c1")] | SquareMask[sq("d1")]);
}

// A standard game castles only from e1 and e8: a right whose king stands
// elsewhere is dropped, so that no castling move reads like a king step.
// Chess960 keeps it, and still refuses a king off its first rank.
TEST(FenText, StandardCastlingRightsNeedTheKingOnItsStartSquare) {
  struct Case {
    const char* fen;
    bool chess960;
    const char* castling;  // the field toFen writes; nullptr when the text is refused
    int rights;
  };
  const Case cases[] = {
      {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", false, "K", WhiteKingSide},
      {"r3k3/8/8/8/8/8/8/4K3 b q - 0 1", false, "q", BlackQueenSide},
      {"2rkr3/2p1p3/8/8/8/8/8/RK6 w Q - 0 1", false, "-", 0},
      {"2rkr3/2p1p3/8/8/8/8/8/RK6 w Q - 0 1", true, "A", WhiteQueenSide},
      {"4k3/8/8/8/8/8/8/R5KR w KQ - 0 1", false, "-", 0},
      {"4k3/8/8/8/8/8/8/R5KR w HA - 0 1", true, "HA", WhiteKingSide | WhiteQueenSide},
      {"r2k3r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", false, "KQ", WhiteKingSide | WhiteQueenSide},
      {"r2k3r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", true, "HAha", 15},
      {"rk5r/8/8/8/8/8/8/RK5R b HAha - 0 1", false, "-", 0},
      // Dropped whatever else the letter would have needed.
      {"4k3/8/8/8/8/8/8/3K4 w KQ - 0 1", false, "-", 0},
      {"4k3/8/8/8/8/8/8/3K4 w KQ - 0 1", true, nullptr, 0},
      {"4k3/8/8/8/8/8/4K3/R6R w KQ - 0 1", false, "-", 0},
      {"4k3/8/8/8/8/8/4K3/R6R w KQ - 0 1", true, nullptr, 0},
      {"8/4k3/8/8/8/8/8/r3K3 w q - 0 1", false, "-", 0},
      {"8/4k3/8/8/8/8/8/r3K3 w q - 0 1", true, nullptr, 0},
      {"4k3/8/8/8/8/8/8/R5KR w KX - 0 1", false, nullptr, 0},  // still no castling letter
  };
  for (const Case& c : cases) {
    Game game(StartFen);
    StateRecord record;
    const bool accepted = game.pos.setFromFen(c.fen, c.chess960, &record, nullptr);
    ASSERT_EQ(accepted, c.castling != nullptr) << c.fen << (c.chess960 ? " (Chess960)" : "");
    if (!accepted) continue;
    std::istringstream fields(game.pos.toFen());
    std::string board, side, castling;
    fields >> board >> side >> castling;
    EXPECT_EQ(castling, c.castling) << c.fen;
    EXPECT_EQ(game.pos.castlingRights(), c.rights) << c.fen;
    EXPECT_EQ(Game(game.pos.toFen(), c.chess960).pos.key(), game.pos.key()) << c.fen;
    EXPECT_EQ(stateFault(game.pos), "") << c.fen;
    // Every move has a text of its own.
    MoveList legal(game.pos);
    std::set<std::string> texts;
    for (const ScoredMove& sm : legal) texts.insert(formatMove(sm.move, c.chess960));
    EXPECT_EQ(texts.size(), legal.size()) << c.fen;
    EXPECT_EQ(sorted(legal.begin(), legal.end()), referenceLegalMoves(game.pos)) << c.fen;
  }
}

TEST(FenText, EnPassantSquareKeptOnlyWhereACaptureIsPossible) {
  struct Case {
    const char* fen;
    bool kept;
  };
  const Case cases[] = {
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", false},  // no capturer
      {"rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", true},
      {"rnbqkbnr/ppppp1pp/8/8/4Pp2/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", true},
      {"rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR w KQkq e3 0 1", false},  // wrong side
      {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", true},
      {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3", true},
      {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq c6 0 3", false},  // no pawn
      {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 3", false},
      {"4k3/8/8/8/3p4/8/8/4K3 b - e3 0 1", false},     // nothing pushed
      {"4k3/8/8/8/3pp3/8/8/4K3 b - e3 0 1", false},    // own pawn in front
      {"4k3/8/8/8/3pP3/4N3/8/4K3 b - e3 0 1", false},  // square taken
      {"4k3/8/8/8/3pP3/8/4N3/4K3 b - e3 0 1", false},  // origin taken
      {"4k3/8/8/8/3pP3/8/8/4K3 b - e6 0 1", false},    // wrong rank
      {"4k3/8/8/8/3pP3/8/8/4K3 b - e4 0 1", false},
      {"8/8/8/8/k2pP2Q/8/8/4K3 b - e3 0 1", true},  // capturer pinned: still kept
      {"8/8/8/2k5/3Pp3/8/8/4K3 b - d3 0 1", true},  // the pushed pawn gives check
      // A check along a line through the square: the push cannot have been played.
      {"5b2/8/8/3pP3/8/K7/8/7k w - d6 0 1", false},
      {"8/8/8/3pP3/8/8/8/K2r3k w - d6 0 1", false},
      // The push uncovered the check: it was played.
      {"2b4k/8/8/3pPK2/8/8/8/8 w - d6 0 1", true},
  };
  for (const Case& c : cases) {
    Game game(c.fen);
    ASSERT_EQ(game.pos.enPassantSquare() != NoSquare, c.kept) << c.fen;
    std::istringstream fields(game.pos.toFen());
    std::string board, side, castling, enPassant;
    fields >> board >> side >> castling >> enPassant;
    EXPECT_EQ(enPassant == "-", !c.kept) << c.fen;
    MoveList legal(game.pos);
    EXPECT_EQ(sorted(legal.begin(), legal.end()), referenceLegalMoves(game.pos)) << c.fen;
  }
}

TEST(FenText, MaterialKeyAndPhase) {
  Game kings("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
  EXPECT_EQ(kings.pos.materialKey(),
            ZobristKeys.pieceSquare[WhiteKing][0] ^ ZobristKeys.pieceSquare[BlackKing][0]);
  Game a("4k3/8/3n4/8/2P5/8/8/4K3 w - - 0 1"), b("1n2k3/8/8/8/8/8/P7/4K3 b - - 0 1");
  EXPECT_EQ(a.pos.materialKey(), b.pos.materialKey());
  EXPECT_NE(a.pos.materialKey(), Game("4k3/8/3b4/8/2P5/8/8/4K3 w - - 0 1").pos.materialKey());
  int counts[16] = {};
  counts[WhiteKing] = counts[BlackKing] = counts[WhitePawn] = counts[BlackKnight] = 1;
  EXPECT_EQ(materialKeyOf(counts), a.pos.materialKey());

  EXPECT_EQ(Game(StartFen).pos.gamePhase(), 128);
  EXPECT_EQ(Game("3qk3/pppppppp/8/8/8/8/PPPPPPPP/3QK3 w - - 0 1").pos.gamePhase(), 12);
  EXPECT_EQ(Game("3rk3/pppppppp/8/8/8/8/PPPPPPPP/3RK3 w - - 0 1").pos.gamePhase(), 0);
}

TEST(FenText, FlipMirrorsTheText) {
  struct Case {
    const char* fen;
    const char* flipped;
  };
  const Case cases[] = {
      {StartFen, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1"},
      {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
       "rnbqkbnr/pppp1ppp/8/8/3PpP2/8/PPP1P1PP/RNBQKBNR b KQkq f3 0 3"},
      {"r3k2r/8/8/8/8/8/8/R3K2R b Qk - 17 42", "r3k2r/8/8/8/8/8/8/R3K2R w Kq - 17 42"},
      {"1r2k1r1/8/8/8/8/8/8/RR2K1R1 w KBkq - 0 1", "rr2k1r1/8/8/8/8/8/8/1R2K1R1 b KQkb - 0 1"},
  };
  for (const Case& c : cases) {
    Game game(c.fen);
    game.pos.flipColors();
    EXPECT_EQ(game.pos.toFen(), c.flipped) << c.fen;
    game.pos.flipColors();
    EXPECT_EQ(game.pos.toFen(), c.fen);
  }
}

TEST(BoardPrint, DiagramFenKeyAndCheckers) {
  Game game("4k3/8/8/8/4r3/8/8/4K2R w K - 0 1");
  std::ostringstream out;
  printBoard(out, game.pos);
  const std::string line = "\n +---+---+---+---+---+---+---+---+";
  std::string expected = line;
  const char* const ranks[] = {"   |   |   |   | k |   |   |  ", "   |   |   |   |   |   |   |  ",
                               "   |   |   |   |   |   |   |  ", "   |   |   |   |   |   |   |  ",
                               "   |   |   |   | r |   |   |  ", "   |   |   |   |   |   |   |  ",
                               "   |   |   |   |   |   |   |  ", "   |   |   |   | K |   |   | R"};
  for (const char* rank : ranks) expected += std::string("\n |") + rank + " |" + line;
  std::ostringstream key;
  key << std::hex << std::uppercase << std::setw(16) << std::setfill('0') << game.pos.key();
  expected += "\n\nFen: 4k3/8/8/8/4r3/8/8/4K2R w K - 0 1\nKey: " + key.str() + "\nCheckers: e4 ";
  EXPECT_EQ(out.str(), expected);
  out << 42;
  EXPECT_EQ(out.str().substr(out.str().size() - 2), "42");  // back to decimal
}

// Moves may carry the counters past what FEN text may give; the text written
// then must still read back.
TEST(FenText, CountersCarriedPastTheLimitsStillReadBack) {
  Game game("4k3/8/8/8/8/8/8/4K2R w - - 999999999 999999999");
  for (const char* text : {"h1h2", "e8e7"}) {
    Move m = parseMove(game.pos, text);
    game.pos.makeMove(m, game.states.emplace_back(), game.pos.moveGivesCheck(m));
  }
  EXPECT_EQ(game.pos.halfmoveClock(), 1000000001);
  const std::string fen = game.pos.toFen();
  EXPECT_EQ(fen, "8/4k3/8/8/8/8/7R/4K3 w - - 999999999 999999999");
  EXPECT_EQ(Game(fen).pos.key(), game.pos.key());
  game.pos.flipColors();
  EXPECT_EQ(game.pos.toFen(), "4k3/7r/8/8/8/8/4K3/8 b - - 999999999 999999999");
}

// Random edits of valid text, and random boards: whatever is accepted must be
// a sound position; whatever is refused must leave the previous one alone.
TEST(FenText, RandomMutationsAreRefusedWholeOrPlayable) {
  const char* const seeds[] = {
      StartFen,
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
      "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
      "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
      "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
      "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9",
      "1r2k1r1/8/8/8/8/8/8/1R3KR1 w GBgb - 0 1",
      "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1",
  };
  const std::string alphabet = "pnbrqkPNBRQK12345678/ -wbKQkqABCDEFGHabcdefgh0369x";
  const int rounds = BRINEWOLF_DEEP_TESTS ? 40000 : 4000;
  RandomGenerator rng(31337);
  auto pick = [&](size_t n) { return static_cast<size_t>(rng.next() % n); };

  int accepted = 0, refused = 0;
  for (int round = 0; round < rounds; ++round) {
    std::string fen;
    if (round % 2) {
      // A random board: two kings and a handful of pieces, random fields.
      char board[64];
      std::memset(board, 0, sizeof board);
      const char pieces[] = "PNBRQpnbrq";
      if (rng.next() % 2) {
        board[pick(2) ? 0 : 7] = 'R';
        board[pick(2) ? 56 : 63] = 'r';
      }
      board[pick(2) ? 4 : pick(64)] = 'K';
      board[pick(2) ? 60 : pick(64)] = 'k';
      for (int n = static_cast<int>(pick(20)); n > 0; --n) {
        Square s = static_cast<Square>(8 + pick(48));  // pawns stay off the edge ranks
        if (!board[s]) board[s] = pieces[pick(10)];
      }
      fen = boardField(board);
      const char* castlings[] = {"-", "KQkq", "K", "q", "Qk", "HAha", "A", "h"};
      const char* passants[] = {"-", "a3", "d6", "e3", "h6", "c6"};
      fen += rng.next() % 2 ? " w " : " b ";
      fen += rng.next() % 2 ? "-" : castlings[pick(8)];
      fen += ' ';
      fen += rng.next() % 2 ? "-" : passants[pick(6)];
      fen += " 0 1";
    } else {
      fen = seeds[pick(std::size(seeds))];
      for (int edits = 1 + static_cast<int>(pick(3)); edits > 0 && !fen.empty(); --edits) {
        size_t at = pick(fen.size());
        switch (pick(5)) {
          case 0:
            fen[at] = alphabet[pick(alphabet.size())];
            break;
          case 1:
            fen.insert(fen.begin() + static_cast<long>(at), alphabet[pick(alphabet.size())]);
            break;
          case 2:
            fen.erase(at, 1 + pick(3));
            break;
          case 3:
            fen.resize(at);
            break;
          default:
            std::swap(fen[at], fen[pick(fen.size())]);
            break;
        }
      }
    }
    const bool chess960 = rng.next() % 3 == 0;

    Game game(StartFen);
    MarkedRecord other;
    if (!game.pos.setFromFen(fen, chess960, &other.record, nullptr)) {
      ++refused;
      ASSERT_TRUE(other.untouched()) << fen;
      ASSERT_EQ(game.pos.toFen(), StartFen) << fen;
      ASSERT_EQ(game.pos.state(), &game.states.back()) << fen;
      continue;
    }
    ++accepted;
    Position& pos = game.pos;
    std::string fault = nodeFaults(pos);
    ASSERT_EQ(fault, "") << fen << (chess960 ? " (Chess960)" : "");
    ASSERT_EQ(perftCount(pos, 2), referencePerft(pos, 2)) << fen;
  }
  EXPECT_GT(accepted, rounds / 10);
  EXPECT_GT(refused, rounds / 10);
}

}  // namespace
}  // namespace brinewolf::test
