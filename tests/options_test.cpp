// Option assignment rules, the parsing of "setoption", perft re-applying
// "Hash" and "Threads", and whole lines in the log under concurrent writers.
#include <gtest/gtest.h>

#include <sstream>
#include <thread>

#include "board/perft.h"
#include "tests/engine_setup.h"
#include "uci/benchmark.h"
#include "uci/log.h"
#include "uci/options.h"
#include "uci/uci.h"

namespace brinewolf::test {
namespace {

// Checks how option text is accepted, stored and read, then how commands change the global
// options, and last how the log mirrors behave under two threads. The assignment cases work on
// copies of local options and count handler calls through one shared counter. The command tests
// change globalOptions itself, so they run in a fixture that puts the old values back. The mirror
// test needs no options: two buffers share one log, which is read after both threads end.
int handlerRuns = 0;
void countRun(const UciOption&) { ++handlerRuns; }

struct AssignCase {
  // Becomes the last part of the test's name, so it must be unique and hold only characters
  // GoogleTest allows there, which excludes spaces.
  std::string name;
  UciOption option;
  std::string text;
  std::string storedText;  // currentText afterwards
  int runs;                // handler calls
};

void PrintTo(const AssignCase& c, std::ostream* os) { *os << c.name; }

class AssignOption : public testing::TestWithParam<AssignCase> {};

TEST_P(AssignOption, StoresCheckedTextAndRunsHandler) {
  // A copy, because GetParam returns a const reference and the assignment changes the option.
  AssignCase c = GetParam();
  handlerRuns = 0;
  assignOptionText(c.option, c.text);
  EXPECT_EQ(c.option.currentText, c.storedText);
  EXPECT_EQ(handlerRuns, c.runs);
}

const UciOption Spin = makeSpinOption(16, 1, 2048, countRun);
const UciOption Signed = makeSpinOption(0, -100, 100, countRun);
// The range covers every 32-bit value, so a number is refused here only because it does not fit in
// 32 bits, not because of the option's bounds.
const UciOption Wide = makeSpinOption(0, INT32_MIN, INT32_MAX, countRun);
const UciOption Check = makeCheckOption(false, countRun);
const UciOption Text = makeStringOption("<empty>", countRun);
const UciOption Button = makeButtonOption(countRun);

// A refused text leaves the old one in place and runs no handler, while an accepted one runs it
// even if nothing changed. The run count matters where the old text is the default: 4294967312 is
// 2^32 + 16, which cut to 32 bits would be 16 and seem in range. A button runs its handler but
// stores nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, AssignOption,
    testing::Values(AssignCase{"SpinInRange", Spin, "64", "64", 1},
                    AssignCase{"SpinUnchangedStillRunsHandler", Spin, "16", "16", 1},
                    AssignCase{"SpinBounds", Spin, "2048", "2048", 1},
                    AssignCase{"SpinKeepsTrailingText", Spin, "32 MB", "32 MB", 1},
                    AssignCase{"SpinEmpty", Spin, "", "16", 0},
                    AssignCase{"SpinLetters", Spin, "abc", "16", 0},
                    AssignCase{"SpinSignOnly", Spin, "-", "16", 0},
                    AssignCase{"SpinBelowRange", Spin, "0", "16", 0},
                    AssignCase{"SpinAboveRange", Spin, "4096", "16", 0},
                    AssignCase{"SpinOver32Bits", Spin, "4294967312", "16", 0},
                    AssignCase{"SpinNegativeInRange", Signed, "-100", "-100", 1},
                    AssignCase{"SpinNegativeBelowRange", Signed, "-101", "0", 0},
                    AssignCase{"SpinPlusSign", Signed, "+7", "+7", 1},
                    AssignCase{"Spin32BitMaximum", Wide, "2147483647", "2147483647", 1},
                    AssignCase{"Spin32BitMinimum", Wide, "-2147483648", "-2147483648", 1},
                    AssignCase{"SpinJustOver32Bits", Wide, "2147483648", "0", 0},
                    AssignCase{"SpinJustUnder32Bits", Wide, "-2147483649", "0", 0},
                    AssignCase{"CheckTrue", Check, "true", "true", 1},
                    AssignCase{"CheckFalseUnchanged", Check, "false", "false", 1},
                    AssignCase{"CheckUpperCase", Check, "TRUE", "false", 0},
                    AssignCase{"CheckOtherWord", Check, "1", "false", 0},
                    AssignCase{"CheckEmpty", Check, "", "false", 0},
                    AssignCase{"StringText", Text, "/some/dir;/other", "/some/dir;/other", 1},
                    AssignCase{"StringEmptyIgnored", Text, "", "<empty>", 0},
                    AssignCase{"ButtonWithoutValue", Button, "", "", 1},
                    AssignCase{"ButtonValueNotStored", Button, "anything", "", 1}),
    [](const testing::TestParamInfo<AssignCase>& info) { return info.param.name; });

TEST(OptionValues, IntegerAndTextReadings) {
  UciOption spin = makeSpinOption(16, 1, 2048);
  // The full text is stored, and the integer reading takes the leading number from it.
  assignOptionText(spin, "32 MB");
  EXPECT_EQ(optionAsInt(spin), 32);
  EXPECT_EQ(optionAsText(spin), "32 MB");
  UciOption check = makeCheckOption(true);
  EXPECT_EQ(optionAsInt(check), 1);
  assignOptionText(check, "false");
  EXPECT_EQ(optionAsInt(check), 0);
  EXPECT_EQ(optionAsInt(makeStringOption("true")), 1);
  EXPECT_EQ(optionAsInt(makeStringOption("<empty>")), 0);
}

TEST(OptionValues, NamesCompareWithoutLetterCase) {
  // False in both directions means the two names are equal to the map, so any spelling finds the
  // same entry.
  EXPECT_FALSE(lessCaseInsensitive("Hash", "hASH"));
  EXPECT_FALSE(lessCaseInsensitive("hASH", "Hash"));
  EXPECT_TRUE(lessCaseInsensitive("Hash", "hashes"));
  // In plain ASCII order 'C' sorts before 'c' and this would be false; without case, 'l' before
  // 'o' decides.
  EXPECT_TRUE(lessCaseInsensitive("clear hash", "Contempt"));
  EXPECT_EQ(globalOptions.count("SYZYGYPATH"), 1u);
  EXPECT_EQ(globalOptions.find("multipv")->first, "MultiPV");
}

// Keeps the global option values of a test from leaking into the next one.
class GlobalOptions : public testing::Test {
 protected:
  // Copied when the fixture is built, before the test body runs. GoogleTest builds a new fixture
  // for each test, so each one restores the values it started with.
  OptionMap saved = globalOptions;
  void TearDown() override { globalOptions = saved; }
  static std::string value(const std::string& name) { return globalOptions.at(name).currentText; }
};

struct SetoptionCase {
  std::string words;     // after "setoption"
  std::string option;    // the option to look at
  std::string expected;  // its value afterwards
  std::string reply;
};

void PrintTo(const SetoptionCase& c, std::ostream* os) { *os << '"' << c.words << '"'; }

// Uses WithParamInterface rather than TestWithParam, since GlobalOptions already derives from
// testing::Test and a second Test base would be ambiguous.
class SetoptionWords : public GlobalOptions,
                       public testing::WithParamInterface<SetoptionCase> {};

TEST_P(SetoptionWords, ParsedNameAndValue) {
  const SetoptionCase& c = GetParam();
  CaptureOutput out;
  std::istringstream words(c.words);
  setoptionCommand(words);
  EXPECT_EQ(value(c.option), c.expected) << c.words;
  EXPECT_EQ(out.str(), c.reply) << c.words;
}

#if defined(BRINEWOLF_MAGIC64)
// The accepted range of "Hash" depends on the build: here 4096 is stored, in the other branch it
// is refused and the default 16 stays.
const std::string Hash4096 = "4096";
#else
const std::string Hash4096 = "16";
#endif

// Words of a name or value are joined again with single spaces, so "32   MB" is stored as "32 MB".
// A value that is missing or refused leaves the option alone without a reply; only an unknown name
// gets one. Without the leading "name" word, the reply carries an empty name.
INSTANTIATE_TEST_SUITE_P(
    Cases, SetoptionWords,
    testing::Values(SetoptionCase{"name hash value 64", "Hash", "64", ""},
                    SetoptionCase{"  name   Skill    Level   value   10 ", "Skill Level", "10", ""},
                    SetoptionCase{"name minimum thinking TIME value 100", "Minimum Thinking Time",
                                  "100", ""},
                    SetoptionCase{"name Hash", "Hash", "16", ""},
                    SetoptionCase{"name Hash value", "Hash", "16", ""},
                    SetoptionCase{"name Hash value 0", "Hash", "16", ""},
                    SetoptionCase{"name Hash value many", "Hash", "16", ""},
                    SetoptionCase{"name Hash value 4096", "Hash", Hash4096, ""},
                    SetoptionCase{"name Hash value 32   MB", "Hash", "32 MB", ""},
                    SetoptionCase{"name SyzygyPath value /tb/a  ;  /tb/b", "SyzygyPath",
                                  "/tb/a ; /tb/b", "info string Found 0 tablebases.\n"},
                    SetoptionCase{"name SyzygyPath value <empty>", "SyzygyPath", "<empty>", ""},
                    SetoptionCase{"name UCI_Chess960 value TRUE", "UCI_Chess960", "false", ""},
                    SetoptionCase{"name Debug Log File value", "Debug Log File", "", ""},
                    SetoptionCase{"name Foo value 1", "Hash", "16", "No such option: Foo\n"},
                    SetoptionCase{"Hash value 32", "Hash", "16", "No such option: \n"},
                    SetoptionCase{"name Hash Hash value 32", "Hash", "16",
                                  "No such option: Hash Hash\n"}));

TEST_F(GlobalOptions, PerftReappliesHashAndThreadsAsIntegers) {
  assignOptionText(globalOptions.at("Hash"), "32 MB");
  assignOptionText(globalOptions.at("Threads"), "3 threads");
  const std::string fen = "4k3/8/8/8/8/8/8/R3K3 w Q - 0 1";
  Game game(fen);
  std::string out, err;
  {
    // The move lines go to standard output and the summary to standard error, so each stream has
    // its own capture. The texts are copied out because the captures end with this block.
    CaptureOutput capture, captureErr(std::cerr);
    std::istringstream words("2");
    perftCommand(game.pos, words);
    out = capture.str();
    err = captureErr.str();
  }
  // The command writes the integer reading back as the option's text, so the trailing words are
  // gone.
  EXPECT_EQ(value("Hash"), "32");
  EXPECT_EQ(value("Threads"), "3");
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 16);  // ten rook, five king moves, castling
  EXPECT_NE(out.find("e1c1: "), std::string::npos);
  // The total must match a separate count to the same depth from the same position.
  EXPECT_NE(err.find("\nNodes searched  : " + std::to_string(perftCount(game.pos, 2)) + "\n"),
            std::string::npos)
      << err;
  EXPECT_EQ(game.pos.toFen(), fen);
}

