// Hostile input through the pipe: after every line the program must still
// answer "isready" and print a well-formed board. New groups of lines (for
// example for the search commands) are added to the table at the bottom.
#include <gtest/gtest.h>

#include <sstream>

#include "tests/program_pipe.h"
#include "tests/uci_replies.h"

namespace brinewolf::test {
namespace {

struct HostileGroup {
  std::string name;
  std::vector<std::string> lines;
};

// Without this GoogleTest would print the whole group on a failure, including lines of a megabyte.
void PrintTo(const HostileGroup& g, std::ostream* os) { *os << g.name; }

// Sends each line followed by "isready" and "d", then checks that every
// probe was answered and every board print is sound. A crash or a hang shows
// as the first line whose probe got no answer.
void expectSurvives(const std::vector<std::string>& lines) {
  // One process takes the whole group, so options and positions set by one line are still there
  // for the next. The order of lines within a group is part of the test.
  ProgramProcess p;
  size_t sent = 0;
  for (const std::string& line : lines) {
    // A failed send means that the program stopped reading or the time ran out. The loop ends
    // there, and the comparison of sent with the number of lines reports it.
    if (!p.send(line) || !p.send("isready") || !p.send("d")) break;
    ++sent;
  }
  // The replies are judged only after the end, from the collected output. No line says "quit", so
  // the closed input alone must lead the program to exit with status 0.
  ProgramResult r = p.finish();
  EXPECT_TRUE(r.cleanExit()) << "exit " << r.exitCode << ", signal " << r.signal
                             << (r.timedOut ? ", timed out" : "");
  size_t answered = linesStartingWith(r.out, "readyok").size();
  std::vector<BoardPrint> prints = boardPrints(r.out);
  EXPECT_EQ(sent, lines.size());
  // The number of answers serves as an index: three answers point at lines[3], the fourth line
  // sent.
  if (answered < lines.size()) {
    // Some lines are a megabyte long, so the message shows just the first 200 characters.
    std::string culprit = lines[answered].substr(0, 200);
    ADD_FAILURE() << "no answer after line " << answered << ": " << culprit;
  }
  // One print per probe, and one more for each line that is itself a "d".
  size_t expectedPrints = lines.size();
  for (const std::string& line : lines) {
    std::istringstream words(line);
    std::string first;
    // Extraction skips white space and takes one word, so "d d d d" adds one print, not four. On
    // an empty line first stays empty and nothing is added.
    words >> first;
    if (first == "d") ++expectedPrints;
  }
  // Compares for equality, so a surplus print fails the test as well as a lost one.
  EXPECT_EQ(prints.size(), expectedPrints);
  for (size_t i = 0; i < prints.size(); ++i) {
    std::string problem = checkBoardPrint(prints[i]);
    EXPECT_EQ(problem, "") << "after line " << i << ": " << lines[i].substr(0, 200);
  }
}

class HostileInput : public testing::TestWithParam<HostileGroup> {};

TEST_P(HostileInput, StillAnswersAndPrintsASoundBoard) { expectSurvives(GetParam().lines); }

std::vector<std::string> garbageLines() {
  // The string with the nul byte needs its explicit length of 10; built from the literal alone it
  // would end after "nul". Some numbers sit at the edge of a 32-bit int: -2147483648 and
  // 2147483647 are its limits, and -2147483649 lies one below. UCI_Chess960 is switched on for the
  // two lines after it and then off again, so the perft and bench lines run without it.
  std::vector<std::string> lines = {
      "",
      " \t ",
      "\r",
      "isready\r",
      "\x01\x02\x03\x7f",
      "\xff\xfe\xfd garbage \x80\x81",
      std::string("nul\0inside", 10),
      "d d d d",
      "flip flip",
      "position",
      "position startpos moves",
      "position startpos moves moves moves",
      "position fen",
      "position fen moves",
      "position startpos moves e2e4 e7e5 e1e2 e8e7 e2e1 e7e8 e1e2",
      "position startpos moves 0000 e2e4",
      "position startpos moves (none)",
      "position startpos moves e2e4\x01",
      "position startpos moves e7e8q a7a8Q h2h1k",
      "setoption",
      "setoption name",
      "setoption name value",
      "setoption value value value",
      "setoption name Hash value -2147483649",
      "setoption name Hash value 99999999999999999999999999",
      "setoption name Threads value \xff",
      "setoption name MultiPV value 1e9",
      "setoption name UCI_Chess960 value true",
      "position fen 4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1",
      "flip",
      "setoption name UCI_Chess960 value false",
      "perft",
      "perft -2147483648",
      "perft 2147483647",
      "perft 1e3",
      "perft 129",
      "bench 16 1 99999999999 current perft",
      "bench abc def 1 current perft",
      "bench 16 1 -5 current perft",
      "bench 16 1 1 current perft extra words here",
      "bench 16 1 1 /nonexistent/file perft",
      "bench 16 1 1 / perft",
  };
  return lines;
}

std::vector<std::string> hostileFens() {
  // Covers ranks that are too long or too short, missing fields, odd castling and en passant
  // fields, counters out of range and boards with no, two or touching kings. Some entries are
  // well-formed text for a position that cannot arise: sixteen queens and a king make 17 pieces,
  // one more than a side can have. The entry marked as the most material has nine queens and two
  // each of rooks, bishops and knights, which with the king makes 16.
  const std::vector<std::string> fens = {
      "8/8/8/8/8/8/8/8 w - - 0 1",
      "K7/8/8/8/8/8/8/7k",
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR",
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1",
      "rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
      "rnbqkbnr/pppppppp/0/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/8 w KQkq - 0 1",
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP w KQkq - 0 1",
      "rnbqkbnrr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
      "rnbqkbn/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkqKQkq - 0 1",
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w XYZ - 0 1",
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1",
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e3 0 1",
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq z9 0 1",
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e 0 1",
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e33 0 1",
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - -1 1",
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 99999999999999999999 1",
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 -5",
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 99999999999999999999",
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - abc def",
      "4k3/8/8/8/8/8/8/4K3 w KQkq - 0 1",
      "4k3/8/8/8/8/8/8/4K2r b - - 0 1",
      "P3k3/8/8/8/8/8/8/4K3 w - - 0 1",
      "4k3/8/8/8/8/8/8/4K2p w - - 0 1",
      "QQQQQQQQ/QQQQQQQQ/8/8/8/8/kK6/8 w - - 0 1",
      "k1k5/8/8/8/8/8/8/K7 w - - 0 1",
      "QQQQQQQQ/QRRBBNN1/8/8/8/8/8/K6k b - - 0 1",  // the most material a side may have
      "qqqqqqqq/qrrbbnn1/8/8/8/8/8/K6k w - - 0 1",
      "8/8/8/8/8/8/8/Kk6 w - - 0 1",
      "pppppppp/pppppppp/pppppppp/pppppppp/PPPPPPPP/PPPPPPPP/PPPPPPPP/PPPPPPPP w - - 0 1",
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 extra words",
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR\xff w KQkq - 0 1",
      std::string("4k3/8/8/8/8/8/8/4K3\0 w - - 0 1", 29),
      "////////",
      "8/8/8/8/8/8/8/8/8/8/8/8/8/8/8/8/8 w",
      "4k3/8/8/8/8/8/8/4K3 w - - 0 1 moves e1e2 e8e7 e9e9 e2e3",
      "4k3/8/8/8/8/8/8/4K3 w - - 0 1 moves e1e1",
  };
  std::vector<std::string> lines;
  for (const std::string& fen : fens) {
    // Goes before each FEN so that it meets the position after d2d4, not whatever the FEN before
    // it left behind.
    lines.push_back("position startpos moves d2d4");
    lines.push_back("position fen " + fen);
    // The same FEN again with moves behind it. Where no pawn stands on e2 the first move has
    // nothing to move, and an entry that already has a "moves" part gets the word a second time
    // inside its list.
    lines.push_back("position fen " + fen + " moves e2e4 e7e5");
  }
  return lines;
}

std::vector<std::string> overlongLines() {
  // 1,048,576 bytes, more than a pipe usually holds, so sending such a line takes several writes
  // while the program reads.
  const size_t MB = 1 << 20;
  // Both knights go out and back, so each round of four moves is legal and restores the placement.
  // A round is 20 characters; 52,429 rounds pass the megabyte, which makes 209,716 moves.
  std::string moves;
  while (moves.size() < MB) moves += "g1f3 g8f6 f3g1 f6g8 ";
  // Legal just once from the start position: after the first e2e4 the pawn has left e2, so the
  // second word is already illegal.
  std::string illegal;
  while (illegal.size() < MB) illegal += "e2e4 ";
  // A move with its space takes 5 characters, so the cut at 9000 * 5 leaves exactly 9000 whole
  // moves. The last line has a megabyte of spaces between two words, and expectSurvives counts it
  // as one more print because its first word is "d".
  return {
      std::string(MB, 'x'),
      "position fen " + std::string(MB, '/'),
      "position fen " + std::string(MB, '8'),
      "position fen " + std::string(MB, 'K'),
      "position fen 4k3/8/8/8/8/8/8/4K3 w " + std::string(MB, 'K') + " - 0 1",
      "position fen 4k3/8/8/8/8/8/8/4K3 w - - " + std::string(MB, '9') + " 1",
      "position startpos moves " + illegal,
      "position startpos moves " + moves.substr(0, 9000 * 5),
      "position startpos moves " + moves,
      "flip",
      "setoption name " + std::string(MB, 'n') + " value 1",
      "setoption name Hash value " + std::string(MB, '1'),
      "setoption name SyzygyPath value " + std::string(MB, 'p'),
      "perft " + std::string(MB, '7'),
      "bench 16 1 " + std::string(MB, '3') + " current perft",
      "d " + std::string(MB, ' ') + "d",
  };
}

// Search commands with hostile limits, out of turn or in odd orders. A
// search that only "stop" ends is followed by one, as a GUI would send it.
std::vector<std::string> searchLines() {
  // Several commands follow "go infinite" without a "stop" between them, so they can arrive while
  // that search runs. MultiPV, Skill Level, nodestime and Threads are changed and later set to 1,
  // 20, 0 and 1, so the entries between depend on their place. After a1a8 Black is checkmated, and
  // the queen on f7 leaves Black in stalemate, so those searches have no legal move. A halfmove
  // counter of 99 is one move short of the 100 that make a fifty-move draw. The final search gets
  // no "stop" and must end when the input closes.
  return {
      "go depth 10000",
      "stop",
      "go nodes -5",
      "go movetime abc",
      "go wtime 0",
      "go wtime -2147483648 btime -2147483648 winc -5 binc -5",
      "go wtime 99999999999999 btime 2147483647 winc 2147483647 movestogo 1",
      "stop",
      "go movestogo -3 wtime 50 btime 50",
      "go movestogo 0 wtime 50",
      "go depth -5",
      "go depth 0",
      "go depth",
      "go depth 2 foo wtime 1000 bar",
      "go mate -3",
      "stop",
      "go mate 0 movetime 50",
      "go nodes 99999999999999999999999",
      "stop",
      "go nodes 1",
      "go searchmoves",
      "go searchmoves zzzz e2e4e2e4 (none) 0000",
      "go depth 2 searchmoves e2e4 e2e4 e2e4",
      "go \xff\xfe depth \x01",
      "stop",
      "stop",
      "ponderhit",
      "go ponder",
      "ponderhit",
      "stop",
      "go ponder wtime 100 btime 100",
      "ponderhit",
      "go infinite",
      "go depth 1",
      "go infinite",
      "setoption name Threads value 3",
      "go infinite",
      "ucinewgame",
      "go infinite",
      "flip",
      "go infinite",
      "bench 1 2 2 current depth",
      "go infinite",
      "perft 2",
      "go infinite",
      "position startpos moves e2e4",
      "eval",
      "d",
      "stop",
      "setoption name MultiPV value 500",
      "setoption name Skill Level value 0",
      "go depth 3",
      "setoption name MultiPV value 1",
      "setoption name nodestime value 10000",
      "go wtime 2147483647 winc 2147483647",
      "stop",
      "go wtime 1000",
      "stop",
      "ucinewgame",
      "setoption name nodestime value 0",
      "setoption name Skill Level value 20",
      "setoption name Contempt value -100",
      "position fen 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1 moves a1a8",
      "go depth 3",
      "go infinite",
      "stop",
      "position fen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1",
      "go wtime 100",
      "go ponder",
      "ponderhit",
      "position fen 8/8/8/8/8/8/8/K1k5 w - - 99 300",
      "go depth 20",
      "setoption name Threads value 1",
      "go infinite",
  };
}

INSTANTIATE_TEST_SUITE_P(Groups, HostileInput,
                         testing::Values(HostileGroup{"Garbage", garbageLines()},
                                         HostileGroup{"HostileFen", hostileFens()},
                                         HostileGroup{"Overlong", overlongLines()},
                                         HostileGroup{"Search", searchLines()}),
                         [](const testing::TestParamInfo<HostileGroup>& info) {
                           // Gives names such as
                           // Groups/HostileInput.StillAnswersAndPrintsASoundBoard/Garbage.
                           // GoogleTest takes letters, digits and underscores here, and two groups
                           // may not share a name.
                           return info.param.name;
                         });

}  // namespace
}  // namespace brinewolf::test
