// Stand-ins for what the front end calls but the search and the evaluation's
// start-up tables do not provide yet. Each one does the least its caller needs; when the real operation exists, its caller switches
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

// Start-up table of the search.
void initSearch();       // Seam: the search's reduction tables.

// The thread group. Until it exists, the front end owns one SearchThread that
// stands for the main search thread, so that positions have an owner.
void initThreadGroup();             // Seam: ThreadGroup::init.
void shutdownThreadGroup();         // Seam: ThreadGroup::shutdown.
SearchThread* mainSearchThread();   // Seam: ThreadGroup::mainThread.

void resizeTranspositionTable(uint64_t megabytes);    // Seam: TranspositionTable::resize.
void clearSearch();                                   // Seam: forgets what the search learned.

// Change handlers of options whose effect belongs to later subsystems.
void handleThreadsChange(const UciOption& option);        // Seam: resizes the thread group.
void handleHashChange(const UciOption& option);           // Seam: resizes the table.
void handleClearHash(const UciOption& option);            // Seam: clearSearch.

// Search commands of the command loop.
// "go": reads the limits from the words and hands the position and the state
// list to the thread group. Seam: nothing is searched yet; the list stays.
void goCommand(Position& pos, std::unique_ptr<StateRecordList>& states, std::istream& words);
// "stop", "quit" and a "ponderhit" that must end the search. Seam: no search runs.
void stopCommand();
// "ponderhit". Seam: no search runs, so there is nothing to switch or stop.
void ponderhitCommand();
// "ucinewgame". Seam: clears the search state, once there is one.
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
