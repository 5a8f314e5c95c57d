// Static evaluation, king shelter and the "eval" report.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "board/movegen.h"
#include "board/random.h"
#include "evaluation/evaluate.h"
#include "evaluation/king_safety.h"
#include "evaluation/material.h"
#include "evaluation/pawns.h"
#include "evaluation/thread_caches.h"
#include "evaluation/trace.h"
#include "search/thread.h"
#include "tests/engine_setup.h"

namespace brinewolf::test {
namespace {

const std::string StartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// Positions evaluated with the caches of a thread of their own.
class EvaluationTest : public testing::Test {
 protected:
  std::unique_ptr<SearchThread> thread = std::make_unique<SearchThread>();
  StateRecordList states{1};
  Position pos;

  Position& set(const std::string& fen, bool chess960 = false) {
    states.emplace_back();
    EXPECT_TRUE(pos.setFromFen(fen, chess960, &states.back(), thread.get())) << fen;
    return pos;
  }
  ThreadCaches& caches() { return *thread; }
  PawnInfo& pawnInfo() { return *probePawns(pos, caches()); }
  MaterialInfo& materialInfo() { return *probeMaterial(pos, caches()); }
};

std::vector<std::string> benchPositions() {
  std::vector<std::string> fens;
  std::ifstream in(std::string(BRINEWOLF_DATA_DIR) + "/bench-positions.fen");
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) fens.push_back(line);
  return fens;
}

// Positions from random games that take captures half of the time, so that
// they reach endgames as well as middlegames.
std::vector<std::string> randomGamePositions() {
  RandomGenerator rng(0x5EED0005);
  std::vector<std::string> fens;
  for (int game = 0; game < 24; ++game) {
    StateRecordList records(1);
    Position p;
    p.setFromFen(StartFen, false, &records.back(), nullptr);
    for (int ply = 0; ply < 240 && bitCount(p.pieces()) > 2; ++ply) {
      MoveList moves(p);
      if (moves.size() == 0) break;
      std::vector<Move> captures;
      for (const ScoredMove& sm : moves)
        if (p.isCapture(sm.move)) captures.push_back(sm.move);
      Move m = !captures.empty() && (rng.next() & 1)
                   ? captures[rng.next() % captures.size()]
                   : moves.begin()[rng.next() % moves.size()].move;
      records.emplace_back();
      p.makeMove(m, records.back(), p.moveGivesCheck(m));
      if (ply % 8 == 5) fens.push_back(p.toFen());
    }
  }
  return fens;
}

// Scalers that read "the first two" pawns of a side see them in piece-list
// order, which a colour flip does not keep.
bool dependsOnListOrder(const MaterialInfo& me, const Position& p) {
  for (Color c : {White, Black})
    if (dynamic_cast<const KBPPKBScaler*>(me.scalers[c])) return true;
  if (auto lone = dynamic_cast<const LoneKingEvaluator*>(me.valueEvaluator))
    return p.count(lone->strongSide(), Bishop) > 2;
  return false;
}

// Trace entries back in internal units.
int traced(EvalTerm t, Color c, int phase) {
  return static_cast<int>(std::lround(traceTable[t][c][phase] * 248));
}

TEST_F(EvaluationTest, ReportOfTheStartPosition) {
  const std::string table =
      "      Eval term |    White    |    Black    |    Total    \n"
      "                |   MG    EG  |   MG    EG  |   MG    EG  \n"
      "----------------+-------------+-------------+-------------\n"
      "       Material |   ---   --- |   ---   --- |  0.00  0.00 \n"
      "      Imbalance |   ---   --- |   ---   --- |  0.00  0.00 \n"
      "          Pawns |   ---   --- |   ---   --- |  0.00  0.00 \n"
      "        Knights |  0.13  0.00 |  0.13  0.00 |  0.00  0.00 \n"
      "         Bishop | -0.13 -0.39 | -0.13 -0.39 |  0.00  0.00 \n"
      "          Rooks | -0.28  0.00 | -0.28  0.00 |  0.00  0.00 \n"
      "         Queens |  0.00  0.00 |  0.00  0.00 |  0.00  0.00 \n"
      "       Mobility | -0.76 -0.87 | -0.76 -0.87 |  0.00  0.00 \n"
      "    King safety |  0.97 -0.06 |  0.97 -0.06 |  0.00  0.00 \n"
      "        Threats |  0.00  0.10 |  0.00  0.10 |  0.00  0.00 \n"
      "   Passed pawns |  0.00  0.00 |  0.00  0.00 |  0.00  0.00 \n"
      "          Space |  0.46  0.00 |  0.46  0.00 |  0.00  0.00 \n"
      "----------------+-------------+-------------+-------------\n"
      "          Total |   ---   --- |   ---   --- |  0.00  0.00 \n"
      "\nTotal Evaluation: ";
  EXPECT_EQ(evaluationReport(set(StartFen)), table + "0.08 (white side)\n");
  EXPECT_EQ(evaluatePosition(pos), TempoBonus);

  set("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1");
  EXPECT_EQ(evaluationReport(pos), table + "-0.08 (white side)\n");
  EXPECT_EQ(evaluatePosition(pos), TempoBonus);
}

// Worked out by hand: the passed pawn on e6 (both squares ahead held or
// attacked by black), rooks on the open a-file, each side's undefended rook
// attacked, and black's mobility of 31 / 248 = 0.125 exactly, which prints
// as 0.12.
TEST_F(EvaluationTest, ReportOfARookEndgame) {
  EXPECT_EQ(evaluationReport(set("r3k3/8/4P3/8/8/8/8/R5K1 w - - 0 1")),
            "      Eval term |    White    |    Black    |    Total    \n"
            "                |   MG    EG  |   MG    EG  |   MG    EG  \n"
            "----------------+-------------+-------------+-------------\n"
            "       Material |   ---   --- |   ---   --- |  1.25  0.87 \n"
            "      Imbalance |   ---   --- |   ---   --- |  0.00  0.00 \n"
            "          Pawns |   ---   --- |   ---   --- | -0.18 -0.16 \n"
            "        Knights |  0.00  0.00 |  0.00  0.00 |  0.00  0.00 \n"
            "         Bishop |  0.00  0.00 |  0.00  0.00 |  0.00  0.00 \n"
            "          Rooks |  0.18  0.08 |  0.18  0.08 |  0.00  0.00 \n"
            "         Queens |  0.00  0.00 |  0.00  0.00 |  0.00  0.00 \n"
            "       Mobility |  0.17  0.67 |  0.12  0.62 |  0.05  0.04 \n"
            "    King safety | -0.24 -0.32 | -0.57  0.00 |  0.33 -0.32 \n"
            "        Threats |  0.19  0.25 |  0.19  0.35 |  0.00 -0.10 \n"
            "   Passed pawns |  0.53 -0.06 |  0.00  0.00 |  0.53 -0.06 \n"
            "          Space |  0.38  0.00 |  0.32  0.00 |  0.06  0.00 \n"
            "----------------+-------------+-------------+-------------\n"
            "          Total |   ---   --- |   ---   --- |  1.98  0.14 \n"
            "\nTotal Evaluation: 0.17 (white side)\n");
}

TEST_F(EvaluationTest, ReportOfAValueEvaluatorPositionIsZerosAndTheEvaluatorsValue) {
  std::string report = evaluationReport(set("8/8/8/8/8/8/4P3/4K2k w - - 0 1"));
  std::string table = report.substr(0, report.find("\nTotal Evaluation: "));
  for (size_t at = 0; (at = table.find('.', at)) != std::string::npos; ++at)
    EXPECT_EQ(table.substr(at - 1, 4), "0.00") << table;

  struct Case {
    std::string fen;
    Value sideToMoveValue;
    std::string total;
  };
  // King and pawn against king: won by the bitbase, the pawn normalised to
  // rank 2 of the d-file; a mated bare king is worth nothing.
  for (const Case& c : {Case{"8/8/8/8/8/8/4P3/4K2k w - - 0 1", 10249, "41.33"},
                        Case{"8/8/8/8/8/8/4P3/4K2k b - - 0 1", -10249, "41.33"},
                        Case{"k7/8/8/8/8/8/3p4/K7 w - - 0 1", -10254, "-41.35"},
                        Case{"8/8/8/8/8/5K2/8/3Q1k2 b - -", 0, "0.00"}}) {
    set(c.fen);
    ASSERT_TRUE(materialInfo().valueEvaluator) << c.fen;
    EXPECT_EQ(evaluatePosition(pos), c.sideToMoveValue) << c.fen;
    report = evaluationReport(pos);
    EXPECT_EQ(report.substr(0, report.find("\nTotal Evaluation: ")), table) << c.fen;
    EXPECT_EQ(report.substr(report.find("\nTotal Evaluation: ")),
              "\nTotal Evaluation: " + c.total + " (white side)\n")
        << c.fen;
  }
}

TEST_F(EvaluationTest, WideNumbersTakeTheRoomTheyNeed) {
  // Black is a queen and a rook up: the material figures need six characters.
  std::string report = evaluationReport(set("rq2k3/8/8/8/8/8/7P/3K4 w - - 0 1"));
  EXPECT_NE(report.find("       Material |   ---   --- |   ---   --- | -14.51 -14.96 \n"),
            std::string::npos)
      << report;
}

// The engine against itself over the benchmark positions and random games:
// a position and its colour flip, the traced and the plain evaluation, warm
// caches and caches that saw the positions in another order, and the three
// builds (through a checksum recorded here) all agree.
TEST_F(EvaluationTest, EvaluationsAgreeAcrossFlipsTracesCachesAndBuilds) {
  std::vector<std::string> fens = benchPositions();
  ASSERT_EQ(fens.size(), 42u);
  for (const std::string& fen : randomGamePositions()) fens.push_back(fen);
  ASSERT_GT(fens.size(), 300u);

  auto reverseCaches = std::make_unique<ThreadCaches>();
  std::vector<Value> reverseValues(fens.size());
  for (size_t i = fens.size(); i-- > 0;) {
    StateRecord record;
    Position p;
    ASSERT_TRUE(p.setFromFen(fens[i], false, &record, nullptr));
    reverseValues[i] = evaluatePosition(p, *reverseCaches);
  }

  uint64_t checksum = 0xcbf29ce484222325ULL;
  int flipped = 0, endgames = 0;
  for (size_t i = 0; i < fens.size(); ++i) {
    const std::string& fen = fens[i];
    set(fen);
    Value v = evaluatePosition(pos);
    EXPECT_EQ(evaluatePositionTraced(pos, caches()), v) << fen;
    EXPECT_EQ(reverseValues[i], v) << fen;
    checksum = (checksum ^ static_cast<uint32_t>(v)) * 0x100000001b3ULL;
    endgames += pos.nonPawnMaterial(White) + pos.nonPawnMaterial(Black) <= 3915;

    if (dependsOnListOrder(materialInfo(), pos)) continue;
    StateRecordList mirrorStates(1);
    Position mirror;
    ASSERT_TRUE(mirror.setFromFen(fen, false, &mirrorStates.back(), thread.get()));
    mirror.flipColors();
    EXPECT_EQ(evaluatePosition(mirror), v) << fen << " flipped to " << mirror.toFen();
    ++flipped;
  }
  EXPECT_GT(flipped, 300);
  EXPECT_GT(endgames, 50);
  EXPECT_EQ(fens.size(), 620u);
  EXPECT_EQ(checksum, 10506598471088577559ULL);
}

TEST_F(EvaluationTest, PrivateCachesGiveTheSameReport) {
  auto privateCaches = std::make_unique<ThreadCaches>();
  for (const std::string& fen : benchPositions()) {
    std::string ownerReport = evaluationReport(set(fen));
    EXPECT_EQ(evaluationReport(pos, *privateCaches), ownerReport) << fen;
  }
}

// The middlegame part of the total is the sum of the term rows, with space
// only from 12222 of non-pawn material on; the endgame part adds the
// initiative (and the pawn race when no side has pieces).
TEST_F(EvaluationTest, TotalRowIsTheSumOfTheTermRows) {
  std::vector<std::string> fens = benchPositions();
  for (const char* fen : {"r3k3/8/8/8/8/8/8/R3K3 w - - 0 1", "4k3/8/8/8/8/8/8/4K3 w - - 0 1"})
    fens.push_back(fen);
  int withoutSpace = 0;
  for (const std::string& fen : fens) {
    set(fen);
    if (materialInfo().valueEvaluator) continue;
    evaluationReport(pos);
    int mg = 0, eg = 0;
    for (EvalTerm t : {TermMaterial, TermImbalance, TermPawns, TermKnights, TermBishops, TermRooks,
                       TermQueens, TermMobility, TermKingSafety, TermThreats, TermPassedPawns}) {
      mg += traced(t, White, Middlegame) - traced(t, Black, Middlegame);
      eg += traced(t, White, Endgame) - traced(t, Black, Endgame);
    }
    Value npmWhite = pos.nonPawnMaterial(White), npmBlack = pos.nonPawnMaterial(Black);
    if (evaluatesSpace(npmWhite, npmBlack))
      mg += traced(TermSpace, White, Middlegame) - traced(TermSpace, Black, Middlegame);
    else
      withoutSpace += traced(TermSpace, White, Middlegame) != 0;
    if (!npmWhite && !npmBlack) {
      const PawnInfo& pi = pawnInfo();
      if (pi.passedPawns[White]) eg += 20 * rankOf(highestSquare(pi.passedPawns[White]));
      if (pi.passedPawns[Black]) eg -= 20 * (7 - rankOf(lowestSquare(pi.passedPawns[Black])));
    }
    Square wk = pos.kingSquare(White), bk = pos.kingSquare(Black);
    int kingDistance = std::abs(fileOf(wk) - fileOf(bk)) - std::abs(rankOf(wk) - rankOf(bk));
    eg += initiativeBonus(eg, pawnInfo().fileAsymmetry, kingDistance, bitCount(pos.pieces(Pawn)));
    EXPECT_EQ(traced(TermTotal, White, Middlegame), mg) << fen;
    EXPECT_EQ(traced(TermTotal, White, Endgame), eg) << fen;
  }
  // Space shows in its row also where it is left out of the total.
  EXPECT_GT(withoutSpace, 5);
}

TEST(EvaluationRules, ThresholdsAndCaps) {
  EXPECT_TRUE(attacksKingZone(2513));
  EXPECT_FALSE(attacksKingZone(2512));
  EXPECT_TRUE(evaluatesSpace(6111, 6111));
  EXPECT_FALSE(evaluatesSpace(6111, 6110));

  struct {
    int attackers, weight, danger;
  } weights[] = {{1, 78, 78}, {3, 269, 807}, {4, 202, 807}, {8, 101, 807}};
  for (auto c : weights)
    EXPECT_EQ(attackerWeightDanger(c.attackers, c.weight), c.danger) << c.attackers;

  struct {
    int danger, penalty;
  } dangers[] = {{-300, 0}, {0, 0}, {64, 1}, {63, 0}, {2601, 1651}, {2602, 1652}, {9000, 1652}};
  for (auto c : dangers) EXPECT_EQ(kingDangerPenalty(c.danger), c.penalty) << c.danger;

  struct {
    int safe, behind, pieces, openFiles, space;
  } spaces[] = {{8, 0, 16, 0, 113},
                {12, 8, 16, 0, 227},
                {3, 1, 10, 2, 8},
                {0, 0, 16, 0, 0},
                {5, 0, 2, 4, 10}};
  for (auto c : spaces)
    EXPECT_EQ(spaceValue(c.safe, c.behind, c.pieces, c.openFiles), c.space) << c.safe;
}

TEST(EvaluationRules, InitiativeAtMostHalvesTheEndgamePart) {
  struct {
    int eg, asymmetry, kingDistance, pawns, bonus;
  } cases[] = {
      {0, 8, 7, 16, 0},                         // nobody ahead
      {300, 2, 0, 8, -8},                       // 8 * (2 - 15) + 96, small enough
      {300, 8, 7, 16, 192},                     // 8 * 0 + 192
      {-300, 8, 7, 16, -192},                   // the bonus goes to black
      {101, 0, -7, 0, -50},                     // -176 limited to -trunc(101 / 2)
      {-101, 0, -7, 0, 50},   {1, 0, 0, 0, 0},  // half of 1 is 0
  };
  for (auto c : cases)
    EXPECT_EQ(initiativeBonus(c.eg, c.asymmetry, c.kingDistance, c.pawns), c.bonus) << c.eg;
}

TEST(EvaluationRules, BlendTruncatesTowardZero) {
  EXPECT_EQ(blendPhases(-127, 0, 1, 64), 0);
  EXPECT_EQ(blendPhases(-128, 0, 1, 64), -1);
  EXPECT_EQ(blendPhases(127, 0, 1, 64), 0);
  // Endgame part scaled first, each division truncating: -127 * 128 * 32 / 64 / 128.
  EXPECT_EQ(blendPhases(0, -127, 0, 32), -63);
  EXPECT_EQ(blendPhases(100, 200, 128, 0), 100);
  EXPECT_EQ(blendPhases(100, 200, 0, 0), 0);
}

TEST_F(EvaluationTest, KingShelterValues) {
  struct {
    const char* fen;
    Color us;
    Square ksq;
    Value shelter;
  } cases[] = {
      {"4k3/8/8/8/8/8/8/6K1 w - - 0 1", White, 6, -60},
      {"4k3/8/8/8/8/8/5PPP/6K1 w - - 0 1", White, 6, 164},
      {"4k3/8/8/8/8/6P1/5P1P/6K1 w - - 0 1", White, 6, 136},
      {"4k3/8/8/8/6p1/8/5PPP/6K1 w - - 0 1", White, 6, 147},
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", White, 4, -3},
      {StartFen.c_str(), White, 4, 229},
      {StartFen.c_str(), White, 6, 230},
      {StartFen.c_str(), White, 2, 240},
      {StartFen.c_str(), Black, 60, 229},
      {"4k3/8/8/8/8/8/7p/7K w - - 0 1", White, 7, 223},
      {"7k/7P/8/8/8/8/8/4K3 b - - 0 1", Black, 63, 223},
  };
  for (auto c : cases) {
    set(c.fen);
    Value v = c.us == White ? kingShelterValue<White>(pawnInfo(), pos, c.ksq)
                            : kingShelterValue<Black>(pawnInfo(), pos, c.ksq);
    EXPECT_EQ(v, c.shelter) << c.fen << " king on " << c.ksq;
  }

  set(StartFen);
  PawnInfo& pi = pawnInfo();
  EXPECT_EQ(computeKingSafety<White>(pi, pos, 4), packScore(240, -16));
  EXPECT_EQ(pi.cachedKingSquare[White], 4);
  EXPECT_EQ(pi.cachedCastlingRights[White], WhiteKingSide | WhiteQueenSide);
  // Without pawns there is no distance to count.
  set("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
  EXPECT_EQ(computeKingSafety<White>(pawnInfo(), pos, 4), packScore(-3, 0));
  // The nearest own pawn three squares away.
  set("4k3/8/8/8/1P6/8/8/4K3 w - - 0 1");
  EXPECT_EQ(endgamePart(computeKingSafety<White>(pawnInfo(), pos, 4)), -48);
}

// Positions with the same pawns share a pawn entry; a lost castling right
// must refresh the cached shelter even where the king has not moved.
TEST_F(EvaluationTest, ShelterCacheFollowsKingSquareAndCastlingRights) {
  const char* fens[] = {
      "r3k2r/pppq1ppp/2n2n2/8/8/2N2N2/PPPQ1PPP/R3K2R w KQkq - 0 1",
      "r3k2r/pppq1ppp/2n2n2/8/8/2N2N2/PPPQ1PPP/R3K2R w Qkq - 0 1",
      "r3k2r/pppq1ppp/2n2n2/8/8/2N2N2/PPPQ1PPP/R3K2R w kq - 0 1",
      "r3k2r/pppq1ppp/2n2n2/8/8/2N2N2/PPPQ1PPP/R3K2R w K - 0 1",
      "r3k2r/pppq1ppp/2n2n2/8/8/2N2N2/PPPQ1PPP/R4RK1 w kq - 0 1",
      "r3k2r/pppq1ppp/2n2n2/8/8/2N2N2/PPPQ1PPP/R3K2R w KQkq - 0 1",
  };
  for (const char* fen : fens) {
    set(fen);
    Value warm = evaluatePosition(pos);
    auto fresh = std::make_unique<ThreadCaches>();
    EXPECT_EQ(warm, evaluatePosition(pos, *fresh)) << fen;
  }
  // The rights do change the shelter here (c1 shelters better than e1).
  set(fens[0]);
  Value withRights = evaluatePosition(pos);
  set(fens[2]);
  EXPECT_NE(evaluatePosition(pos), withRights);
}

// A side with the non-pawn material of a queen counts attackers of the enemy
// king zone; a rook does not, and then the enemy king's term is only its
// shelter and wing.
TEST_F(EvaluationTest, KingZoneNeedsTheMaterialOfAQueen) {
  // White's pawn on h6 attacks g7, next to the black king; the queen or rook
  // on a1 reaches nothing near it.
  const char* withQueen = "6k1/5p1p/7P/8/8/8/PP6/Q5K1 w - - 0 1";
  const char* withRook = "6k1/5p1p/7P/8/8/8/PP6/R5K1 w - - 0 1";

  set(withRook);
  evaluationReport(pos);
  Score shelter = computeKingSafety<Black>(pawnInfo(), pos, pos.kingSquare(Black));
  // g7 is attacked once on black's wing.
  EXPECT_EQ(traced(TermKingSafety, Black, Middlegame), middlegamePart(shelter) - 7);
  EXPECT_EQ(traced(TermKingSafety, Black, Endgame), endgamePart(shelter));

  // With the queen the pawn's attack on g7 counts: the shelter of 12, g7
  // defended by the king alone, a danger of 235 - 7 * 12 / 5 - 5 = 214.
  set(withQueen);
  evaluationReport(pos);
  ASSERT_EQ(middlegamePart(shelter), 12);
  EXPECT_EQ(traced(TermKingSafety, Black, Middlegame), 12 - 7 - kingDangerPenalty(214));
  EXPECT_EQ(kingDangerPenalty(214), 11);
  EXPECT_EQ(traced(TermKingSafety, Black, Endgame), endgamePart(shelter));
}

TEST_F(EvaluationTest, Chess960BishopTrappedInItsCorner) {
  struct {
    const char* fen;
    Color us;
    int times;
  } cases[] = {
      {"4k3/8/8/8/8/8/1P6/B3K3 w - - 0 1", White, 1},
      {"4k3/8/8/8/8/2P5/1P6/B3K3 w - - 0 1", White, 2},
      {"4k3/8/8/8/8/1n6/1P6/B3K3 w - - 0 1", White, 4},
      {"4k3/8/8/8/8/1P6/1P6/B3K3 w - - 0 1", White, 4},
      {"b3k3/1p6/8/8/8/8/8/4K3 b - - 0 1", Black, 1},
      {"4k2b/6p1/5p2/8/8/8/8/4K3 b - - 0 1", Black, 2},
  };
  for (auto c : cases) {
    Color us = c.us;
    set(c.fen, false);
    evaluationReport(pos);
    int standardMg = traced(TermBishops, us, Middlegame);
    int standardEg = traced(TermBishops, us, Endgame);
    set(c.fen, true);
    evaluationReport(pos);
    EXPECT_EQ(traced(TermBishops, us, Middlegame), standardMg - 50 * c.times) << c.fen;
    EXPECT_EQ(traced(TermBishops, us, Endgame), standardEg - 50 * c.times) << c.fen;
  }
}

TEST_F(EvaluationTest, ScaleFactorRules) {
  struct {
    const char* fen;
    Value eg;
    ScaleFactor scale;
  } cases[] = {
      // Opposite-coloured bishops alone: 31 with more than one pawn, else 9
      // (the bishop-and-pawn scaler has no opinion with the pawn this far).
      {"4k3/8/8/2b5/8/8/PPP5/4KB2 w - - 0 1", 500, 31},
      {"4k2b/8/P7/8/8/8/8/4KB2 w - - 0 1", 500, 9},
      // ... and with further pieces on the board.
      {"r3k3/8/8/2b5/8/8/PPP5/R3KB2 w - - 0 1", 500, 46},
      // At phase 128 neither the bishop nor the pawn rule applies.
      {"rn1qkbnr/pppppppp/8/8/8/8/PPPPPPP1/RNQQKBNR w KQkq - 0 1", 500, 64},
      // The strong side's few pawns stand in front of the weak king.
      {"8/4k3/8/4P3/3P4/8/2r5/R3K3 w - - 0 1", 500, 51},
      {"8/4k3/8/4P3/3P4/8/2r5/R3K3 w - - 0 1", 897, 51},
      {"8/4k3/8/4P3/3P4/8/2r5/R3K3 w - - 0 1", 898, 64},
      // Black ahead: no pawns and no more than a minor piece ahead.
      {"8/4k3/8/4P3/3P4/8/2r5/R3K3 w - - 0 1", -500, 14},
      // An endgame part of 0 asks black's factor: white, without pawns and
      // barely ahead, gets 4; black, with one pawn, 48.
      {"4k3/4b3/4p3/8/8/8/8/R6K w - - 0 1", 1, 4},
      {"4k3/4b3/4p3/8/8/8/8/R6K w - - 0 1", 0, 48},
      {"4k3/4b3/4p3/8/8/8/8/R6K w - - 0 1", -1, 48},
  };
  for (auto c : cases) {
    set(c.fen);
    EXPECT_EQ(computeScaleFactor(pos, materialInfo(), c.eg), c.scale) << c.fen << " eg " << c.eg;
  }
}

}  // namespace
}  // namespace brinewolf::test
