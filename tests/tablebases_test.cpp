// Syzygy tables: index tables, registry, probes checked against the KPK
// bitbase, against one ply of minimax and against the colour flip, and
// corrupted files.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "board/movegen.h"
#include "evaluation/bitbase.h"
#include "tablebases/internal.h"
#include "tablebases/tablebases.h"
#include "tests/engine_setup.h"
#include "tests/program_pipe.h"
#include "tests/syzygy_tables.h"
#include "tests/uci_replies.h"

namespace brinewolf::test {
namespace {

namespace fs = std::filesystem;
using namespace tb;

class Tablebases : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { initEngineTables(); }
  void SetUp() override { initTablebases(SyzygyDir); }
  void TearDown() override { initTablebases(""); }
};

struct Probe {
  int wdl, wdlStatus, dtz, dtzStatus;
};

Probe probe(Position& pos) {
  Probe p;
  p.wdl = lookupWdl(pos, p.wdlStatus);
  p.dtz = lookupDtz(pos, p.dtzStatus);
  return p;
}

Probe probeFen(const std::string& fen) {
  Game g(fen);
  return probe(g.pos);
}

// A random legal placement of the pieces, no castling, no en passant.
bool randomPosition(std::mt19937_64& rng, const std::vector<Piece>& pieces, Color side,
                    Position& pos, StateRecord& record) {
  char board[64] = {};
  for (Piece p : pieces) {
    Square s;
    do s = rng() % 64;
    while (board[s] || (typeOf(p) == Pawn && (rankOf(s) == 0 || rankOf(s) == 7)));
    board[s] = PieceLetters[p];
  }
  std::string fen = boardField(board);
  fen += side == White ? " w - - 0 1" : " b - - 0 1";
  return pos.setFromFen(fen, false, &record, nullptr);
}

std::vector<Piece> piecesOfName(const std::string& name) {
  std::vector<Piece> pieces;
  Color c = White;
  for (char ch : name) {
    if (ch == 'v') c = Black;
    const char* at = std::strchr("PNBRQK", ch);
    if (at) pieces.push_back(makePiece(c, PieceType(at - "PNBRQK" + 1)));
  }
  return pieces;
}

TEST(TablebaseIndexTables, FollowTheirRules) {
  initEngineTables();
  initTablebases("");
  EXPECT_EQ(KingPairIndex[0][3], 0);     // b1, d1
  EXPECT_EQ(KingPairIndex[0][16], 10);   // b1, a3
  EXPECT_EQ(KingPairIndex[6][2], 339);   // a1, c1
  EXPECT_EQ(KingPairIndex[6][18], 441);  // a1, c3
  EXPECT_EQ(KingPairIndex[9][63], 461);  // d4, h8
  EXPECT_EQ(KingPairIndex[6][16], -1);   // above the diagonal
  EXPECT_EQ(BelowDiagonalIndex[1], 0);
  EXPECT_EQ(BelowDiagonalIndex[7], 6);
  EXPECT_EQ(BelowDiagonalIndex[10], 7);
  EXPECT_EQ(BelowDiagonalIndex[55], 27);
  EXPECT_EQ(BelowDiagonalIndex[8], BelowDiagonalIndex[1]);
  EXPECT_EQ(PawnSquareOrder[8], 47);
  EXPECT_EQ(PawnSquareOrder[15], 46);
  EXPECT_EQ(PawnSquareOrder[48], 37);
  EXPECT_EQ(PawnSquareOrder[11], 11);
  EXPECT_EQ(PawnSquareOrder[52], 0);
  EXPECT_EQ(LeadingPawnIndex[52], 23);
  const int groupChecks[6] = {0, 47, 92, 135, 176, 215};
  for (int j = 0; j < 6; ++j) EXPECT_EQ(PawnGroupIndex[1][j], groupChecks[j]);
  const int fileChecks[4] = {252, 180, 108, 36};
  for (int f = 0; f < 4; ++f) {
    EXPECT_EQ(PawnFileFactor[0][f], 6);
    EXPECT_EQ(PawnFileFactor[1][f], fileChecks[f]);
  }
  EXPECT_EQ(BinomialTable[4][10], 252);
  EXPECT_EQ(BinomialTable[0][0], 0);
}

TEST(TablebaseIndexing, PawnlessLeadingIndexBranches) {
  initEngineTables();
  initTablebases("");
  uint8_t groups[6] = {3, 0, 0, 0, 0, 0};
  int32_t factors[6] = {1, 0, 0, 0, 0, 0};
  // e5 is folded to d4 in both file and rank; three pieces on the diagonal
  // take the last branch.
  Square all[3] = {36, 0, 9};  // e5, a1, b2
  uint64_t onDiagonal = pawnlessTableIndex(3, 0, groups, all, factors);
  EXPECT_GE(onDiagonal, 31164u);
  EXPECT_LT(onDiagonal, 31332u);
  // Mirror images give one index.
  Square a[3] = {1, 20, 40}, b[3] = {8, 34, 5};  // b1 e3 a6 and its transpose a2 c5 f1
  EXPECT_EQ(pawnlessTableIndex(3, 0, groups, a, factors),
            pawnlessTableIndex(3, 0, groups, b, factors));
  // Two pieces of one kind in either order.
  uint8_t groups2[6] = {2, 0, 2, 0, 0, 0};
  int32_t factors2[6] = {1, 462, 0, 0, 0, 0};
  Square c[4] = {0, 18, 30, 45}, d[4] = {0, 18, 45, 30};
  EXPECT_EQ(pawnlessTableIndex(4, 2, groups2, c, factors2),
            pawnlessTableIndex(4, 2, groups2, d, factors2));
}

TEST(TablebaseRegistry, AllNamesFitTheirTables) {
  initEngineTables();
  initTablebases("");
  // Register every name the initialisation tries, without files.
  const char* letters = " QRBNP";
  std::vector<std::string> names;
  auto add = [&](std::vector<int> w, std::vector<int> b) {
    std::string s = "K";
    for (int i : w) s += letters[i];
    s += "vK";
    for (int i : b) s += letters[i];
    names.push_back(s);
  };
  for (int i = 1; i <= 5; ++i) add({i}, {});
  for (int i = 1; i <= 5; ++i)
    for (int j = i; j <= 5; ++j) add({i}, {j}), add({i, j}, {});
  for (int i = 1; i <= 5; ++i)
    for (int j = i; j <= 5; ++j) {
      for (int k = 1; k <= 5; ++k) add({i, j}, {k});
      for (int k = j; k <= 5; ++k) add({i, j, k}, {});
      for (int k = i; k <= 5; ++k)
        for (int l = (k == i ? j : k); l <= 5; ++l) add({i, j}, {k, l});
      for (int k = j; k <= 5; ++k)
        for (int l = 1; l <= 5; ++l) add({i, j, k}, {l});
      for (int k = j; k <= 5; ++k)
        for (int l = k; l <= 5; ++l) add({i, j, k, l}, {});
    }
  ASSERT_EQ(names.size(), 510u);
  for (const std::string& n : names) registerTable(n);
  EXPECT_EQ(pawnlessWdlCount, TBMAX_PIECE);
  EXPECT_EQ(pawnWdlCount, TBMAX_PAWN);
  EXPECT_EQ(maxTablePieces, 6);
  int slots = 0;
  for (auto& bucket : materialHash)
    for (auto& slot : bucket) slots += slot.table != nullptr;
  int symmetric = 0;
  for (int i = 0; i < pawnlessWdlCount; ++i) symmetric += pawnlessWdlTables[i].symmetric;
  for (int i = 0; i < pawnWdlCount; ++i) symmetric += pawnWdlTables[i].symmetric;
  EXPECT_EQ(slots, 2 * 510 - symmetric);
  initTablebases("");
  EXPECT_EQ(registeredTableCount(), 0);
  EXPECT_EQ(maxTablePieces, 0);
}

TEST(TablebaseRegistry, DirectoryListsAndSwappedKeys) {
  initEngineTables();
  const ScratchFolder scratch("tb-dirs");
  const fs::path& root = scratch.path;
  fs::create_directories(root / "a");
  fs::create_directories(root / "b");
  std::ofstream(root / "a" / "KQvK.rtbw") << "x";
  std::ofstream(root / "b" / "KRvKP.rtbw") << "x";
  std::ofstream(root / "b" / "KQvKQ.rtbw") << "x";
  std::string a = (root / "a").string(), b = (root / "b").string();
  for (const std::string& text : {a + ";" + b, a + ";;" + b, a + ";" + b + ";"}) {
    initTablebases(text);
    EXPECT_EQ(registeredTableCount(), 3) << text;
  }
  Game blackRook("8/8/8/8/8/1k6/6P1/r3K3 w - - 0 1");
  ASSERT_NE(findTable(blackRook.pos.materialKey()), nullptr);
  EXPECT_EQ(findTable(blackRook.pos.materialKey())->key, materialKeyOf(blackRook.pos, true));
  Game queens("8/8/8/8/8/1k6/6Q1/q3K3 w - - 0 1");
  WdlTable* t = findTable(queens.pos.materialKey());
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(t->symmetric);
  EXPECT_EQ(materialName(blackRook.pos, false), "KPvKR");
  EXPECT_EQ(materialName(blackRook.pos, true), "KRvKP");
  for (const std::string& text : {std::string(";"), std::string("<empty>"), std::string("")}) {
    initTablebases(text);
    EXPECT_EQ(registeredTableCount(), 0);
  }
}

TEST_F(Tablebases, KnownResults) {
  REQUIRE_TABLES("KQvK", "KRvK", "KBvK", "KNvK", "KPvK", "KRvKB", "KBBvK", "KBNvK", "KNNvK");
  EXPECT_EQ(registeredTableCount(), static_cast<int>(tableNamesInFolder().size()));
  EXPECT_EQ(maxTablePieces, 4);
  struct Case {
    const char* fen;
    int wdl;
  } cases[] = {
      {"8/8/8/8/8/8/8/K6k w - - 0 1", 0},
      {"8/8/8/8/3k4/8/8/KQ6 w - - 0 1", 2},
      {"8/8/8/8/3k4/8/8/KQ6 b - - 0 1", -2},
      {"8/8/8/8/3k4/8/8/KR6 w - - 0 1", 2},
      {"8/8/8/8/3k4/8/8/KB6 w - - 0 1", 0},
      {"8/8/8/8/3k4/8/8/KN6 b - - 0 1", 0},
      {"8/8/8/8/3k4/8/8/KNN5 w - - 0 1", 0},
      {"8/8/8/8/3k4/8/8/KBN5 w - - 0 1", 2},
      {"8/8/8/8/3k4/8/8/KBB5 w - - 0 1", 2},
      {"8/8/8/8/3k4/8/8/KB1B4 w - - 0 1", 0},  // bishops on one colour
      {"4k3/8/4K3/4P3/8/8/8/8 w - - 0 1", 2},
      {"4k3/8/4K3/4P3/8/8/8/8 b - - 0 1", -2},
      {"8/8/8/8/8/4k3/4P3/4K3 w - - 0 1", 0},
      {"7k/8/5K2/7P/8/8/8/8 w - - 0 1", 0},  // rook pawn
      {"8/8/8/3k4/8/8/2B5/K6R w - - 0 1", 2},
  };
  for (const Case& c : cases) {
    Probe p = probeFen(c.fen);
    EXPECT_NE(p.wdlStatus, 0) << c.fen;
    EXPECT_EQ(p.wdl, c.wdl) << c.fen;
    EXPECT_NE(p.dtzStatus, 0) << c.fen;
    EXPECT_EQ(p.dtz > 0, c.wdl > 0) << c.fen;
    EXPECT_EQ(p.dtz < 0, c.wdl < 0) << c.fen;
  }
  // A winning capture decides at once.
  Probe capture = probeFen("8/8/8/8/3k4/8/8/KQ5r w - - 0 1");
  EXPECT_EQ(capture.wdl, 2);
  EXPECT_EQ(capture.wdlStatus, 2);
  EXPECT_EQ(capture.dtz, 1);
  // Most of KRvKB is drawn.
  std::mt19937_64 rng(7);
  int draws = 0, total = 0;
  for (int i = 0; i < 2000; ++i) {
    Position pos;
    StateRecord rec;
    if (!randomPosition(rng, piecesOfName("KRvKB"), Color(i & 1), pos, rec)) continue;
    ProbeStatus s;
    int wdl = lookupWdl(pos, s);
    ASSERT_NE(s, 0);
    draws += wdl == 0;
    ++total;
  }
  EXPECT_GT(draws * 10, total * 6);
}

TEST_F(Tablebases, KpkTableAgreesWithTheBitbase) {
  REQUIRE_TABLES("KPvK");
  int positions = 0;
  for (Square wk = 0; wk < 64; ++wk)
    for (Square pawn = 8; pawn < 56; ++pawn)
      for (Square bk = 0; bk < 64; ++bk)
        for (Color side : {White, Black}) {
          if (wk == pawn || wk == bk || pawn == bk || fileOf(pawn) > 3) continue;
          char board[64] = {};
          board[wk] = 'K', board[pawn] = 'P', board[bk] = 'k';
          std::string fen = boardField(board);
          fen += side == White ? " w - - 0 1" : " b - - 0 1";
          Position pos;
          StateRecord rec;
          if (!pos.setFromFen(fen, false, &rec, nullptr)) continue;
          ProbeStatus s;
          int wdl = lookupWdl(pos, s);
          ASSERT_NE(s, 0) << fen;
          bool win = wdl * (side == White ? 1 : -1) > 0;
          ASSERT_EQ(win, probeKpkBitbase(wk, pawn, bk, side)) << fen;
          ++positions;
        }
  EXPECT_GT(positions, 150000);
}

// One ply of minimax: a position's outcome against the best of its children,
// the distance against its sign and against the children's distances.
TEST_F(Tablebases, ProbesAgreeWithOnePlyOfMinimax) {
  REQUIRE_TABLES();
  const std::vector<std::string> names = tableNamesInFolder();
  std::mt19937_64 rng(2024);
  const int perTable = BRINEWOLF_DEEP_TESTS ? 3000 : 300;
  for (const std::string& name : names) {
    std::vector<Piece> pieces = piecesOfName(name);
    for (int i = 0; i < perTable; ++i) {
      Position pos;
      StateRecord rec;
      if (!randomPosition(rng, pieces, Color(i & 1), pos, rec)) continue;
      std::string fen = pos.toFen();
      Probe p = probe(pos);
      ASSERT_NE(p.wdlStatus, 0) << fen;
      ASSERT_NE(p.dtzStatus, 0) << fen;
      ASSERT_EQ(pos.toFen(), fen);  // the probes restore the position

      // Distance: sign and the 50-move band follow the outcome.
      if (p.wdl == 0) {
        EXPECT_EQ(p.dtz, 0) << fen;
      }
      if (p.wdl == 2) {
        EXPECT_TRUE(p.dtz >= 1 && p.dtz <= 100) << fen << " " << p.dtz;
      }
      if (p.wdl == -2) {
        EXPECT_TRUE(p.dtz <= -1 && p.dtz >= -100) << fen << " " << p.dtz;
      }
      if (p.wdl == 1) {
        EXPECT_GT(p.dtz, 100) << fen;
      }
      if (p.wdl == -1) {
        EXPECT_LT(p.dtz, -100) << fen;
      }

      int best = -3;
      bool bestByZeroing = false, progress = false, prolongs = false;
      MoveList moves(pos);
      for (const ScoredMove& sm : moves) {
        StateRecord st;
        bool zeroing = pos.isCapture(sm.move) || typeOf(pos.pieceOn(moveFrom(sm.move))) == Pawn;
        pos.makeMove(sm.move, st, pos.moveGivesCheck(sm.move));
        Probe c = probe(pos);
        pos.unmakeMove(sm.move);
        ASSERT_NE(c.wdlStatus, 0) << fen;
        int v = -c.wdl;
        if (v > best || (v == best && zeroing)) best = v, bestByZeroing = zeroing;
        if (!zeroing && p.wdl > 0 && c.dtz < 0 && -c.dtz < p.dtz) progress = true;
        if (!zeroing && p.wdl < 0 && c.dtz > 0 && c.dtz > -p.dtz + 1) prolongs = true;
      }
      if (moves.size() == 0) {
        EXPECT_EQ(p.wdl, pos.checkers() ? -2 : 0) << fen;
        continue;
      }
      EXPECT_EQ(p.wdl > 0, best > 0) << fen;
      EXPECT_EQ(p.wdl < 0, best < 0) << fen;
      if (p.wdl == 2 || p.wdl == -2 || p.wdl == 0) {
        EXPECT_EQ(best, p.wdl) << fen;
      }
      if (best == 2 && bestByZeroing) {
        EXPECT_EQ(p.wdl, 2) << fen;
      }
      if (p.wdl > 0 && p.dtz != 1 && p.dtz != 101) {
        EXPECT_TRUE(progress) << fen;
      }
      if (p.wdl < 0) {
        EXPECT_FALSE(prolongs) << fen;
      }
    }
  }
}

TEST_F(Tablebases, ColourFlipGivesTheSameAnswer) {
  REQUIRE_TABLES();
  const std::vector<std::string> names = tableNamesInFolder();
  std::mt19937_64 rng(99);
  for (const std::string& name : names) {
    std::vector<Piece> pieces = piecesOfName(name);
    for (int i = 0; i < 200; ++i) {
      Position pos;
      StateRecord rec;
      if (!randomPosition(rng, pieces, Color(i & 1), pos, rec)) continue;
      Probe a = probe(pos);
      pos.flipColors();
      Probe b = probe(pos);
      EXPECT_EQ(a.wdl, b.wdl) << pos.toFen();
      EXPECT_EQ(a.dtz, b.dtz) << pos.toFen();
    }
  }
}

// A white pawn has just gone two squares beside a black pawn. The tables store
// positions without en passant, so only a probe that plays the capture itself
// finds that it changes the outcome.
TEST_F(Tablebases, EnPassantIsTakenIntoAccount) {
  REQUIRE_TABLES("KPvKP", "KPvK", "KQvKP", "KQvK");
  const struct {
    const char* board;
    int wdlWith, dtzWith, wdlWithout;
  } cases[] = {
      // bxa3 leaves a rook pawn that the king in the corner holds.
      {"8/8/8/8/Pp6/8/8/K3k3", 0, 0, -2},
      // bxa3 queens before the white king arrives.
      {"8/8/8/8/Pp6/8/8/4K1k1", 2, 1, -2},
  };
  for (const auto& c : cases) {
    for (bool flipped : {false, true}) {
      Game with(std::string(c.board) + " b - a3 0 1"), without(std::string(c.board) + " b - - 0 1");
      if (flipped) with.pos.flipColors(), without.pos.flipColors();
      SCOPED_TRACE(with.pos.toFen());
      ASSERT_NE(with.pos.enPassantSquare(), NoSquare);
      Probe ep = probe(with.pos), noEp = probe(without.pos);
      ASSERT_TRUE(ep.wdlStatus && ep.dtzStatus && noEp.wdlStatus && noEp.dtzStatus);
      EXPECT_EQ(ep.wdl, c.wdlWith);
      EXPECT_EQ(ep.dtz, c.dtzWith);
      EXPECT_EQ(noEp.wdl, c.wdlWithout);
    }
  }
}

TEST_F(Tablebases, ReinitialisingReleasesLoadedTables) {
  REQUIRE_TABLES("KQvK");
  Probe first = probeFen("8/8/8/8/3k4/8/8/KQ6 w - - 0 1");
  initTablebases(SyzygyDir);
  for (int i = 0; i < pawnlessWdlCount; ++i) EXPECT_FALSE(pawnlessWdlTables[i].ready.load());
  Probe again = probeFen("8/8/8/8/3k4/8/8/KQ6 w - - 0 1");
  EXPECT_EQ(first.wdl, again.wdl);
  EXPECT_EQ(first.dtz, again.dtz);
  initTablebases("<empty>");
  Probe none = probeFen("8/8/8/8/3k4/8/8/KQ6 w - - 0 1");
  EXPECT_EQ(none.wdlStatus, 0);
  EXPECT_EQ(none.dtzStatus, 0);
}

TEST_F(Tablebases, DistanceCacheEvictsAndReloads) {
  REQUIRE_TABLES();
  const std::vector<std::string> names = tableNamesInFolder();
  if (names.size() < 33) GTEST_SKIP() << "fewer than 33 Syzygy tables in " << SyzygyDir;
  // Each material in both colour orientations, twice: a probe of the swapped
  // material that misses the front slot loads the file again, so the passes
  // need more than 64 slots and the oldest tables are evicted and reloaded.
  std::vector<std::pair<std::string, int>> first;
  size_t k = 0;
  for (int round = 0; round < 2; ++round)
    for (bool flipped : {false, true})
      for (const std::string& name : names) {
        Position pos;
        StateRecord rec;
        ProbeStatus s = 0;
        int dtz = 0;
        // A position whose distance is read from the table itself.
        std::mt19937_64 local(std::hash<std::string>()(name));
        for (int tries = 0; tries < 300; ++tries) {
          if (!randomPosition(local, piecesOfName(name), White, pos, rec)) continue;
          if (flipped) pos.flipColors();
          ProbeStatus ws;
          int wdl = lookupWdl(pos, ws);
          if (wdl == 0 || ws != 1) continue;
          dtz = lookupDtz(pos, s);
          if (dtz != 1 && dtz != -1 && dtz != 101 && dtz != -101) break;
        }
        if (s == 0) continue;  // no such position (a drawn material)
        if (round == 0) {
          first.push_back({pos.toFen(), dtz});
        } else {
          EXPECT_EQ(dtz, first[k++].second) << pos.toFen();
        }
      }
  int loaded = 0;
  for (const DtzCacheSlot& slot : dtzCache) loaded += slot.table != nullptr;
  EXPECT_EQ(loaded, 64);
  for (const auto& [fen, dtz] : first) {
    Game g(fen);
    ProbeStatus s;
    EXPECT_EQ(lookupDtz(g.pos, s), dtz) << fen;
  }
}

// How many times each table file is mapped into this process, by file name.
std::map<std::string, int> mappedTableFiles() {
  std::map<std::string, int> count;
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    const size_t slash = line.rfind('/');
    if (slash == std::string::npos) continue;
    const std::string file = line.substr(slash + 1);
    if (fs::path(file).extension() == ".rtbw") ++count[file];
  }
  return count;
}

