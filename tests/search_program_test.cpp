// The search driven through pipes: "go" with its limits, "stop", "ponderhit",
// "quit" during a search, the answer without a legal move, MultiPV, several
// threads and the node count of a fixed benchmark.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "board/movegen.h"
#include "tests/engine_setup.h"
#include "tests/program_pipe.h"
#include "tests/syzygy_tables.h"
#include "tests/uci_replies.h"
#include "uci/notation.h"

namespace brinewolf::test {
namespace {

const std::string StartPosFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

class SearchThroughPipe : public testing::Test {
 protected:
  static void SetUpTestSuite() { initEngineTables(); }
};

bool isBestMove(const std::string& line) { return line.rfind("bestmove ", 0) == 0; }

// An iteration's report: depth, seldepth, multipv, score, optional bound,
// nodes, nps, optional hashfull, tbhits, time and a line of moves.
const std::regex InfoLine(
    "info depth [0-9]+ seldepth [0-9]+ multipv [0-9]+ score (cp -?[0-9]+|mate -?[0-9]+)"
    "( lowerbound| upperbound)? nodes [0-9]+ nps [0-9]+( hashfull [0-9]+)? tbhits [0-9]+"
    " time [1-9][0-9]* pv( [a-h][1-8][a-h][1-8][nbrq]?)+");

// Checks that the "bestmove" line names a legal move of the position and a
// ponder move that is legal after it; returns the best move's text.
std::string checkBestMove(const std::string& fen, const std::string& line) {
  std::istringstream words(line);
  std::string word, best, ponderWord, ponder;
  words >> word >> best >> ponderWord >> ponder;
  EXPECT_EQ(word, "bestmove");
  Game game(fen);
  const Move m = parseMove(game.pos, best);
  EXPECT_NE(m, NoMove) << line;
  if (m != NoMove && !ponderWord.empty()) {
    EXPECT_EQ(ponderWord, "ponder") << line;
    StateRecord st;
    game.pos.makeMove(m, st, game.pos.moveGivesCheck(m));
    EXPECT_NE(parseMove(game.pos, ponder), NoMove) << line;
  }
  return best;
}

// Runs a search to its end through a live process and returns all output.
std::string searchOutput(const std::vector<std::string>& setup, const std::string& go) {
  ProgramProcess p;
  for (const std::string& line : setup) p.send(line);
  p.send(go);
  EXPECT_TRUE(p.waitForLine(isBestMove)) << "no bestmove after " << go;
  ProgramResult r = p.finish();
  EXPECT_TRUE(r.cleanExit()) << r.err;
  return r.out;
}

TEST_F(SearchThroughPipe, DepthLimitReportsEachIterationAndALegalMove) {
  const std::string kiwipete =
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
  for (const std::string& fen : {StartPosFen, kiwipete}) {
    const std::string out = searchOutput({"position fen " + fen}, "go depth 7");
    std::vector<std::string> infos = linesStartingWith(out, "info depth");
    ASSERT_EQ(infos.size(), 7u) << out;
    for (size_t i = 0; i < infos.size(); ++i) {
      EXPECT_TRUE(std::regex_match(infos[i], InfoLine)) << infos[i];
      EXPECT_EQ(infos[i].rfind("info depth " + std::to_string(i + 1) + " ", 0), 0u) << infos[i];
    }
    std::vector<std::string> best = linesStartingWith(out, "bestmove ");
    ASSERT_EQ(best.size(), 1u);
    const std::string move = checkBestMove(fen, best[0]);
    // The reported move is the first move of the last line.
    EXPECT_NE(infos.back().find(" pv " + move), std::string::npos) << infos.back();
  }
}

TEST_F(SearchThroughPipe, MateInOneIsFoundAndScored) {
  const std::string out =
      searchOutput({"position fen 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1"}, "go depth 3");
  std::vector<std::string> infos = linesStartingWith(out, "info depth");
  ASSERT_FALSE(infos.empty());
  EXPECT_NE(infos.back().find(" score mate 1 "), std::string::npos) << infos.back();
  EXPECT_EQ(linesStartingWith(out, "bestmove "), std::vector<std::string>{"bestmove a1a8"});
}

// A castling letter with the king off e1 in a standard game: castling there
// would print as the king's step to the same square. Every move text must
// name one move, so that the answer played back is the move searched.
TEST_F(SearchThroughPipe, EveryMoveTextNamesOneMove) {
  const std::string fen = "2rkr3/2p1p3/8/8/8/8/8/RK6 w Q - 0 1";
  ProgramResult perft = runProgram({"position fen " + fen, "perft 1"});
  ASSERT_TRUE(perft.cleanExit());
  std::vector<std::string> texts;
  for (const std::string& line : perft.outLines())
    if (size_t colon = line.find(": "); colon != std::string::npos)
      texts.push_back(line.substr(0, colon));
  const std::set<std::string> distinct(texts.begin(), texts.end());
  EXPECT_EQ(distinct.size(), texts.size());
  EXPECT_EQ(linesStartingWith(perft.err, "Nodes searched  : "),
            std::vector<std::string>{"Nodes searched  : " + std::to_string(distinct.size())});

  const std::string out = searchOutput({"position fen " + fen}, "go depth 3");
  std::vector<std::string> infos = linesStartingWith(out, "info depth");
  std::vector<std::string> best = linesStartingWith(out, "bestmove ");
  ASSERT_FALSE(infos.empty());
  ASSERT_EQ(best.size(), 1u);
  const std::string move = checkBestMove(fen, best[0]);
  const std::string after =
      searchOutput({"position fen " + fen + " moves " + move, "d"}, "go depth 1");
  std::vector<BoardPrint> prints = boardPrints(after);
  ASSERT_EQ(prints.size(), 1u);
  EXPECT_NE(prints[0].fen, fen);
  EXPECT_NE(prints[0].fen.find(" b "), std::string::npos) << prints[0].fen;
  // A mate announced for the move is on the board once the move is played.
  if (infos.back().find(" score mate 1 ") != std::string::npos) {
    EXPECT_EQ(linesStartingWith(after, "bestmove"), std::vector<std::string>{"bestmove (none)"});
  }
}

TEST_F(SearchThroughPipe, NoLegalMoveAnswersNone) {
  struct Case {
    std::string setup, go, info;
  };
  const std::vector<Case> cases = {
      {"position fen 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1 moves a1a8", "go depth 5",
       "info depth 0 score mate 0"},
      {"position fen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "go wtime 1000 btime 1000",
       "info depth 0 score cp 0"},
      // A list without a legal move claims no score: the position has moves.
      {"position startpos", "go depth 3 searchmoves e2e5 a1a1",
       "info string No move of searchmoves is legal"},
      {"position fen 4k3/8/8/8/8/8/4q3/4K3 w - - 0 1", "go depth 5 searchmoves a2a3",
       "info string No move of searchmoves is legal"},
      // Checkmate stays checkmate, whatever the list names.
      {"position fen 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1 moves a1a8", "go depth 5 searchmoves g8h8",
       "info depth 0 score mate 0"},
  };
  for (const Case& c : cases) {
    const std::string out = searchOutput({c.setup}, c.go);
    EXPECT_EQ(linesStartingWith(out, "info"), std::vector<std::string>{c.info}) << c.setup;
    EXPECT_EQ(linesStartingWith(out, "bestmove"), std::vector<std::string>{"bestmove (none)"});
  }
}

// Whatever the depth limit, the move played comes from a finished, reported
// iteration: a negative limit searches depth 1, as "go depth 1" does.
TEST_F(SearchThroughPipe, DepthLimitBelowOneStillSearchesDepthOne) {
  for (const std::string go : {"go depth 1", "go depth -1", "go depth -2147483648"}) {
    const std::string out = searchOutput({"position startpos"}, go);
    std::vector<std::string> infos = linesStartingWith(out, "info");
    ASSERT_EQ(infos.size(), 1u) << go << "\n" << out;
    EXPECT_TRUE(std::regex_match(infos[0], InfoLine)) << infos[0];
    EXPECT_EQ(infos[0].rfind("info depth 1 ", 0), 0u) << infos[0];
    std::vector<std::string> best = linesStartingWith(out, "bestmove ");
    ASSERT_EQ(best.size(), 1u) << go;
    const std::string move = checkBestMove(StartPosFen, best[0]);
    EXPECT_NE(infos[0].find(" pv " + move), std::string::npos) << go << ": " << infos[0];
  }
}

// With "nodestime" the limits count nodes, but the report still shows real
// time: never more milliseconds than the search took, and nodes per second
// computed from them.
TEST_F(SearchThroughPipe, NodestimeReportsMillisecondsAndNodesPerSecond) {
  ProgramProcess p;
  p.send("setoption name nodestime value 1000");
  p.send("position startpos");
  const auto start = std::chrono::steady_clock::now();
  p.send("go wtime 1000 btime 1000");
  ASSERT_TRUE(p.waitForLine(isBestMove));
  const auto wall = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - start)
                        .count();
  int reports = 0;
  for (const std::string& line : linesStartingWith(p.outSoFar(), "info depth")) {
    if (line.find(" currmove ") != std::string::npos) continue;
    ++reports;
    ASSERT_TRUE(std::regex_match(line, InfoLine)) << line;
    std::istringstream words(line.substr(line.find(" nodes ")));
    std::string word;
    uint64_t nodes = 0, nps = 0, time = 0;
    while (words >> word && word != "pv") {
      if (word == "nodes") words >> nodes;
      if (word == "nps") words >> nps;
      if (word == "time") words >> time;
    }
    EXPECT_LE(time, static_cast<uint64_t>(wall) + 2) << line;  // both clocks round down
    EXPECT_EQ(nps, nodes * 1000 / time) << line;
  }
  EXPECT_GT(reports, 0);
  EXPECT_TRUE(p.finish().cleanExit());
}

TEST_F(SearchThroughPipe, SearchmovesRestrictsTheRoot) {
  const std::string out = searchOutput({"position startpos"}, "go depth 6 searchmoves a2a3 h2h4");
  std::vector<std::string> infos = linesStartingWith(out, "info depth");
  ASSERT_EQ(infos.size(), 6u);
  for (const std::string& line : infos)
    EXPECT_TRUE(line.find(" pv a2a3") != std::string::npos ||
                line.find(" pv h2h4") != std::string::npos)
        << line;
  const std::string best = checkBestMove(StartPosFen, linesStartingWith(out, "bestmove")[0]);
  EXPECT_TRUE(best == "a2a3" || best == "h2h4") << best;
}

TEST_F(SearchThroughPipe, MultiPvReportsThatManyDistinctLines) {
  const std::string out =
      searchOutput({"setoption name MultiPV value 3", "position startpos"}, "go depth 5");
  std::vector<std::string> infos = linesStartingWith(out, "info depth");
  // Depth 1 reports the first line only once it is the only one searched,
  // then all three; every later depth reports all three.
  for (int depth = 2; depth <= 5; ++depth) {
    std::set<std::string> firstMoves;
    for (int pv = 1; pv <= 3; ++pv) {
      const std::string head = "info depth " + std::to_string(depth) + " seldepth ";
      const std::string tag = " multipv " + std::to_string(pv) + " ";
      int found = 0;
      for (const std::string& line : infos)
        if (line.rfind(head, 0) == 0 && line.find(tag) != std::string::npos) {
          ++found;
          EXPECT_TRUE(std::regex_match(line, InfoLine)) << line;
          firstMoves.insert(line.substr(line.find(" pv ") + 4, 4));
        }
      EXPECT_GE(found, 1) << "depth " << depth << tag << "\n" << out;
    }
    EXPECT_EQ(firstMoves.size(), 3u) << "depth " << depth;
  }
}

// A node limit that stops the search while a line of the new depth is
// searched: a move that has no score of that depth yet shows its score of the
// depth before, without a bound word, and never "mate 0" (checkmated).
TEST_F(SearchThroughPipe, LineCutShortShowsItsScoreOfTheDepthBefore) {
  struct Case {
    std::string multiPv, fen, go;
    std::vector<std::string> lastReport;
  };
  const std::vector<Case> cases = {
      {"2", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
       "go nodes 80000", {"depth 10 multipv 1 score cp -43", "depth 9 multipv 2 score cp -35"}},
      {"3", "k7/8/8/qqqqqqqq/QQQQQQQQ/8/8/7K w - - 0 1", "go nodes 1",
       {"depth 6 multipv 1 score mate 4", "depth 5 multipv 2 score mate 5",
        "depth 5 multipv 3 score mate 5"}},
  };
  for (const Case& c : cases) {
    const std::string out =
        searchOutput({"setoption name MultiPV value " + c.multiPv, "position fen " + c.fen}, c.go);
    const std::vector<std::string> lines = reportedScores(out);
    ASSERT_GE(lines.size(), c.lastReport.size()) << out;
    EXPECT_EQ(std::vector<std::string>(lines.end() - c.lastReport.size(), lines.end()),
              c.lastReport)
        << out;
    EXPECT_EQ(out.find(" score mate 0"), std::string::npos) << out;
  }
}

// A GUI stepping through a game sends "go infinite" and, a moment later,
// "stop" for every position. However early the stop comes, even before the
// first move of depth 1 has a score, no line claims a score that no search
// found, and every "go" gets one answer.
TEST_F(SearchThroughPipe, EarlyStopsClaimNoScoreThatWasNotFound) {
  constexpr int Rounds = 400;
  for (const std::string multiPv : {"1", "3"}) {
    ProgramProcess p;
    p.send("setoption name MultiPV value " + multiPv);
    p.send("position startpos");
    for (int round = 0; round < Rounds; ++round) {
      p.send("go infinite");
      std::this_thread::sleep_for(std::chrono::microseconds(100 * (round % 16)));
      p.send("stop");
      ASSERT_TRUE(p.waitForLine(isBestMove)) << "MultiPV " << multiPv << ", round " << round;
    }
    ProgramResult r = p.finish();
    EXPECT_TRUE(r.cleanExit()) << r.err;
    EXPECT_EQ(linesStartingWith(r.out, "bestmove ").size(), static_cast<size_t>(Rounds));
    for (const std::string& line : linesStartingWith(r.out, "info depth")) {
      EXPECT_TRUE(std::regex_match(line, InfoLine)) << line;
      EXPECT_EQ(line.find(" score mate 0"), std::string::npos)
          << "MultiPV " << multiPv << ": " << line;
    }
  }
}

// White mates in one on the back rank: a1a8.
const std::string BackRankMateFen = "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1";

// "go mate" ends by itself once the best line holds a mate within the limit,
// however many lines are searched.
TEST_F(SearchThroughPipe, MateLimitEndsTheSearchWhateverTheNumberOfLines) {
  for (const std::string option :
       {"MultiPV value 1", "MultiPV value 2", "MultiPV value 5", "Skill Level value 10"}) {
    ProgramProcess p;
    p.send("setoption name " + option);
    p.send("position fen " + BackRankMateFen);
    p.send("go mate 1");
    std::optional<std::string> best = p.waitForLine(isBestMove, 20s);
    ASSERT_TRUE(best) << option << ": no answer without a stop\n" << p.outSoFar();
    checkBestMove(BackRankMateFen, *best);
    const std::vector<std::string> lines = reportedScores(p.outSoFar());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "depth 1 multipv 1 score mate 1") << option;
    EXPECT_EQ(lines.back().rfind("depth 1 ", 0), 0u) << option << ": " << lines.back();
    if (option.rfind("MultiPV", 0) == 0) {
      EXPECT_EQ(*best, "bestmove a1a8");
    }
    EXPECT_TRUE(p.finish().cleanExit());
  }
}

