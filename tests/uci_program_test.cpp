// The programs driven through pipes: identification, options, positions, the
// board print, flip, perft, the command line, end of input and the log.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "board/movegen.h"
#include "tests/engine_setup.h"
#include "tests/program_pipe.h"
#include "tests/uci_replies.h"
#include "uci/notation.h"

namespace brinewolf::test {
namespace {

// Runs the engine as a separate process, sends it command lines or arguments, and compares what it
// writes and how it exits with expected text. Most cases go through runProgram, which takes all
// lines at once; cases that must wait for a reply before going on drive a ProgramProcess step by
// step. Board prints and perft reports are parsed into small structs first, and some expectations
// are computed by the engine code linked into the test itself. The programs share no state with
// each other, so each run begins at the start position with default options.
const std::string StartPosFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
const std::string KiwipeteFen =
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

#if defined(BRINEWOLF_MAGIC64) && defined(BRINEWOLF_POPCNT)
// The suffix begins with a blank of its own, so that a build without one still reads "Brinewolf 8
// by". The test must be compiled with the same macros as the program it runs, or the banner and
// the hash limit will not match.
const std::string BuildSuffix = " 64 POPCNT";
#elif defined(BRINEWOLF_MAGIC64)
const std::string BuildSuffix = " 64";
#else
const std::string BuildSuffix = "";
#endif

#if defined(BRINEWOLF_MAGIC64)
// The upper limit of the Hash option depends on the build, and the option listing prints it, so
// the expected text has to follow the same macro.
const std::string HashMaximum = "1048576";
#else
const std::string HashMaximum = "2048";
#endif

// Strings at namespace scope are initialised in the order they are written, so BuildSuffix has to
// stand above this line.
const std::string Banner = "Brinewolf 8" + BuildSuffix + " by Brinewolf developers";

// Output lines after the banner.
std::vector<std::string> replies(const ProgramResult& r) {
  // The banner is dropped only when it is the first line. If it is missing or different it stays
  // in the list or the list starts elsewhere, and comparisons of the whole reply then show the
  // difference.
  std::vector<std::string> lines = r.outLines();
  if (!lines.empty() && lines[0] == Banner) lines.erase(lines.begin());
  return lines;
}

// The FEN of the last board print after running the lines and then "d".
std::string fenAfter(std::vector<std::string> lines) {
  // The parameter is a copy, so adding "d" leaves the caller's lines alone. When no board is
  // printed the fallback text is returned; it is no FEN, so the caller's comparison fails with a
  // readable message instead of reading an empty vector.
  lines.push_back("d");
  ProgramResult r = runProgram(lines);
  EXPECT_TRUE(r.cleanExit());
  std::vector<BoardPrint> prints = boardPrints(r.out);
  return prints.empty() ? "<no board print>" : prints.back().fen;
}

// Works like fenAfter but hands back the whole parsed print, for cases that also look at the key
// or the checkers. It does not check the exit, and a run without a print gives an empty
// BoardPrint.
BoardPrint printAfter(std::vector<std::string> lines) {
  lines.push_back("d");
  ProgramResult r = runProgram(lines);
  std::vector<BoardPrint> prints = boardPrints(r.out);
  return prints.empty() ? BoardPrint{} : prints.back();
}

TEST(Identification, BannerAndUciReplyOfThisBuild) {
  ProgramResult r = runProgram({"uci"});
  ASSERT_TRUE(r.cleanExit());
  // The whole output is compared line by line, so the order of the options matters as much as
  // their text. A new option or a changed default has to be entered here at its place in the
  // listing, and the blank line after the author is part of the reply.
  std::vector<std::string> expected = {
      Banner,
      "id name Brinewolf 8" + BuildSuffix,
      "id author Brinewolf developers",
      "",
      "option name Debug Log File type string default ",
      "option name Contempt type spin default 0 min -100 max 100",
      "option name Threads type spin default 1 min 1 max 128",
      "option name Hash type spin default 16 min 1 max " + HashMaximum,
      "option name Clear Hash type button",
      "option name Ponder type check default false",
      "option name MultiPV type spin default 1 min 1 max 500",
      "option name Skill Level type spin default 20 min 0 max 20",
      "option name Move Overhead type spin default 30 min 0 max 5000",
      "option name Minimum Thinking Time type spin default 20 min 0 max 5000",
      "option name Slow Mover type spin default 89 min 10 max 1000",
      "option name nodestime type spin default 0 min 0 max 10000",
      "option name UCI_Chess960 type check default false",
      "option name SyzygyPath type string default <empty>",
      "option name SyzygyProbeDepth type spin default 1 min 1 max 100",
      "option name Syzygy50MoveRule type check default true",
      "option name SyzygyProbeLimit type spin default 6 min 0 max 6",
      "uciok",
  };
  EXPECT_EQ(r.outLines(), expected);
  EXPECT_EQ(r.err, "");
}

TEST(Identification, ListingShowsCreationDefaultsAfterChanges) {
  // The lower-case "hash" also shows that option names are matched without regard to case. Both
  // options have been changed before "uci", yet the listing must go on showing 16 and false.
  ProgramResult r = runProgram({"setoption name hash value 64", "setoption name Ponder value true",
                                "uci"});
  std::vector<std::string> lines = replies(r);
  EXPECT_EQ(linesStartingWith(r.out, "option name Hash ").at(0),
            "option name Hash type spin default 16 min 1 max " + HashMaximum);
  EXPECT_EQ(linesStartingWith(r.out, "option name Ponder ").at(0),
            "option name Ponder type check default false");
  EXPECT_EQ(lines.back(), "uciok");
}

// Option changes seen from outside: "UCI_Chess960" shows in the castling
// letters of the FEN that "d" prints.
struct SetoptionCase {
  std::string line;
  std::string reply;      // the whole reply, empty for none
  bool chess960;          // whether the option holds "true" afterwards
};

// GoogleTest finds this overload through the argument's namespace and uses it to print the
// parameter, so a failed case shows its command line instead of raw bytes.
void PrintTo(const SetoptionCase& c, std::ostream* os) { *os << '"' << c.line << '"'; }

class SetoptionThroughPipe : public testing::TestWithParam<SetoptionCase> {};

TEST_P(SetoptionThroughPipe, ReplyAndEffect) {
  const SetoptionCase& c = GetParam();
  // "isready" directly after the option gives a fixed mark: the first reply is either the option's
  // message or "readyok", so a silent change and a reported one can be told apart. The position is
  // set after the option, since the castling letters of its FEN are what reveals the option's
  // value.
  ProgramResult r = runProgram({c.line, "isready", "position fen " + StartPosFen, "d"});
  ASSERT_TRUE(r.cleanExit());
  std::vector<std::string> lines = replies(r);
  ASSERT_FALSE(lines.empty());
  if (c.reply.empty())
    EXPECT_EQ(lines[0], "readyok");
  else
    EXPECT_EQ(lines[0], c.reply);
  std::vector<BoardPrint> prints = boardPrints(r.out);
  ASSERT_EQ(prints.size(), 1u);
  // With the option on, castling rights are written as the files of the rooks, so KQkq becomes
  // HAha for rooks on the h and a files.
  EXPECT_EQ(prints[0].fen, c.chess960 ? "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1"
                                      : StartPosFen);
}

// Names match in any case and with repeated blanks, but the value does not: "TRUE" leaves the
// option false. An unknown name is echoed with its words joined by single blanks. Without the word
// "name" no option name is read at all, so the message ends after its colon and blank. A number
// far above the maximum, or a button given a value, produces no message.
INSTANTIATE_TEST_SUITE_P(
    Cases, SetoptionThroughPipe,
    testing::Values(SetoptionCase{"setoption name UCI_Chess960 value true", "", true},
                    SetoptionCase{"setoption name uci_chess960 value true", "", true},
                    SetoptionCase{"setoption   name   UCI_CHESS960   value   true", "", true},
                    SetoptionCase{"setoption name UCI_Chess960 value TRUE", "", false},
                    SetoptionCase{"setoption name UCI_Chess960 value", "", false},
                    SetoptionCase{"setoption name UCI_Chess960", "", false},
                    SetoptionCase{"setoption name UCI_Chess960 value yes", "", false},
                    SetoptionCase{"setoption name Foo value 1", "No such option: Foo", false},
                    SetoptionCase{"setoption name Foo   Bar value 1", "No such option: Foo Bar",
                                  false},
                    SetoptionCase{"setoption Hash value 32", "No such option: ", false},
                    SetoptionCase{"setoption", "No such option: ", false},
                    SetoptionCase{"setoption name Clear Hash", "", false},
                    SetoptionCase{"setoption name Clear Hash value anything", "", false},
                    SetoptionCase{"setoption name Hash value 99999999999", "", false},
                    SetoptionCase{"setoption name Skill Level value 10", "", false},
                    SetoptionCase{"setoption name SyzygyPath value <empty>", "", false}));

struct PositionCase {
  std::string name;
  std::vector<std::string> lines;
  std::string fen;  // of the loop's position afterwards
};

void PrintTo(const PositionCase& c, std::ostream* os) { *os << c.name; }

class PositionThroughPipe : public testing::TestWithParam<PositionCase> {};

// Running the lines in a fresh program means that cases about keeping a position must first set up
// a position other than the start, or a reset would go unnoticed.
TEST_P(PositionThroughPipe, ResultingPosition) {
  EXPECT_EQ(fenAfter(GetParam().lines), GetParam().fen);
}

// The en-passant field is "-" although the pawn moved two squares, because no black pawn stands
// where it could capture on e3.
const std::string AfterE4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1";
const std::string AfterD4 = "rnbqkbnr/pppppppp/8/8/3P4/8/PPP1PPPP/RNBQKBNR b KQkq - 0 1";

// Moves are played until the first one that cannot be read or is not legal; those before it stay
// and the rest are dropped. With "e2e4 e9e5 d2d4" the result is therefore the position after e2e4.
// In KeywordSkippedUnchecked, e2e4 stands in the place of "moves" and is not played, and e7e5 is
// then no legal move for White. A FEN that is refused leaves the earlier position in place, here
// the one after d2d4.
INSTANTIATE_TEST_SUITE_P(
    Cases, PositionThroughPipe,
    testing::Values(
        PositionCase{"Start", {"position startpos"}, StartPosFen},
        PositionCase{"StartWithMoves",
                     {"position startpos moves e2e4 e7e5 g1f3"},
                     "rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2"},
        PositionCase{"KeywordSkippedUnchecked", {"position startpos e2e4 e7e5"}, StartPosFen},
        PositionCase{"BadSquareEndsMoves", {"position startpos moves e2e4 e9e5 d2d4"}, AfterE4},
        PositionCase{"IllegalMoveEndsMoves", {"position startpos moves e2e4 e2e4 g1f3"}, AfterE4},
        PositionCase{"Fen", {"position fen " + KiwipeteFen}, KiwipeteFen},
        PositionCase{"FenWithCastling",
                     {"position fen " + KiwipeteFen + " moves e1g1"},
                     "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R4RK1 b kq - 1 1"},
        PositionCase{"FenWithoutCounters",
                     {"position fen 8/8/8/8/8/6k1/6p1/6K1 w -"},
                     "8/8/8/8/8/6k1/6p1/6K1 w - - 0 1"},
        PositionCase{"PromotionLetterUpperCase",
                     {"position fen 8/P6k/8/8/8/8/8/K7 w - - 0 1 moves a7a8Q h7g6"},
                     "Q7/8/6k1/8/8/8/8/K7 w - - 1 2"},
        PositionCase{"PromotionLetterLowerCase",
                     {"position fen 8/P6k/8/8/8/8/8/K7 w - - 0 1 moves a7a8n"},
                     "N7/7k/8/8/8/8/8/K7 b - - 0 1"},
        PositionCase{"LetterAfterNonPromotionEndsMoves",
                     {"position fen 8/P6k/8/8/8/8/8/K7 w - - 0 1 moves a7a8q h7g6 a8b8n"},
                     "Q7/8/6k1/8/8/8/8/K7 w - - 1 2"},
        PositionCase{"EnPassantCapture",
                     {"position startpos moves e2e4 a7a6 e4e5 d7d5 e5d6"},
                     "rnbqkbnr/1pp1pppp/p2P4/8/8/8/PPPP1PPP/RNBQKBNR b KQkq - 0 3"},
        PositionCase{"NoKeywordChangesNothing",
                     {"position startpos moves d2d4", "position xyz", "position"},
                     AfterD4},
        PositionCase{"EmptyFenChangesNothing",
                     {"position startpos moves d2d4", "position fen", "position fen moves e2e4"},
                     AfterD4},
        PositionCase{"RefusedFenKeepsPositionAndSkipsMoves",
                     {"position startpos moves d2d4",
                      "position fen 8/8/8/8/8/8/8/8 w - - 0 1 moves e2e4",
                      "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - x 1 moves "
                      "e2e4"},
                     AfterD4},
        PositionCase{"RefusedFenKeepsGameHistory",
                     {"position startpos moves g1f3 g8f6 f3g1 f6g8",
                      "position fen 8/8/8/8/8/8/8/8 w - - 0 1", "flip", "flip"},
                     "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 4 3"}),
    [](const testing::TestParamInfo<PositionCase>& info) { return info.param.name; });

TEST(BoardPrint, ExactTextOfTheStartPosition) {
  ProgramResult r = runProgram({"d"});
  ASSERT_TRUE(r.cleanExit());
  // The same position is set up inside the test to obtain its key. This relies on the hash keys
  // being identical in both processes, so they must not vary from run to run.
  Game game(StartPosFen);
  // Sixteen hexadecimal digits and the terminating zero; the format pads short keys with zeros, so
  // the length is fixed.
  char key[17];
  std::snprintf(key, sizeof key, "%016llX", static_cast<unsigned long long>(game.pos.key()));
  const std::string rule = " +---+---+---+---+---+---+---+---+\n";
  std::string expected = Banner + "\n\n" + rule + " | r | n | b | q | k | b | n | r |\n" + rule +
                         " | p | p | p | p | p | p | p | p |\n" + rule;
  for (int i = 0; i < 4; ++i) expected += " |   |   |   |   |   |   |   |   |\n" + rule;
  expected += " | P | P | P | P | P | P | P | P |\n" + rule +
              " | R | N | B | Q | K | B | N | R |\n" + rule + "\nFen: " + StartPosFen +
              "\nKey: " + key + "\nCheckers: \n";
  EXPECT_EQ(r.out, expected);
}

// Squares are listed from a1 along the ranks to h8, so the rook on e1 comes before the knight on
// d6. Each square is followed by a blank, including the last.
TEST(BoardPrint, CheckersListedInSquareOrder) {
  // Black king on e8 checked by the knight on d6 and the rook on e1.
  BoardPrint p = printAfter({"position fen 4k3/8/3N4/8/8/8/8/K3R3 b - - 0 1"});
  EXPECT_EQ(p.checkers, "e1 d6 ");
  EXPECT_EQ(checkBoardPrint(p), "");
  // The pawn moves f7f6 and g7g5 open the diagonal from h5 over g6 and f7 to the king on e8.
  EXPECT_EQ(printAfter({"position startpos moves e2e4 f7f6 d2d4 g7g5 d1h5"}).checkers, "h5 ");
}

// A position reached by playing moves must have the same key as one set from its FEN. The games
// cover captures, castling by both sides, an en-passant square and a knight shuffle that returns
// to earlier positions. An error in updating the key on any of these moves would make the two keys
// differ.
TEST(BoardPrint, MovesAndTheirFenGiveTheSameKey) {
  const std::vector<std::string> games = {
      "e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5c6 d7c6 e1g1",
      "e2e4 d7d5 e4e5 f7f5",  // leaves an en-passant square
      "d2d4 g8f6 c2c4 e7e6 b1c3 f8b4 d1c2 e8g8 a2a3 b4c3 b2c3",
      "g1f3 g8f6 f3g1 f6g8 g1f3"};
  for (const std::string& moves : games) {
    BoardPrint played = printAfter({"position startpos moves " + moves});
    // The FEN printed by the first program is the input of the second, so this also checks that
    // the printed text is complete enough to restore the position.
    BoardPrint set = printAfter({"position fen " + played.fen});
    EXPECT_EQ(played.key, set.key) << moves;
    EXPECT_EQ(played.fen, set.fen) << moves;
    EXPECT_EQ(checkBoardPrint(played), "") << moves;
  }
}

struct FlipCase {
  std::string fen;
  std::string flipped;
};

void PrintTo(const FlipCase& c, std::ostream* os) { *os << c.fen; }

class FlipThroughPipe : public testing::TestWithParam<FlipCase> {};

// One program flips, prints, flips back and prints again, then sets the expected flipped FEN
// directly. The last print gives a reference for the key, which would expose parts of the state
// that a flip left stale even when its FEN looks right.
TEST_P(FlipThroughPipe, FlipsAndFlipsBack) {
  const FlipCase& c = GetParam();
  ProgramResult r = runProgram({"position fen " + c.fen, "flip", "d", "flip", "d",
                                "position fen " + c.flipped, "d"});
  ASSERT_TRUE(r.cleanExit());
  // A board print has 22 lines: a blank one, 17 for the board with its 9 rules and 8 ranks,
  // another blank one, then Fen, Key and Checkers.
  EXPECT_EQ(replies(r).size(), 3u * 22);  // three board prints and nothing else
  std::vector<BoardPrint> prints = boardPrints(r.out);
  ASSERT_EQ(prints.size(), 3u);
  EXPECT_EQ(prints[0].fen, c.flipped);
  EXPECT_EQ(prints[1].fen, c.fen);
  EXPECT_EQ(prints[0].key, prints[2].key);  // the same as the flipped position set directly
}

// A flip mirrors the ranks and swaps the colours, the side to move and the castling rights, while
// files and both move counters stay. The en-passant square moves with its rank: e6 becomes e3, and
// c3 becomes c6.
INSTANTIATE_TEST_SUITE_P(
    Cases, FlipThroughPipe,
    testing::Values(
        FlipCase{StartPosFen, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1"},
        FlipCase{"4k3/8/8/3Pp3/8/8/8/4K3 w - e6 0 1", "4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 1"},
        FlipCase{"rnbqkbnr/ppp1pppp/8/8/2Pp4/5NP1/PP1PPP1P/RNBQKB1R b KQkq c3 0 3",
                 "rnbqkb1r/pp1ppp1p/5np1/2pP4/8/8/PPP1PPPP/RNBQKBNR w KQkq c6 0 3"},
        FlipCase{KiwipeteFen,
                 "r3k2r/pppbbppp/2n2q1P/1P2p3/3pn3/BN2PNP1/P1PPQPB1/R3K2R b KQkq - 0 1"},
        FlipCase{"8/8/4k3/8/8/2K5/8/7R w - - 37 81", "7r/8/2k5/8/8/4K3/8/8 b - - 37 81"}));

// The start position is its own mirror image, so the side to move is the one field of the FEN that
// changes.
TEST(Flip, StartPositionKeepsItsBoardWithBlackToMove) {
  BoardPrint p = printAfter({"flip"});
  EXPECT_EQ(p.fen, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1");
  EXPECT_EQ(checkBoardPrint(p), "");
}

TEST(Flip, WorksAfterAGameLongerThanTenThousandPlies) {
  std::string moves;
  // Each round is four plies, so 2501 rounds make 10004. No pawn moves and nothing is captured,
  // hence the half-move counter is also 10004, and the move number is 1 + 5002 = 5003.
  for (int i = 0; i < 2501; ++i) moves += " g1f3 g8f6 f3g1 f6g8";
  ProgramResult r = runProgram({"position startpos moves" + moves, "d", "flip", "d"});
  ASSERT_TRUE(r.cleanExit());
  std::vector<BoardPrint> prints = boardPrints(r.out);
  ASSERT_EQ(prints.size(), 2u);
  EXPECT_EQ(prints[0].fen, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 10004 5003");
  EXPECT_EQ(prints[1].fen, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 10004 5003");
}

// The legal moves of a position in generation order, as text.
std::vector<std::string> legalMoveTexts(const std::string& fen, bool chess960 = false) {
  // The moves come from the generator linked into the test, which makes them the reference for
  // both the content and the order of the program's perft lines. The chess960 flag has to be given
  // twice, once for reading the FEN and once for writing castling moves.
  Game game(fen, chess960);
  std::vector<std::string> texts;
  for (const ScoredMove& sm : MoveList(game.pos)) texts.push_back(formatMove(sm.move, chess960));
  return texts;
}

// A perft run taken apart: the root moves and the sum of their counts come from standard output,
// the total and the number of position headers from the error stream. The two totals can then be
// checked against each other.
struct PerftReport {
  std::vector<std::string> moves;
  uint64_t lineSum = 0;
  std::string nodesLine;
  size_t positionLines = 0;
};

PerftReport readPerft(const ProgramResult& r) {
  PerftReport p;
  for (const std::string& l : replies(r)) {
    // Perft lines have the form "a2a3: 1". Lines without a colon and blank are passed over, so
    // other replies in the same run do no harm unless they contain that pair, in which case stoull
    // would throw on text that is no number.
    size_t colon = l.find(": ");
    if (colon == std::string::npos || l.rfind("readyok", 0) == 0) continue;
    p.moves.push_back(l.substr(0, colon));
    p.lineSum += std::stoull(l.substr(colon + 2));
  }
  std::vector<std::string> nodes = linesStartingWith(r.err, "Nodes searched  : ");
  p.nodesLine = nodes.empty() ? "" : nodes[0];
  p.positionLines = linesStartingWith(r.err, "Position: ").size();
  return p;
}

// Here fen and chess960 describe the state the lines lead to, since the expected moves are
// computed from them. A case that changes the position or the option in its lines must change
// these fields to match.
struct PerftCommandCase {
  std::string name;
  std::vector<std::string> lines;
  std::string fen;
  bool chess960;
  uint64_t total;
};

void PrintTo(const PerftCommandCase& c, std::ostream* os) { *os << c.name; }

class PerftThroughPipe : public testing::TestWithParam<PerftCommandCase> {};

TEST_P(PerftThroughPipe, LinesInLegalOrderAndTotalOnErrorStream) {
  const PerftCommandCase& c = GetParam();
  ProgramResult r = runProgram(c.lines);
  ASSERT_TRUE(r.cleanExit());
  PerftReport p = readPerft(r);
  // Comparing the vectors as they are makes the order part of the check: the program has to print
  // its root moves in generation order.
  EXPECT_EQ(p.moves, legalMoveTexts(c.fen, c.chess960));
  EXPECT_EQ(p.lineSum, c.total);
  EXPECT_EQ(p.nodesLine, "Nodes searched  : " + std::to_string(c.total));
  EXPECT_EQ(p.positionLines, 1u);
  EXPECT_EQ(linesStartingWith(r.err, "===========================").size(), 1u);
  // Time and speed differ from run to run, so these lines are counted and their values are not
  // compared.
  EXPECT_EQ(linesStartingWith(r.err, "Total time (ms) : ").size(), 1u);
  EXPECT_EQ(linesStartingWith(r.err, "Nodes/second    : ").size(), 1u);
}

const std::string Castling960 = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";

// Depths below 1 count as 1, and text that is no number, or no text at all, reads as 0 and so ends
// up there too: each gives the 20 moves of the start position. The castling cases have 26 moves in
// both notations, so only the move texts tell them apart. In the mated position there is no root
// move, and the report still appears with a total of 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, PerftThroughPipe,
    testing::Values(
        PerftCommandCase{"StartDepth3", {"perft 3"}, StartPosFen, false, 8902},
        PerftCommandCase{"KiwipeteDepth2",
                         {"position fen " + KiwipeteFen, "perft 2"}, KiwipeteFen, false, 2039},
        PerftCommandCase{"DepthOneLineEach", {"perft 1"}, StartPosFen, false, 20},
        PerftCommandCase{"DepthZeroAsOne", {"perft 0"}, StartPosFen, false, 20},
        PerftCommandCase{"NegativeDepthAsOne", {"perft -7"}, StartPosFen, false, 20},
        PerftCommandCase{"DepthNotANumberReadsZero", {"perft abc"}, StartPosFen, false, 20},
        PerftCommandCase{"NoDepthReadsZero", {"perft"}, StartPosFen, false, 20},
        PerftCommandCase{"BenchCurrentPerft", {"bench 16 1 1 current perft"}, StartPosFen, false,
                         20},
        PerftCommandCase{"CastlingAsTwoSquareKingMove",
                         {"position fen " + Castling960, "perft 1"}, Castling960, false, 26},
        PerftCommandCase{"CastlingAsKingOntoRookIn960",
                         {"setoption name UCI_Chess960 value true",
                          "position fen " + Castling960, "perft 1"},
                         Castling960, true, 26},
        PerftCommandCase{"CheckmateCountsNothing",
                         {"position fen 7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", "perft 3"},
                         "7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", false, 0}),
    [](const testing::TestParamInfo<PerftCommandCase>& info) { return info.param.name; });

// Guards the reference used by the perft cases: if both notations gave the same text, comparing
// against legalMoveTexts would prove nothing about the option. Short castling is e1g1 in one and
// king onto rook, e1h1, in the other.
TEST(Perft, CastlingTextsFollowTheChess960Option) {
  std::vector<std::string> standard = legalMoveTexts(Castling960, false);
  std::vector<std::string> chess960 = legalMoveTexts(Castling960, true);
  EXPECT_NE(std::find(standard.begin(), standard.end(), "e1g1"), standard.end());
  EXPECT_NE(std::find(chess960.begin(), chess960.end(), "e1h1"), chess960.end());
}

TEST(Perft, DepthBeyondTheBoundIsRefusedWithOneLine) {
  // 129 is the first depth above the bound, and the last value does not fit in 64 bits, so the
  // refusal must also hold when the number overflows while being read. The "readyok" shows that
  // the loop goes on.
  for (std::string depth : {"129", "100000", "99999999999999999999"}) {
    ProgramResult r = runProgram({"perft " + depth, "isready"});
    ASSERT_TRUE(r.cleanExit()) << depth;
    EXPECT_EQ(replies(r), std::vector<std::string>{"readyok"}) << depth;
    EXPECT_EQ(r.err, "Perft depth must be at most 128\n") << depth;
  }
}

// The third word after "bench" is the limit. The bad word is reported whether or not more words
// follow it, and no position is searched, since nothing but the message reaches the error stream.
TEST(Bench, LimitThatIsNoNumberEndsOnlyTheCommand) {
  ProgramResult r = runProgram({"bench 16 1 abc current perft", "bench 16 1 xyz", "isready"});
  ASSERT_TRUE(r.cleanExit());
  EXPECT_EQ(replies(r), std::vector<std::string>{"readyok"});
  EXPECT_EQ(r.err, "Bench limit is not a number: abc\nBench limit is not a number: xyz\n");
}

TEST(Bench, PositionsFileSkipsEmptyLinesAndReportsRefusedTexts) {
  // The process id in the name keeps test processes running at the same time from writing to each
  // other's file.
  std::filesystem::path file = std::filesystem::temp_directory_path() /
                               ("brinewolf-bench-" + std::to_string(::getpid()) + ".epd");
  {
    // The stream lives in its own block, so it is flushed and closed before the program opens the
    // file.
    std::ofstream out(file);
    out << StartPosFen << "\n\n\nnot a position\n" << KiwipeteFen << "\n";
  }
  ProgramResult r = runProgram({"bench 16 1 1 " + file.string() + " perft", "isready"});
  // The file is removed before the first assertion that can leave the test, so a failure does not
  // leave it behind.
  std::filesystem::remove(file);
  ASSERT_TRUE(r.cleanExit());
  // Blank lines take no number, but the refused text does, which is why three positions are
  // announced. It adds no nodes: the total below is 20 for the start position plus 48 for the
  // other, 68.
  EXPECT_EQ(linesStartingWith(r.err, "Position: "),
            (std::vector<std::string>{"Position: 1/3", "Position: 2/3", "Position: 3/3"}));
  EXPECT_EQ(linesStartingWith(r.err, "Invalid FEN skipped: "),
            std::vector<std::string>{"Invalid FEN skipped: not a position"});
  EXPECT_EQ(readPerft(r).nodesLine, "Nodes searched  : 68");
  EXPECT_EQ(replies(r).back(), "readyok");
}

TEST(Bench, MissingPositionsFileIsReported) {
  ProgramResult r = runProgram({"bench 16 1 1 /nonexistent/positions.epd perft", "isready"});
  ASSERT_TRUE(r.cleanExit());
  EXPECT_EQ(r.err, "Unable to open file /nonexistent/positions.epd\n");
  EXPECT_EQ(replies(r), std::vector<std::string>{"readyok"});
}

TEST(CommandLine, ArgumentsRunOneCommandWithoutReadingInput) {
  // "isready" is sent although the program was given a command as arguments. Exactly 20 reply
  // lines, one for each root move, show that this input was never answered.
  ProgramResult r = [] {
    ProgramProcess p({"perft", "1"});
    p.send("isready");
    return p.finish();
  }();
  ASSERT_TRUE(r.cleanExit());
  std::vector<std::string> lines = replies(r);
  EXPECT_EQ(lines.size(), 20u);
  EXPECT_EQ(readPerft(r).nodesLine, "Nodes searched  : 20");

  ProgramResult d = runProgram({"isready"}, {"d"});
  ASSERT_TRUE(d.cleanExit());
  ASSERT_EQ(boardPrints(d.out).size(), 1u);
  EXPECT_EQ(linesStartingWith(d.out, "readyok").size(), 0u);

  // The words are joined with blanks, so a quoted argument of several words works too.
  ProgramResult joined = runProgram({}, {"position startpos moves", "e2e4"});
  EXPECT_TRUE(joined.cleanExit());
  // "position" prints nothing when it succeeds, so an empty reply means the joined words were
  // understood and no unknown command was reported.
  EXPECT_EQ(replies(joined), std::vector<std::string>{});
}

// A command given as arguments that fails ends the program with status 1, so
// a script can tell it from one that worked; its message is all it writes.
TEST(CommandLine, ExitStatusTellsWhetherTheCommandFailed) {
  const ScratchFolder scratch{"command-status"};
  const std::string fens = (scratch.path / "positions.fen").string();
  // The temporary stream is destroyed at the end of this statement, so the file is complete before
  // any program reads it.
  std::ofstream(fens) << "not a position\n" << StartPosFen << "\n";
  // A refused FEN inside a positions file is reported but does not count as a failure, so that
  // case keeps status 0. A missing file, a limit that is no number, a depth of 129 or more, an
  // unknown command and an unknown option give status 1. The echo "foo bar " ends in a blank
  // because one follows every joined argument.
  const struct {
    std::vector<std::string> args;
    int exitCode;
    std::string line;  // a whole line of the replies or of the error stream
  } cases[] = {
      {{"perft", "1"}, 0, "Nodes searched  : 20"},
      {{"bench", "16", "1", "1", "current", "perft"}, 0, "Nodes searched  : 20"},
      {{"bench", "16", "1", "1", fens, "perft"}, 0, "Invalid FEN skipped: not a position"},
      {{"bench", "16", "1", "13", "/no/such/file", "depth"}, 1, "Unable to open file /no/such/file"},
      {{"bench", "16", "1", "x"}, 1, "Bench limit is not a number: x"},
      {{"perft", "129"}, 1, "Perft depth must be at most 128"},
      {{"bench", "16", "1", "200", "current", "perft"}, 1, "Perft depth must be at most 128"},
      {{"foo", "bar"}, 1, "Unknown command: foo bar "},
      {{"setoption", "name", "NoSuch", "value", "1"}, 1, "No such option: NoSuch"},
  };
  for (const auto& c : cases) {
    const std::string what = testing::PrintToString(c.args);
    ProgramResult r = runProgram({}, c.args);
    ASSERT_FALSE(r.timedOut) << what;
    EXPECT_EQ(r.signal, 0) << what;
    EXPECT_EQ(r.exitCode, c.exitCode) << what;
    std::vector<std::string> lines = replies(r);
    const std::vector<std::string> errLines = r.errLines();
    // Some messages go to standard output, such as those for unknown commands and options, and
    // others to the error stream. Both are put into one list so that a case need not say which
    // stream it expects.
    lines.insert(lines.end(), errLines.begin(), errLines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), c.line), lines.end()) << what << "\n" << r.out
                                                                          << r.err;
    if (c.exitCode != 0) {
      EXPECT_EQ(lines, std::vector<std::string>{c.line}) << what;
    }
  }
}

TEST(CommandLoop, EndOfInputActsAsQuit) {
  // No "quit" is sent here: the input simply ends after the last line, and the program must still
  // answer what it has read and then stop.
  ProgramResult r = runProgram({"isready"});
  ASSERT_TRUE(r.cleanExit());
  EXPECT_EQ(r.outLines(), (std::vector<std::string>{Banner, "readyok"}));
  EXPECT_EQ(r.err, "");

  ProgramResult silent = runProgram({});
  EXPECT_TRUE(silent.cleanExit());
  EXPECT_EQ(silent.out, Banner + "\n");
}

TEST(CommandLoop, QuitEndsTheLoopWhateverFollows) {
  // Leading blanks and further words do not keep "quit" from being recognised, and the two
  // commands after it must stay unanswered.
  ProgramResult r = runProgram({"isready", "   quit   now", "isready", "d"});
  ASSERT_TRUE(r.cleanExit());
  EXPECT_EQ(replies(r), std::vector<std::string>{"readyok"});
}

TEST(CommandLoop, UnknownWordsEchoTheWholeLine) {
  // Commands must match as whole words and in lower case, so "quitting" and "D" are unknown. An
  // empty line is answered too, and the echo keeps the blanks of the input exactly, including
  // those at the end.
  ProgramResult r = runProgram({"", "   ", "quitting", "foo  bar baz ", "D", "isready"});
  ASSERT_TRUE(r.cleanExit());
  EXPECT_EQ(replies(r), (std::vector<std::string>{"Unknown command: ", "Unknown command:    ",
                                                   "Unknown command: quitting",
                                                   "Unknown command: foo  bar baz ",
                                                   "Unknown command: D", "readyok"}));
}

TEST(CommandLoop, CommandsOfLaterSubsystemsAreKnown) {
  // "stop" and "ponderhit" also come when no unlimited search is running and must be accepted
  // quietly. "go infinite" reports its move after the "stop" that follows it, so the two searches
  // give exactly two "bestmove" lines.
  ProgramResult r = runProgram({"ucinewgame", "go depth 1", "stop", "ponderhit", "eval",
                                "go infinite", "stop", "isready"});
  ASSERT_TRUE(r.cleanExit());
  EXPECT_TRUE(linesStartingWith(r.out, "Unknown command: ").empty()) << r.out;
  EXPECT_EQ(linesStartingWith(r.out, "readyok").size(), 1u) << r.out;
  EXPECT_EQ(linesStartingWith(r.out, "bestmove ").size(), 2u) << r.out;
}

TEST(Eval, ReportOfTheCurrentPositionFromWhitesSide) {
  ProgramResult r = runProgram({"eval", "position startpos moves e2e4", "eval", "flip", "eval",
                                "isready"});
  ASSERT_TRUE(r.cleanExit());
  std::vector<std::string> totals = linesStartingWith(r.out, "Total Evaluation: ");
  ASSERT_EQ(totals.size(), 3u) << r.out;
  EXPECT_EQ(totals[0], "Total Evaluation: 0.08 (white side)");
  // After 1. e4 black is to move; its colour flip has the same value for the other side.
  std::string afterE4 = totals[1].substr(18), flipped = totals[2].substr(18);
  // Both totals are given from White's side, so swapping the colours must turn the sign and
  // nothing else. If the first text were "0.35 (white side)", the second would have to be "-0.35
  // (white side)".
  EXPECT_EQ(afterE4[0] == '-' ? afterE4.substr(1) : "-" + afterE4, flipped);
  EXPECT_EQ(replies(r).back(), "readyok");
}

// ---------------------------------------------------------------------------
// The conversation log

class LogFile : public testing::Test {
 protected:
  // Each test gets its own fixture object and with it its own folder. The folder is declared
  // before dir because members are initialised in that order and dir refers to its path.
  const ScratchFolder scratch{"log"};
  const std::filesystem::path& dir = scratch.path;
};

TEST_F(LogFile, EachLineMarkedWithItsDirection) {
  auto log = dir / "conversation.log";
  {
    // The file already has contents, and the exact comparison at the end fails if they survive:
    // opening the log has to replace what was there.
    std::ofstream old(log);
    old << "old contents\n";
  }
  ProgramResult r = runProgram({"setoption name Debug Log File value " + log.string(),
                                "isready", "", "uci",
                                "position startpos moves e2e4 f7f6 d2d4 g7g5 d1h5", "d", "quit"});
  ASSERT_TRUE(r.cleanExit());
  // The line that names the log is not in it, since the file is opened while that line is being
  // carried out. Input is marked ">> " and output "<< ", and an empty input line still gets its
  // mark.
  std::string expected = ">> isready\n<< readyok\n>> \n<< Unknown command: \n>> uci\n";
  std::vector<std::string> out = replies(r);
  size_t uciStart = 2;  // after "readyok" and the unknown empty line
  size_t i = uciStart;
  // The expected log is built from what the program really wrote to standard output, so the two
  // must agree whatever the option listing contains. The replies to "uci" come before the
  // "position" line, which has no reply, and those after "uciok" belong to "d".
  for (; out[i] != "uciok"; ++i) expected += "<< " + out[i] + "\n";
  expected += "<< uciok\n>> position startpos moves e2e4 f7f6 d2d4 g7g5 d1h5\n>> d\n";
  for (++i; i < out.size(); ++i) expected += "<< " + out[i] + "\n";
  expected += ">> quit\n";
  EXPECT_EQ(readFile(log), expected);
  EXPECT_NE(readFile(log).find("<< \n"), std::string::npos);  // the empty line after the author
}

TEST_F(LogFile, SecondNameIsIgnored) {
  auto first = dir / "first.log", second = dir / "second.log";
  ProgramResult r = runProgram({"setoption name Debug Log File value " + first.string(),
                                "setoption name debug log file value " + second.string(),
                                "isready"});
  ASSERT_TRUE(r.cleanExit());
  EXPECT_FALSE(std::filesystem::exists(second));
  // The first file stays open and goes on recording, so the ignored option line appears in it like
  // any other input.
  EXPECT_EQ(readFile(first), ">> setoption name debug log file value " + second.string() +
                                "\n>> isready\n<< readyok\n");
}

TEST_F(LogFile, EmptyNameDoesNotStopTheLog) {
  auto log = dir / "kept.log";
  ProgramResult r = runProgram({"setoption name Debug Log File value " + log.string(),
                                "setoption name Debug Log File value", "isready"});
  ASSERT_TRUE(r.cleanExit());
  // The option line with the empty value is logged and so are the lines after it, which shows that
  // the log was neither closed nor started again.
  EXPECT_EQ(readFile(log), ">> setoption name Debug Log File value\n>> isready\n<< readyok\n");
}

TEST_F(LogFile, FileThatCannotBeOpenedLeavesTheConversationUnchanged) {
  // The parent folder does not exist, so the file cannot be created.
  auto missing = dir / "no such directory" / "x.log";
  ProgramResult r = runProgram({"setoption name Debug Log File value " + missing.string(),
                                "isready", "perft 1", "d"});
  ASSERT_TRUE(r.cleanExit());
  EXPECT_EQ(replies(r).front(), "readyok");
  EXPECT_EQ(boardPrints(r.out).size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(missing));

  // A later name still starts the log.
  auto log = dir / "later.log";
  ProgramResult later = runProgram({"setoption name Debug Log File value " + missing.string(),
                                    "setoption name Debug Log File value " + log.string(),
                                    "isready"});
  ASSERT_TRUE(later.cleanExit());
  // Neither option line is in the log: the first came when no log was open, and the second is the
  // one that opens it.
  EXPECT_EQ(readFile(log), ">> isready\n<< readyok\n");
}

TEST_F(LogFile, ErrorStreamIsNotCopied) {
  auto log = dir / "perft.log";
  ProgramResult r =
      runProgram({"setoption name Debug Log File value " + log.string(), "perft 1"});
  ASSERT_TRUE(r.cleanExit());
  std::string text = readFile(log);
  EXPECT_EQ(text.find("Nodes searched"), std::string::npos);
  EXPECT_EQ(text.find("Position:"), std::string::npos);
  // The first 25 characters are two lines of 11, newlines included, and the 3 characters of the
  // next mark. They show that the input line comes first and that the first root move follows
  // directly.
  EXPECT_EQ(text.substr(0, 25), ">> perft 1\n<< a2a3: 1\n<< ");
  // One input line and 20 root moves; the end of the input leaves no entry of its own.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 21);
}

// A named pipe as the log: it works while its reader reads, and a reader
// that goes away, or never comes, leaves the conversation as it is.
TEST_F(LogFile, PipeWhoseReaderGoesAway) {
  auto fifo = dir / "log.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The reading end has to be open before the program opens the pipe. O_NONBLOCK lets this open
  // return although there is no writer yet. O_CLOEXEC keeps the started program from inheriting
  // the descriptor; with a copy of it there, closing the reader below would not leave the pipe
  // without one.
  int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);

  ProgramProcess program;
  program.send("setoption name Debug Log File value " + fifo.string());
  program.send("isready");
  ASSERT_TRUE(program.waitForLineStartingWith("readyok"));
  // The log reaches the pipe before the reply reaches standard output.
  std::string logged;
  // Only polls that bring nothing count as tries, so 1000 of 60 ms allow about a minute of
  // silence. The log may arrive in several pieces, so they are collected until the awaited line is
  // complete.
  for (int tries = 0; tries < 1000 && logged.find("<< readyok\n") == std::string::npos;) {
    pollfd p{reader, POLLIN, 0};
    if (::poll(&p, 1, 60) <= 0) {
      ++tries;
      continue;
    }
    char buffer[256];
    ssize_t got = ::read(reader, buffer, sizeof buffer);
    if (got > 0) logged.append(buffer, static_cast<size_t>(got));
  }
  EXPECT_EQ(logged, ">> isready\n<< readyok\n");
  ::close(reader);

  // From here on nobody reads the pipe. Writing to it fails and by default also raises SIGPIPE,
  // which would end the program, so a range of commands follows to show that replies still come: a
  // listing, a search and a perft.
  program.send("isready");
  EXPECT_TRUE(program.waitForLineStartingWith("readyok"));
  program.send("uci");
  EXPECT_TRUE(program.waitForLineStartingWith("uciok"));
  program.send("position startpos moves e2e4");
  program.send("go depth 1");
  EXPECT_TRUE(program.waitForLineStartingWith("bestmove "));
  program.send("perft 1");
  program.send("isready");
  EXPECT_TRUE(program.waitForLineStartingWith("readyok"));
  program.send("quit");
  ProgramResult r = program.finish();
  EXPECT_TRUE(r.cleanExit()) << "exit " << r.exitCode << ", signal " << r.signal;
  // Perft starts from the position after e2e4, so Black's moves are listed, and e7e5 must be among
  // them once. The position was thus kept even though the log could no longer be written.
  EXPECT_EQ(linesStartingWith(r.out, "e7e5: ").size(), 1u);
}

TEST_F(LogFile, PipeWithoutAReader) {
  auto fifo = dir / "unread.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Opening a named pipe for writing normally waits until a reader appears, and here none ever
  // does. The program must get past the option line all the same and answer "isready", instead of
  // hanging before it.
  ProgramResult r =
      runProgram({"setoption name Debug Log File value " + fifo.string(), "isready", "quit"});
  EXPECT_TRUE(r.cleanExit()) << "exit " << r.exitCode << ", signal " << r.signal;
  EXPECT_EQ(replies(r), std::vector<std::string>{"readyok"});
}

}  // namespace
}  // namespace brinewolf::test
