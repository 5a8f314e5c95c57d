// The command loop: reads one command per line (or one from the program's
// arguments), dispatches it by its first word and answers the commands that
// need only the board.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>

#include "board/position.h"

namespace brinewolf {

extern const char* const StartFen;

// The start-up steps that fill the option table and the constant tables, in
// the program's order (the threads, tablebases and hash table come after).
void initEngineTables();

// The loop's state list: one zeroed record before the first "position";
// replaced by every "position" that sets a position, handed on by "go".
extern std::unique_ptr<StateRecordList> setupStates;

// Runs until "quit" or end of input, or once for the command in argv[1..].
// Returns the program's exit code: 1 when the command given as arguments
// failed, else 0 (failed commands typed into the loop only say so).
int uciCommandLoop(int argc, char* argv[]);

// What running one command line came to. Failed: the command was unknown or
// ended with its error message; the loop goes on after it as after Done.
enum class CommandOutcome { Done, Failed, Quit };

// Runs one command line on the loop's position.
CommandOutcome runCommand(Position& pos, const std::string& command);

// Command handlers, each reading the words after the command word.
void positionCommand(Position& pos, std::istream& words);
// False when no option has the name.
bool setoptionCommand(std::istream& words);
void uciCommand();
void evalCommand(const Position& pos);

}  // namespace brinewolf
