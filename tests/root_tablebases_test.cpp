// Ranking and filtering the root moves by the real 3- and 4-piece tables, the
// repetition walk over the game history, and the search's tablebase settings.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "board/movegen.h"
#include "search/root_tablebases.h"
#include "tablebases/tablebases.h"
#include "tests/engine_setup.h"
#include "tests/syzygy_tables.h"
#include "uci/notation.h"
#include "uci/options.h"

namespace brinewolf::test {
namespace {

namespace fs = std::filesystem;

// A game from a FEN with moves played on it, each with its own record.
struct PlayedGame : Game {
  PlayedGame(const std::string& fen, const std::string& moves) : Game(fen) {
    std::istringstream in(moves);
    for (std::string text; in >> text;) {
      Move m = parseMove(pos, text);
      EXPECT_NE(m, NoMove) << text;
      if (m == NoMove) return;
      states.emplace_back();
      pos.makeMove(m, states.back(), pos.moveGivesCheck(m));
    }
  }
};

std::vector<RootCandidate> candidatesOf(const Position& pos) {
  std::vector<RootCandidate> list;
  for (const ScoredMove& m : MoveList(pos)) {
    list.emplace_back();
    list.back().pv.push_back(m.move);
  }
  return list;
}

void join(std::string& list, const std::string& item) {
  if (!list.empty()) list += ' ';
  list += item;
}

// "move=value ..." of a candidate list, in its order.
std::string describe(const std::vector<RootCandidate>& list) {
  std::string s;
  for (const RootCandidate& c : list)
    join(s, formatMove(c.pv[0], false) + "=" + std::to_string(c.score));
  return s;
}

std::string movesOf(const std::vector<RootCandidate>& list) {
  std::string s;
  for (const RootCandidate& c : list) join(s, formatMove(c.pv[0], false));
  return s;
}

// Independent of the distance tables: the legal moves, in generation order,
// after which the opponent's win/draw/loss value is the given one.
std::string movesReaching(Position& pos, WdlOutcome opponentOutcome) {
  std::string s;
  StateRecord st;
  for (const ScoredMove& m : MoveList(pos)) {
    pos.makeMove(m.move, st, pos.moveGivesCheck(m.move));
    ProbeStatus status;
    WdlOutcome w = lookupWdl(pos, status);
    pos.unmakeMove(m.move);
    EXPECT_NE(status, 0);
    if (w == opponentOutcome) join(s, formatMove(m.move, false));
  }
  return s;
}

void setOption(const char* name, const std::string& text) {
  assignOptionText(globalOptions.at(name), text);
}

class RootTablebases : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { initEngineTables(); }
  void SetUp() override {
    REQUIRE_TABLES("KQvK", "KRvK", "KQvKQ", "KRvKR");
    initTablebases(SyzygyDir);
  }
  void TearDown() override {
    for (const char* name : {"Syzygy50MoveRule", "SyzygyProbeDepth", "SyzygyProbeLimit"})
      setOption(name, globalOptions.at(name).defaultText);
    initTablebases("<empty>");
  }

  // A directory holding only the named table files, linked to the real ones.
  std::string tableSubset(std::initializer_list<const char*> files) {
    scratch.clear();
    for (const char* f : files)
      fs::create_symlink(fs::absolute(fs::path(SyzygyDir) / f), scratch.path / f);
    return scratch.path.string();
  }

