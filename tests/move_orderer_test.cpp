// Staged move ordering over many positions: every flavour hands out exactly
// the moves it should, once each, in the order of its stages.
#include "search/move_orderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "board/movegen.h"
#include "board/psq.h"
#include "board/random.h"
#include "search/thread.h"
#include "tests/engine_setup.h"
#include "tests/search_fixture.h"

namespace brinewolf::test {
namespace {

// The random games start here, and so does the test of quiet ordering at shallow depth.
const std::string StartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

struct TestPosition {
  std::string fen;
  bool chess960;
};

// Positions of random games from the start and the perft positions.
const std::vector<TestPosition>& testPositions() {
  // The list is built on the first call and then shared, so the tests in one run see the same
  // positions without replaying the games.
  static const std::vector<TestPosition> positions = [] {
    std::vector<TestPosition> list;
    for (const char* file : {"perft-published.epd", "perft-edge.epd", "perft-chess960.epd"}) {
      std::ifstream in(std::string(BRINEWOLF_DATA_DIR) + "/" + file);
      // The position is the text before the first " ;". A line without that mark is taken whole,
      // because substr accepts npos as a length.
      for (std::string line; std::getline(in, line);)
        if (!line.empty())
          list.push_back({line.substr(0, line.find(" ;")),
                          std::string(file).find("960") != std::string::npos});
    }
    // The fixed seed makes the games repeat from run to run, so a failing FEN can be found again.
    RandomGenerator rng(0x0DE5A11);
    for (int game = 0; game < 30; ++game) {
      StateRecordList records(1);
      Position p;
      p.setFromFen(StartFen, false, &records.back(), nullptr);
      for (int ply = 0; ply < 120; ++ply) {
        MoveList legal(p);
        // Mate, stalemate and a halfmove clock of 100 end the game before the position is stored,
        // so each stored game position has at least one legal move.
        if (legal.size() == 0 || p.halfmoveClock() >= 100) break;
        list.push_back({p.toFen(), false});
        // Prefer captures half of the time, so that games reach endgames.
        std::vector<Move> captures;
        for (const ScoredMove& sm : legal)
          if (p.isCapture(sm.move)) captures.push_back(sm.move);
        // The coin is tossed only when there is a capture. The other branch draws from the whole
        // legal list, captures included, so captures come up in more than half of such positions.
        Move m = !captures.empty() && rng.next() % 2
                     ? captures[rng.next() % captures.size()]
                     : legal.begin()[rng.next() % legal.size()].move;
        records.emplace_back();
        p.makeMove(m, records.back(), p.moveGivesCheck(m));
      }
    }
    return list;
  }();
  return positions;
}

std::vector<Move> movesOf(ScoredMove* begin, ScoredMove* end) {
  std::vector<Move> v;
  for (ScoredMove* m = begin; m < end; ++m) v.push_back(m->move);
  return v;
}

// The generator is a template argument. It writes into the buffer and returns the end of what it
// wrote, which movesOf takes as an exclusive bound.
template <ScoredMove* (*Generate)(const Position&, ScoredMove*)>
std::vector<Move> generated(const Position& pos) {
  ScoredMove buffer[MoveListCapacity];
  return movesOf(buffer, Generate(pos, buffer));
}

// Sets compare contents without order, but they also hide duplicates; expectSoundList compares
// sizes to catch those.
std::set<Move> asSet(const std::vector<Move>& v) { return std::set<Move>(v.begin(), v.end()); }

bool contains(const std::vector<Move>& v, Move m) {
  return std::find(v.begin(), v.end(), m) != v.end();
}

struct Pick {
  Move move;
  // Read just after the pick, so it can already name the next stage: an accepted table move leaves
  // stage 0 and is recorded with 1.
  OrdererStage stageAfter;
};

std::vector<Pick> drain(MoveOrderer& orderer) {
  std::vector<Pick> picks;
  for (Move m; (m = orderer.pickNextMove()) != NoMove;) {
    picks.push_back({m, orderer.currentStage()});
    if (picks.size() > 1000) break;  // a runaway orderer fails below
  }
  EXPECT_EQ(orderer.pickNextMove(), NoMove);  // an exhausted orderer stays exhausted
  return picks;
}

std::vector<Move> movesOf(const std::vector<Pick>& picks) {
  std::vector<Move> v;
  for (const Pick& p : picks) v.push_back(p.move);
  return v;
}

class MoveOrdererTest : public SearchNodeTest {
 protected:
  // GoogleTest builds a new fixture for each test, so the sequence restarts and does not depend on
  // which tests ran before.
  RandomGenerator rng{0xC0FFEE};