// A mate within the limit of a "ponder" or "infinite" search ends it as the
// time decisions do there: the answer waits for "ponderhit" or "stop".
TEST_F(SearchThroughPipe, MateFoundWhilePonderingWaitsForPonderhitOrStop) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"go ponder mate 1", "ponderhit"},
      {"go infinite mate 1", "stop"},
      {"go ponder wtime 10000 btime 10000 mate 1", "ponderhit"},
  };
  for (const auto& [go, release] : cases) {
    ProgramProcess p;
    p.send("position fen " + BackRankMateFen);
    p.send(go);
    // The mate is found at depth 1; the search goes on deeper.
    std::optional<std::string> line = p.waitForLine(
        [](const std::string& l) { return l.rfind("info depth 5 ", 0) == 0 || isBestMove(l); });
    ASSERT_TRUE(line) << go;
    EXPECT_FALSE(isBestMove(*line)) << go << ": answered before " << release;
    p.send("isready");
    ASSERT_TRUE(p.waitForLineStartingWith("readyok"));
    EXPECT_EQ(p.outSoFar().find("bestmove"), std::string::npos) << go;
    p.send(release);
    std::optional<std::string> best = p.waitForLine(isBestMove);
    ASSERT_TRUE(best) << go;
    EXPECT_EQ(*best, "bestmove a1a8") << go;
    EXPECT_TRUE(p.finish().cleanExit());
  }
}

