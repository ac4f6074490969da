// The learning table and its files: loading, merging imports, exporting,
// growth, the fill limit, and hostile files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>
#include <vector>

#include "engine/search/learn.h"

namespace veltra {
namespace {

namespace fs = std::filesystem;

// Russian position number n (1..65535): the bits of n spread over rows 0-2
// of W and row 5 of B, with a fixed W man on row 3 and a B man on row 7.
THashRec64 entry(int n, uint8_t depth, int16_t value = 0) {
  const auto nib = [n](int k) { return static_cast<uint64_t>((n >> (4 * k)) & 0xF); };
  THashRec64 r;
  r.pos = {nib(0) | nib(1) << 6 | nib(2) << 11 | uint64_t{1} << 17, nib(3) << 28 | uint64_t{1} << 42, 0};
  r.minval = value;
  r.maxval = value;
  r.depth = depth;
  r.bestmove = 1;
  return r;
}

std::string recordsBytes(const std::vector<THashRec64>& recs) {
  std::string bytes;
  for (const THashRec64& r : recs) {
    uint8_t b[kHashRecBytes];
    PackHashRec(r, b);
    bytes.append(reinterpret_cast<const char*>(b), kHashRecBytes);
  }
  return bytes;
}

void writeBytes(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

std::vector<THashRec64> readRecords(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<THashRec64> out;
  for (size_t i = 0; i + kHashRecBytes <= bytes.size(); i += kHashRecBytes) {
    out.push_back(UnpackHashRec(reinterpret_cast<const uint8_t*>(bytes.data() + i)));
  }
  return out;
}

class LearnTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(init64masks());
    std::string pattern = (fs::temp_directory_path() / "veltra-learn-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern + "/";
    SetLearnProgramFolder(folder_);
    SetLearnLog([this](std::string_view line) { log_.emplace_back(line); });
    LoadHashBase(kRussian);  // an empty base of the right size
    log_.clear();
  }
  void TearDown() override {
    SetLearnLog(nullptr);
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }
  bool has(int n) const {
    THashRec64 out;
    return ProbeHash(LearnHash, entry(n, 0).pos, out);
  }

  std::string folder_;
  std::vector<std::string> log_;
};

TEST_F(LearnTest, FileOf96BytesLoadsThreeRecords) {
  const std::string path = folder_ + "three.lrn";
  writeBytes(path, recordsBytes({entry(1, 16), entry(2, 16), entry(3, 16)}));
  TLearnLoadStats stats = LoadLearnFile(path, true);
  EXPECT_EQ(stats.records, 3);
  EXPECT_EQ(stats.added, 3);
  EXPECT_EQ(log_.back(), " Loaded " + path + ", sz=3, upd=0, new=3, tot=3");
  // A tail shorter than a record is ignored.
  writeBytes(path, recordsBytes({entry(4, 16), entry(5, 16), entry(6, 16)}) + std::string(20, '\x7F'));
  stats = LoadLearnFile(path, false);
  EXPECT_EQ(stats.records, 3);
  EXPECT_TRUE(has(1) && has(6));
  THashRec64 out;
  ASSERT_TRUE(ProbeHash(LearnHash, entry(6, 0).pos, out));
  EXPECT_EQ(out.used, 255);
  ASSERT_TRUE(ProbeHash(LearnHash, entry(1, 0).pos, out));
  EXPECT_EQ(out.used, 0);
  // A missing file is skipped without a word.
  const size_t lines = log_.size();
  EXPECT_FALSE(LoadLearnFile(folder_ + "none.lrn", true).opened);
  EXPECT_EQ(log_.size(), lines);
}

TEST_F(LearnTest, DeeperRecordsUpdateTheirSlot) {
  const std::string path = folder_ + "a.lrn";
  writeBytes(path, recordsBytes({entry(1, 16, 5)}));
  LoadLearnFile(path, true);
  writeBytes(path, recordsBytes({entry(1, 20, 9), entry(2, 16)}));
  const TLearnLoadStats stats = LoadLearnFile(path, true);
  EXPECT_EQ(stats.updated, 1);
  EXPECT_EQ(stats.added, 1);
  THashRec64 out;
  ASSERT_TRUE(ProbeHash(LearnHash, entry(1, 0).pos, out));
  EXPECT_EQ(out.minval, 9);
}

// Imports are merged into Learn/Russian.lrn and removed; the export file
// keeps only what was learned here.
TEST_F(LearnTest, ImportsAreMergedAndRemoved) {
  writeBytes(folder_ + "Learn/Russian.lrn", recordsBytes({entry(1, 16)}));
  writeBytes(folder_ + "Learn/Import/Russian_friend.lrn", recordsBytes({entry(2, 16)}));
  writeBytes(folder_ + "Learn/Import/club/russian2.LRN", recordsBytes({entry(3, 16)}));
  writeBytes(folder_ + "Learn/Import/Pool.lrn", recordsBytes({entry(4, 16)}));
  writeBytes(folder_ + "Learn/Export/Russian.lrn", recordsBytes({entry(5, 17)}));
  LoadHashBase(kRussian);
  EXPECT_TRUE(has(1) && has(2) && has(3) && has(5));
  EXPECT_FALSE(has(4));
  EXPECT_FALSE(fs::exists(folder_ + "Learn/Import/Russian_friend.lrn"));
  EXPECT_FALSE(fs::exists(folder_ + "Learn/Import/club/russian2.LRN"));
  EXPECT_TRUE(fs::exists(folder_ + "Learn/Import/Pool.lrn"));
  EXPECT_EQ(readRecords(folder_ + "Learn/Russian.lrn").size(), 3u);
  const std::vector<std::string> expected = {
      "LoadHashBase Russian",
      " " + folder_ + "Learn/Export/Russian.lrn",
      " Size=0MB ,hashsize=32768",
      " Loaded " + folder_ + "Learn/Russian.lrn, sz=1, upd=0, new=1, tot=1",
      " Loaded " + folder_ + "Learn/Import/Russian_friend.lrn, sz=1, upd=0, new=1, tot=2",
      " Loaded " + folder_ + "Learn/Import/club/russian2.LRN, sz=1, upd=0, new=1, tot=3",
      " WriteHash:" + folder_ + "Learn/Russian.lrn , imported, saved=3",
      " Loaded " + folder_ + "Learn/Export/Russian.lrn, sz=1, upd=0, new=1, tot=4",
  };
  EXPECT_EQ(log_, expected);
  // What is learned now goes to the export file when the variant changes.
  StoreLearn(entry(6, 18), -32000, kRussian);
  SwitchLearnVariant(kRussian, kPool);
  std::vector<THashRec64> exported = readRecords(folder_ + "Learn/Export/Russian.lrn");
  ASSERT_EQ(exported.size(), 2u);
  EXPECT_FALSE(has(6));  // the Pool base is loaded
  LoadHashBase(kRussian);
  EXPECT_TRUE(has(6) && has(1));
}

// Entries counted in more than half of the slots double the table; nothing
// learned is lost on the way.
TEST_F(LearnTest, TableDoublesWhenHalfIsCounted) {
  const int32_t size = LearnHash.MaxSize();
  ASSERT_EQ(size, kLearnStartSize);
  int n = 0;
  while (LearnHash.MaxSize() == size && n < size) StoreLearn(entry(++n, 16), -32000, kRussian);
  EXPECT_EQ(n, size / 2 + 1);
  EXPECT_EQ(LearnHash.MaxSize(), 2 * size);
  EXPECT_EQ(readRecords(folder_ + "Learn/Export/Russian.lrn").size(), static_cast<size_t>(n));
  for (int i = 1; i <= n; ++i) ASSERT_TRUE(has(i)) << i;
  EXPECT_NE(std::find(log_.begin(), log_.end(), "Increate LearnHashSize"), log_.end());
  EXPECT_NE(std::find(log_.begin(), log_.end(), " IncLearnHashSize=65536"), log_.end());
}

// Growth in the middle of a search: other threads keep probing the table
// that is being replaced (run under ThreadSanitizer in the tsan build).
TEST_F(LearnTest, GrowthWhileProbingTsan) {
  std::atomic<bool> done{false};
  std::atomic<int64_t> wrong{0};
  std::thread prober([&] {
    THashRec64 out;
    for (int i = 0; !done.load(); ++i) {
      if (ProbeHash(LearnHash, entry(1 + i % 20000, 0).pos, out) && out.depth != 16) ++wrong;
    }
  });
  int n = 0;
  while (LearnHash.MaxSize() == kLearnStartSize && n < kLearnStartSize) StoreLearn(entry(++n, 16), -32000, kRussian);
  done = true;
  prober.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(LearnHash.MaxSize(), 2 * kLearnStartSize);
}

// Entries that agree with the static score are not counted, so they never
// make the table grow; the fill limit keeps empty slots for the scans.
TEST_F(LearnTest, UncountedEntriesStopAtTheFillLimit) {
  THash h;
  h.Allocate(kMinHashSize);
  int stored = 0;
  for (int n = 1; n < 4096; ++n) {
    if (StoreLearnEntry(h, entry(n, 16, 0), 10) == LearnStoreResult::Stored) ++stored;
  }
  EXPECT_EQ(stored, LearnFillLimit(kMinHashSize));
  EXPECT_EQ(h.CurSize.load(), 0);
  THashRec64 out;
  EXPECT_FALSE(ProbeHash(h, entry(5000, 0).pos, out));
  // Counting: no static score, or one the bounds disagree with by more than 50.
  THash g;
  EXPECT_EQ(StoreLearnEntry(g, entry(1, 16, 40), 91), LearnStoreResult::Counted);
  EXPECT_EQ(StoreLearnEntry(g, entry(2, 16, 40), 90), LearnStoreResult::Stored);
  EXPECT_EQ(StoreLearnEntry(g, entry(3, 16, 150), 300), LearnStoreResult::Stored);
  EXPECT_EQ(StoreLearnEntry(g, entry(4, 16, -40), -91), LearnStoreResult::Counted);
  EXPECT_EQ(StoreLearnEntry(g, entry(5, 16, 0), -32000), LearnStoreResult::Counted);
  EXPECT_EQ(StoreLearnEntry(g, entry(5, 18, 7), -32000), LearnStoreResult::Present);
}

// Random and mutated files load what holds real positions and skip the rest.
TEST_F(LearnTest, HostileFilesLoadSafely) {
  std::mt19937 rng(99);
  const std::string good = recordsBytes({entry(1, 16), entry(2, 17), entry(3, 18)});
  for (int round = 0; round < 200; ++round) {
    std::string bytes = good.substr(0, rng() % (good.size() + 1));
    for (int e = 0; e < 4 && !bytes.empty(); ++e) bytes[rng() % bytes.size()] = static_cast<char>(rng());
    if (round % 3 == 0) bytes.append(rng() % 200, static_cast<char>(rng()));
    writeBytes(folder_ + "h.lrn", bytes);
    const TLearnLoadStats stats = LoadLearnFile(folder_ + "h.lrn", round % 2 == 0);
    EXPECT_EQ(stats.records, static_cast<int64_t>(bytes.size() / kHashRecBytes));
  }
  EXPECT_LE(LearnHash.Occupied.load(), LearnFillLimit(LearnHash.MaxSize()));
  // A record with pieces off the board or on both sides of a square is skipped.
  THashRec64 bad = entry(1, 16);
  bad.pos.b |= 1;  // square of a W man
  THashRec64 off = entry(2, 16);
  off.pos.w |= uint64_t{1} << 60;
  LoadHashBase(kRussian);
  writeBytes(folder_ + "bad.lrn", recordsBytes({bad, off}));
  EXPECT_EQ(LoadLearnFile(folder_ + "bad.lrn", true).added, 0);
}

}  // namespace
}  // namespace veltra
