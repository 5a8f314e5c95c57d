#include "uci/log.h"

#include <fstream>
#include <iostream>
#include <mutex>

#include "uci/options.h"

namespace brinewolf {

namespace {
// Both directions write into one file buffer and share the last character
// written: every copy into the log, and every flush of it, holds this lock.
std::mutex logMutex;
char lastLoggedChar = '\n';

struct DebugLog {
  std::ofstream file;
  LogMirrorBuffer inputMirror{std::cin.rdbuf(), file.rdbuf(), ">> "};
  LogMirrorBuffer outputMirror{std::cout.rdbuf(), file.rdbuf(), "<< "};
  bool mirrorsInstalled = false;

  ~DebugLog() { stop(); }

  void start(const std::string& name) {
    if (file.is_open()) return;
    file.open(name, std::ios::out | std::ios::trunc);
    if (!file.is_open()) return;  // nothing to log into: the streams stay as they are
    std::cin.rdbuf(&inputMirror);
    std::cout.rdbuf(&outputMirror);
    mirrorsInstalled = true;
  }

  // Gives the standard streams their own buffers back before the mirrors can
  // go away, then closes the file.
  void stop() {
    if (mirrorsInstalled) {
      std::cout.rdbuf(outputMirror.wrapped());
      std::cin.rdbuf(inputMirror.wrapped());
      mirrorsInstalled = false;
      outputMirror.finishLine();
      inputMirror.finishLine();
    }
    std::lock_guard<std::mutex> lock(logMutex);
    if (file.is_open()) file.close();
  }
};
}  // namespace

void LogMirrorBuffer::finishLine() {
  if (line.empty()) return;
  std::lock_guard<std::mutex> lock(logMutex);
  if (lastLoggedChar == '\n') logBuffer->sputn(prefix, 3);
  logBuffer->sputn(line.data(), static_cast<std::streamsize>(line.size()));
  lastLoggedChar = line.back();
  line.clear();
}

void LogMirrorBuffer::copyToLog(char c) {
  line += c;
  if (c == '\n') finishLine();
}

int LogMirrorBuffer::sync() {
  {
    std::lock_guard<std::mutex> lock(logMutex);
    logBuffer->pubsync();
  }
  return wrappedBuffer->pubsync();
}

// Looking ahead copies nothing; at the end of input an unfinished last line
// is copied as it stands.
LogMirrorBuffer::int_type LogMirrorBuffer::underflow() {
  int_type c = wrappedBuffer->sgetc();
  if (traits_type::eq_int_type(c, traits_type::eof())) finishLine();
  return c;
}

LogMirrorBuffer::int_type LogMirrorBuffer::uflow() {
  int_type c = wrappedBuffer->sbumpc();
  if (traits_type::eq_int_type(c, traits_type::eof()))
    finishLine();
  else
    copyToLog(traits_type::to_char_type(c));
  return c;
}

LogMirrorBuffer::int_type LogMirrorBuffer::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  int_type result = wrappedBuffer->sputc(traits_type::to_char_type(c));
  if (!traits_type::eq_int_type(result, traits_type::eof()))
    copyToLog(traits_type::to_char_type(c));
  return result;
}

void setDebugLogFile(const std::string& name) {
  static DebugLog log;  // destroyed at exit, which ends the log
  if (name.empty())
    log.stop();
  else
    log.start(name);
}

void handleLogFileChange(const UciOption& option) { setDebugLogFile(option.currentText); }

}  // namespace brinewolf