TEST_F(SearchThroughPipe, InfiniteSearchAnswersOnlyAfterStop) {
  ProgramProcess p;
  p.send("go infinite");
  ASSERT_TRUE(p.waitForLineStartingWith("info depth 6 "));
  EXPECT_EQ(p.outSoFar().find("bestmove"), std::string::npos);
  p.send("isready");
  ASSERT_TRUE(p.waitForLineStartingWith("readyok"));
  p.send("stop");
  std::optional<std::string> best = p.waitForLine(isBestMove);
  ASSERT_TRUE(best);
  checkBestMove(StartPosFen, *best);
  // A later search starts from cleared signals.
  p.send("go depth 2");
  ASSERT_TRUE(p.waitForLine(isBestMove));
  EXPECT_TRUE(p.finish().cleanExit());
}

TEST_F(SearchThroughPipe, LongSearchAnnouncesRootMovesAndTableFill) {
  // After three seconds the root announces each move; after one, the reports
  // carry the table's fill.
  ProgramProcess p;
  p.send("position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
  p.send("go infinite");
  std::optional<std::string> current = p.waitForLine(
      [](const std::string& line) { return line.find(" currmove ") != std::string::npos; }, 30s);
  ASSERT_TRUE(current);
  EXPECT_TRUE(std::regex_match(*current,
                               std::regex("info depth [0-9]+ currmove [a-h][1-8][a-h][1-8][nbrq]? "
                                          "currmovenumber [1-9][0-9]*")))
      << *current;
  std::optional<std::string> report = p.waitForLine(
      [](const std::string& line) { return line.find(" hashfull ") != std::string::npos; }, 30s);
  ASSERT_TRUE(report);
  EXPECT_TRUE(std::regex_match(*report, InfoLine)) << *report;
  p.send("stop");
  ASSERT_TRUE(p.waitForLine(isBestMove));
  EXPECT_TRUE(p.finish().cleanExit());
}

TEST_F(SearchThroughPipe, InfiniteSearchThatRunsOutOfDepthsStillWaitsForStop) {
  // One legal move: the iterations end quickly, but the answer waits.
  ProgramProcess p;
  p.send("position fen 7k/8/8/8/8/8/6q1/7K w - - 0 1");
  p.send("go infinite");
  ASSERT_TRUE(p.waitForLineStartingWith("info depth 1 "));
  p.send("isready");
  ASSERT_TRUE(p.waitForLineStartingWith("readyok"));
  EXPECT_EQ(p.outSoFar().find("bestmove"), std::string::npos);
  p.send("stop");
  std::optional<std::string> best = p.waitForLine(isBestMove);
  ASSERT_TRUE(best);
  EXPECT_EQ(best->substr(0, 13), "bestmove h1g2") << *best;
  EXPECT_TRUE(p.finish().cleanExit());
}

TEST_F(SearchThroughPipe, PonderhitTurnsThePonderSearchIntoATimedOne) {
  ProgramProcess p;
  p.send("go ponder wtime 200 btime 200");
  ASSERT_TRUE(p.waitForLineStartingWith("info depth 4 "));
  p.send("ponderhit");
  std::optional<std::string> best = p.waitForLine(isBestMove);
  ASSERT_TRUE(best);
  checkBestMove(StartPosFen, *best);

  // A ponder search that decided to stop answers at the ponderhit.
  p.send("position fen 7k/8/8/8/8/8/6q1/7K w - - 0 1");
  p.send("go ponder wtime 10000 btime 10000");
  ASSERT_TRUE(p.waitForLineStartingWith("info depth 1 "));
  p.send("isready");
  ASSERT_TRUE(p.waitForLineStartingWith("readyok"));
  EXPECT_EQ(linesStartingWith(p.outSoFar(), "bestmove").size(), 1u);
  p.send("ponderhit");
  ASSERT_TRUE(p.waitForLine(isBestMove));
  EXPECT_TRUE(p.finish().cleanExit());
}

// Rounds of a ponder search that ends at once and a "ponderhit" sent either
// at once or as the iterations end: every round gets exactly one answer.
// BRINEWOLF_PONDER_ROUNDS sets the number of rounds for longer runs.
TEST_F(SearchThroughPipe, EveryPonderhitOfAShortPonderSearchIsAnswered) {
  int rounds = 300;
  if (const char* text = std::getenv("BRINEWOLF_PONDER_ROUNDS")) rounds = std::atoi(text);
  ProgramProcess p;
  p.send("position startpos");
  for (int round = 0; round < rounds; ++round) {
    p.send("go ponder depth 1");
    if (round % 2) {
      ASSERT_TRUE(p.waitForLineStartingWith("info depth 1 ")) << "round " << round;
    }
    p.send("ponderhit");
    ASSERT_TRUE(p.waitForLine(isBestMove)) << "no bestmove in round " << round;
  }
  p.send("isready");
  ASSERT_TRUE(p.waitForLineStartingWith("readyok"));
  ProgramResult r = p.finish();
  EXPECT_TRUE(r.cleanExit()) << r.err;
  EXPECT_EQ(linesStartingWith(r.out, "bestmove ").size(), static_cast<size_t>(rounds));
}

TEST_F(SearchThroughPipe, TimedSearchesAnswerByThemselves) {
  // Generous timeouts only guard against a hang; nothing is timed.
  for (const std::string go : {"go movetime 100", "go wtime 300 btime 300 winc 10 binc 10",
                               "go wtime 1000 btime 1000 movestogo 1", "go nodes 20000",
                               "go wtime 0 btime 0", "go nodes -5", "go movetime abc"}) {
    ProgramProcess p;
    p.send(go);
    std::optional<std::string> best = p.waitForLine(isBestMove, 30s);
    ASSERT_TRUE(best) << go;
    checkBestMove(StartPosFen, *best);
    EXPECT_TRUE(p.finish().cleanExit()) << go;
  }
}

TEST_F(SearchThroughPipe, QuitOrEndOfInputEndsARunningSearch) {
  for (const bool quit : {true, false}) {
    ProgramProcess p;
    p.send("go infinite");
    ASSERT_TRUE(p.waitForLineStartingWith("info depth 3 "));
    if (quit) p.send("quit");
    ProgramResult r = p.finish(30s);
    EXPECT_TRUE(r.cleanExit());
    EXPECT_EQ(linesStartingWith(r.out, "bestmove ").size(), 1u) << r.out;
  }
}

TEST_F(SearchThroughPipe, SeveralThreadsSearchAndResize) {
  const std::string out =
      searchOutput({"setoption name Threads value 4", "setoption name Threads value 2",
                    "setoption name Threads value 4", "position startpos moves e2e4"},
                   "go depth 9");
  std::vector<std::string> best = linesStartingWith(out, "bestmove ");
  ASSERT_EQ(best.size(), 1u);
  checkBestMove("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", best[0]);
  for (const std::string& line : linesStartingWith(out, "info depth"))
    EXPECT_TRUE(std::regex_match(line, InfoLine)) << line;

  ProgramProcess p;
  p.send("setoption name Threads value 4");
  p.send("go movetime 300");
  ASSERT_TRUE(p.waitForLine(isBestMove, 30s));
  EXPECT_TRUE(p.finish().cleanExit());
}

// The only root move repeats the position a third time, so the score is the
// draw value for the side to move: minus Contempt x 248 / 100, truncated.
TEST_F(SearchThroughPipe, ContemptIsTheScoreOfARepetition) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"0", "cp 0"},
      {"20", "cp -19"},    // -49, as text -49 * 100 / 248
      {"100", "cp -100"},  // -248
      {"-33", "cp 32"},    // -33 * 248 / 100 = -81, so +81 for the side to move
      {"-100", "cp 100"},
  };
  for (const auto& [contempt, score] : cases) {
    const std::string out =
        searchOutput({"setoption name Contempt value " + contempt,
                      "position startpos moves g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1"},
                     "go depth 2 searchmoves f6g8");
    const std::vector<std::string> infos = linesStartingWith(out, "info depth");
    ASSERT_FALSE(infos.empty()) << out;
    const std::string& last = infos.back();
    const size_t from = last.find(" score ") + 7;
    EXPECT_EQ(last.substr(from, last.find(" nodes ") - from), score)
        << "Contempt " << contempt << ": " << last;
  }
}

