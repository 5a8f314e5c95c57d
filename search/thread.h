// Search threads and their group. Each search thread owns an operating-system
// thread parked in a worker loop, its own root position and root moves, and
// the per-thread caches and move statistics that the evaluation and the move
// ordering reach through a Position's owner.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "board/position.h"
#include "evaluation/thread_caches.h"
#include "search/root_candidate.h"
#include "search/limits.h"
#include "search/statistics.h"

namespace brinewolf {

struct UciOption;

// Large: create it on the heap. The constructor returns with the worker
// parked; the destructor must not run while the thread searches.
class SearchThread : public ThreadCaches {
 public:
  SearchThread();
  virtual ~SearchThread();
  SearchThread(const SearchThread&) = delete;
  SearchThread& operator=(const SearchThread&) = delete;

  // Iterative deepening over the thread's root moves.
  virtual void search();

  // resume false: request a search; resume true: only notify a waiter.
  void wake(bool resume);
  void waitUntilIdle();
  void waitForFlag(const std::atomic<bool>& flag);

  void clearStatistics() {
    historyTable.clear();
    counterMoveTable.clear();
    fromToTable.clear();
    priorMoveHistory.clear();
  }

 private:
  void workerLoop();

  std::thread osThread;
  std::mutex lock;
  std::condition_variable wakeCondition;
  bool exitRequested = false;
  bool searching = false;

 public:
  uint64_t index = 0;
  uint64_t multiPvIndex = 0;
  int32_t maxPlyReached = 0;
  int32_t nodesSinceCheck = 0;
  std::atomic<uint64_t> tablebaseHits{0};
  Position rootPosition;
  std::vector<RootCandidate> rootMoves;
  std::atomic<int32_t> rootDepth{0};
  int32_t completedDepth = 0;
  std::atomic<bool> resetCheckCounter{false};

  HistoryTable historyTable;
  CounterMoveTable counterMoveTable;
  FromToTable fromToTable;
  PriorMoveHistory priorMoveHistory;
};

class MainSearchThread : public SearchThread {
 public:
  ~MainSearchThread() override = default;
  void search() override;

  bool easyMoveTaken = false;
  bool iterationFailedLow = false;
  double bestMoveInstability = 0;
  Value lastBestScore = InfiniteValue;
};

// Test seam, null in the program: when set, the main search thread calls it
// each time it has decided to hold its stop until "ponderhit", just before it
// marks that, so a test can keep that moment open.
extern void (*holdStopTestHook)();

class ThreadGroup {
 public:
  void init();
  // Makes the group as large as the option "Threads"; only while idle.
  void applyThreadsOption();
  void shutdown();

  MainSearchThread* mainThread() const { return static_cast<MainSearchThread*>(threads.at(0)); }
  uint64_t totalNodes() const;
  uint64_t totalTbHits() const;

  // Waits for the previous search, sets every thread up on the position and
  // wakes the main search thread. An empty states keeps the list the group has.
  void startSearch(Position& pos, std::unique_ptr<StateRecordList>& states,
                   const SearchLimits& limits);

  const std::vector<SearchThread*>& all() const { return threads; }
  size_t size() const { return threads.size(); }

 private:
  std::vector<SearchThread*> threads;
  std::unique_ptr<StateRecordList> searchSetupStates;
};

extern ThreadGroup threadGroup;

// Change handler of "Threads".
void handleThreadsChange(const UciOption& option);

}  // namespace brinewolf
