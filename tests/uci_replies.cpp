/*
 * Turns captured engine output into board prints and score lines, and rebuilds the text a board
 * print ought to have. The check compares whole texts: a parsed print is joined back into its
 * printed form and set against one built from a Position that was set up from the print's own FEN.
 * Parsing reports no errors, so a broken print shows up as a mismatch.
 */
#include "tests/uci_replies.h"

#include <cstdio>
#include <regex>
#include <sstream>

#include "board/position.h"
#include "tests/program_pipe.h"
#include "uci/notation.h"

namespace brinewolf::test {

std::vector<BoardPrint> boardPrints(const std::string& out) {
  std::vector<std::string> lines = splitLines(out);
  std::vector<BoardPrint> prints;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].rfind("Fen: ", 0) != 0) continue;
    BoardPrint p;
    if (i >= 18)
      p.diagram.assign(lines.begin() + static_cast<long>(i) - 18,
                       lines.begin() + static_cast<long>(i) - 1);
    p.fen = lines[i].substr(5);
    if (i + 1 < lines.size() && lines[i + 1].rfind("Key: ", 0) == 0) p.key = lines[i + 1].substr(5);
    // An empty text means no checkers, so a missing line needs its own marker to fail the
    // comparison.
    if (i + 2 < lines.size() && lines[i + 2].rfind("Checkers: ", 0) == 0)
      p.checkers = lines[i + 2].substr(10);
    else
      p.checkers = "<missing>";
    prints.push_back(p);
  }
  return prints;
}

std::string expectedBoardPrint(const std::string& fen, bool chess960) {
  Position pos;
  StateRecordList states(1);
  if (!pos.setFromFen(fen, chess960, &states.back(), nullptr)) return "<refused FEN>";
  std::ostringstream ss;
  ss << "\n +---+---+---+---+---+---+---+---+\n";
  for (int rank = 7; rank >= 0; --rank) {
    for (int file = 0; file < 8; ++file)
      ss << " | " << PieceLetters[pos.pieceOn(makeSquare(file, rank))];
    ss << " |\n +---+---+---+---+---+---+---+---+\n";
  }
  char key[17];
  std::snprintf(key, sizeof key, "%016llX", static_cast<unsigned long long>(pos.key()));
  ss << "\nFen: " << pos.toFen() << "\nKey: " << key << "\nCheckers: ";
  for (Square s = 0; s < 64; ++s)
    if (pos.checkers() & (Bitboard{1} << s)) ss << formatSquare(s) << " ";
  ss << "\n";
  return ss.str();
}

std::string checkBoardPrint(const BoardPrint& print) {
  std::string actual = "\n";
  for (const std::string& l : print.diagram) actual += l + "\n";
  actual += "\nFen: " + print.fen + "\nKey: " + print.key + "\nCheckers: " + print.checkers + "\n";
  // Chess960 castling letters are read by either reader; the standard one first.
  std::string expected = expectedBoardPrint(print.fen);
  if (expected == actual) return "";
  if (expectedBoardPrint(print.fen, true) == actual) return "";
  return "board print\n" + actual + "differs from\n" + expected;
}

std::vector<std::string> linesStartingWith(const std::string& text, const std::string& prefix) {
  std::vector<std::string> found;
  for (const std::string& l : splitLines(text))
    if (l.rfind(prefix, 0) == 0) found.push_back(l);
  return found;
}

std::vector<std::string> reportedScores(const std::string& text) {
  // The whole line must match. "info depth 5 seldepth 7 multipv 1 score cp 20 nodes 90" becomes
  // "depth 5 multipv 1 score cp 20".
  static const std::regex report(
      "info depth ([0-9]+) seldepth [0-9]+ (multipv [0-9]+ score [a-z]+ -?[0-9]+( [a-z]+bound)?)"
      " nodes .*");
  std::vector<std::string> found;
  std::smatch m;
  for (const std::string& l : splitLines(text))
    if (std::regex_match(l, m, report)) found.push_back("depth " + m[1].str() + " " + m[2].str());
  return found;
}

}  // namespace brinewolf::test
