// Search threads. For now a thread only owns the per-thread caches that the
// evaluation reaches through a Position's owner; the worker loop and the
// thread group come with the search.
#pragma once

#include "evaluation/thread_caches.h"

namespace brinewolf {

class SearchThread : public ThreadCaches {
 public:
  virtual ~SearchThread() = default;
};

}  // namespace brinewolf