// Four threads probe the same fresh tables at once, in rounds: every answer is
// the one a single thread gets, and each table file is mapped exactly once.
TEST_F(Tablebases, ThreadsLoadATableOnce) {
  REQUIRE_TABLES("KRvKP", "KRvK", "KQvKR", "KPvK", "KQvK");
  std::vector<std::string> fens;
  std::mt19937_64 rng(11);
  while (fens.size() < 200) {
    Position pos;
    StateRecord rec;
    if (randomPosition(rng, piecesOfName("KRvKP"), Color(fens.size() & 1), pos, rec))
      fens.push_back(pos.toFen());
  }
  std::vector<int> expected;
  for (const std::string& fen : fens) {
    Game g(fen);
    ProbeStatus s;
    expected.push_back(lookupWdl(g.pos, s) * 10 + s);
  }
  for (int round = 0; round < 20; ++round) {
    initTablebases(SyzygyDir);  // releases what the last round loaded
    ASSERT_TRUE(mappedTableFiles().empty()) << "round " << round;
    std::vector<int> seen[4];
    std::atomic<int> waiting{4};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
      threads.emplace_back([&, t] {
        waiting.fetch_sub(1);
        while (waiting.load() > 0) std::this_thread::yield();  // start together
        for (const std::string& fen : fens) {
          Position pos;
          StateRecord rec;
          pos.setFromFen(fen, false, &rec, nullptr);
          ProbeStatus s;
          seen[t].push_back(lookupWdl(pos, s) * 10 + s);
        }
      });
    for (std::thread& th : threads) th.join();
    const std::map<std::string, int> mapped = mappedTableFiles();
    EXPECT_EQ(mapped.count("KRvKP.rtbw"), 1u) << "round " << round;
    for (const auto& [file, times] : mapped) EXPECT_EQ(times, 1) << file << ", round " << round;
    for (const auto& v : seen) EXPECT_EQ(v, expected) << "round " << round;
  }
}

