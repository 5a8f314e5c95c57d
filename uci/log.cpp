#include "uci/log.h"

#include <fcntl.h>
#include <unistd.h>

#include <ext/stdio_filebuf.h>
#include <iostream>
#include <memory>
#include <mutex>

#include "uci/options.h"

namespace brinewolf {

namespace {
// Both directions write into one file buffer and share the last character
// written: every copy into the log, and every flush of it, holds this lock.
std::mutex logMutex;
char lastLoggedChar = '\n';

using LogFileBuffer = __gnu_cxx::stdio_filebuf<char>;

// Opens the file for writing, emptied, without waiting: a named pipe that no
// one reads is refused at once rather than blocking the command loop. Writes
// wait as usual, so a pipe that is read receives the whole log.
std::unique_ptr<LogFileBuffer> openLogFile(const std::string& name) {
  int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  int flags = ::fcntl(fd, F_GETFL);
  if (flags == -1 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1) {
    ::close(fd);
    return nullptr;
  }
  auto file = std::make_unique<LogFileBuffer>(fd, std::ios::out);
  if (!file->is_open()) {
    ::close(fd);
    return nullptr;
  }
  return file;  // closes the descriptor when it goes
}

struct DebugLog {
  std::unique_ptr<LogFileBuffer> file;
  std::unique_ptr<LogMirrorBuffer> inputMirror, outputMirror;
  bool mirrorsInstalled = false;

  ~DebugLog() { stop(); }

  void start(const std::string& name) {
    if (file && file->is_open()) return;
    std::unique_ptr<LogFileBuffer> opened = openLogFile(name);
    if (!opened) return;  // nothing to log into: the streams stay as they are
    file = std::move(opened);
    inputMirror = std::make_unique<LogMirrorBuffer>(std::cin.rdbuf(), file.get(), ">> ");
    outputMirror = std::make_unique<LogMirrorBuffer>(std::cout.rdbuf(), file.get(), "<< ");
    std::cin.rdbuf(inputMirror.get());
    std::cout.rdbuf(outputMirror.get());
    mirrorsInstalled = true;
  }

  // Gives the standard streams their own buffers back before the mirrors can
  // go away, then closes the file.
  void stop() {
    if (mirrorsInstalled) {
      std::cout.rdbuf(outputMirror->wrapped());
      std::cin.rdbuf(inputMirror->wrapped());
      mirrorsInstalled = false;
      outputMirror->finishLine();
      inputMirror->finishLine();
    }
    std::lock_guard<std::mutex> lock(logMutex);
    if (file) file->close();
  }
};
}  // namespace

// A write to the log that fails (a pipe whose reader has gone, a full disk)
// ends the copying; the wrapped stream goes on as before.
void LogMirrorBuffer::finishLine() {
  if (line.empty()) return;
  std::lock_guard<std::mutex> lock(logMutex);
  if (!logFailed) {
    const auto size = static_cast<std::streamsize>(line.size());
    if (lastLoggedChar == '\n' && logBuffer->sputn(prefix, 3) != 3) logFailed = true;
    if (!logFailed && logBuffer->sputn(line.data(), size) != size) logFailed = true;
    lastLoggedChar = line.back();
  }
  line.clear();
}

void LogMirrorBuffer::copyToLog(char c) {
  line += c;
  if (c == '\n') finishLine();
}

int LogMirrorBuffer::sync() {
  {
    std::lock_guard<std::mutex> lock(logMutex);
    if (!logFailed && logBuffer->pubsync() == -1) logFailed = true;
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
