/*
 * Builds positions from FEN, manages a per-process temporary folder and turns files and boards
 * into strings for the tests.
 */
#include "tests/engine_setup.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "uci/uci.h"

namespace brinewolf::test {

// Unqualified, this call would find itself and recurse without end.
void initEngineTables() { brinewolf::initEngineTables(); }

Game::Game(const std::string& fen, bool chess960) {
  EXPECT_TRUE(pos.setFromFen(fen, chess960, &states.back(), nullptr)) << fen;
}

// The process id keeps test programs running at the same time out of each other's folder.
ScratchFolder::ScratchFolder(const std::string& name)
    : path(std::filesystem::temp_directory_path() /
           ("brinewolf-" + name + "-" + std::to_string(::getpid()))) {
  clear();
}

ScratchFolder::~ScratchFolder() {
  // The error code overload reports failure without throwing, since an exception leaving a
  // destructor ends the program.
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

void ScratchFolder::clear() const {
  std::filesystem::remove_all(path);
  std::filesystem::create_directories(path);
}

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::string boardField(const char board[64]) {
  std::string field;
  for (int rank = 7; rank >= 0; --rank) {
    int empty = 0;
    for (int file = 0; file < 8; ++file) {
      char c = board[makeSquare(file, rank)];
      if (c == ' ' || c == '\0') {
        ++empty;
        continue;
      }
      // A lone pawn on the e-file gives 4P3: the 4 is written here, the 3 after the loop.
      if (empty) field += static_cast<char>('0' + empty);
      empty = 0;
      field += c;
    }
    if (empty) field += static_cast<char>('0' + empty);
    if (rank) field += '/';
  }
  return field;
}

}  // namespace brinewolf::test
