// Move generation: the order of the lists, every 16-bit move code against the
// lists, castling conditions, and small positions whose moves are worked out
// by hand.
#include "board/movegen.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "board/perft.h"
#include "tests/board_checks.h"
#include "tests/engine_setup.h"
#include "uci/notation.h"

namespace brinewolf::test {
namespace {

template <GenerationKind Kind>
std::string listText(const Position& pos) {
  ScoredMove list[MoveListCapacity];
  std::vector<Move> moves;
  for (ScoredMove *m = list, *end = generate<Kind>(pos, list); m != end; ++m)
    moves.push_back(m->move);
  return movesText(moves, pos.chess960());
}

std::vector<std::string> sortedTexts(const Position& pos, bool onlyChecks) {
  std::vector<std::string> texts;
  for (const ScoredMove& sm : MoveList(pos))
    if (!onlyChecks || pos.moveGivesCheck(sm.move))
      texts.push_back(formatMove(sm.move, pos.chess960()));
  std::sort(texts.begin(), texts.end());
  return texts;
}

TEST(MoveOrder, ListsComeInGenerationOrder) {
  struct Case {
    const char* fen;
    const char* kind;
    std::string actual;
    const char* expected;
  };
  Game start("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  Game promotions("n1n5/1P1k4/8/8/8/8/8/4K3 w - - 0 1");
  Game rankCheck("4k3/8/8/8/8/1N6/8/r3K2R w K - 0 1");
  Game doubleCheck("4k3/8/8/8/8/5n2/8/4K2r w - - 0 1");
  const Case cases[] = {
      {"start", "Legal", listText<GenerationKind::Legal>(start.pos),
       "a2a3 b2b3 c2c3 d2d3 e2e3 f2f3 g2g3 h2h3 a2a4 b2b4 c2c4 d2d4 e2e4 f2f4 g2g4 h2h4 "
       "b1a3 b1c3 g1f3 g1h3"},
      {"b7", "AllPseudoLegal", listText<GenerationKind::AllPseudoLegal>(promotions.pos),
       "b7c8q b7c8r b7c8b b7c8n b7a8q b7a8r b7a8b b7a8n b7b8q b7b8r b7b8b b7b8n "
       "e1d1 e1f1 e1d2 e1e2 e1f2"},
      {"b7", "Captures", listText<GenerationKind::Captures>(promotions.pos), "b7c8q b7a8q b7b8q"},
      {"b7", "Quiets", listText<GenerationKind::Quiets>(promotions.pos),
       "b7c8r b7c8b b7c8n b7a8r b7a8b b7a8n b7b8r b7b8b b7b8n e1d1 e1f1 e1d2 e1e2 e1f2"},
      {"b7", "QuietChecks", listText<GenerationKind::QuietChecks>(promotions.pos), "b7b8n"},
      // The king may not step along the checking rank, but may block or capture.
      {"rank check", "Evasions", listText<GenerationKind::Evasions>(rankCheck.pos),
       "e1d2 e1e2 e1f2 b3a1 b3c1"},
      {"double check", "Evasions", listText<GenerationKind::Evasions>(doubleCheck.pos),
       "e1d2 e1e2 e1f2"},
      // The illegal e1d2 is replaced by the last move of the list.
      {"double check", "Legal", listText<GenerationKind::Legal>(doubleCheck.pos), "e1f2 e1e2"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected) << c.fen << " " << c.kind;
}

// Every move code against the generated lists: the special kinds are pseudo-legal
// exactly when legal, a normal move exactly when the pseudo-legal generator of
// the position (AllPseudoLegal, or Evasions with the king's steps to safe
// squares) writes it.
TEST(PseudoLegality, EveryMoveCodeAgreesWithTheGeneratedLists) {
  const struct {
    const char* fen;
    bool chess960;
  } positions[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false},
      {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", false},
      {"r3k2r/8/8/8/4q3/8/3P1N2/R3K2R w KQkq - 0 1", false},  // single slider check
      {"4k3/8/8/8/8/5n2/8/4K2r w - - 0 1", false},            // double check
      {"8/8/8/4k3/2pPp3/8/8/4RK2 b - d3 0 1", false},         // pawn check, en passant
      {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", false},
      {"n1n5/PPPk4/8/8/8/8/4Kppp/5N1N w - - 0 1", false},
      {"n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1", false},
      {"4k3/4r3/8/8/1b6/8/3PR3/4K3 w - - 0 1", false},  // pinned pawn and rook
      {"1r2k1r1/8/8/8/8/8/8/1R3KR1 w GBgb - 0 1", true},
      {"rk5r/8/8/8/8/8/8/RK5R b HAha - 0 1", true},
  };
  for (const auto& p : positions) {
    Game game(p.fen, p.chess960);
    const Position& pos = game.pos;
    ScoredMove list[MoveListCapacity];
    const std::vector<Move> legal = sorted(list, generateLegal(pos, list));
    const std::vector<Move> pseudo = pos.checkers()
                                         ? sorted(list, generateEvasions(pos, list))
                                         : sorted(list, generateAllPseudoLegal(pos, list));
    auto in = [](const std::vector<Move>& moves, Move m) {
      return std::binary_search(moves.begin(), moves.end(), m);
    };
    int faults = 0;
    for (Move m = 0; m < 65536; ++m) {
      const bool accepted = pos.isPseudoLegalMove(m);
      bool expected = in(legal, m);
      if (moveKind(m) == NormalMove) {
        expected = in(pseudo, m);
        if (expected && pos.checkers() && moveFrom(m) == pos.kingSquare(pos.side()))
          expected = pos.isLegalMove(m);
      }
      if (accepted != expected || (accepted && pos.isLegalMove(m)) != in(legal, m)) {
        if (++faults <= 5)
          ADD_FAILURE() << p.fen << ": move code " << m << " (" << formatMove(m, p.chess960)
                        << ") accepted " << accepted;
      }
    }
    EXPECT_EQ(faults, 0) << p.fen;
  }
}

TEST(Castling, GeneratedOnlyWhenEveryConditionHolds) {
  struct Case {
    const char* fen;
    bool chess960;
    const char* king;
    const char* rook;
    bool generated;
  };
  const Case cases[] = {
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", false, "e1", "h1", true},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", false, "e1", "a1", true},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", false, "e8", "a8", true},
      {"4k3/8/8/8/8/8/5r2/R3K2R w KQ - 0 1", false, "e1", "h1", false},  // through check
      {"4k3/8/8/8/8/8/6r1/R3K2R w KQ - 0 1", false, "e1", "h1", false},  // into check
      {"4k3/8/8/8/8/8/6r1/R3K2R w KQ - 0 1", false, "e1", "a1", true},
      {"1r2k3/8/8/8/8/8/8/R3K3 w Q - 0 1", false, "e1", "a1", true},  // b1 may be attacked
      {"3rk3/8/8/8/8/8/8/R3K3 w Q - 0 1", false, "e1", "a1", false},
      {"4k3/8/8/8/8/8/8/R3K2r w Q - 0 1", false, "e1", "a1", false},  // out of check
      {"4k3/8/8/8/8/8/8/RN2K3 w Q - 0 1", false, "e1", "a1", false},  // blocked
      // The castled king would stand in the line of a rook behind the castling rook.
      {"4k3/8/8/8/8/8/8/rR2K3 w B - 0 1", true, "e1", "b1", false},
      {"4k3/8/8/8/8/8/8/rR2K3 w Q - 0 1", false, "e1", "b1", false},
      {"4k3/8/8/8/8/8/8/qR2K3 w Q - 0 1", false, "e1", "b1", false},
      {"4k3/8/8/8/8/8/8/nR2K3 w Q - 0 1", false, "e1", "b1", true},
      {"4k3/8/8/8/8/8/8/5KR1 w G - 0 1", true, "f1", "g1", true},
      {"4k3/8/8/8/8/8/8/RK6 w A - 0 1", true, "b1", "a1", true},
      // The king beside its destination: the walk goes towards the king.
      {"2r1k3/8/8/8/8/8/8/RK6 w A - 0 1", true, "b1", "a1", false},
      {"4k3/8/8/8/8/8/8/R5KR w H - 0 1", true, "g1", "h1", true},
      // A standard game keeps no right with the king off e1.
      {"4k3/8/8/8/8/8/8/RK6 w Q - 0 1", false, "b1", "a1", false},
      {"4k3/8/8/8/8/8/8/R5KR w K - 0 1", false, "g1", "h1", false},
  };
  for (const Case& c : cases) {
    Game game(c.fen, c.chess960);
    Move castling = makeSpecialMove(CastlingMove, sq(c.king), sq(c.rook));
    MoveList legal(game.pos);
    EXPECT_EQ(legal.contains(castling), c.generated) << c.fen;
    EXPECT_EQ(sorted(legal.begin(), legal.end()), referenceLegalMoves(game.pos)) << c.fen;
  }
}

TEST(Castling, PiecesLandOnTheirSquares) {
  struct Case {
    const char* fen;
    bool chess960;
    const char* move;
    const char* after;
  };
  const Case cases[] = {
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", false, "e1g1", "r3k2r/8/8/8/8/8/8/R4RK1 b kq - 1 1"},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", false, "e8c8", "2kr3r/8/8/8/8/8/8/R3K2R w KQ - 1 2"},
      {"4k3/8/8/8/8/8/8/5KR1 w G - 0 1", true, "f1g1", "4k3/8/8/8/8/8/8/5RK1 b - - 1 1"},
      {"4k3/8/8/8/8/8/8/RK6 w A - 0 1", true, "b1a1", "4k3/8/8/8/8/8/8/2KR4 b - - 1 1"},
      {"4k3/8/8/8/8/8/8/R5KR w H - 0 1", true, "g1h1", "4k3/8/8/8/8/8/8/R4RK1 b - - 1 1"},
  };
  for (const Case& c : cases) {
    Game game(c.fen, c.chess960);
    Move m = parseMove(game.pos, c.move);
    ASSERT_EQ(moveKind(m), CastlingMove) << c.fen << " " << c.move;
    game.pos.makeMove(m, game.states.emplace_back(), game.pos.moveGivesCheck(m));
    EXPECT_EQ(game.pos.toFen(), c.after);
    EXPECT_EQ(game.pos.capturedPiece(), NoPiece);
    game.pos.unmakeMove(m);
    EXPECT_EQ(game.pos.toFen(), Game(c.fen, c.chess960).pos.toFen());
  }
}

// The most pieces a side may have: nine queens, two rooks, two bishops, two
// knights. The lists keep room for the most moves such positions can have.
TEST(MoveListCapacity, LargestPositionsFit) {
  struct Case {
    const char* fen;
    int legal;
  };
  const Case cases[] = {
      {"R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1", 218},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 20},
  };
  for (const Case& c : cases) {
    Game game(c.fen);
    ScoredMove list[MoveListCapacity];
    const std::vector<Move> legal = sorted(list, generateLegal(game.pos, list));
    EXPECT_EQ(static_cast<int>(legal.size()), c.legal) << c.fen;
    EXPECT_EQ(legal, referenceLegalMoves(game.pos)) << c.fen;
    EXPECT_LE(generateAllPseudoLegal(game.pos, list) - list, MoveListCapacity) << c.fen;
  }
}

// Small positions whose legal and checking moves are worked out by hand; their
// counts deeper down must equal those of the reference generator.
TEST(SmallPositions, MovesAsWorkedOut) {
  struct Case {
    const char* fen;
    std::vector<std::string> legal, checks;
  };
  const Case cases[] = {
      // The checking pawn is taken en passant; the other capturer is pinned.
      {"8/8/8/4k3/2pPp3/8/8/4RK2 b - d3 0 1",
       {"c4d3", "e5d4", "e5d5", "e5d6", "e5e6", "e5f4", "e5f5", "e5f6"},
       {}},
      // En passant out of a check by the pawn, not by a block.
      {"8/8/8/2k5/3Pp3/8/8/4K3 b - d3 0 1",
       {"c5b4", "c5b5", "c5b6", "c5c4", "c5c6", "c5d4", "c5d5", "c5d6", "e4d3"},
       {}},
      {"4k3/8/8/8/8/8/8/3rK3 w - - 0 1", {"e1d1", "e1e2", "e1f2"}, {}},
      // Every promotion uncovers the rook's check along the seventh rank.
      {"8/R2P3k/8/8/8/8/8/4K3 w - - 0 1",
       {"a7a1", "a7a2", "a7a3", "a7a4", "a7a5", "a7a6", "a7a8", "a7b7", "a7c7", "d7d8b", "d7d8n",
        "d7d8q", "d7d8r", "e1d1", "e1d2", "e1e2", "e1f1", "e1f2"},
       {"d7d8b", "d7d8n", "d7d8q", "d7d8r"}},
      // Castling that checks along the f-file; the king steps do not.
      {"5k2/8/8/8/8/8/8/4K2R w K - 0 1",
       {"e1d1", "e1d2", "e1e2", "e1f1", "e1f2", "e1g1", "h1f1", "h1g1", "h1h2", "h1h3", "h1h4",
        "h1h5", "h1h6", "h1h7", "h1h8"},
       {"e1g1", "h1f1", "h1h8"}},
  };
  for (const Case& c : cases) {
    Game game(c.fen);
    EXPECT_EQ(sortedTexts(game.pos, false), c.legal) << c.fen;
    EXPECT_EQ(sortedTexts(game.pos, true), c.checks) << c.fen;
    for (int depth = 2; depth <= 4; ++depth)
      EXPECT_EQ(perftCount(game.pos, depth), referencePerft(game.pos, depth)) << c.fen;
  }
}

}  // namespace
}  // namespace brinewolf::test
