// The transposition table: sizing, probe and replacement, the store rule,
// generations, the fill estimate, table scores and a size that cannot be had.
#include "search/transposition.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "tests/engine_setup.h"
#include "tests/program_pipe.h"
#include "tests/uci_replies.h"

namespace brinewolf::test {
namespace {

// A key for cluster `index` with tag `tag`.
constexpr Key keyOf(uint64_t index, uint16_t tag) { return (Key{tag} << 48) | index; }

class TranspositionTest : public testing::Test {
 protected:
  void SetUp() override { table.resize(1); }

  TranspositionEntry* probe(Key key, bool& found) { return table.probe(key, found); }
  TranspositionEntry* entries(uint64_t index) { return table.clusters[index].entries; }

  TranspositionTable table{};
};

TEST_F(TranspositionTest, ClusterCountIsTheLargestPowerOfTwoWithinTheMegabytes) {
  const struct {
    uint64_t megabytes, clusters;
  } cases[] = {{1, 32768},     {2, 65536},     {16, 524288},
               {100, 2097152}, {120, 2097152}, {2048, 1u << 26}};
  for (const auto& c : cases) {
    table.resize(c.megabytes);
    EXPECT_EQ(table.clusterCount, c.clusters) << c.megabytes << " MB";
    EXPECT_EQ(reinterpret_cast<uintptr_t>(table.clusters) % 64, 0u);
  }
}

TEST_F(TranspositionTest, ResizingKeepsTheContentsOnlyWhenTheCountStays) {
  table.resize(100);
  const Key key = keyOf(12345, 0xBEEF);
  bool found;
  probe(key, found)->store(key, 77, BoundExact, 9, 0x1234, 5, table.generation);
  table.resize(120);  // still 2^21 clusters
  EXPECT_TRUE(probe(key, found)->readValue() == 77 && found);
  table.resize(64);  // 2^21 clusters as well
  EXPECT_TRUE(probe(key, found) && found);
  table.resize(32);
  probe(key, found);
  EXPECT_FALSE(found);
}

TEST_F(TranspositionTest, SizeThatCannotBeHadKeepsTheTableAndItsEntries) {
  table.resize(16);
  const Key key = keyOf(4321, 0xCAFE);
  bool found;
  probe(key, found)->store(key, 55, BoundExact, 8, 0x345, 3, table.generation);
  const TranspositionCluster* const before = table.clusters;
  std::string out, err;
  {
    CaptureOutput capturedOut(std::cout), capturedErr(std::cerr);
    table.resize(uint64_t{1} << 43);  // 2^63 bytes: more than any block can be
    out = capturedOut.str();
    err = capturedErr.str();
  }
  EXPECT_EQ(out,
            "info string Failed to allocate 8796093022208MB for transposition table; "
            "keeping 16MB.\n");
  EXPECT_EQ(err, "Failed to allocate 8796093022208MB for transposition table.\n");
  EXPECT_EQ(table.clusterCount, 524288u);
  EXPECT_EQ(table.clusters, before);
  const TranspositionEntry* e = probe(key, found);
  ASSERT_TRUE(found);
  EXPECT_EQ(e->readValue(), 55);
  EXPECT_EQ(e->readMove(), 0x345);
  EXPECT_EQ(e->readDepth(), 8);
  table.resize(1);  // sizes still change afterwards
  EXPECT_EQ(table.clusterCount, 32768u);
}

TEST_F(TranspositionTest, ClusterIsSelectedByTheLowKeyBitsAndTheTagByTheTopSixteen) {
  const Key key = 0xABCD000000000000ULL | (Key{5} << 20) | 32767;  // bit 20 lies above the mask
  bool found;
  TranspositionEntry* e = probe(key, found);
  EXPECT_EQ(e, &entries(32767)[0]);
  e->store(key, 1, BoundLower, 3, 0, 0, 0);
  EXPECT_EQ(e->keyTag, 0xABCD);
  // Another tag in the same cluster is not found and takes the next empty slot.
  EXPECT_EQ(probe(key ^ (Key{1} << 48), found), &entries(32767)[1]);
  EXPECT_FALSE(found);
  // The same tag with other middle bits maps to the same slot and is found.
  EXPECT_EQ(probe(key ^ (Key{1} << 30), found), e);
  EXPECT_TRUE(found);
}

TEST_F(TranspositionTest, KeyWithZeroTopBitsIsNeverFound) {
  const Key key = keyOf(7, 0);
  bool found;
  probe(key, found)->store(key, 10, BoundExact, 5, 0x222, 0, 0);
  probe(key, found);
  EXPECT_FALSE(found);
}

TEST_F(TranspositionTest, FullClusterReplacesTheShallowestOldestEntryEarliestOfEquals) {
  // Entries: (depth, generation written); the table's generation is 16.
  const struct {
    int depth[3];
    uint8_t generation[3];
    int victim;
  } cases[] = {
      {{5, 5, 5}, {16, 16, 16}, 0},   // equal worth: the first
      {{5, 4, 6}, {16, 16, 16}, 1},   // shallowest
      {{9, 2, 2}, {16, 16, 16}, 1},   // earliest of the equal shallowest
      {{5, 5, 5}, {16, 12, 16}, 1},   // one search older: worth 5 - 8
      {{12, 5, 5}, {8, 16, 16}, 0},   // two searches older: 12 - 16 < 5
      {{11, 5, 5}, {12, 16, 16}, 0},  // one search older: 11 - 8 = 3 < 5
      {{14, 5, 5}, {12, 16, 16}, 1},  // 14 - 8 = 6 is worth more than 5
      {{NoDepth, 0, 0}, {16, 16, 16}, 0},
      {{5, 5, 5}, {20, 16, 16}, 0},  // a "future" generation wraps to the oldest: age 252
      {{40, 40, 40}, {16, 16, 12}, 2},
  };
  table.generation = 16;
  for (const auto& c : cases) {
    table.clear();
    for (int i = 0; i < 3; ++i) {
      const Key k = keyOf(99, static_cast<uint16_t>(0x100 + i));
      entries(99)[i].store(k, 0, BoundLower, c.depth[i], 0, 0, c.generation[i]);
    }
    bool found = true;
    EXPECT_EQ(probe(keyOf(99, 0x777), found), &entries(99)[c.victim])
        << c.depth[0] << " " << c.depth[1] << " " << c.depth[2];
    EXPECT_FALSE(found);
  }
}

TEST_F(TranspositionTest, FoundEntryTakesTheCurrentGenerationAndKeepsItsBound) {
  const Key key = keyOf(3, 0x4242);
  bool found;
  probe(key, found)->store(key, -30, BoundUpper, 7, 0x333, 12, table.generation);
  for (int i = 0; i < 3; ++i) table.advanceGeneration();
  EXPECT_EQ(table.generation, 12);
  TranspositionEntry* e = probe(key, found);
  ASSERT_TRUE(found);
  EXPECT_EQ(e->generationBound, 12 | BoundUpper);
  EXPECT_EQ(e->readBound(), BoundUpper);
  EXPECT_EQ(e->readValue(), -30);
  EXPECT_EQ(e->readStaticEval(), 12);
  EXPECT_EQ(e->readMove(), 0x333);
  EXPECT_EQ(e->readDepth(), 7);
}

TEST_F(TranspositionTest, StoreRule) {
  // First store: (value 100, lower, depth 10, move 0x111). Then a second store.
  const struct {
    const char* what;
    bool samePosition;
    int depth;
    Bound bound;
    Move move;
    bool restWritten;
    Move moveAfter;
  } cases[] = {
      {"much shallower, no move: all kept", true, 6, BoundLower, 0, false, 0x111},
      {"much shallower with a move: only the move", true, 6, BoundUpper, 0x222, false, 0x222},
      {"three plies shallower: written", true, 7, BoundUpper, 0, true, 0x111},
      {"deeper: written, old move kept", true, 12, BoundLower, 0, true, 0x111},
      {"exact is always written", true, -3, BoundExact, 0, true, 0x111},
      {"eval-only entry of the same position", true, NoDepth, BoundNone, 0, false, 0x111},
      {"other position: all written", false, 1, BoundUpper, 0, true, 0},
  };
  for (const auto& c : cases) {
    table.clear();
    const Key key = keyOf(40, 0x5151);
    bool found;
    TranspositionEntry* e = probe(key, found);
    e->store(key, 100, BoundLower, 10, 0x111, 20, 8);
    const Key second = c.samePosition ? key : keyOf(40, 0x6161);
    e->store(second, -50, c.bound, c.depth, c.move, 30, 12);
    EXPECT_EQ(e->readMove(), c.moveAfter) << c.what;
    if (c.restWritten) {
      EXPECT_EQ(e->readKeyTag(), second >> 48) << c.what;
      EXPECT_EQ(e->readValue(), -50) << c.what;
      EXPECT_EQ(e->readStaticEval(), 30) << c.what;
      EXPECT_EQ(e->readGenerationBound(), 12 | c.bound) << c.what;
      EXPECT_EQ(e->readDepth(), c.depth) << c.what;
    } else {
      EXPECT_EQ(e->readValue(), 100) << c.what;
      EXPECT_EQ(e->readStaticEval(), 20) << c.what;
      EXPECT_EQ(e->readGenerationBound(), 8 | BoundLower) << c.what;
      EXPECT_EQ(e->readDepth(), 10) << c.what;
    }
  }
}

TEST_F(TranspositionTest, EntryFieldsHoldTheirFullRanges) {
  const Key key = keyOf(1, 0xFFFF);
  bool found;
  TranspositionEntry* e = probe(key, found);
  e->store(key, valueToTable(-MateValue + 1, 127), BoundExact, MaxSearchDepth, 0xFFFF, NoneValue,
           252);
  EXPECT_EQ(valueFromTable(e->readValue(), 127), -MateValue + 1);
  EXPECT_EQ(e->readDepth(), MaxSearchDepth);
  EXPECT_EQ(e->readMove(), 0xFFFF);
  EXPECT_EQ(e->readStaticEval(), NoneValue);
  EXPECT_EQ(e->readGenerationBound(), 255);
  e->store(keyOf(1, 0x1234), NoneValue, BoundNone, NoDepth, 0, 7, 0);
  EXPECT_EQ(e->depth, NoDepth);
  EXPECT_EQ(static_cast<uint8_t>(e->depth), 250);
  EXPECT_EQ(e->readValue(), NoneValue);
}

TEST_F(TranspositionTest, GenerationAdvancesByFourAndWrapsEvery64Searches) {
  for (int i = 1; i <= 64; ++i) {
    table.advanceGeneration();
    EXPECT_EQ(table.generation, (4 * i) % 256);
  }
  EXPECT_EQ(table.generation, 0);
}

TEST_F(TranspositionTest, HashFullCountsCurrentEntriesAmongTheFirst999) {
  // Never-written entries are current while the generation is 0.
  EXPECT_EQ(table.hashFull(), 999);
  table.advanceGeneration();
  EXPECT_EQ(table.hashFull(), 0);
  bool found;
  for (uint64_t index : {0u, 1u, 332u, 333u, 5000u}) {
    for (uint16_t tag : {1, 2}) {
      const Key k = keyOf(index, tag);
      probe(k, found)->store(k, 0, BoundExact, 1, 0, 0, table.generation);
    }
  }
  EXPECT_EQ(table.hashFull(), 6);  // clusters 333 and 5000 lie outside the sample
  table.advanceGeneration();
  EXPECT_EQ(table.hashFull(), 0);
  table.clear();
  EXPECT_EQ(table.hashFull(), 0);
  probe(keyOf(0, 1), found);
  EXPECT_FALSE(found);
}

TEST(TableValues, MateAndTablebaseScoresAreStoredRelativeToTheNode) {
  const struct {
    Value value;
    int ply;
    Value stored;
  } cases[] = {
      {0, 10, 0},
      {MateInMaxPlyValue - 1, 10, MateInMaxPlyValue - 1},
      {-MateInMaxPlyValue + 1, 10, -MateInMaxPlyValue + 1},
      {MateInMaxPlyValue, 3, MateInMaxPlyValue + 3},
      {-MateInMaxPlyValue, 3, -MateInMaxPlyValue - 3},
      {MateValue - 5, 5, MateValue},
      {-MateValue + 7, 7, -MateValue},
      {TablebaseWinValue + 1 - 20, 20, TablebaseWinValue + 1},
      {1234, 128, 1234},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(valueToTable(c.value, c.ply), c.stored) << c.value << " at " << c.ply;
    EXPECT_EQ(valueFromTable(c.stored, c.ply), c.value) << c.value << " at " << c.ply;
  }
  EXPECT_EQ(valueFromTable(NoneValue, 40), NoneValue);
  // A mate found at one ply reads back, at another, as the same distance from that node.
  EXPECT_EQ(valueFromTable(valueToTable(MateValue - 12, 8), 2), MateValue - 6);
}

// Threads storing and probing one cluster at once: under ThreadSanitizer this
// shows the field accesses to be free of data races; otherwise every read
// entry must still be one of the written ones or a mix caught by its tag.
// Four threads probe and store in one cluster without locks. Entries may mix
// fields of different stores (the key tag guards every probe), but each field
// must hold a whole value that some store wrote into that field, and nothing
// may be written outside the cluster's three entries. Each field gets its own
// pattern k * 0x0101, k * 0x0202, ... so a torn, misplaced or stray write shows.
TEST(TranspositionConcurrency, ThreadsShareOneClusterAndKeepEveryFieldWhole) {
  TranspositionTable table{};
  table.resize(1);
  constexpr uint64_t Cluster = 11;
  auto inPattern = [](int field, int step) {
    return field == 0 || (field % step == 0 && field / step >= 1 && field / step <= 8);
  };
  std::atomic<int> broken{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 20000; ++i) {
        const int k = 1 + (i * 3 + t) % 8;
        const Key key = keyOf(Cluster, static_cast<uint16_t>(k * 0x0101));
        bool found;
        TranspositionEntry* e = table.probe(key, found);
        const bool whole = inPattern(e->readKeyTag(), 0x0101) &&
                           inPattern(e->readMove(), 0x0202) &&
                           inPattern(e->readValue(), 0x0303) &&
                           inPattern(e->readStaticEval(), 0x0404) &&
                           e->readDepth() >= 0 && e->readDepth() <= 8 &&
                           (e->readBound() == BoundNone || e->readBound() == BoundLower) &&
                           (e->readGenerationBound() & 0xFC) <= table.currentGeneration();
        if (!whole) ++broken;
        e->store(key, k * 0x0303, BoundLower, k, static_cast<Move>(k * 0x0202), k * 0x0404,
                 table.currentGeneration());
        if (t == 0 && i % 1000 == 0) table.advanceGeneration();
      }
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(broken, 0);

  const TranspositionCluster& shared = table.clusters[Cluster];
  for (const TranspositionEntry& e : shared.entries) EXPECT_NE(e.readKeyTag(), 0);
  EXPECT_EQ(shared.padding[0] | shared.padding[1], 0);
  const TranspositionCluster empty{};
  for (uint64_t i = 0; i < table.clusterCount; ++i) {
    if (i == Cluster) continue;
    ASSERT_EQ(std::memcmp(&table.clusters[i], &empty, sizeof empty), 0) << i;
  }
}

#if defined(BRINEWOLF_MAGIC64)
// 1048576 MB is 2^35 clusters. Where the machine cannot give a terabyte, the
// engine says so, keeps its 16 MB table and goes on: "readyok", then a search
// and a benchmark whose hash word asks for the same again.
TEST(HashOption, LargestValueIsAllocatedOrTheTableIsKept) {
  ProgramProcess p;
  p.send("setoption name Hash value 1048576");
  p.send("isready");
  ASSERT_TRUE(p.waitForLine([](const std::string& l) { return l == "readyok"; }));
  p.send("go depth 1");
  ASSERT_TRUE(p.waitForLineStartingWith("bestmove "));
  p.send("bench 1048576 1 1 current perft");
  ProgramResult r = p.finish();
  ASSERT_TRUE(r.cleanExit()) << "exit " << r.exitCode << ", signal " << r.signal;
  const std::string failure = "Failed to allocate 1048576MB for transposition table";
  const std::vector<std::string> kept = linesStartingWith(r.out, "info string ");
  if (r.err.find(failure) == std::string::npos) {
    EXPECT_TRUE(kept.empty()) << r.out;  // the terabyte was given
  } else {
    EXPECT_EQ(kept, std::vector<std::string>(2, "info string " + failure + "; keeping 16MB."));
    EXPECT_EQ(linesStartingWith(r.err, "Failed to allocate "),
              std::vector<std::string>(2, failure + "."));
  }
  EXPECT_EQ(linesStartingWith(r.err, "Nodes searched  : "),
            std::vector<std::string>{"Nodes searched  : 20"});
}
#endif

TEST(HashOption, ResizingClearingAndNewGamesThroughThePipe) {
  ProgramResult r = runProgram({"setoption name Hash value 1", "setoption name Hash value 2048",
                                "setoption name Hash value 32 MB", "setoption name Clear Hash",
                                "ucinewgame", "setoption name Hash value 0", "isready"});
  EXPECT_TRUE(r.cleanExit());
  EXPECT_NE(r.out.find("readyok"), std::string::npos);
  EXPECT_TRUE(r.err.empty()) << r.err;
}

}  // namespace
}  // namespace brinewolf::test