  // Ties the position to the fixture's thread, whose statistics the tests fill and the score
  // functions below read.
  void set(const TestPosition& tp) {
    states.emplace_back();
    ASSERT_TRUE(pos.setFromFen(tp.fen, tp.chess960, &states.back(), thread.get())) << tp.fen;
  }

  // Both ends are included and hi must not be below lo: randomIn(0, 63) takes the remainder by 64.
  int randomIn(int lo, int hi) { return lo + static_cast<int>(rng.next() % uint64_t(hi - lo + 1)); }

  // Statistics with random contents, so that the quiet order depends on them.
  void randomStatistics() {
    for (int p = 0; p < 16; ++p)
      for (int s = 0; s < 64; ++s) {
        thread->historyTable[p][s] = randomIn(-10368, 10368);
        // Most of these codes do not fit the position, which makes the orderer reject unplayable
        // counter moves as well.
        thread->counterMoveTable[p][s] = makeMove(randomIn(0, 63), randomIn(0, 63));
      }
    for (int c = 0; c < 2; ++c)
      for (int i = 0; i < 4096; ++i) thread->fromToTable[c][i] = randomIn(-10368, 10368);
  }

  // Earlier frames: moves and prior-move tables, some of them missing.
  void randomFrames() {
    for (int back : {1, 2, 3, 4}) {
      SearchFrame& f = *(frame - back);
      f.currentMove = rng.next() % 5 == 0 ? NullMove : makeMove(randomIn(0, 63), randomIn(0, 63));
      // One frame in four on average keeps the null pointer, so the scoring has to cope with a
      // missing table.
      f.priorMoveTable = nullptr;
      if (rng.next() % 4) {
        // Two frames may draw the same table, and the later fill then replaces the earlier one.
        // This does no harm because quietScore reads the final contents through the same pointers.
        PriorMoveTable& t = thread->priorMoveHistory[randomIn(0, 15)][randomIn(0, 63)];
        for (int p = 0; p < 16; ++p)
          for (int s = 0; s < 64; ++s) t[p][s] = randomIn(-29952, 29952);
        f.priorMoveTable = &t;
      }
    }
  }

  // A move that may or may not fit the position: one of its own, a quiet
  // move of another square, castling-like codes or nothing.
  Move candidateMove(const std::vector<Move>& own) {
    // A quarter of the draws give nothing, a quarter an arbitrary code and half a move from the
    // list, or nothing if the list is empty.
    switch (rng.next() % 4) {
      case 0:
        return NoMove;
      case 1:
        return makeMove(randomIn(0, 63), randomIn(0, 63));
      default:
        return own.empty() ? NoMove : own[rng.next() % own.size()];
    }
  }