  const ScratchFolder scratch{"tbroot"};
};

// Queen and king against king: the queen moves to c2, b3, d3 and b4 hang it.
const std::string KqkWin = "8/8/8/8/8/2k5/8/KQ6 w - - 0 1";

TEST_F(RootTablebases, WonRootKeepsEveryWinningMoveWithinTheRuleUnlessTheGameRepeated) {
  // Fresh root: every move that keeps the win stays (all values are below 99).
  {
    Game g(KqkWin);
    std::string fen = g.pos.toFen();
    Key key = g.pos.key();
    std::vector<RootCandidate> list = candidatesOf(g.pos);
    Value score = 0;
    ASSERT_TRUE(rankRootMovesByDtz(g.pos, list, score));
    EXPECT_EQ(score, 31871);
    EXPECT_EQ(movesOf(list), movesReaching(g.pos, -2));
    EXPECT_EQ(describe(list),
              "b1c1=17 b1d1=13 b1e1=15 b1f1=15 b1g1=15 b1h1=17 b1a2=15 b1b2=13 b1e4=11 b1b5=15 "
              "b1f5=13 b1b6=15 b1g6=15 b1b7=17 b1h7=15 b1b8=17 a1a2=15");
    for (const RootCandidate& c : list) EXPECT_EQ(c.previousScore, -InfiniteValue);
    EXPECT_EQ(g.pos.toFen(), fen);
    EXPECT_EQ(g.pos.key(), key);
  }
  // The same position and clock reached by a repetition: the fastest conversion only.
  {
    PlayedGame g(KqkWin, "b1h7 c3c4 h7b1 c4c3");
    ASSERT_EQ(g.pos.halfmoveClock(), 4);
    std::vector<RootCandidate> list = candidatesOf(g.pos);
    Value score = 0;
    ASSERT_TRUE(rankRootMovesByDtz(g.pos, list, score));
    EXPECT_EQ(describe(list), "b1e4=11");
    EXPECT_EQ(score, 31871);
  }
  {
    Game g("8/8/8/8/8/2k5/8/KQ6 w - - 4 3");
    std::vector<RootCandidate> list = candidatesOf(g.pos);
    Value score = 0;
    ASSERT_TRUE(rankRootMovesByDtz(g.pos, list, score));
    EXPECT_EQ(list.size(), 17u);
  }
}

TEST_F(RootTablebases, RepetitionWalkOverTheGameHistory) {
  struct Case {
    const char* moves;
    bool repetition;
  } cases[] = {
      {"", false},
      {"b1h7 c3c4 h7b1", false},
      {"b1h7 c3c4 h7b1 c4c3", true},             // the root repeats
      {"b1h7 c3c4 h7b1 c4c3 b1h1 c3d3", true},   // a repetition earlier in the game
      {"b1h7 c3c4 h7h1 c4c3 h1b1 c3d4", false},  // six plies, no position twice
      {"b1h7 c3c4 h7b1 c4c3 b1h1 c3d3 h1b1 d3c3", true},
  };
  for (const Case& c : cases) {
    PlayedGame g(KqkWin, c.moves);
    EXPECT_EQ(historyHasRepetition(g.pos.state()), c.repetition) << c.moves;
  }
  // A pawn move hides what came before it.
  PlayedGame g("8/8/8/8/8/2k5/7P/KQ6 w - - 0 1", "b1h7 c3c4 h7b1 c4c3 h2h3 c3c4");
  EXPECT_TRUE(historyHasRepetition(&g.states[4]));
  EXPECT_FALSE(historyHasRepetition(g.pos.state()));
  // The clock of the FEN alone does not reach back past the first record.
  Game fresh("8/8/8/8/8/2k5/8/KQ6 w - - 90 50");
  EXPECT_FALSE(historyHasRepetition(fresh.pos.state()));
}

// Rook and king against king, won with dtz 25 (only a1a5 reaches it; a1b1 and
// a1c1 take 31, the others 27 or 29), and lost with dtz -28 (d5e4 defends
// longest; the others -22 to -26).
const char* const KrkWin = "8/8/8/8/4k3/8/8/R3K3 w - - %d 1";
const char* const KrkLoss = "8/8/8/3k4/8/8/2K5/1R6 b - - %d 1";
const char* const KrkWinAll =
    "a1b1 a1c1 a1d1 a1a2 a1a3 a1a4 a1a5 a1a6 a1a7 a1a8 e1d1 e1f1 e1d2 e1e2 e1f2";
const char* const KrkWinAllButSlowest =
    "a1d1 a1a2 a1a3 a1a4 a1a5 a1a6 a1a7 a1a8 e1d1 e1f1 e1d2 e1e2 e1f2";
const char* const KrkLossAll = "d5c4 d5d4 d5e4 d5c5 d5e5 d5c6 d5d6 d5e6";

std::string withClock(const char* fen, int clock) {
  char text[96];
  std::snprintf(text, sizeof text, fen, clock);
  return text;
}

TEST_F(RootTablebases, HalfmoveClockSetsTheOutcomeTheScoreAndTheFilter) {
  struct Case {
    const char* fen;
    int cnt50;
    Value score;
    const char* kept;
  } cases[] = {
      {KrkWin, 0, 31871, KrkWinAll},
      {KrkWin, 70, 31871, KrkWinAllButSlowest},  // 25 + 70 <= 99: up to 29 plies
      {KrkWin, 75, 31871, "a1a5"},               // 25 + 75 = 100: still won, no room left
      {KrkWin, 76, 122, "a1a5"},                 // (200 - 25 - 76) * 248 / 200
      {KrkWin, 80, 117, "a1a5"},
      {KrkWin, 100, 93, "a1a5"},
      {KrkWin, 175, 0, "a1a5"},
      {KrkWin, 190, 0, "a1a5"},  // a clock past the rule's room is a draw, not a loss
      {KrkWin, 999999999, 0, "a1a5"},
      {KrkLoss, 10, -31871, KrkLossAll},  // -2 * -28 + 10 <= 99
      {KrkLoss, 43, -31871, KrkLossAll},  // 56 + 43 = 99
      {KrkLoss, 44, -31871, "d5e4"},
      {KrkLoss, 72, -31871, "d5e4"},  // 28 + 72 = 100
      {KrkLoss, 73, -122, "d5e4"},    // -((200 - 28 - 73) * 248 / 200)
      {KrkLoss, 80, -114, "d5e4"},
      {KrkLoss, 190, 0, "d5e4"},
      {KrkLoss, 999999999, 0, "d5e4"},
  };
  for (const Case& c : cases) {
    const std::string fen = withClock(c.fen, c.cnt50);
    Game g(fen);
    std::vector<RootCandidate> list = candidatesOf(g.pos);
    Value score = 12345;
    ASSERT_TRUE(rankRootMovesByDtz(g.pos, list, score)) << fen;
    EXPECT_EQ(score, c.score) << fen;
    EXPECT_EQ(movesOf(list), c.kept) << fen;
  }
}

TEST_F(RootTablebases, MoveValuesOfMatesAndCaptures) {
  struct Case {
    const char* fen;
    const char* move;
    int value;
  } cases[] = {
      {"k7/8/1K6/8/8/8/8/6Q1 w - - 0 1", "g1g8", 1},     // mate in one
      {"8/8/3k4/8/8/3r4/8/3RK3 w - - 0 1", "d1d3", 1},   // capture into a lost position
      {"8/8/3k4/3q4/8/3Q4/3K4/8 w - - 0 1", "d3d5", 0},  // capture into a draw
      {"8/8/3k4/3q4/8/3Q4/3K4/8 w - - 0 1", "d2c2", 0},
  };
  for (const Case& c : cases) {
    Game g(c.fen);
    std::vector<RootCandidate> list = candidatesOf(g.pos);
    Value score;
    ASSERT_TRUE(rankRootMovesByDtz(g.pos, list, score)) << c.fen;
    auto it = std::find(list.begin(), list.end(), parseMove(g.pos, c.move));
    ASSERT_NE(it, list.end()) << c.fen << " " << c.move << " was filtered out";
    EXPECT_EQ(it->score, c.value) << c.fen << " " << c.move;
  }
  // A win by capture keeps only the capture.
  Game capture("8/8/3k4/8/8/3r4/8/3RK3 w - - 0 1");
  std::vector<RootCandidate> list = candidatesOf(capture.pos);
  Value score;
  ASSERT_TRUE(rankRootMovesByDtz(capture.pos, list, score));
  EXPECT_EQ(describe(list), "d1d3=1");
}

// Queens on one file: moving the king to the first rank or the queen to d4
// loses the queen; everything else draws.
const std::string KqkqDraw = "8/8/3k4/3q4/8/3Q4/3K4/8 w - - 0 1";

TEST_F(RootTablebases, DrawnRootKeepsExactlyTheDrawingMoves) {
  Game g(KqkqDraw);
  std::vector<RootCandidate> list = candidatesOf(g.pos);
  Value score = 12345;
  ASSERT_TRUE(rankRootMovesByDtz(g.pos, list, score));
  EXPECT_EQ(score, 0);
  EXPECT_EQ(describe(list), "d2e3=0 d2c3=0 d2e2=0 d2c2=0 d3d5=0");
  EXPECT_EQ(movesOf(list), movesReaching(g.pos, 0));
}

TEST_F(RootTablebases, WdlRankingKeepsTheBestOutcomeOnly) {
  struct Case {
    std::string fen;
    Value score;
    int value;
  } cases[] = {
      {KqkWin, 31871, 2},
      {KqkqDraw, 0, 0},
      {withClock(KrkLoss, 0), -31871, -2},
  };
  for (const Case& c : cases) {
    Game g(c.fen);
    std::string fen = g.pos.toFen();
    std::vector<RootCandidate> list = candidatesOf(g.pos);
    Value score = 12345;
    ASSERT_TRUE(rankRootMovesByWdl(g.pos, list, score)) << c.fen;
    EXPECT_EQ(score, c.score) << c.fen;
    EXPECT_EQ(movesOf(list), movesReaching(g.pos, -c.value)) << c.fen;
    for (const RootCandidate& cand : list) EXPECT_EQ(cand.score, c.value) << c.fen;
    EXPECT_EQ(g.pos.toFen(), fen);
  }
}

TEST_F(RootTablebases, FailedProbesRemoveNothing) {
  // No five-piece tables and no capture: the root itself cannot be probed.
  Game big("8/8/1k6/8/8/7r/8/2QRK3 w - - 0 1");
  std::vector<RootCandidate> list = candidatesOf(big.pos);
  const size_t size = list.size();
  Value score = 12345;
  EXPECT_FALSE(rankRootMovesByDtz(big.pos, list, score));
  EXPECT_FALSE(rankRootMovesByWdl(big.pos, list, score));
  EXPECT_EQ(score, 12345);
  EXPECT_EQ(list.size(), size);

  // Without the distance tables only the win/draw/loss ranking answers.
  initTablebases(tableSubset({"KQvK.rtbw"}));
  Game g(KqkWin);
  list = candidatesOf(g.pos);
  EXPECT_FALSE(rankRootMovesByDtz(g.pos, list, score));
  EXPECT_EQ(score, 12345);
  EXPECT_EQ(list.size(), 21u);
  EXPECT_TRUE(rankRootMovesByWdl(g.pos, list, score));
  EXPECT_EQ(list.size(), 17u);
}

// A list restricted to moves that spoil the result (as "searchmoves" may leave
// it) is not emptied: the ranking gives up and the moves stay to be searched.
TEST_F(RootTablebases, RestrictedListWithoutAMoveThatKeepsTheResultIsKept) {
  struct Case {
    const std::string fen;
    std::vector<const char*> moves;
  } cases[] = {
      {KqkWin, {"b1c2", "b1b3"}},
      {KqkqDraw, {"d2e1", "d3d4"}},
  };
  for (const Case& c : cases) {
    Game g(c.fen);
    std::vector<RootCandidate> list;
    for (const char* text : c.moves) {
      list.emplace_back();
      list.back().pv.push_back(parseMove(g.pos, text));
    }
    Value score = 12345;
    EXPECT_FALSE(rankRootMovesByDtz(g.pos, list, score)) << c.fen;
    EXPECT_EQ(score, 12345);
    EXPECT_EQ(list.size(), c.moves.size()) << c.fen;
  }
}

struct Settings {
  bool honour;
  int depthFloor;
  int pieceLimit;
  bool resolved;
};

void expectSettings(const Settings& s, const std::string& context) {
  EXPECT_EQ(tbHonour50MoveRule, s.honour) << context;
  EXPECT_EQ(tbDepthFloor, s.depthFloor) << context;
  EXPECT_EQ(tbPieceLimit, s.pieceLimit) << context;
  EXPECT_EQ(rootResolvedByTablebase, s.resolved) << context;
}

TEST_F(RootTablebases, PrepareRootSettingsWithoutRanking) {
  const std::string start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
  const std::string castling = "4k3/8/8/8/8/8/8/R3K3 w Q - 0 1";
  struct Case {
    std::string fen;
    const char* probeLimit;
    const char* probeDepth;
    Settings expected;
  } cases[] = {
      {KqkWin, "0", "1", {true, 1, 0, false}},  // probing off: not even a 3-piece root
      {start, "6", "5", {true, 0, 4, false}},   // lowered to the largest table
      {start, "4", "5", {true, 5, 4, false}},   // not lowered: the floor stays
      {start, "3", "5", {true, 5, 3, false}},
      {castling, "6", "1", {true, 0, 4, false}},  // a castling right: not ranked, probing on
  };
  for (const Case& c : cases) {
    setOption("SyzygyProbeLimit", c.probeLimit);
    setOption("SyzygyProbeDepth", c.probeDepth);
    Game g(c.fen);
    std::vector<RootCandidate> list = candidatesOf(g.pos);
    const std::string before = describe(list);
    rootResolvedByTablebase = true;
    prepareRootTablebases(g.pos, list);
    expectSettings(c.expected, c.fen + " limit " + c.probeLimit);
    EXPECT_EQ(describe(list), before) << c.fen;
  }
  setOption("Syzygy50MoveRule", "false");
  Game g(KqkWin);
  std::vector<RootCandidate> list = candidatesOf(g.pos);
  prepareRootTablebases(g.pos, list);
  EXPECT_FALSE(tbHonour50MoveRule);

  // No tables registered: nothing is probed.
  initTablebases("<empty>");
  list = candidatesOf(g.pos);
  prepareRootTablebases(g.pos, list);
  expectSettings({false, 0, 0, false}, "no tables");
  EXPECT_EQ(list.size(), 21u);
}

TEST_F(RootTablebases, PrepareRootRanksByDistanceAndSwitchesProbingOff) {
  struct Case {
    std::string fen;
    const char* honour;
    Value score;
    const char* kept;
  } cases[] = {
      {withClock(KrkWin, 80), "true", 117, "a1a5"},
      {withClock(KrkWin, 80), "false", 31871, "a1a5"},
      {withClock(KrkWin, 0), "false", 31871, KrkWinAll},
      {withClock(KrkLoss, 80), "true", -114, "d5e4"},
      {withClock(KrkLoss, 80), "false", -31871, "d5e4"},
      {KqkqDraw, "false", 0, "d2e3 d2c3 d2e2 d2c2 d3d5"},
  };
  for (const Case& c : cases) {
    setOption("Syzygy50MoveRule", c.honour);
    Game g(c.fen);
    std::vector<RootCandidate> list = candidatesOf(g.pos);
    prepareRootTablebases(g.pos, list);
    const std::string context = c.fen + " 50-move rule " + c.honour;
    expectSettings({std::string(c.honour) == "true", 0, 0, true}, context);
    EXPECT_EQ(tablebaseRootScore, c.score) << context;
    EXPECT_EQ(movesOf(list), c.kept) << context;
  }
}

TEST_F(RootTablebases, PrepareRootFallsBackToWinDrawLoss) {
  initTablebases(tableSubset({"KQvK.rtbw", "KQvKQ.rtbw"}));
  struct Case {
    std::string fen;
    const char* honour;
    Value score;
    int pieceLimit;  // a won root goes on probing to find the conversion
    size_t kept;
  } cases[] = {
      {KqkWin, "true", 31871, 4, 17},
      {KqkWin, "false", 31871, 4, 17},
      {KqkqDraw, "true", 0, 0, 5},
      {KqkqDraw, "false", 0, 0, 5},
  };
  for (const Case& c : cases) {
    setOption("Syzygy50MoveRule", c.honour);
    Game g(c.fen);
    std::vector<RootCandidate> list = candidatesOf(g.pos);
    prepareRootTablebases(g.pos, list);
    const std::string context = c.fen + " 50-move rule " + c.honour;
    expectSettings({std::string(c.honour) == "true", 0, c.pieceLimit, true}, context);
    EXPECT_EQ(tablebaseRootScore, c.score) << context;
    EXPECT_EQ(list.size(), c.kept) << context;
  }
  // A root without any table: not ranked, probing stays on.
  Game rooks("8/8/3k4/8/8/3r4/8/3RK3 w - - 0 1");
  std::vector<RootCandidate> list = candidatesOf(rooks.pos);
  const size_t size = list.size();
  prepareRootTablebases(rooks.pos, list);
  expectSettings({false, 0, 4, false}, "KRvKR without its table");
  EXPECT_EQ(list.size(), size);
}

// A list restricted to moves that spoil the result, as "searchmoves" may leave
// it: neither ranking decides the root, so the search reports its own score
// and probes as usual; with the distance tables and without them.
TEST_F(RootTablebases, PrepareRootWithOnlyMovesThatSpoilTheResultLeavesTheRootUnresolved) {
  struct Case {
    std::string fen;
    std::vector<const char*> moves;
  } cases[] = {
      {KqkWin, {"b1c2", "b1b3"}},    // both give the queen away
      {KqkqDraw, {"d2e1", "d3d4"}},  // both lose the queen
  };
  auto restricted = [](Position& pos, const Case& c) {
    std::vector<RootCandidate> list;
    for (const char* text : c.moves) {
      list.emplace_back();
      list.back().pv.push_back(parseMove(pos, text));
    }
    return list;
  };
  for (const bool distanceTables : {true, false}) {
    if (!distanceTables) initTablebases(tableSubset({"KQvK.rtbw", "KQvKQ.rtbw"}));
    for (const Case& c : cases) {
      const std::string context = c.fen + (distanceTables ? "" : " without distance tables");
      Game g(c.fen);
      std::vector<RootCandidate> list = restricted(g.pos, c);
      Value score = 12345;
      EXPECT_FALSE(rankRootMovesByWdl(g.pos, list, score)) << context;
      EXPECT_EQ(list.size(), c.moves.size()) << context;

      list = restricted(g.pos, c);
      rootResolvedByTablebase = true;
      prepareRootTablebases(g.pos, list);
      expectSettings({true, 0, 4, false}, context);
      EXPECT_EQ(movesOf(list), movesOf(restricted(g.pos, c))) << context;
    }
  }
}

}  // namespace
}  // namespace brinewolf::test
