// Search threads. For now a thread owns the per-thread caches that the
// evaluation reaches through a Position's owner and the move statistics that
// the move ordering learns from; the worker loop and the thread group come
// with the search.
#pragma once

#include "evaluation/thread_caches.h"
#include "search/statistics.h"

namespace brinewolf {

// Large: create it on the heap.
class SearchThread : public ThreadCaches {
 public:
  SearchThread() { clearStatistics(); }
  virtual ~SearchThread() = default;

  void clearStatistics() {
    historyTable.clear();
    counterMoveTable.clear();
    fromToTable.clear();
    priorMoveHistory.clear();
  }

  HistoryTable historyTable;
  CounterMoveTable counterMoveTable;
  FromToTable fromToTable;
  PriorMoveHistory priorMoveHistory;
};

}  // namespace brinewolf
