// Endgame database generation by retrograde analysis.
//
// Databases are built one at a time (one material class with one pair of
// men sums), from few pieces to many, so that every position a move leads to
// outside the database already has its value: a capture removes pieces, a
// promotion adds a king, a man's step raises its side's sum. A database and
// its mirror (colours exchanged) are built together, because the quiet king
// moves of one lead into the other.
//
// A generation pass first solves every position where the side to move must
// capture (their successors all lie in finished databases), then every other
// position, and then works a queue of positions whose successors changed,
// found through the reversed king moves (`KingPredecessors`). Win/draw/loss
// values take 2 bits per position; distances take a byte and are iterated
// until no value changes. The values of each finished database are kept in a
// work file (zlib level 9), from which later databases read; a cleaning pass
// then marks the positions a probe never reads (captures pending, men on
// shared squares), and the final file is written in the layout of
// engine/edb_codec.h with the marks merged into the neighbouring runs.
//
// Threads split the men pairs of a database. Their stores may touch a byte
// another thread stores into (four WDL positions share a byte, and stores
// reach positions of other threads' pairs), so every store is an atomic
// compare-and-swap of the byte; loading a needed work file is serialised by
// the generator's lock, with the "loaded?" test repeated under it.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/edb/edb.h"
#include "engine/board/movegen64.h"

namespace veltra {

enum TEdbGenMode { kEdbGenerate = 0, kEdbClean = 1 };

struct TEdbGenOptions {
  TypeOfGame variant = kRussian;
  TEdbKind kind = kEdbWdl;
  int threads = 1;
  bool Generate = true;     // run the generation step of a database
  bool Compress = true;     // run the cleaning and final-file step
  bool SkipResCnt = false;  // do not count the resolved positions
  bool Check = false;       // fill wrong= by checking the final files of each total
  std::string root;         // the ED folder, ending in "/"
  size_t queueCapacity = 29999999;  // per thread, for the WDL work queue
  size_t memoryBudget = size_t{4096} << 20;  // work files kept loaded between databases
  // Set by another thread to end the run: the database being generated
  // leaves no work file and no final file, finished ones stay as they are.
  const std::atomic<bool>* stop = nullptr;
  // With one thread, the progress line every 300,000 positions.
  std::function<void(const std::string&)> progress;
};

// Statistics of a run.
struct TEdbGenStats {
  int Max = 0;                 // largest MTW code stored
  std::string MaxText;         // its position
  int64_t Runout = 0;          // MTW stores with |s| of 1 or 2
  int64_t wrong = 0;           // positions found inconsistent by the check
  int64_t splitResolved = 0;
  int64_t totalResolved = 0;
  int64_t positions = 0;       // positions of the databases generated (and mirrors)
};

// Calls f for every database of t pieces in the order of generation (mirrors
// of databases already passed included; they are skipped by their files).
void ForEachEdbClass(TypeOfGame t, int total, const std::function<void(const TEdbClass&)>& f);
// Position text for logs: "W:" men, " WK:" kings, " B:", " BK:".
std::string EdbPositionText(const TBitBoard64& pos, TypeOfGame t);
// Elapsed hundredths of a second as hh:mm:ss.
std::string EdbTimeText(int64_t hundredths);

class TEdbGenerator {
 public:
  TEdbGenerator(const TEdbGenOptions& options, TEdbLogFn log);
  ~TEdbGenerator();
  TEdbGenerator(const TEdbGenerator&) = delete;
  TEdbGenerator& operator=(const TEdbGenerator&) = delete;

  // Full generation: all totals 2 .. cnt. Partial: w pieces against b.
  // False when the run ended on an error (logged).
  bool FullGeneration(int cnt);
  bool PartialGeneration(int w, int b);

  bool GenerateTotal(int t);
  bool GenerateSplit(int pw, int pb);
  bool GenerateSumPairs(int Wk, int Wm, int Bk, int Bm, bool registerOnly);
  bool GenerateDatabase(int Wk, int Wm, int Bk, int Bm, int sW, int sB);
  // Claims a slot for every database of totals 2 .. 10 without loading.
  int RegisterDatabases();

  const TEdbGenStats& stats() const { return stats_; }
  bool failed() const { return failed_.load(); }

