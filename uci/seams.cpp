#include "uci/seams.h"

#include <istream>

#include "search/statistics.h"
#include "search/thread.h"

namespace brinewolf::seam {

namespace {
std::unique_ptr<SearchThread> mainThread;
}

void initThreadGroup() { mainThread = std::make_unique<SearchThread>(); }
void shutdownThreadGroup() { mainThread.reset(); }
SearchThread* mainSearchThread() { return mainThread.get(); }

void handleThreadsChange(const UciOption&) {}

void goCommand(Position&, std::unique_ptr<StateRecordList>&, std::istream&) {}
void stopCommand() {}
void ponderhitCommand() {}
void newGameCommand() { brinewolf::clearSearch(); }
void waitForSearchEnd() {}

uint64_t benchmarkSearch(Position&, std::unique_ptr<StateRecordList>, const std::string&,
                         int32_t) {
  return 0;
}

}  // namespace brinewolf::seam