TEST_F(GlobalOptions, BenchAssignsOptionsBeforeItsFileFails) {
  Game game("8/8/8/8/8/6k1/6p1/6K1 w - - 0 1");
  std::string err;
  {
    CaptureOutput captureErr(std::cerr);
    std::istringstream words("64 2 5 /nonexistent/file.epd");
    runBenchmark(game.pos, words);
    err = captureErr.str();
  }
  // Both options keep the new values although the run then stops at the missing file.
  EXPECT_EQ(value("Hash"), "64");
  EXPECT_EQ(value("Threads"), "2");
  EXPECT_EQ(err, "Unable to open file /nonexistent/file.epd\n");
}

// The command loop copies input while search threads copy output: with one
// lock and whole lines, no log line mixes the two directions.
TEST(LogMirror, ConcurrentDirectionsKeepWholeLines) {
  constexpr int Lines = 2000;
  std::string inputText;
  for (int i = 0; i < Lines; ++i) inputText += "input line " + std::to_string(i) + "\n";
  std::stringbuf input(inputText), output, log;
  LogMirrorBuffer inputMirror(&input, &log, ">> ");
  LogMirrorBuffer outputMirror(&output, &log, "<< ");

  // Reading is what copies input to the log, so the loop needs no body.
  std::thread reader([&] {
    std::istream in(&inputMirror);
    for (std::string line; std::getline(in, line);) {
    }
  });
  std::thread writer([&] {
    std::ostream out(&outputMirror);
    for (int i = 0; i < Lines; ++i) out << "output line " << i << std::endl;
  });
  // Both threads must end before the string buffers are read, since these have no locking of their
  // own.
  reader.join();
  writer.join();

  EXPECT_EQ(output.str().size(), inputText.size() + Lines);  // "output" is one letter longer
  // The two directions may interleave freely, but each must keep its own order. A lost, repeated
  // or broken line fails to match the expected number, and the final counts show that none is
  // missing at the end.
  int nextIn = 0, nextOut = 0;
  std::istringstream logged(log.str());
  for (std::string line; std::getline(logged, line);) {
    if (line == ">> input line " + std::to_string(nextIn))
      ++nextIn;
    else if (line == "<< output line " + std::to_string(nextOut))
      ++nextOut;
    else
      ADD_FAILURE() << "mixed log line: " << line;
  }
  EXPECT_EQ(nextIn, Lines);
  EXPECT_EQ(nextOut, Lines);
}

}  // namespace
}  // namespace brinewolf::test