// The node count of a fixed benchmark catches any change to the search or to
// the order in which it visits moves; all three programs must agree.
TEST_F(SearchThroughPipe, BenchmarkNodeCountSignature) {
  ProgramResult r = runProgram({}, {"bench", "16", "1", "9"}, 120s);
  ASSERT_TRUE(r.cleanExit());
  EXPECT_EQ(linesStartingWith(r.err, "Nodes searched  : "),
            std::vector<std::string>{"Nodes searched  : 567639"});
  EXPECT_EQ(linesStartingWith(r.out, "bestmove ").size(), 42u);
}

TEST_F(SearchThroughPipe, BenchmarkOtherLimitKinds) {
  for (const std::string kind : {"nodes", "time", "mate"}) {
    ProgramResult r =
        runProgram({"position fen 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1",
                    "bench 16 1 " + std::string(kind == "mate" ? "1" : "50") + " current " + kind},
                   {}, 60s);
    ASSERT_TRUE(r.cleanExit()) << kind;
    EXPECT_EQ(linesStartingWith(r.out, "bestmove "), std::vector<std::string>{"bestmove a1a8"})
        << kind;
    EXPECT_EQ(linesStartingWith(r.err, "Nodes searched  : ").size(), 1u) << kind;
  }
}

}  // namespace
}  // namespace brinewolf::test