// ---------------------------------------------------------------------------
// Corrupted files.

class CorruptTables : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { initEngineTables(); }
  void TearDown() override { initTablebases(""); }

  std::vector<uint8_t> read(const std::string& file) {
    std::ifstream in(fs::path(SyzygyDir) / file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  void write(const std::string& file, const std::vector<uint8_t>& bytes) {
    std::ofstream out(dir / file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }

  const ScratchFolder scratch{"tb-corrupt"};
  const fs::path& dir = scratch.path;
};

TEST_F(CorruptTables, DamagedFilesAreRefusedOrAnsweredSafely) {
  REQUIRE_TABLES("KQvK", "KRvKP", "KPvKP", "KBNvK");
  // Positions of the four tables, with a capture-free table read each.
  const std::vector<std::pair<std::string, std::string>> tables = {
      {"KQvK", "8/8/8/8/3k4/8/8/KQ6 w - - 0 1"},
      {"KRvKP", "8/8/8/3k4/8/2p5/8/KR6 b - - 0 1"},
      {"KPvKP", "8/8/3p4/3k4/8/2P5/8/K7 w - - 0 1"},
      {"KBNvK", "8/8/8/3k4/8/8/8/KBN5 w - - 0 1"},
  };
  std::mt19937_64 rng(5);
  int refused = 0, answered = 0;
  for (const auto& [name, fen] : tables) {
    for (const char* suffix : {".rtbw", ".rtbz"}) {
      std::vector<uint8_t> good = read(name + suffix);
      ASSERT_GT(good.size(), 64u);
      std::vector<std::vector<uint8_t>> variants;
      variants.push_back({});                                  // empty
      variants.push_back({good.begin(), good.begin() + 3});    // shorter than the magic
      variants.push_back({good.begin(), good.begin() + 40});   // inside the headers
      variants.push_back({good.begin(), good.end() - 1});      // last byte missing
      variants.push_back({good.begin(), good.begin() + good.size() / 2});
      std::vector<uint8_t> magic = good;
      magic[0] ^= 1;
      variants.push_back(magic);
      const size_t headerBytes = std::min<size_t>(good.size(), BRINEWOLF_DEEP_TESTS ? 200 : 80);
      for (size_t at = 4; at < headerBytes; ++at)
        for (uint8_t mask : {0x01, 0xFF}) {
          std::vector<uint8_t> v = good;
          v[at] ^= mask;
          variants.push_back(v);
        }
      for (int i = 0; i < (BRINEWOLF_DEEP_TESTS ? 400 : 40); ++i) {  // bytes flipped anywhere
        std::vector<uint8_t> v = good;
        for (int k = 0; k < 4; ++k) v[rng() % v.size()] ^= uint8_t(1 + rng() % 255);
        variants.push_back(v);
      }
      for (const std::vector<uint8_t>& v : variants) {
        scratch.clear();
        // The other kind of file stays intact so that the probe reaches this one.
        for (const char* other : {".rtbw", ".rtbz"})
          write(name + other, other == std::string(suffix) ? v : read(name + other));
        initTablebases(dir.string());
        Game g(fen);
        Probe p = probe(g.pos);
        EXPECT_EQ(g.pos.toFen(), fen);
        if (p.wdlStatus == 0 || p.dtzStatus == 0) ++refused;
        else ++answered;
        EXPECT_TRUE(p.wdl >= -2 && p.wdl <= 2);
      }
    }
  }
  EXPECT_GT(refused, 0);
  EXPECT_GT(answered, 0);
  // A directory in place of a file is not a table to map.
  scratch.clear();
  fs::create_directories(dir / "KQvK.rtbw");
  initTablebases(dir.string());
  EXPECT_EQ(registeredTableCount(), 0);
}

// The count goes to standard output and, like every reply, into the log.
TEST(TablebaseProgram, SyzygyPathReportsTheTablesFound) {
  REQUIRE_TABLES();
  const std::string found =
      "info string Found " + std::to_string(tableNamesInFolder().size()) + " tablebases.";
  const ScratchFolder scratch{"tb-log"};
  const fs::path log = scratch.path / "conversation.log";
  const std::vector<std::string> input = {"setoption name SyzygyPath value " + SyzygyDir,
                                          "setoption name SyzygyPath value /no/such/dir;;",
                                          "setoption name SyzygyPath value <empty>", "isready",
                                          "quit"};
  std::vector<std::string> withLog = input;
  withLog.insert(withLog.begin(), "setoption name Debug Log File value " + log.string());
  ProgramResult r = runProgram(withLog);
  ASSERT_TRUE(r.cleanExit());
  std::vector<std::string> lines = r.outLines();
  ASSERT_EQ(lines.size(), 4u) << r.out;
  EXPECT_EQ(lines[1], found);
  EXPECT_EQ(lines[2], "info string Found 0 tablebases.");
  EXPECT_EQ(lines[3], "readyok");
  EXPECT_EQ(readFile(log), ">> " + input[0] + "\n<< " + found + "\n>> " + input[1] +
                               "\n<< info string Found 0 tablebases.\n>> " + input[2] +
                               "\n>> isready\n<< readyok\n>> quit\n");
}

// ---------------------------------------------------------------------------
// The program with table folders that change or hold odd files.

// A temporary folder of table files for one program run, removed afterwards.
class TableFolderProgram : public ::testing::Test {
 protected:
  static constexpr std::chrono::milliseconds Wait = std::chrono::seconds(30);

  void copyTable(const std::string& file) {
    fs::copy_file(fs::path(SyzygyDir) / file, dir / file);
  }
  void makeFifo(const std::string& file) {
    ASSERT_EQ(::mkfifo((dir / file).c_str(), 0600), 0) << file;
  }

  const ScratchFolder scratch{"tb-folder"};
  const fs::path& dir = scratch.path;
};

const std::string KqkFen = "8/8/8/8/8/2k5/8/KQ6 w - - 0 1";

// A FIFO named like a table counts as absent; neither registering nor
// probing waits for a writer that never comes.
TEST_F(TableFolderProgram, FifoInPlaceOfATableIsAbsent) {
  REQUIRE_TABLES("KQvK");
  {
    makeFifo("KQvK.rtbw");
    ProgramProcess p;
    p.send("setoption name SyzygyPath value " + dir.string());
    p.send("isready");
    EXPECT_TRUE(p.waitForLineStartingWith("readyok", Wait)) << p.outSoFar();
    ProgramResult r = p.finish(Wait);
    EXPECT_TRUE(r.cleanExit()) << r.out;
    EXPECT_EQ(linesStartingWith(r.out, "info string"),
              std::vector<std::string>{"info string Found 0 tablebases."});
  }
  // A FIFO for the distance table beside a real win/draw/loss table: the
  // root is ranked by the latter alone.
  fs::remove(dir / "KQvK.rtbw");
  copyTable("KQvK.rtbw");
  makeFifo("KQvK.rtbz");
  ProgramProcess p;
  p.send("setoption name SyzygyPath value " + dir.string());
  p.send("position fen " + KqkFen);
  p.send("go depth 4");
  EXPECT_TRUE(p.waitForLineStartingWith("bestmove ", Wait)) << p.outSoFar();
  ProgramResult r = p.finish(Wait);
  ASSERT_TRUE(r.cleanExit()) << r.out;
  EXPECT_EQ(linesStartingWith(r.out, "info string"),
            std::vector<std::string>{"info string Found 1 tablebases."});
  std::vector<std::string> infos = linesStartingWith(r.out, "info depth");
  ASSERT_EQ(infos.size(), 4u) << r.out;
  for (const std::string& info : infos) EXPECT_NE(info.find(" score cp 12851 "), std::string::npos);
}

// A damaged table, and one that went missing after registration, is
// reported once per file in a line of its own: at the root (before the
// search) or inside the search (the root above the probe limit, several
// threads probing at once), whichever colour arrangement of the table's
// material is searched after the first. The positions are still searched,
// and the conversation log holds every output line after it started, in
// the order sent, the messages included.
TEST_F(TableFolderProgram, DamagedOrMissingTableIsReportedOnceAndLogged) {
  REQUIRE_TABLES("KQvK");
  const std::string kqkSwapped = "8/8/8/8/8/2K5/8/kq6 w - - 0 1";
  const std::string knightFalls = "8/8/8/3k4/8/8/1n6/KQ6 w - - 0 1";  // on b2
  const std::string knightFallsSwapped = "kq6/1N6/8/8/3K4/8/8/8 b - - 0 1";
  const std::string missing = "Could not find KQvK.rtbw", corrupt = "Corrupted table.";
  struct Case {
    const char* file;
    bool corrupt;  // else removed after registration
    const std::string& message;
    std::vector<std::string> fens;  // searched one after the other
    const char* probeLimit;
    const char* threads;
  } cases[] = {
      {"KQvK.rtbw", false, missing, {KqkFen, kqkSwapped}, "6", "1"},
      {"KQvK.rtbw", false, missing, {knightFalls, knightFallsSwapped}, "3", "1"},
      {"KQvK.rtbw", false, missing, {knightFalls, knightFallsSwapped}, "3", "4"},
      {"KQvK.rtbw", true, corrupt, {KqkFen, kqkSwapped}, "6", "1"},
      {"KQvK.rtbw", true, corrupt, {knightFalls, knightFallsSwapped}, "3", "4"},
      {"KQvK.rtbz", true, corrupt, {KqkFen, kqkSwapped, KqkFen}, "6", "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + (c.corrupt ? " corrupt, " : " removed, ") + c.fens[0] +
                 ", threads " + c.threads);
    copyTable("KQvK.rtbw");
    copyTable("KQvK.rtbz");
    if (c.corrupt) {
      std::fstream table(dir / c.file, std::ios::in | std::ios::out | std::ios::binary);
      table.write("\0\0\0\0", 4);  // no magic number
    }
    const fs::path log = dir / "conversation.log";
    ProgramProcess p;
    p.send("setoption name Debug Log File value " + log.string());
    std::vector<std::string> logged;  // the input lines the log copies
    auto send = [&](const std::string& line) {
      p.send(line);
      logged.push_back(line);
    };
    send(std::string("setoption name Threads value ") + c.threads);
    send(std::string("setoption name SyzygyProbeLimit value ") + c.probeLimit);
    send("setoption name SyzygyPath value " + dir.string());
    send("isready");
    ASSERT_TRUE(p.waitForLineStartingWith("readyok", Wait)) << p.outSoFar();
    if (!c.corrupt) fs::remove(dir / c.file);
    for (const std::string& fen : c.fens) {
      send("position fen " + fen);
      send("go depth 2");
      ASSERT_TRUE(p.waitForLineStartingWith("bestmove ", Wait)) << p.outSoFar();
    }
    send("isready");
    ASSERT_TRUE(p.waitForLineStartingWith("readyok", Wait)) << p.outSoFar();
    ProgramResult r = p.finish(Wait);
    ASSERT_TRUE(r.cleanExit()) << r.out;

    int messages = 0, reports = 0;
    for (const std::string& line : r.outLines()) {
      if (line.find(c.message) != std::string::npos) {
        EXPECT_EQ(line, c.message);
        ++messages;
      } else if (line.find("info") != std::string::npos) {
        EXPECT_EQ(line.rfind("info ", 0), 0u) << line;
        EXPECT_EQ(line.find("info", 1), std::string::npos) << line;
        reports += line.rfind("info depth ", 0) == 0;
      }
    }
    EXPECT_EQ(messages, 1) << r.out;
    EXPECT_EQ(reports, 2 * static_cast<int>(c.fens.size())) << r.out;
    EXPECT_EQ(linesStartingWith(r.out, "bestmove ").size(), c.fens.size()) << r.out;
    EXPECT_EQ(r.out.back(), '\n');

    // Input and output lines interleave as they happened; each direction
    // keeps its own order. Everything after the banner was sent after the
    // log started.
    std::vector<std::string> sent = r.outLines(), in, out;
    sent.erase(sent.begin());
    ASSERT_EQ(sent.front(), "info string Found 1 tablebases.");
    const std::string text = readFile(log);
    ASSERT_EQ(text.back(), '\n');
    for (const std::string& line : splitLines(text)) {
      if (line.rfind(">> ", 0) == 0) in.push_back(line.substr(3));
      else if (line.rfind("<< ", 0) == 0) out.push_back(line.substr(3));
      else ADD_FAILURE() << "log line without a direction: " << line;
    }
    EXPECT_EQ(in, logged);
    EXPECT_EQ(out, sent);
    scratch.clear();
  }
}

}  // namespace
}  // namespace brinewolf::test
