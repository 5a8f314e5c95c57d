// Where the tests find the Syzygy tables: the 3- and 4-piece set kept in
// tests/data/syzygy, or another folder given to CMake as BRINEWOLF_SYZYGY_DIR.
// A test that needs tables skips with one message when they are not there.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

namespace brinewolf::test {

inline const std::string SyzygyDir = BRINEWOLF_SYZYGY_DIR;

// Empty when both files (.rtbw and .rtbz) of every named table are in
// SyzygyDir, or, with no names, when the folder exists; otherwise the reason
// a test must skip.
std::string missingTables(std::initializer_list<const char*> names = {});

// The table names (such as "KQvK") of the .rtbw files in SyzygyDir, sorted;
// none when the folder is missing.
std::vector<std::string> tableNamesInFolder();

}  // namespace brinewolf::test

#define REQUIRE_TABLES(...)                                                  \
  if (const std::string why = ::brinewolf::test::missingTables({__VA_ARGS__}); \
      !why.empty())                                                          \
  GTEST_SKIP() << why
