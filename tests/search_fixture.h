// A search thread, a position it owns and a search stack around one node, for
// tests of the move ordering and the move statistics.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "search/statistics.h"
#include "search/thread.h"
#include "tests/engine_setup.h"

namespace brinewolf::test {

class SearchNodeTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { initEngineTables(); }

  std::unique_ptr<SearchThread> thread = std::make_unique<SearchThread>();
  StateRecordList states{1};
  Position pos;
  SearchFrame stack[8] = {};
  SearchFrame* frame = &stack[5];  // room for the frames before it
};

}  // namespace brinewolf::test