  int captureScore(Move m) const {
    const Square to = moveTo(m);
    // A more valuable victim scores higher, and each rank farther from the mover's own side costs
    // 200. For en passant, or a promotion onto an empty square, the target holds no piece and the
    // NoPiece entry is used.
    return PieceValues[Middlegame][pos.pieceOn(to)] - 200 * relativeRank(pos.side(), to);
  }
  // Recomputes the expected quiet score independently of the orderer. With the ranges used above
  // its size stays within 2 * 10368 + 3 * 29952 = 110592, far inside an int. Castling is stored as
  // the king moving to its rook's square, so that square is the index.
  int quietScore(Move m) const {
    const Square to = moveTo(m);
    const Piece pc = pos.pieceOn(moveFrom(m));
    int s = thread->historyTable[pc][to] + thread->fromToTable[pos.side()][fromTo(m)];
    // The frame three moves back is deliberately absent. randomFrames fills it too, so an orderer
    // that counted it would produce a different order.
    for (int back : {1, 2, 4})
      if (const PriorMoveTable* t = (frame - back)->priorMoveTable) s += (*t)[pc][to];
    return s;
  }
  int evasionScore(Move m) const {
    const Piece pc = pos.pieceOn(moveFrom(m));
    // The bonus of 1 << 28 lifts captures above quiet evasions, whose two table entries add up to
    // at most 20736. Among captures the victim's value counts first, and the attacker's type
    // separates equal victims, lower types going first.
    if (pos.isCapture(m))
      return PieceValues[Middlegame][pos.pieceOn(moveTo(m))] - typeOf(pc) + (1 << 28);
    return thread->historyTable[pc][moveTo(m)] + thread->fromToTable[pos.side()][fromTo(m)];
  }

