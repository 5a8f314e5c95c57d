// Readers for the engine's printed replies, shared by the black-box tests.
#pragma once

#include <string>
#include <vector>

namespace brinewolf::test {

// One board print of "d": the 17 diagram lines and the three lines after it.
struct BoardPrint {
  std::vector<std::string> diagram;
  std::string fen, key, checkers;  // the texts after "Fen: ", "Key: ", "Checkers: "
};

// Every board print found in the output, in order.
std::vector<BoardPrint> boardPrints(const std::string& out);

// Empty when the print is well formed and agrees with a position set from
// its own FEN text (diagram, key and checkers); otherwise what is wrong.
std::string checkBoardPrint(const BoardPrint& print);

// The "d" print of a position as the engine must write it, from FEN text.
std::string expectedBoardPrint(const std::string& fen, bool chess960 = false);

// Lines of the text that start with the prefix.
std::vector<std::string> linesStartingWith(const std::string& text, const std::string& prefix);

// The search reports' lines in the text, each as "depth D multipv M score S"
// and its bound word, if it has one.
std::vector<std::string> reportedScores(const std::string& text);

}  // namespace brinewolf::test
