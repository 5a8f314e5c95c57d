// The command loop's handlers for the commands that start, end and steer a
// search.
#pragma once

#include <iosfwd>
#include <memory>

#include "board/position.h"

namespace brinewolf {

// "go": reads the limits and hands the position and the state list to the
// thread group; returns once the search runs.
void goCommand(Position& pos, std::unique_ptr<StateRecordList>& states, std::istream& words);
// "stop" and "quit": raise the stop signal and wake a waiting main thread.
void stopCommand();
// "ponderhit": switches the time checks on, and stops a search that waits for it.
void ponderhitCommand();
// "ucinewgame": forgets what the search learned and the "nodestime" budget.
void newGameCommand();
// End of the command loop: waits until the running search has answered.
void waitForSearchEnd();

}  // namespace brinewolf
