// Shared helpers for the unit tests.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "board/position.h"
#include "evaluation/thread_caches.h"

namespace brinewolf::test {

// The start-up initialisations that the tests need, in the program's order.
void initEngineTables();

// A Position together with the records of its game line.
struct Game {
  Position pos;
  StateRecordList states{1};

  // Sets the position from FEN; fails the calling test when the text is refused.
  explicit Game(const std::string& fen, bool chess960 = false);
};

// A square from its text, such as "e4".
constexpr Square sq(const char* name) { return makeSquare(name[0] - 'a', name[1] - '1'); }

// The board field of a FEN text from one letter per square (a1 first); a
// blank or a zero byte is an empty square.
std::string boardField(const char board[64]);

// An empty folder of the test's own in the system's temporary folder,
// removed with everything in it when the object goes.
struct ScratchFolder {
  explicit ScratchFolder(const std::string& name);
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  // Empties the folder again.
  void clear() const;

  const std::filesystem::path path;
};

// Captures what is written to a stream, standard output unless another is
// named, while alive.
class CaptureOutput {
 public:
  explicit CaptureOutput(std::ostream& stream = std::cout)
      : stream(stream), saved(stream.rdbuf(text.rdbuf())) {}
  ~CaptureOutput() { stream.rdbuf(saved); }
  CaptureOutput(const CaptureOutput&) = delete;
  CaptureOutput& operator=(const CaptureOutput&) = delete;
  std::string str() const { return text.str(); }

 private:
  std::ostream& stream;
  std::ostringstream text;
  std::streambuf* saved;
};

// The whole contents of a file; empty when it cannot be read.
std::string readFile(const std::filesystem::path& path);

// A test fixture whose tests share one set of evaluation caches, kept on the
// heap for the whole suite (the tables are large).
template <class Base = testing::Test>
class WithSharedCaches : public Base {
 protected:
  static void SetUpTestSuite() { caches = new ThreadCaches; }
  static void TearDownTestSuite() {
    delete caches;
    caches = nullptr;
  }
  static inline ThreadCaches* caches = nullptr;
};

}  // namespace brinewolf::test
