// The conversation log: once started, every character read from standard
// input and written to standard output is copied to a file, each line marked
// ">> " (input) or "<< " (output).
#pragma once

#include <streambuf>
#include <string>

namespace brinewolf {

struct UciOption;

// A stream buffer with no buffer of its own that passes every character to
// the stream's original buffer and copies it to the log. The command loop
// reads input while search threads write output, so each direction gathers
// its current line and copies it whole, under one lock for the log.
class LogMirrorBuffer : public std::streambuf {
 public:
  LogMirrorBuffer(std::streambuf* wrapped, std::streambuf* log, const char* prefix)
      : wrappedBuffer(wrapped), logBuffer(log), prefix(prefix) {}
  std::streambuf* wrapped() const { return wrappedBuffer; }
  // Copies what has been gathered of an unfinished line.
  void finishLine();

 protected:
  int sync() override;
  int_type underflow() override;
  int_type uflow() override;
  int_type overflow(int_type c) override;

 private:
  void copyToLog(char c);

  std::streambuf* wrappedBuffer;  // not owned
  std::streambuf* logBuffer;      // not owned
  const char* prefix;
  std::string line;        // characters not yet copied
  bool logFailed = false;  // a write to the log failed: copy nothing more
};

// The first non-empty name opens (empties) that file and starts the log; a
// later name while the file is open is ignored. A file that cannot be opened
// (a named pipe without a reader included) logs nothing and the conversation
// goes on unchanged, and so does a log whose writes fail. An empty name ends
// the log. The log also ends at exit.
void setDebugLogFile(const std::string& name);

// Change handler of "Debug Log File".
void handleLogFileChange(const UciOption& option);

}  // namespace brinewolf
