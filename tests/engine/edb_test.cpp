// Slices, database numbers, files and probing; small generations.
#include "engine/edb/edb.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/edb/edbgen.h"
#include "engine/edb/edbgen_internal.h"
#include "engine/search/hash.h"
#include "engine/search/search.h"
#include "rules/notation.h"

namespace veltra {
namespace {

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "veltra-edb-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data()) ? pattern + "/" : std::string();
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// A Russian position, W to move; codes as on the board (1 man, 2 king, negative for B).
TBitBoard64 russian(std::initializer_list<std::pair<const char*, int>> pieces) {
  TBoard board{};
  for (const auto& [name, code] : pieces) board.b[SquareFromName(name, kRussian) - 1] = static_cast<int8_t>(code);
  TBitBoard64 pos;
  BoardToBit64(board, pos, kRussian);
  return pos;
}

struct Generated {
  std::vector<std::string> lines;
  bool ok = false;
};

Generated generate(const std::string& root, TEdbKind kind, int pieces, int partW = 0, int partB = 0) {
  TEdbGenOptions opt;
  opt.variant = kRussian;
  opt.kind = kind;
  opt.root = root;
  opt.threads = 2;
  Generated g;
  TEdbGenerator gen(opt, [&g](const std::string& line) { g.lines.push_back(line); });
  g.ok = partW ? gen.PartialGeneration(partW, partB) : gen.FullGeneration(pieces);
  EdbSettings.EDPath = root;
  ResetEdb();
  return g;
}

int countStarts(const Generated& g) {
  int n = 0;
  for (const auto& line : g.lines) n += line.rfind(" Start ", 0) == 0;
  return n;
}

TEST(EdbSlices, EmptySetNumbersAndIndexes) {
  InitEdbKeys();
  BuildSliceTable(kRussian);
  EXPECT_EQ(SliceIndex(0), 0);
  EXPECT_EQ(SliceTable[0].Rank, 0);
  EXPECT_EQ(SliceTable[0].GroupSize, 1);
  // Every men set of one group has a distinct rank below the group size.
  const int32_t group = SliceGroupSize(2, 3);
  ASSERT_GT(group, 0);
  std::vector<bool> seen(group, false);
  for (const TMenSlice& e : SliceTable) {
    if (e.Men == 0 || e.Men == kEmptyMenKey || e.MenCount != 2 || e.Sum != 3) continue;
    ASSERT_LT(e.Rank, group);
    EXPECT_FALSE(seen[e.Rank]);
    seen[e.Rank] = true;
  }
  EXPECT_EQ(std::count(seen.begin(), seen.end(), true), group);
  // A man on its promotion row is no men set.
  EXPECT_EQ(SliceIndex(uint64_t{1} << SquareToBit32[31]), -1);

  const TEdbClass c{0, 1, 2, 1, 0, 3};
  EXPECT_EQ(DatabaseNumber(c), 1210003);
  EdbSettings.EDPath.clear();
  EdbSettings.ProgramFolder = "/prog/";
  EXPECT_EQ(EdbFileName(c, kRussian, kEdbWdl), "/prog/ED/Russian/WDL/4-2101-0-3");
  EdbSettings.EDPath = "D:\\bases";
  EXPECT_EQ(EdbFileName(c, kRussian, kEdbMtw), "D:/bases/Russian/MTW/4-2101-0-3");
}

// Numbers and indexes worked out by hand from the formulas: a man's rank
// within its row group counts down from the row's highest square; kings are
// ranked over the squares below them that men and other kings leave free.
TEST(EdbSlices, IndexesWorkedOutByHand) {
  InitEdbKeys();
  const struct {
    TypeOfGame t;
    std::vector<std::pair<int, int>> pieces;  // internal square, code
    int32_t number;
    uint64_t index;
  } cases[] = {
      // Kings only: kB = C(10-1-1, 1) = 8, kW = C(5-1, 1) = 4; KW = 32, KB = 31.
      {kRussian, {{5, 2}, {10, -2}}, 110000, 4 * 31 + 8},
      // A man each on its second row (sum 2, group of 4): W square 6 and B
      // square 27 (turned: square 6) both have rank 7 - 5 = 2.
      {kRussian, {{6, 1}, {27, -1}}, 11000202, 2 * 4 + 2},
      // W man 6 (rank 2), W king 3, B king 20: kB = C(20-1-1-1, 1) = 17,
      // kW = C(3-1, 1) = 2; R = 31, KW = 31, KB = 30.
      {kRussian, {{6, 1}, {3, 2}, {20, -2}}, 10110200, (2 * 31 + 2) * 30 + 17},
      // International kings on 1 and 50: kB = C(48, 1), kW = C(0, 1) = 0.
      {kInternational, {{1, 2}, {50, -2}}, 110000, 48},
  };
  for (const auto& c : cases) {
    BuildSliceTable(c.t);
    TBoard board{};
    for (const auto& [square, code] : c.pieces) board.b[square - 1] = static_cast<int8_t>(code);
    TBitBoard64 pos;
    BoardToBit64(board, pos, c.t);
    TEdbKey key;
    ASSERT_TRUE(EdbLocate(pos, c.t, key)) << c.number;
    EXPECT_EQ(key.number, c.number);
    EXPECT_EQ(EdbPositionIndex(pos, key, c.t), c.index) << c.number;
  }
}

TEST(EdbSlices, IndexesOfAClassAreDistinctAndDense) {
  InitEdbKeys();
  BuildSliceTable(kRussian);
  // One W king, one B king, one B man with sum 2: every placement has its own index.
  const TEdbClass c{0, 1, 1, 1, 0, 2};
  const uint64_t n = EdbPositionCount(c, kRussian);
  std::vector<bool> seen(n, false);
  uint64_t count = 0;
  for (int32_t be : EdbMenEntries(1, 2)) {
    const uint64_t man = TurnSet64(SliceTable[be].Men, VariantRules[kRussian].FlipShift);
    for (int wk = 0; wk < 32; ++wk) {
      for (int bk = 0; bk < 32; ++bk) {
        const uint64_t w = uint64_t{1} << SquareToBit32[wk], b = uint64_t{1} << SquareToBit32[bk];
        if (wk == bk || (w & man) || (b & man)) continue;
        const TBitBoard64 pos{w, b | man, w | b};
        TEdbKey key;
        ASSERT_TRUE(EdbLocate(pos, kRussian, key));
        ASSERT_EQ(key.cls, c);
        const uint64_t i = EdbPositionIndex(pos, key, kRussian);
        ASSERT_LT(i, n);
        EXPECT_FALSE(seen[i]);
        seen[i] = true;
        ++count;
      }
    }
  }
  EXPECT_EQ(count, n);
}

TEST(EdbProbe, TooManyPiecesPerSideAreNeverProbed) {
  InitEdbKeys();
  BuildSliceTable(kRussian);
  TBitBoard64 pos{};
  for (int s = 0; s < 8; ++s) pos.w |= uint64_t{1} << SquareToBit32[s];
  pos.b = uint64_t{1} << SquareToBit32[31];
  TEdbKey key;
  EXPECT_FALSE(EdbLocate(pos, kRussian, key));
  int value = 0;
  EXPECT_FALSE(ProbeEDB(pos, kRussian, 10, value));
  EXPECT_TRUE(ProbeEDB(TBitBoard64{0, pos.b, 0}, kRussian, 10, value)) << "W without pieces has lost";
  EXPECT_EQ(value, -2000);
}

TEST(EdbProbe, WdlRefusesWhenTheOpponentCouldCaptureMtwAnswers) {
  TempDir dir;
  ASSERT_TRUE(generate(dir.path(), kEdbWdl, 2).ok);
  // W man c3, B king e5: W cannot capture, B could take c3.
  const TBitBoard64 pos = russian({{"c3", 1}, {"e5", -2}});
  ASSERT_EQ(HasCapture64(pos, kRussian), 0u);
  int value = 0;
  EXPECT_FALSE(ProbeEDB(pos, kRussian, 20, value));
  const TBitBoard64 quiet = russian({{"c3", 1}, {"h6", -2}});
  EXPECT_TRUE(ProbeEDB(quiet, kRussian, 20, value));

  ASSERT_TRUE(generate(dir.path(), kEdbMtw, 2).ok);
  EXPECT_TRUE(ProbeEDB(pos, kRussian, 20, value));
  EXPECT_LT(value, -1400) << "the man is lost";
  EXPECT_FALSE(ProbeEDB(russian({{"c1", 2}, {"d2", -2}}), kRussian, 20, value)) << "W must capture: not stored";
  // Excluded numbers refuse WDL wins and losses, not draws.
  std::filesystem::remove_all(dir.path() + "Russian/MTW");
  ResetEdb();
  for (const TBitBoard64& p : {russian({{"c1", 2}, {"f8", -2}}), russian({{"a7", 1}, {"a1", -2}})}) {
    TEdbKey key;
    ASSERT_TRUE(EdbLocate(p, kRussian, key));
    const int32_t excluded[2] = {0, key.number};
    ASSERT_TRUE(ProbeEDB(p, kRussian, 20, value));
    int other = 0;
    EXPECT_EQ(ProbeEDB(p, kRussian, 20, other, excluded), value == 0);
  }
}

// Search step 4: a node with few pieces, no capture and a database hit
// returns the database value moved by its ply, without searching further.
TEST(EdbProbe, SearchTakesTheDatabaseValueByPly) {
  TempDir dir;
  ASSERT_TRUE(generate(dir.path(), kEdbMtw, 2).ok);
  AllocateMainHash(1);
  const TBitBoard64 pos = russian({{"c3", 1}, {"e5", -2}});
  for (int limit : {8, 1}) {
    SearchEvalFunc = TEvalFuncNew();
    for (int s = 0; s < kStages; ++s) SearchEvalFunc.Param[s][kParEndgameMaxPieces] = static_cast<int16_t>(limit);
    ClearHash(MainHash);
    TSearchNode n;
    n.position = pos;
    n.alpha = -2000;
    n.beta = 2000;
    n.ply = 6;
    n.depth = 9;
    n.variant = kRussian;
    AlphaBeta64(n);
    int v = 0;
    ASSERT_TRUE(ProbeEDB(pos, kRussian, 6, v));
    ASSERT_LT(v, -1400);
    if (limit == 8) {
      EXPECT_EQ(n.result, v + 6 - 1);
      EXPECT_EQ(MainHash.Occupied.load(), 0) << "nothing was searched";
    } else {
      EXPECT_GT(MainHash.Occupied.load(), 0) << "more pieces than the limit: searched";
    }
  }
  SearchEvalFunc = TEvalFuncNew();
}

// A file made by hand as another writer would make it: International, one
// man on its first row against one king, 5 x 49 = 245 positions in one WDL
// block, written as a win for index 0 and one run of draws that goes on over
// the three draws padding the block to 248 positions (a whole byte).
TEST(EdbProbe, WdlBlockPaddedToWholeBytesIsRead) {
  TempDir dir;
  InitEdbKeys();
  BuildSliceTable(kInternational);
  EdbSettings.EDPath = dir.path();
  ResetEdb();
  const TEdbClass cls{1, 0, 0, 1, 1, 0};
  ASSERT_EQ(EdbPositionCount(cls, kInternational), 245u);
  // Symbols: 2 (win), 3 3 (a run, six digits) 0 0 2 1 3 2 (247 - 89 = 158), 0 (draw).
  const std::vector<uint8_t> data = {2 | 3 << 2 | 3 << 4 | 0 << 6, 0 | 2 << 2 | 1 << 4 | 3 << 6, 2 | 0 << 2};
  std::vector<uint8_t> file(16 + 4, 0);
  file[0] = 4;                                   // N1: one block offset
  file[8] = static_cast<uint8_t>(data.size());  // N2
  file.insert(file.end(), data.begin(), data.end());
  const std::string path = EdbFileName(dir.path(), cls, kInternational, kEdbWdl);
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                             static_cast<std::streamsize>(file.size()));
  auto at = [](int man, int king) {
    TBoard board{};
    board.b[man - 1] = 1;
    board.b[king - 1] = -2;
    TBitBoard64 pos;
    BoardToBit64(board, pos, kInternational);
    return pos;
  };
  int value = 0;
  // Index 0: the man on 5 (rank 0 of its row), the king on 1 (below it).
  ASSERT_TRUE(ProbeEDB(at(5, 1), kInternational, 20, value));
  EXPECT_EQ(value, 1500);
  // The last index, 4 x 49 + 48: the man on 1, the king on 50.
  ASSERT_TRUE(ProbeEDB(at(1, 50), kInternational, 20, value));
  EXPECT_EQ(value, 0);
  EdbSettings.EDPath.clear();
  ResetEdb();
}

TEST(EdbProbe, DamagedFilesMissAndAreLoggedOnce) {
  TempDir dir;
  ASSERT_TRUE(generate(dir.path(), kEdbWdl, 2).ok);
  ASSERT_TRUE(generate(dir.path(), kEdbMtw, 2).ok);
  const TBitBoard64 pos = russian({{"c1", 2}, {"f8", -2}});
  TEdbKey key;
  ASSERT_TRUE(EdbLocate(pos, kRussian, key));
  int logged = 0;
  SetEdbLog([&logged](const std::string&) { ++logged; });
  struct Damage {
    const char* what;
    void (*apply)(std::vector<char>&);
  };
  const Damage damages[] = {
      {"truncated", [](std::vector<char>& f) { f.resize(f.size() - 3); }},
      {"offset outside", [](std::vector<char>& f) { f[16] = 0x7f; }},
      {"corrupt block", [](std::vector<char>& f) {
         for (size_t i = 20; i < f.size(); ++i) f[i] = static_cast<char>(f[i] ^ 0x5a);
       }},
  };
  const std::string path = EdbFileName(key.cls, kRussian, kEdbMtw);
  std::ifstream in(path, std::ios::binary);
  const std::vector<char> original((std::istreambuf_iterator<char>(in)), {});
  for (const Damage& d : damages) {
    std::vector<char> bytes = original;
    d.apply(bytes);
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    std::filesystem::remove_all(dir.path() + "Russian/WDL");
    ResetEdb();
    logged = 0;
    int value = 0;
    EXPECT_FALSE(ProbeEDB(pos, kRussian, 0, value)) << d.what;
    EXPECT_FALSE(ProbeEDB(pos, kRussian, 0, value)) << d.what;
    EXPECT_EQ(logged, 1) << d.what;
  }
  // A file larger than the memory budget is refused from its header, before
  // its data is read: here a header that promises 2 MB of data.
  std::string line;
  SetEdbLog([&line](const std::string& text) { line = text; });
  std::vector<char> big(original.begin(), original.begin() + 16);
  const uint64_t n1 = static_cast<uint8_t>(original[0]) | static_cast<uint64_t>(static_cast<uint8_t>(original[1])) << 8;
  big.resize(16 + n1, 0);
  big.resize(big.size() + 2 * 1048576, 0);
  const uint64_t n2 = 2 * 1048576;
  for (int k = 0; k < 8; ++k) big[8 + k] = static_cast<char>((n2 >> (8 * k)) & 0xFF);
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(big.data(), static_cast<std::streamsize>(big.size()));
  EdbSettings.EDBMemory = 1;
  ResetEdb();
  int value = 0;
  EXPECT_FALSE(ProbeEDB(pos, kRussian, 0, value));
  EXPECT_EQ(line, "Endgame database " + path + " is larger than the memory budget of 1 MB");
  EdbSettings.EDBMemory = 600;
  SetEdbLog(nullptr);
}

TEST(EdbProbe, ConcurrentProbesWhileFilesAreUnloaded) {
  TempDir dir;
  ASSERT_TRUE(generate(dir.path(), kEdbWdl, 3).ok);
  const TBitBoard64 pos = russian({{"c1", 2}, {"e1", 2}, {"h8", -2}});
  int expected = 0;
  ASSERT_TRUE(ProbeEDB(pos, kRussian, 20, expected));
  std::atomic<bool> stop{false};
  std::atomic<int> mismatches{0}, hits{0};
  std::vector<std::thread> probes;
  for (int k = 0; k < 3; ++k) {
    probes.emplace_back([&] {
      for (int i = 0; i < 3000; ++i) {
        int v = 0;
        if (!ProbeEDB(pos, kRussian, 20, v)) continue;
        ++hits;
        if (v != expected) ++mismatches;
      }
    });
  }
  std::thread unloader([&] {
    while (!stop) UnloadAllEdb();
  });
  for (auto& th : probes) th.join();
  stop = true;
  unloader.join();
  EXPECT_EQ(mismatches, 0);
  EXPECT_GT(hits, 0);
}

TEST(EdbGenerator, MirrorsSizesSkipsAndPartialRuns) {
  TempDir dir;
  Generated g = generate(dir.path(), kEdbWdl, 2);
  ASSERT_TRUE(g.ok);
  auto has = [&g](const std::string& line) { return std::find(g.lines.begin(), g.lines.end(), line) != g.lines.end(); };
  EXPECT_TRUE(has(" Start 1100-0-0; Sz=992")) << "no mirror: N";
  EXPECT_TRUE(has(" Start 1001-0-7; Sz=248")) << "with its mirror: 2N";
  EXPECT_EQ(countStarts(generate(dir.path(), kEdbWdl, 2)), 0) << "work and final files present";

  // 1 against 3 is generated as 3 against 1; without the 3-piece files it
  // needs the 2-against-1 work files, which are missing here.
  TempDir empty;
  Generated part = generate(empty.path(), kEdbWdl, 0, 1, 3);
  EXPECT_FALSE(part.ok);
  ASSERT_FALSE(part.lines.empty());
  EXPECT_EQ(part.lines.back().rfind("Needed file ", 0), 0u) << part.lines.back();
  EXPECT_NE(part.lines.back().find(" does not exists!"), std::string::npos);
  EXPECT_NE(part.lines[1].find("Start 3"), std::string::npos) << part.lines[1];
  EXPECT_FALSE(std::filesystem::exists(empty.path() + "Russian/WDL/4-3100-0-0"));
}

TEST(EdbGenerator, FrisianAndCanadianHaveNoDatabases) {
  for (TypeOfGame t : {kFrisian, kCanadian}) {
    TempDir dir;
    TEdbGenOptions opt;
    opt.variant = t;
    opt.root = dir.path();
    TEdbGenerator gen(opt, {});
    EXPECT_FALSE(gen.FullGeneration(3));
    EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << "no folders are created";
  }
}

TEST(EdbGenerator, RegisterDatabasesClaimsEachNumberOnce) {
  TempDir dir;
  TEdbGenOptions opt;
  opt.variant = kInternational;
  opt.root = dir.path();
  TEdbGenerator gen(opt, {});
  const int first = gen.RegisterDatabases();
  EXPECT_GT(first, 1000);
  EXPECT_EQ(gen.RegisterDatabases(), 0) << "every number already has its slot";
  EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << "nothing is loaded or written";
}

TEST(EdbGenerator, SignedValuesAndCodes) {
  EXPECT_EQ(EdbCodeOfValue(-1, kEdbMtw), 253) << "|s| = 1 never becomes the mark";
  EXPECT_EQ(EdbCodeOfValue(-255, kEdbMtw), 1);
  EXPECT_EQ(EdbCodeOfValue(254, kEdbMtw), 2);
  EXPECT_EQ(EdbCodeOfValue(-253, kEdbWdl), 1);
  EXPECT_EQ(EdbCodeOfValue(252, kEdbWdl), 2);
  EXPECT_EQ(EdbValueOfCode(255, kEdbMtw), 0);
  EXPECT_EQ(EdbFromSuccessor(-255), 254);
  EXPECT_EQ(EdbFromSuccessor(254), -253);
  EXPECT_EQ(EdbTimeText(366100), "01:01:01");
}

}  // namespace
}  // namespace veltra
