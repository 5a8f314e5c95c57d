// Stand-ins for what the front end calls but the search threads and the
// search itself do not provide yet. Each one does the least its caller
// needs; when the real operation exists, its caller switches
// to it and the stand-in here is deleted.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

#include "board/position.h"

namespace brinewolf {

class SearchThread;
struct UciOption;

namespace seam {

// The thread group. Until it exists, the front end owns one SearchThread that
// stands for the main search thread, so that positions have an owner.
void initThreadGroup();             // Seam: ThreadGroup::init.
void shutdownThreadGroup();         // Seam: ThreadGroup::shutdown.
SearchThread* mainSearchThread();   // Seam: ThreadGroup::mainThread.

// Change handler of an option whose effect belongs to a later subsystem.
void handleThreadsChange(const UciOption& option);  // Seam: resizes the thread group.

// Search commands of the command loop.
// "go": reads the limits from the words and hands the position and the state
// list to the thread group. Seam: nothing is searched yet; the list stays.
void goCommand(Position& pos, std::unique_ptr<StateRecordList>& states, std::istream& words);
// "stop", "quit" and a "ponderhit" that must end the search. Seam: no search runs.
void stopCommand();
// "ponderhit". Seam: no search runs, so there is nothing to switch or stop.
void ponderhitCommand();
// "ucinewgame": clearSearch. Seam: the node budget of "nodestime" is reset here
// once the time manager exists.
void newGameCommand();
// End of the command loop: waits until the main search thread is idle. Seam: it always is.
void waitForSearchEnd();

// One searching benchmark position: starts a search of the position with the
// limit of the given kind ("time", "nodes", "mate", anything else a depth),
// waits until it ends and returns the nodes searched. Seam: searches nothing.
uint64_t benchmarkSearch(Position& pos, std::unique_ptr<StateRecordList> states,
                         const std::string& limitKind, int32_t limit);

}  // namespace seam
}  // namespace brinewolf
