#include "uci/log.h"

#include <fstream>
#include <iostream>
#include <mutex>

#include "uci/options.h"

namespace brinewolf {

namespace {
// Input is copied by the command loop while search threads copy their output,
// into one file buffer that shares the last character: every copy, and every
// flush of the file, holds this lock.
std::mutex logMutex;
int lastLoggedChar = '\n';

struct DebugLog {
  std::ofstream file;
  LogMirrorBuffer inputMirror{std::cin.rdbuf(), file.rdbuf(), ">> "};
  LogMirrorBuffer outputMirror{std::cout.rdbuf(), file.rdbuf(), "<< "};
  bool mirrorsInstalled = false;

  ~DebugLog() { stop(); }

  void start(const std::string& name) {
    if (file.is_open()) return;
    file.open(name, std::ios::out | std::ios::trunc);
    if (!file.is_open()) return;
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
    }
    std::lock_guard<std::mutex> lock(logMutex);
    if (file.is_open()) file.close();
  }
};
}  // namespace

void LogMirrorBuffer::copyToLog(char c) {
  std::lock_guard<std::mutex> lock(logMutex);
  if (lastLoggedChar == '\n') logBuffer->sputn(prefix, 3);
  logBuffer->sputc(c);
  lastLoggedChar = static_cast<unsigned char>(c);
}

int LogMirrorBuffer::sync() {
  {
    std::lock_guard<std::mutex> lock(logMutex);
    logBuffer->pubsync();
  }
  return wrappedBuffer->pubsync();
}

LogMirrorBuffer::int_type LogMirrorBuffer::underflow() { return wrappedBuffer->sgetc(); }

LogMirrorBuffer::int_type LogMirrorBuffer::uflow() {
  int_type c = wrappedBuffer->sbumpc();
  if (!traits_type::eq_int_type(c, traits_type::eof())) copyToLog(traits_type::to_char_type(c));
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
