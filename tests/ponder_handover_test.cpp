// The hand-over between a ponder search that would stop and "ponderhit",
// run in-process with the main search thread held at the moment it decides
// to wait for "ponderhit", so that the command arrives exactly then.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <iostream>
#include <semaphore>
#include <sstream>

#include "search/thread.h"
#include "search/transposition.h"
#include "tests/engine_setup.h"
#include "tests/uci_replies.h"
#include "uci/search_commands.h"

namespace brinewolf::test {
namespace {

using namespace std::chrono_literals;

// Generous: these only turn a hang into a failure.
constexpr auto HangTimeout = 60s;

std::binary_semaphore hookEntered{0}, hookReleased{0};
int hookCalls = 0;

// Holds the main search thread at its first call until the test lets it go.
void holdFirstCall() {
  if (hookCalls++) return;
  hookEntered.release();
  (void)hookReleased.try_acquire_for(HangTimeout);
}

class PonderHandOver : public testing::Test {
 protected:
  void SetUp() override {
    threadGroup.init();
    transpositionTable.resize(1);
    hookCalls = 0;
    holdStopTestHook = holdFirstCall;
    savedOut = std::cout.rdbuf(output.rdbuf());
  }
  void TearDown() override {
    std::cout.rdbuf(savedOut);
    holdStopTestHook = nullptr;
    threadGroup.shutdown();
  }

  // Starts the search as "go" does, sends "ponderhit" while the main search
  // thread is held, and tells whether the search then ends by itself. A
  // search that hangs is stopped, so that the test fails instead.
  bool ponderhitWhileHeldEndsSearch(const std::string& fen, const std::string& go) {
    auto states = std::make_unique<StateRecordList>(1);
    Position pos;
    EXPECT_TRUE(pos.setFromFen(fen, false, &states->back(), threadGroup.mainThread()));
    std::istringstream words(go);
    goCommand(pos, states, words);
    EXPECT_TRUE(hookEntered.try_acquire_for(HangTimeout)) << "never decided to wait";
    ponderhitCommand();
    hookReleased.release();

    auto idle = std::async(std::launch::async, [] { threadGroup.mainThread()->waitUntilIdle(); });
    if (idle.wait_for(HangTimeout) == std::future_status::ready) return true;
    // Each wake-up reaches one waiter, and the waiter above is one too.
    while (idle.wait_for(100ms) != std::future_status::ready) stopCommand();
    return false;
  }

  std::ostringstream output;
  std::streambuf* savedOut = nullptr;
};

TEST_F(PonderHandOver, PonderhitAsTheIterationsEndStopsTheSearch) {
  ASSERT_TRUE(ponderhitWhileHeldEndsSearch(
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "ponder depth 1"))
      << "the search waited for a stop after its ponderhit\n"
      << output.str();
  EXPECT_EQ(linesStartingWith(output.str(), "bestmove ").size(), 1u) << output.str();
}

TEST_F(PonderHandOver, PonderhitAsTheTimeDecisionStopsEndsTheSearchThere) {
  // With one legal move the first iteration decides to stop; the ponderhit
  // that comes as it does so ends the search at that depth.
  ASSERT_TRUE(ponderhitWhileHeldEndsSearch("7k/8/8/8/8/8/6q1/7K w - - 0 1",
                                           "ponder wtime 1000000 btime 1000000"))
      << output.str();
  const std::vector<std::string> infos = linesStartingWith(output.str(), "info depth");
  ASSERT_FALSE(infos.empty());
  EXPECT_EQ(infos.back().rfind("info depth 1 ", 0), 0u) << output.str();
  const std::vector<std::string> best = linesStartingWith(output.str(), "bestmove ");
  ASSERT_EQ(best.size(), 1u) << output.str();
  EXPECT_EQ(best[0].substr(0, 13), "bestmove h1g2") << best[0];
}

}  // namespace
}  // namespace brinewolf::test
