// Ranking and filtering the root moves by the tables before a search starts.
#include <algorithm>

#include "board/movegen.h"
#include "tablebases/tablebases.h"

namespace brinewolf {

namespace {

// Keeps the candidates that pass, in their order, at the front and cuts the
// list to them. A list that would lose every candidate is left whole and the
// result is false: tables that contradict each other must not leave a position
// with legal moves without a move to play.
template <class Pass>
bool keepCandidates(std::vector<RootCandidate>& rootMoves, Pass pass) {
  if (rootMoves.empty()) return true;
  if (std::none_of(rootMoves.begin(), rootMoves.end(), pass)) return false;
  size_t kept = 0;
  for (size_t i = 0; i < rootMoves.size(); ++i)
    if (pass(rootMoves[i])) {
      if (kept != i) rootMoves[kept] = std::move(rootMoves[i]);
      ++kept;
    }
  rootMoves.erase(rootMoves.begin() + static_cast<std::ptrdiff_t>(kept), rootMoves.end());
  return true;
}

// The record two plies before, or none at the start of the history.
const StateRecord* twoBack(const StateRecord* s) {
  return s && s->previous ? s->previous->previous : nullptr;
}

}  // namespace

bool historyHasRepetition(const StateRecord* s) {
  for (; s; s = s->previous) {
    int reversible = std::min(s->halfmoveClock, s->pliesSinceNull);
    if (reversible < 4) return false;
    const StateRecord* back = twoBack(s);
    for (int distance = 4; distance <= reversible; distance += 2) {
      back = twoBack(back);
      if (!back) break;
      if (back->positionKey == s->positionKey) return true;
    }
  }
  return false;
}

bool rankRootMovesByDtz(Position& pos, std::vector<RootCandidate>& rootMoves, Value& score) {
  ProbeStatus status;
  const int dtz = lookupDtz(pos, status);
  if (!status) return false;

  const StateRecord* rootState = pos.state();
  StateRecord st;
  for (RootCandidate& candidate : rootMoves) {
    const Move m = candidate.pv[0];
    pos.makeMove(m, st, pos.moveGivesCheck(m));
    int v;
    status = 1;
    if (pos.checkers() && dtz > 0 && MoveList(pos).size() == 0) {
      v = 1;  // mate
    } else if (pos.halfmoveClock() == 0) {
      WdlOutcome w = lookupWdl(pos, status);
      v = DtzForWdl[-w + 2];
    } else {
      v = -lookupDtz(pos, status);
      v += v > 0 ? 1 : v < 0 ? -1 : 0;  // count the root move too
    }
    pos.unmakeMove(m);
    if (!status) return false;
    candidate.score = v;
  }

  const int cnt50 = rootState->halfmoveClock;
  WdlOutcome outcome = dtz > 0   ? (dtz + cnt50 <= 100 ? 2 : 1)
                       : dtz < 0 ? (-dtz + cnt50 <= 100 ? -2 : -1)
                                 : 0;
  // A result that the 50-move rule spoils scores by how much of the rule's
  // room is left; none left (a clock past 100 from a FEN) counts as a draw.
  Value rootScore = WdlToScore[outcome + 2];
  if (outcome == 1 && dtz <= 100)
    rootScore = std::max(0, 200 - dtz - cnt50) * 248 / 200;
  else if (outcome == -1 && dtz >= -100)
    rootScore = -(std::max(0, 200 + dtz - cnt50) * 248 / 200);

  bool kept;
  if (dtz > 0) {
    int best = 65535;
    for (const RootCandidate& c : rootMoves)
      if (c.score > 0) best = std::min(best, c.score);
    // Without a repetition the win need not be hurried: any move that stays
    // within the 50-move rule will do, and the search picks among them.
    if (!historyHasRepetition(rootState) && best + cnt50 <= 99) best = 99 - cnt50;
    kept = keepCandidates(
        rootMoves, [best](const RootCandidate& c) { return c.score > 0 && c.score <= best; });
  } else if (dtz < 0) {
    int best = 0;
    for (const RootCandidate& c : rootMoves) best = std::min(best, c.score);
    // The longest defence matters only when the 50-move rule can still save it.
    if (-2 * best + cnt50 <= 99)
      kept = true;
    else
      kept = keepCandidates(rootMoves, [best](const RootCandidate& c) { return c.score == best; });
  } else {
    kept = keepCandidates(rootMoves, [](const RootCandidate& c) { return c.score == 0; });
  }
  if (!kept) return false;
  score = rootScore;
  return true;
}

bool rankRootMovesByWdl(Position& pos, std::vector<RootCandidate>& rootMoves, Value& score) {
  ProbeStatus status;
  const WdlOutcome w = lookupWdl(pos, status);
  if (!status) return false;
  score = WdlToScore[w + 2];

  StateRecord st;
  int best = -2;
  for (RootCandidate& candidate : rootMoves) {
    const Move m = candidate.pv[0];
    pos.makeMove(m, st, pos.moveGivesCheck(m));
    int v = -lookupWdl(pos, status);
    pos.unmakeMove(m);
    if (!status) return false;
    candidate.score = v;
    best = std::max(best, v);
  }
  // No candidate keeps the root's result (the list was restricted to moves
  // that spoil it): the tables do not decide this search, the search does.
  if (best < w) return false;
  return keepCandidates(rootMoves, [best](const RootCandidate& c) { return c.score == best; });
}

}  // namespace brinewolf