  // What every flavour shares: no move twice, nothing that the generators
  // would not write for the position (evasions in check, else every
  // pseudo-legal move), and the legal moves among them exactly the legal
  // moves of the position when the flavour covers all moves.
  void expectSoundList(const std::vector<Move>& moves, bool allMoves) {
    EXPECT_EQ(asSet(moves).size(), moves.size()) << "a move came twice in " << pos.toFen();
    // In check the full pseudo-legal list would be too generous, since it includes moves that do
    // not answer the check.
    const std::vector<Move> universe =
        pos.checkers() ? generated<generateEvasions>(pos) : generated<generateAllPseudoLegal>(pos);
    for (Move m : moves) EXPECT_TRUE(contains(universe, m)) << m << " in " << pos.toFen();
    if (allMoves) {
      std::set<Move> legal, legalPicked;
      for (const ScoredMove& sm : MoveList(pos)) legal.insert(sm.move);
      // The orderer may hand out pseudo-legal moves that expose the king, so they are filtered
      // here before the comparison with the legal list.
      for (Move m : moves)
        if (pos.isLegalMove(m)) legalPicked.insert(m);
      EXPECT_EQ(legalPicked, legal) << pos.toFen();
    }
  }
};

TEST_F(MoveOrdererTest, MainSearchHandsOutEveryMoveOnceInStageOrder) {
  // These counters are tested at the end, so that the loop cannot pass without having reached the
  // interesting stages.
  int checked = 0, withKillerOrCounter = 0, withBadCaptures = 0;
  for (const TestPosition& tp : testPositions()) {
    set(tp);
    if (pos.checkers()) continue;
    randomStatistics();
    randomFrames();
    const std::vector<Move> all = generated<generateAllPseudoLegal>(pos);
    const std::vector<Move> captures = generated<generateCaptures>(pos);
    const std::vector<Move> quiets = generated<generateQuiets>(pos);
    std::vector<Move> ownQuiets;
    // The quiet generator also writes underpromotions, some of which capture. They are left out
    // here so that the killers and counter moves drawn from the list are plain quiet moves.
    for (Move m : quiets)
      if (!pos.isCapture(m) && moveKind(m) != PromotionMove) ownQuiets.push_back(m);
    frame->killers[0] = candidateMove(ownQuiets);
    frame->killers[1] = candidateMove(ownQuiets);
    // The two killers must differ, because each has its own stage and the same move would be
    // expected in both.
    if (frame->killers[1] == frame->killers[0]) frame->killers[1] = NoMove;
    const Move ttMove = candidateMove(all);
    // The values lie on both sides of depth 3, where the quiet stage changes from a partial to a
    // full sort.
    const Depth depth = std::vector<int>{1, 2, 3, 8}[rng.next() % 4];
    const Square prevSq = moveTo((frame - 1)->currentMove);
    // A random table entry seldom fits the position, so half of the time it is replaced by a
    // likelier candidate. The slot is chosen by the piece now standing on the previous move's
    // target, which may be none.
    if (rng.next() % 2)
      thread->counterMoveTable[pos.pieceOn(prevSq)][prevSq] = candidateMove(ownQuiets);
    const Move counter = thread->counterMoveTable[pos.pieceOn(prevSq)][prevSq];

    MoveOrderer orderer = MoveOrderer::forMainSearch(pos, ttMove, depth, frame);
    // The table move is tested on construction: an unplayable one makes the orderer start at stage
    // 1, as if there were none.
    const bool ttAccepted = ttMove && pos.isPseudoLegalMove(ttMove);
    EXPECT_EQ(orderer.currentStage(), ttAccepted ? 0 : 1);
    const std::vector<Pick> picks = drain(orderer);
    const std::vector<Move> moves = movesOf(picks);
    expectSoundList(moves, true);
    // Stronger than the legal comparison: pseudo-legal moves that turn out illegal must be handed
    // out too.
    EXPECT_EQ(asSet(moves), asSet(all)) << tp.fen;

    size_t i = 0;
    if (ttAccepted) {
      ASSERT_FALSE(picks.empty());
      EXPECT_EQ(picks[0].move, ttMove);
      EXPECT_EQ(picks[0].stageAfter, 1);
      i = 1;
    }
    int lastStage = 1, lastScore = 0;
    bool positivePart = true;
    for (; i < picks.size(); ++i) {
      const Move m = picks[i].move;
      const int stage = picks[i].stageAfter;
      ASSERT_GE(stage, lastStage) << "stages out of order in " << tp.fen;
      const bool newStage = stage != lastStage;
      lastStage = stage;
      // The stages run from captures that do not lose material (2) through the killers (3 and 4),
      // the counter move (5) and the quiets (6) to the losing captures (7).
      switch (stage) {
        case 2:
        case 7: {
          EXPECT_TRUE(contains(captures, m));
          EXPECT_EQ(pos.seeAtLeast(m, 0), stage == 2) << m << " " << tp.fen;
          const int s = captureScore(m);
          // The first pick of a stage has no predecessor to compare with. Losing captures are set
          // aside for stage 7 but must keep the same descending order there.
          if (!newStage) {
            EXPECT_LE(s, lastScore) << tp.fen;
          }
          lastScore = s;
          withBadCaptures += stage == 7;
          break;
        }
        case 3:
          EXPECT_EQ(m, frame->killers[0]);
          ++withKillerOrCounter;
          break;
        case 4:
          EXPECT_EQ(m, frame->killers[1]);
          ++withKillerOrCounter;
          break;
        case 5:
          EXPECT_EQ(m, counter);
          // A counter move equal to a killer has already been handed out and must not come again
          // in this stage.
          EXPECT_NE(m, frame->killers[0]);
          EXPECT_NE(m, frame->killers[1]);
          ++withKillerOrCounter;
          break;
        case 6: {
          EXPECT_TRUE(contains(quiets, m));
          const int s = quietScore(m);
          if (depth >= 3) {
            if (!newStage) {
              EXPECT_LE(s, lastScore) << tp.fen;
            }
          } else {
            // Positive scores first and sorted; the rest in any order.
            if (s <= 0) {
              positivePart = false;
            } else {
              // Once a score of zero or less has appeared, a later positive one fails. Scores of
              // 900, 50, 0, -20 pass, while 900, 0, 50 fails at the last.
              EXPECT_TRUE(positivePart && (newStage || s <= lastScore)) << tp.fen;
            }
          }
          lastScore = s;
          break;
        }
        default:
          ADD_FAILURE() << "unexpected stage " << stage;
      }
      if (m == ttMove && ttAccepted) ADD_FAILURE() << "table move returned twice";
    }
    ++checked;
  }
  EXPECT_GT(checked, 1000);
  EXPECT_GT(withKillerOrCounter, 100);
  EXPECT_GT(withBadCaptures, 50);
}

TEST_F(MoveOrdererTest, InCheckEveryFlavourButProbCutHandsOutTheEvasionsBestFirst) {
  int checked = 0;
  for (const TestPosition& tp : testPositions()) {
    set(tp);
    if (!pos.checkers()) continue;
    randomStatistics();
    randomFrames();
    const std::vector<Move> evasions = generated<generateEvasions>(pos);
    const Move ttMove = candidateMove(evasions);
    const bool ttAccepted = ttMove && pos.isPseudoLegalMove(ttMove);
    for (int flavour = 0; flavour < 4; ++flavour) {
      // Flavour 0 is the main search; 1 to 3 are quiescence at depths 0, -3 and -5. Even -5, which
      // is limited to recaptures when not in check, must hand out the whole evasion list here.
      MoveOrderer orderer = flavour == 0
                                ? MoveOrderer::forMainSearch(pos, ttMove, 5, frame)
                                : MoveOrderer::forQuiescence(
                                      pos, ttMove, std::vector<int>{0, -3, -5}[flavour - 1], 0);
      EXPECT_EQ(orderer.currentStage(), ttAccepted ? 8 : 9);
      const std::vector<Pick> picks = drain(orderer);
      const std::vector<Move> moves = movesOf(picks);
      expectSoundList(moves, true);
      EXPECT_EQ(asSet(moves), asSet(evasions)) << tp.fen;
      size_t i = 0;
      if (ttAccepted) {
        EXPECT_EQ(picks.at(i++).move, ttMove);
      }
      // The starting bound of 1 << 30 exceeds any evasion score, so the first comparison always
      // holds.
      for (int last = 1 << 30; i < picks.size(); ++i) {
        EXPECT_EQ(picks[i].stageAfter, 10);
        const int s = evasionScore(picks[i].move);
        EXPECT_LE(s, last) << tp.fen;
        last = s;
      }
    }
    ++checked;
  }
  EXPECT_GT(checked, 40);
}

TEST_F(MoveOrdererTest, QuiescenceHandsOutCapturesThenQuietChecksOrRecapturesOnly) {
  int recaptures = 0;
  for (const TestPosition& tp : testPositions()) {
    set(tp);
    if (pos.checkers()) continue;
    const std::vector<Move> captures = generated<generateCaptures>(pos);
    const std::vector<Move> checks = generated<generateQuietChecks>(pos);
    const std::vector<Move> all = generated<generateAllPseudoLegal>(pos);
    const Move ttMove = candidateMove(all);
    const bool ttAccepted = ttMove && pos.isPseudoLegalMove(ttMove);

    // Quiet checks belong to depth 0 alone. Depths -1 and -4 give captures, and -4 is the last
    // depth before the limit to recaptures.
    for (Depth depth : {0, -1, -4}) {
      MoveOrderer orderer = MoveOrderer::forQuiescence(pos, ttMove, depth, 0);
      const std::vector<Pick> picks = drain(orderer);
      const std::vector<Move> moves = movesOf(picks);
      expectSoundList(moves, false);
      std::vector<Move> expected = captures;
      if (depth == 0) expected.insert(expected.end(), checks.begin(), checks.end());
      // An accepted table move is handed out even when it is quiet and the depth offers only
      // captures.
      if (ttAccepted) expected.push_back(ttMove);
      EXPECT_EQ(asSet(moves), asSet(expected)) << depth << " " << tp.fen;

      size_t i = 0;
      if (ttAccepted) {
        EXPECT_EQ(picks.at(i++).move, ttMove);
      }
      std::vector<Move> quietChecksPicked;
      for (int last = 1 << 30; i < picks.size(); ++i) {
        const Move m = picks[i].move;
        if (picks[i].stageAfter == 17) {
          quietChecksPicked.push_back(m);
          continue;
        }
        EXPECT_EQ(picks[i].stageAfter, depth == 0 ? 16 : 20);
        EXPECT_TRUE(quietChecksPicked.empty()) << "capture after a quiet check";
        // Captures form a single descending run here: unlike in the main search, losing ones are
        // not moved to the end.
        EXPECT_LE(captureScore(m), last);
        last = captureScore(m);
      }
      // The quiet checks in generation order, without the table move.
      std::vector<Move> expectedChecks;
      if (depth == 0)
        for (Move m : checks)
          if (!(ttAccepted && m == ttMove)) expectedChecks.push_back(m);
      // Vectors are compared rather than sets, so the order counts as well. At the lower depths
      // both must be empty.
      EXPECT_EQ(quietChecksPicked, expectedChecks) << tp.fen;
    }

    // Below depth -4 only recaptures onto the square, and no table move.
    const Square square =
        captures.empty() ? Square(0) : moveTo(captures[rng.next() % captures.size()]);
    MoveOrderer orderer = MoveOrderer::forQuiescence(pos, ttMove, -5, square);
    // The table move has no stage of its own here. If it is a capture onto the square, it comes
    // out as an ordinary recapture.
    EXPECT_EQ(orderer.currentStage(), 21);
    std::vector<Move> expected;
    for (Move m : captures)
      if (moveTo(m) == square) expected.push_back(m);
    const std::vector<Move> moves = movesOf(drain(orderer));
    expectSoundList(moves, false);
    EXPECT_EQ(asSet(moves), asSet(expected)) << tp.fen;
    recaptures += !moves.empty();
  }
  EXPECT_GT(recaptures, 300);
}

TEST_F(MoveOrdererTest, ProbCutHandsOutOnlyCapturesThatBeatTheThreshold) {
  for (const TestPosition& tp : testPositions()) {
    set(tp);
    if (pos.checkers()) continue;
    const std::vector<Move> captures = generated<generateCaptures>(pos);
    const std::vector<Move> all = generated<generateAllPseudoLegal>(pos);
    const Move ttMove = candidateMove(all);
    // 187 and 188 lie on either side of the test for winning a pawn worth 188, and the negative
    // thresholds admit some losing captures.
    for (Value threshold : {-1000, -1, 0, 187, 188, 400}) {
      // Being playable is not enough: the table move must also be a capture that passes the same
      // exchange test as the generated ones.
      const bool ttAccepted = ttMove && pos.isPseudoLegalMove(ttMove) && pos.isCapture(ttMove) &&
                              pos.seeAtLeast(ttMove, threshold + 1);
      MoveOrderer orderer = MoveOrderer::forProbCut(pos, ttMove, threshold);
      EXPECT_EQ(orderer.currentStage(), ttAccepted ? 11 : 12);
      const std::vector<Pick> picks = drain(orderer);
      const std::vector<Move> moves = movesOf(picks);
      expectSoundList(moves, false);
      std::vector<Move> expected;
      for (Move m : captures)
        if (pos.seeAtLeast(m, threshold + 1)) expected.push_back(m);
      if (ttAccepted) {
        // The table move need not be in the capture list, which lacks underpromotions that take a
        // piece. If it is there already, the set comparison absorbs the second copy.
        expected.push_back(ttMove);
        EXPECT_EQ(picks.at(0).move, ttMove);
      }
      EXPECT_EQ(asSet(moves), asSet(expected)) << threshold << " " << tp.fen;
    }
  }
}

// An exchange result equal to the threshold is not enough for ProbCut: the
// pawn takes an undefended pawn, winning exactly 188.
TEST_F(MoveOrdererTest, ProbCutNeedsOneMoreThanTheThreshold) {
  set({"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", false});
  // Squares count from a1 = 0 along the ranks, so 28 is e4 and 35 is d5.
  const Move exd5 = makeMove(28, 35);
  auto picked = [&](Value threshold) {
    MoveOrderer orderer = MoveOrderer::forProbCut(pos, exd5, threshold);
    return movesOf(drain(orderer));
  };
  EXPECT_EQ(picked(187), std::vector<Move>{exd5});
  // 188 is below the required 189, so the pawn capture is refused both as table move and when it
  // is generated.
  EXPECT_TRUE(picked(188).empty());
}

TEST_F(MoveOrdererTest, KillersCounterMoveAndTableMoveEdgeCases) {
  // White can castle king side; e2e4 and d2d4 are quiet.
  set({"r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 0 1", false});
  // Castling is coded as the king on e1 (4) moving to the rook on h1 (7), so the killer test has
  // to handle a target occupied by a friendly piece.
  const Move castle = makeSpecialMove(CastlingMove, 4, 7);
  // junk is e2e6, a pawn move that is not playable.
  const Move e2e4 = makeMove(12, 28), d2d4 = makeMove(11, 27), junk = makeMove(12, 44);
  (frame - 1)->currentMove =
      makeMove(52, 36);  // ...e7e5 would have been played; the square is empty
  const Square prevSq = 36;
  // Square 36 (e5) is empty, so the entry is stored under NoPiece, the same slot that a lookup by
  // the piece on that square reaches.
  thread->counterMoveTable[pos.pieceOn(prevSq)][prevSq] = e2e4;

  struct Case {
    const char* what;
    Move ttMove, killer0, killer1;
    // Only the beginning of the sequence is listed. White has no captures in this position, so the
    // killers come straight after the table move.
    std::vector<std::pair<Move, int>> firstPicks;  // move and stage after it
  };
  const Case cases[] = {
      {"castling killer, counter equal to killer returned once",
       junk,
       castle,
       e2e4,
       {{castle, 3}, {e2e4, 4}}},
      {"unplayable killer skipped, counter follows", e2e4, junk, d2d4, {{e2e4, 1}, {d2d4, 4}}},
      {"counter move after both killers",
       NoMove,
       d2d4,
       castle,
       {{d2d4, 3}, {castle, 4}, {e2e4, 5}}},
  };
  for (const Case& c : cases) {
    frame->killers[0] = c.killer0;
    frame->killers[1] = c.killer1;
    MoveOrderer orderer = MoveOrderer::forMainSearch(pos, c.ttMove, 5, frame);
    const std::vector<Pick> picks = drain(orderer);
    ASSERT_GE(picks.size(), c.firstPicks.size()) << c.what;
    for (size_t i = 0; i < c.firstPicks.size(); ++i) {
      EXPECT_EQ(picks[i].move, c.firstPicks[i].first) << c.what << " pick " << i;
      EXPECT_EQ(picks[i].stageAfter, c.firstPicks[i].second) << c.what << " pick " << i;
    }
    const std::vector<Move> moves = movesOf(picks);
    expectSoundList(moves, true);
    // In each case e2e4 is the counter move as well, and in two of them also a killer or the table
    // move, so a missing duplicate check would give a count of 2.
    EXPECT_EQ(std::count(moves.begin(), moves.end(), e2e4), 1) << c.what;
    EXPECT_EQ(std::count(moves.begin(), moves.end(), castle), 1) << c.what;
  }
}

TEST_F(MoveOrdererTest, QuietOrderAtShallowDepthSortsOnlyThePositiveScores) {
  set({StartFen, false});
  // Two positive quiet moves, the rest zero: the positive ones lead, best first.
  const Move g1f3 = makeMove(6, 21), b2b3 = makeMove(9, 17);
  thread->historyTable[WhiteKnight][21] = 50;
  thread->historyTable[WhitePawn][17] = 900;
  // Depths 1 and 2 take the partial sort and 3 the full one; the two leading moves must be the
  // same in both.
  for (Depth depth : {1, 2, 3}) {
    MoveOrderer orderer = MoveOrderer::forMainSearch(pos, NoMove, depth, frame);
    const std::vector<Move> moves = movesOf(drain(orderer));
    // There are no captures, killers or table move, so the twenty quiet moves of the starting
    // position make up the whole sequence.
    ASSERT_EQ(moves.size(), 20u);
    EXPECT_EQ(moves[0], b2b3) << depth;
    EXPECT_EQ(moves[1], g1f3) << depth;
    if (depth >= 3) {
      // The full sort keeps equal scores in generation order.
      std::vector<Move> rest = generated<generateQuiets>(pos);
      rest.erase(
          std::remove_if(rest.begin(), rest.end(), [&](Move m) { return m == g1f3 || m == b2b3; }),
          rest.end());
      // At depths 1 and 2 this is not checked, because the moves without a positive score may come
      // in any order there.
      EXPECT_EQ(std::vector<Move>(moves.begin() + 2, moves.end()), rest);
    }
  }
}

}  // namespace
}  // namespace brinewolf::test
