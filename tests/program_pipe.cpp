/*
 * Starts a child program with its standard streams on three pipes and exchanges text with it from
 * one thread. Data moves through pump, which polls the open pipes together, so that a long input
 * and a long output cannot block each other. Callers queue text in pendingInput and give pump a
 * deadline and a condition; the output gathers in result, where line waits and the final result
 * both find it. finish closes the input and reaps the child, so it comes last; the destructor
 * kills a child that has not been reaped.
 */
#include "tests/program_pipe.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

extern char** environ;

namespace brinewolf::test {

namespace {
void makePipe(int fds[2]) {
  // Close-on-exec keeps the parent's ends out of the child. If the child inherited the write end
  // of its own input, it would not see end of file when the parent closes its copy.
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
}

void closeFd(int& fd) {
  if (fd >= 0) close(fd);
  // -1 marks a closed descriptor: pump skips it, and a second closeFd does nothing.
  fd = -1;
}
}  // namespace

std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  // A final line end adds no empty line: "a\n" gives one line and "a\nb" gives two.
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::vector<std::string> ProgramResult::outLines() const { return splitLines(out); }
std::vector<std::string> ProgramResult::errLines() const { return splitLines(err); }

ProgramProcess::ProgramProcess(const std::vector<std::string>& args, const std::string& program) {
  // A program that dies must not take the test binary with it on the next write.
  std::signal(SIGPIPE, SIG_IGN);
  int in[2], out[2], err[2];
  makePipe(in);
  makePipe(out);
  makePipe(err);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The copies made by dup2 do not carry close-on-exec, so they stay open in the started program.
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);

  // The program starts with the default action for SIGPIPE, as a GUI would
  // start it, not with the one ignored above.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

  // The pointers borrow the strings' own buffers, so program and args must outlive the spawn call.
  // By convention the first entry is the program itself, and a null ends the list.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int rc = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // The parent must drop the child's ends: while it held a write end, reading would not reach end
  // of file and finish would wait until its deadline.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  inFd = in[1];
  outFd = out[0];
  errFd = err[0];
  // The destructor does not run when a constructor throws, so the descriptors are closed here.
  if (rc != 0) {
    closeFd(inFd);
    closeFd(outFd);
    closeFd(errFd);
    throw std::runtime_error("cannot start " + program);
  }
  // A writable pipe may have room for just part of the text; without O_NONBLOCK the write would
  // block while the child waits for its output to be read.
  fcntl(inFd, F_SETFL, fcntl(inFd, F_GETFL) | O_NONBLOCK);
}

ProgramProcess::~ProgramProcess() {
  if (!exited && pid > 0) {
    kill(pid, SIGKILL);
    reap(true);
  }
  closeFd(inFd);
  closeFd(outFd);
  closeFd(errFd);
}

void ProgramProcess::pump(std::chrono::steady_clock::time_point deadline,
                          const std::function<bool()>& done) {
  char buffer[65536];
  while (!done() && (outFd >= 0 || errFd >= 0)) {
    auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return;
    // The cast rounds down, so one is added: with 0.4 ms left poll waits 1 ms instead of returning
    // at once in a busy loop.
    int waitMs = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count()) + 1;

    pollfd fds[3];
    int n = 0;
    int inIndex = -1, outIndex = -1, errIndex = -1;
    // Input is polled only while text is queued, since an idle pipe is nearly always writable and
    // would wake poll at once.
    if (inFd >= 0 && !pendingInput.empty()) fds[inIndex = n++] = {inFd, POLLOUT, 0};
    if (outFd >= 0) fds[outIndex = n++] = {outFd, POLLIN, 0};
    if (errFd >= 0) fds[errIndex = n++] = {errFd, POLLIN, 0};
    int ready = poll(fds, n, waitMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) continue;

    if (inIndex >= 0 && fds[inIndex].revents) {
      ssize_t written = write(inFd, pendingInput.data(), pendingInput.size());
      if (written > 0)
        pendingInput.erase(0, static_cast<size_t>(written));
      else if (written < 0 && errno != EAGAIN && errno != EINTR) {
        pendingInput.clear();  // the program stopped reading
        closeFd(inFd);
      }
    }
    for (auto [index, fd, text] : {std::tuple{outIndex, &outFd, &result.out},
                                   std::tuple{errIndex, &errFd, &result.err}}) {
      // Tests for any event, not just POLLIN: a hang-up can arrive alone, and the read must then
      // see end of file and close the descriptor.
      if (index < 0 || !fds[index].revents) continue;
      ssize_t got = read(*fd, buffer, sizeof buffer);
      if (got > 0)
        text->append(buffer, static_cast<size_t>(got));
      else if (got == 0 || (errno != EAGAIN && errno != EINTR))
        closeFd(*fd);
    }
  }
}

