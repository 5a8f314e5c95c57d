#include "uci/seams.h"

#include <istream>

#include "search/thread.h"

namespace brinewolf::seam {

namespace {
std::unique_ptr<SearchThread> mainThread;
}

void initSearch() {}

void initThreadGroup() { mainThread = std::make_unique<SearchThread>(); }
void shutdownThreadGroup() { mainThread.reset(); }
SearchThread* mainSearchThread() { return mainThread.get(); }

void resizeTranspositionTable(uint64_t) {}
void clearSearch() {}

void handleThreadsChange(const UciOption&) {}
void handleHashChange(const UciOption&) {}
void handleClearHash(const UciOption&) { clearSearch(); }

void goCommand(Position&, std::unique_ptr<StateRecordList>&, std::istream&) {}
void stopCommand() {}
void ponderhitCommand() {}
void newGameCommand() { clearSearch(); }
void waitForSearchEnd() {}

uint64_t benchmarkSearch(Position&, std::unique_ptr<StateRecordList>, const std::string&,
                         int32_t) {
  return 0;
}

}  // namespace brinewolf::seam
