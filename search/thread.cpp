/*
 * Runs each search thread as a parked worker and hands searches to the group. One mutex, one
 * condition variable and the searching flag carry the handshake in both directions: wake sets the
 * flag, and the worker clears it when search() returns. Starting a search waits for the main
 * thread, gives every thread its own copy of the root, then wakes only the main one.
 */
#include "search/thread.h"

#include <algorithm>

#include "board/movegen.h"
#include "search/root_tablebases.h"
#include "uci/options.h"

namespace brinewolf {

ThreadGroup threadGroup;

SearchThread::SearchThread() {
  clearStatistics();
  // The thread is not in the group yet, so the current size becomes its position there.
  index = threadGroup.size();

  // The worker blocks on this lock until the wait below releases it. It then clears searching
  // before its first test, so it parks without calling the virtual search() on a half-built
  // object.
  std::unique_lock<std::mutex> guard(lock);
  searching = true;
  osThread = std::thread(&SearchThread::workerLoop, this);
  wakeCondition.wait(guard, [this] { return !searching; });
}

SearchThread::~SearchThread() {
  {
    std::lock_guard<std::mutex> guard(lock);
    exitRequested = true;
    wakeCondition.notify_one();
  }
  osThread.join();
}

void SearchThread::workerLoop() {
  while (true) {
    std::unique_lock<std::mutex> guard(lock);
    searching = false;
    while (!searching && !exitRequested) {
      // Tells a waiter in the constructor or waitUntilIdle that the worker is idle; that waiter
      // proceeds once the wait below gives up the lock. The loop also absorbs spurious wakeups.
      wakeCondition.notify_one();
      wakeCondition.wait(guard);
    }
    const bool exiting = exitRequested;
    // Released before searching, so that wake and the wait methods can take the lock meanwhile.
    guard.unlock();
    if (exiting) return;
    search();
  }
}

void SearchThread::wake(bool resume) {
  std::lock_guard<std::mutex> guard(lock);
  if (!resume) searching = true;
  wakeCondition.notify_one();
}

void SearchThread::waitUntilIdle() {
  std::unique_lock<std::mutex> guard(lock);
  wakeCondition.wait(guard, [this] { return !searching; });
}

// Whoever sets the flag must then call wake(true): its notification takes the lock, so it cannot
// slip between the test of the flag and the sleep.
void SearchThread::waitForFlag(const std::atomic<bool>& flag) {
  std::unique_lock<std::mutex> guard(lock);
  wakeCondition.wait(guard, [&flag] { return flag.load(); });
}

void ThreadGroup::init() {
  // Must come first, because mainThread() casts element 0 to this type.
  threads.push_back(new MainSearchThread);
  applyThreadsOption();
}

void ThreadGroup::applyThreadsOption() {
  if (threads.empty()) return;  // before init there is no main search thread to build on
  const size_t wanted = static_cast<size_t>(optionAsInt(globalOptions.at("Threads")));
  while (threads.size() < wanted) threads.push_back(new SearchThread);
  // Shrinks from the back and keeps at least one, so the main thread survives.
  while (threads.size() > wanted && threads.size() > 1) {
    delete threads.back();
    threads.pop_back();
  }
}

void ThreadGroup::shutdown() {
  while (!threads.empty()) {
    delete threads.back();
    threads.pop_back();
  }
}

uint64_t ThreadGroup::totalNodes() const {
  uint64_t sum = 0;
  for (const SearchThread* t : threads) sum += t->rootPosition.nodes();
  return sum;
}

uint64_t ThreadGroup::totalTbHits() const {
  uint64_t sum = 0;
  for (const SearchThread* t : threads) sum += t->tablebaseHits.load(std::memory_order_relaxed);
  return sum;
}

void ThreadGroup::startSearch(Position& pos, std::unique_ptr<StateRecordList>& states,
                              const SearchLimits& limits) {
  mainThread()->waitUntilIdle();

  // Reset only after the wait, or a stop meant for the previous search could be lost.
  searchSignals.stopRequested = false;
  searchSignals.stopAfterPonderHit = false;
  searchLimits = limits;

  std::vector<RootCandidate> rootMoves;
  for (const ScoredMove& sm : MoveList(pos))
    if (limits.searchMoves.empty() ||
        std::find(limits.searchMoves.begin(), limits.searchMoves.end(), sm.move) !=
            limits.searchMoves.end())
      rootMoves.emplace_back(sm.move);

  if (!rootMoves.empty()) prepareRootTablebases(pos, rootMoves);

  if (states) searchSetupStates = std::move(states);
  // Before the first "position" the loop hands over its one zeroed record;
  // should a caller ever bring none at all, the group starts its own.
  if (!searchSetupStates) searchSetupStates = std::make_unique<StateRecordList>(1);

  const std::string fen = pos.toFen();
  // Every thread is set up through this same last record, so its contents are saved here and put
  // back after the loop.
  const StateRecord saved = searchSetupStates->back();
  for (SearchThread* t : threads) {
    t->maxPlyReached = 0;
    t->tablebaseHits = 0;
    t->rootDepth = 0;
    t->rootMoves = rootMoves;
    t->rootPosition.setFromFen(fen, pos.chess960(), &searchSetupStates->back(), t);
  }
  searchSetupStates->back() = saved;

  mainThread()->wake(false);
}

void handleThreadsChange(const UciOption&) { threadGroup.applyThreadsOption(); }

}  // namespace brinewolf