bool ProgramProcess::send(const std::string& line, std::chrono::milliseconds timeout) {
  return sendText(line + '\n', timeout);
}

bool ProgramProcess::sendText(const std::string& text, std::chrono::milliseconds timeout) {
  if (inFd < 0) return false;
  pendingInput += text;
  // After a time-out the unwritten rest stays queued, and later calls of pump go on with it.
  pump(std::chrono::steady_clock::now() + timeout, [&] { return pendingInput.empty(); });
  // An empty queue alone is no proof of success, because pump also clears it when a write fails.
  return inFd >= 0 && pendingInput.empty();
}

std::optional<std::string> ProgramProcess::waitForLine(
    const std::function<bool(const std::string&)>& test, std::chrono::milliseconds timeout) {
  std::optional<std::string> found;
  auto scan = [&] {
    std::vector<std::string> lines = splitLines(result.out);
    size_t complete = lines.size();
    // The last piece may still be growing: "a\nb" splits into two lines, but one is complete.
    if (!result.out.empty() && result.out.back() != '\n') --complete;
    for (; scannedLines < complete; ++scannedLines)
      if (test(lines[scannedLines])) {
        // Steps past the match, so the next wait starts behind it. Lines that failed the test are
        // used up as well.
        found = lines[scannedLines++];
        return true;
      }
    return false;
  };
  pump(std::chrono::steady_clock::now() + timeout, scan);
  if (!found) scan();
  return found;
}

std::optional<std::string> ProgramProcess::waitForLineStartingWith(
    const std::string& prefix, std::chrono::milliseconds timeout) {
  return waitForLine([&](const std::string& l) { return l.rfind(prefix, 0) == 0; }, timeout);
}

void ProgramProcess::closeInput() {
  pendingInput.clear();
  closeFd(inFd);
}

void ProgramProcess::reap(bool wait) {
  if (exited || pid <= 0) return;
  int status = 0;
  pid_t r = waitpid(pid, &status, wait ? 0 : WNOHANG);
  // With WNOHANG the result is 0 while the child runs; exited then stays false and finish asks
  // again.
  if (r != pid) return;
  exited = true;
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
}

ProgramResult ProgramProcess::finish(std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  // One deadline covers all the steps. The input is written first, since closeInput discards what
  // is still queued.
  pump(deadline, [&] { return pendingInput.empty(); });
  closeInput();
  pump(deadline, [] { return false; });  // until both output pipes close
  // The pipes can close shortly before the child can be reaped, so its exit is polled every
  // millisecond.
  while (!exited && std::chrono::steady_clock::now() < deadline) {
    reap(false);
    if (!exited) usleep(1000);
  }
  if (!exited) {
    result.timedOut = true;
    kill(pid, SIGKILL);
    reap(true);
  }
  return result;
}

ProgramResult runProgram(const std::vector<std::string>& inputLines,
                         const std::vector<std::string>& args, std::chrono::milliseconds timeout) {
  ProgramProcess process(args);
  std::string all;
  for (const std::string& line : inputLines) all += line + '\n';
  // Queue everything at once; finish() writes it while reading the replies.
  process.sendText(all, std::chrono::milliseconds(0));
  return process.finish(timeout);
}

}  // namespace brinewolf::test