  // Work and final files.
  static bool SaveWorkFile(const std::string& path, const uint8_t* data, uint64_t size);
  static bool WriteWdlFile(const uint8_t* data, uint64_t positions, const std::string& path);
  static bool WriteMtwFile(const uint8_t* data, uint64_t positions, const std::string& path);
  // Reads a work file of `size` bytes; on failure `error` holds the log text.
  static bool ReadWorkFile(const std::string& path, uint64_t size, std::vector<uint8_t>& out, std::string& error);

  // The value of a position in the loaded work values (tests, checks).
  int ReadWorkValue(const TBitBoard64& x);

 private:
  struct Slot;
  struct Thread;

  void log(const std::string& text);
  void fail(const std::string& text);
  bool prepareFolders();
  bool loadWorkFile(const std::string& path, int32_t number, const TEdbClass& c);
  uint8_t* findData(int32_t number, uint64_t* size);
  uint8_t* dataOf(const TEdbKey& key);
  bool claimSlot(int32_t number, std::unique_ptr<uint8_t[]> data, uint64_t size);
  void dropSlot(int32_t number);
  void dropAll();

  void RunGenerationPass(TEdbGenMode mode);
  void runRanges(const std::function<void(Thread&, uint64_t, uint64_t)>& work);
  void SolveMenPair(uint64_t pair, TEdbGenMode mode, Thread& th);
  void SolvePosition(const TBitBoard64& x, Thread& th);
  void enqueue(Thread& th, const TBitBoard64& pos);
  int readValue(const uint8_t* data, uint64_t index) const;
  void noteDistance(const TBitBoard64& x, int s);
  int registerNumber(int32_t number);
  std::string maxLine() const;
  int64_t checkTotal(int total);
  void cleanPosition(const TBitBoard64& x);
  void markPair(uint64_t wEntry, uint64_t bEntry);
  void workQueue(Thread& th);
  void WriteWorkValue(const TBitBoard64& x, int s, bool mark);
  bool storeCode(uint8_t* data, uint64_t index, int code, bool onlyIfUnresolved);
  int64_t countResolved(int32_t number, uint64_t positions);

  TEdbGenOptions opt_;
  TEdbLogFn log_;
  TEdbGenStats stats_;
  std::atomic<bool> failed_{false};
  std::mutex lock_;      // loading work files
  std::mutex statLock_;  // Max and its position
  std::unique_ptr<Slot[]> slots_;
  std::vector<std::unique_ptr<Thread>> threads_;
  size_t bytesLoaded_ = 0;

  // The database being generated.
  TEdbClass cls_;
  bool mirror_ = false;
  std::vector<uint64_t> wList_, bList_;  // men sets, real orientation
  std::vector<int32_t> wRank_, bRank_;   // their ranks
  uint64_t kw_ = 0, kb_ = 0, positions_ = 0, bytes_ = 0;
  std::atomic<bool> changed_{false};
  std::atomic<int64_t> visited_{0};
  std::atomic<int> maxCode_{0};
  int64_t comboResolved_ = 0;
  int64_t nextProgress_ = 0;
  int registered_ = 0;
};

// Recomputes every stored value of the final files of 2 .. pieces pieces from
// the values of its successors and counts the positions that differ (WDL:
// the result; MTW: the distance).
struct TEdbCheckResult {
  int64_t databases = 0;   // files checked
  int64_t positions = 0;   // positions compared
  int64_t wrong = 0;       // positions whose stored value differs
  int64_t unknown = 0;     // positions with a successor not found in the files
  int64_t missing = 0;     // databases without a final file
};
// The files are those below EdbRootFolder().
TEdbCheckResult CheckEdbFiles(TypeOfGame t, int minPieces, int maxPieces, TEdbKind kind, const TEdbLogFn& log);

// The value of any position (W to move) from the files of one kind: a
// position not stored (a capture pending) is searched through its moves, up
// to `maxPlies` deep. s is the generator's signed value (-255 lost at once,
// 254 won in one ply, 0 draw). False when a needed file is missing.
bool EdbResolve(const TBitBoard64& pos, TypeOfGame t, TEdbKind kind, int maxPlies, int& s);

}  // namespace veltra