namespace brinewolf::test {
namespace {

// Queen and king against king, a win well inside the 50-move limit.
const std::string KqkFen = "8/8/8/8/8/2k5/8/KQ6 w - - 0 1";

// A root the tables cover: the root moves are ranked before the search and
// every report carries the tablebase score.
TEST_F(SearchThroughPipe, TablebaseRootIsRankedAndReported) {
  REQUIRE_TABLES("KQvK");
  const std::string& dir = SyzygyDir;
  const std::string& fen = KqkFen;
  // A win well inside the 50-move limit reports 31871 whether or not the rule counts.
  for (const char* rule : {"true", "false"}) {
    std::string out = searchOutput({"setoption name SyzygyPath value " + dir,
                                    std::string("setoption name Syzygy50MoveRule value ") + rule,
                                    "position fen " + fen},
                                   "go depth 6");
    SCOPED_TRACE(out);
    std::vector<std::string> infos = linesStartingWith(out, "info depth");
    ASSERT_FALSE(infos.empty());
    for (const std::string& info : infos) EXPECT_NE(info.find(" score cp 12851 "), std::string::npos);
    checkBestMove(fen, linesStartingWith(out, "bestmove").back());
  }
}

// "searchmoves" that leave only moves spoiling the table result: the tables do
// not decide the search, so the reports carry the search's own score (both
// moves give the queen away, a draw), not the root's table score.
TEST_F(SearchThroughPipe, TablebaseScoreIsNotShownForMovesThatDoNotKeepIt) {
  REQUIRE_TABLES("KQvK");
  const std::string& dir = SyzygyDir;
  const std::string& fen = KqkFen;
  std::string out = searchOutput({"setoption name SyzygyPath value " + dir, "position fen " + fen},
                                 "go depth 5 searchmoves b1c2 b1b3");
  SCOPED_TRACE(out);
  std::vector<std::string> infos = linesStartingWith(out, "info depth");
  ASSERT_EQ(infos.size(), 5u);
  for (const std::string& info : infos) {
    EXPECT_TRUE(std::regex_match(info, InfoLine));
    EXPECT_EQ(info.find(" score cp 12851 "), std::string::npos);
  }
  // Deep enough, the search reaches the bare kings and scores the draw.
  EXPECT_NE(infos.back().find(" score cp 0 "), std::string::npos);
  const std::string best = checkBestMove(fen, linesStartingWith(out, "bestmove").back());
  EXPECT_TRUE(best == "b1c2" || best == "b1b3") << best;
}

}  // namespace
}  // namespace brinewolf::test
