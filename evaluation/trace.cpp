/*
 * Turns one traced evaluation into a text table. evaluationReport clears the shared traceTable,
 * lets evaluatePositionTraced fill it, and the row writers then read it back. That order matters,
 * and since the table is global, two reports must not be built at the same time.
 */
#include "evaluation/trace.h"

#include <iomanip>
#include <sstream>

#include "search/thread.h"

namespace brinewolf {

namespace {

// The width applies to the next output only, so it is set for each number; the two-decimal format
// set in evaluationReport stays on the stream.
void writeNumber(std::ostream& os, double d) { os << std::setw(5) << d; }

// A row that shows only the difference of white and black.
void writeTotalRow(std::ostream& os, const char* label, EvalTerm t) {
  const double(&row)[2][2] = traceTable[t];
  os << label << "  ---   --- |   ---   --- | ";
  writeNumber(os, row[White][Middlegame] - row[Black][Middlegame]);
  os << ' ';
  writeNumber(os, row[White][Endgame] - row[Black][Endgame]);
  os << " \n";
}

void writeColorRow(std::ostream& os, const char* label, EvalTerm t) {
  const double(&row)[2][2] = traceTable[t];
  os << label;
  for (Color c : {White, Black}) {
    writeNumber(os, row[c][Middlegame]);
    os << ' ';
    writeNumber(os, row[c][Endgame]);
    os << " | ";
  }
  writeNumber(os, row[White][Middlegame] - row[Black][Middlegame]);
  os << ' ';
  writeNumber(os, row[White][Endgame] - row[Black][Endgame]);
  os << " \n";
}

}  // namespace

std::string evaluationReport(const Position& pos) { return evaluationReport(pos, *pos.owner()); }

std::string evaluationReport(const Position& pos, ThreadCaches& caches) {
  // A term that this evaluation does not record must show as zero, not as the figure left by an
  // earlier report.
  for (auto& term : traceTable)
    for (auto& color : term)
      for (double& entry : color) entry = 0.0;

  Value v = evaluatePositionTraced(pos, caches);
  // The value is relative to the side to move, while the report is from white's side. A result of
  // 124 with Black to move becomes -124 and prints as -0.50.
  if (pos.side() == Black) v = -v;

  static const char* const Separator =
      "----------------+-------------+-------------+-------------\n";
  std::ostringstream os;
  os << std::fixed << std::setprecision(2);
  os << "      Eval term |    White    |    Black    |    Total    \n"
     << "                |   MG    EG  |   MG    EG  |   MG    EG  \n"
     << Separator;
  writeTotalRow(os, "       Material | ", TermMaterial);
  writeTotalRow(os, "      Imbalance | ", TermImbalance);
  // PawnInfo holds only the difference of the two sides, so this row has no separate colour
  // columns.
  writeTotalRow(os, "          Pawns | ", TermPawns);
  writeColorRow(os, "        Knights | ", TermKnights);
  writeColorRow(os, "         Bishop | ", TermBishops);
  writeColorRow(os, "          Rooks | ", TermRooks);
  writeColorRow(os, "         Queens | ", TermQueens);
  writeColorRow(os, "       Mobility | ", TermMobility);
  writeColorRow(os, "    King safety | ", TermKingSafety);
  writeColorRow(os, "        Threats | ", TermThreats);
  writeColorRow(os, "   Passed pawns | ", TermPassedPawns);
  writeColorRow(os, "          Space | ", TermSpace);
  os << Separator;
  writeTotalRow(os, "          Total | ", TermTotal);
  os << "\nTotal Evaluation: " << v / 248.0 << " (white side)\n";
  return os.str();
}

}  // namespace brinewolf
