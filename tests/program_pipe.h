// Drives one of the engine's programs through pipes on its standard streams,
// for black-box tests. Every wait has a timeout, so a hanging program fails
// the test instead of blocking it.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace brinewolf::test {

using namespace std::chrono_literals;

constexpr std::chrono::milliseconds DefaultProgramTimeout = 60s;

struct ProgramResult {
  std::string out;
  std::string err;
  int exitCode = -1;   // the exit status, or -1 when the program did not exit normally
  int signal = 0;      // the signal that ended it, if one did
  bool timedOut = false;

  std::vector<std::string> outLines() const;
  std::vector<std::string> errLines() const;
  // True when the program exited by itself with status 0.
  bool cleanExit() const { return !timedOut && signal == 0 && exitCode == 0; }
};

std::vector<std::string> splitLines(const std::string& text);

// A running program. Lines are sent as they come; replies can be awaited line
// by line (for commands that answer later, such as a search); finish() closes
// standard input and collects everything until the program exits.
class ProgramProcess {
 public:
  explicit ProgramProcess(const std::vector<std::string>& args = {},
                          const std::string& program = BRINEWOLF_PROGRAM);
  ~ProgramProcess();
  ProgramProcess(const ProgramProcess&) = delete;
  ProgramProcess& operator=(const ProgramProcess&) = delete;

  // Writes the line and a line end. False when the program no longer reads.
  bool send(const std::string& line, std::chrono::milliseconds timeout = DefaultProgramTimeout);
  // Writes the text as it is.
  bool sendText(const std::string& text,
                std::chrono::milliseconds timeout = DefaultProgramTimeout);

  // Reads standard output until a complete line, not returned before,
  // satisfies the test; that line is returned. Nothing when the program
  // ends or the time runs out first.
  std::optional<std::string> waitForLine(const std::function<bool(const std::string&)>& test,
                                         std::chrono::milliseconds timeout = DefaultProgramTimeout);
  std::optional<std::string> waitForLineStartingWith(
      const std::string& prefix, std::chrono::milliseconds timeout = DefaultProgramTimeout);

  // Closes standard input, waits for the exit (killing the program when the
  // time runs out) and returns everything it wrote.
  ProgramResult finish(std::chrono::milliseconds timeout = DefaultProgramTimeout);

  const std::string& outSoFar() const { return result.out; }

 private:
  // Moves data through the pipes until the deadline or until `done` holds.
  void pump(std::chrono::steady_clock::time_point deadline, const std::function<bool()>& done);
  void closeInput();
  void reap(bool wait);

  pid_t pid = -1;
  int inFd = -1, outFd = -1, errFd = -1;
  std::string pendingInput;
  size_t scannedLines = 0;  // complete output lines already offered to waitForLine
  bool exited = false;
  ProgramResult result;
};

// Runs the program with the given input lines (standard input is closed after
// them) and arguments, and collects its output.
ProgramResult runProgram(const std::vector<std::string>& inputLines,
                         const std::vector<std::string>& args = {},
                         std::chrono::milliseconds timeout = DefaultProgramTimeout);

}  // namespace brinewolf::test
