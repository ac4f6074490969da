// The passes of the generator and the order of databases.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "engine/edb/edbgen.h"
#include "engine/edb/edbgen_internal.h"

namespace veltra {

namespace {

constexpr int kLostNow = -255;
// The progress line comes after every this many positions (one thread only).
constexpr int64_t kProgressPositions = 300000;

int64_t nowHundredths() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count() / 10;
}

std::string countsText(int a, int b, int c, int d) {
  return std::to_string(a) + std::to_string(b) + std::to_string(c) + std::to_string(d);
}

std::string classText(const TEdbClass& c) {
  return countsText(c.Wk, c.Bk, c.Wm, c.Bm) + "-" + std::to_string(c.sW) + "-" + std::to_string(c.sB);
}

bool fileExists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

}  // namespace

// ---- One position -------------------------------------------------------------

void TEdbGenerator::SolvePosition(const TBitBoard64& x, Thread& th) {
  const TypeOfGame t = opt_.variant;
  const bool wdl = opt_.kind == kEdbWdl;
  // 1. WDL: captures in pass 1, the other positions in later passes.
  if (wdl && (th.pass == 1) != (HasCapture64(x, t) != 0)) return;
  // 2. The current value; a resolved WDL position is final.
  TEdbKey key;
  uint8_t* data = EdbLocate(x, t, key) ? findData(key.number, nullptr) : nullptr;
  if (!data) {
    fail("Write error: Needed base not opened!");
    return;
  }
  const uint64_t index = EdbPositionIndex(x, key, t);
  const int cur = readValue(data, index);
  if (wdl && cur != 0) return;
  // 3. The best value over the successors.
  int count = 0;
  GenerateMoves64(x, th.moves, count, t);
  int best = kLostNow;
  for (int i = 0; i < count; ++i) {
    TBitBoard64 y = th.moves[i];
    FlipBit64(y, t);
    best = std::max(best, EdbFromSuccessor(ReadWorkValue(y)));
    if (wdl && best >= 1) break;
  }
  if (failed_.load(std::memory_order_relaxed)) return;
  // 4. Store a changed value (WDL: only if no other thread solved it first).
  if (best == 0 || best == cur) return;
  if (!storeCode(data, index, EdbCodeOfValue(best, opt_.kind), wdl)) return;
  changed_.store(true, std::memory_order_relaxed);
  // 5. Distances: done.
  if (!wdl) {
    noteDistance(x, best);
    return;
  }
  if (best < 0) {
    // 6. X lost: every position whose king moved into X is won.
    TBitBoard64 z = x;
    FlipBit64(z, t);
    const int n = KingPredecessorsOf(z, t, th.preds.data());
    for (int k = 0; k < n; ++k) {
      const TBitBoard64& p = th.preds[k];
      if (HasCapture64(p, t) != 0) continue;
      TEdbKey pk;
      uint8_t* pd = EdbLocate(p, t, pk) ? findData(pk.number, nullptr) : nullptr;
      if (!pd) {
        fail("Write error: Needed base not opened!");
        return;
      }
      if (storeCode(pd, EdbPositionIndex(p, pk, t), EdbCodeOfValue(-best - 1, kEdbWdl), true) && th.pass >= 2) {
        TBitBoard64 turned = p;
        FlipBit64(turned, t);
        enqueue(th, turned);
      }
    }
  } else if (th.pass >= 2) {
    // 7. X won: the positions leading into X are solved again.
    TBitBoard64 turned = x;
    FlipBit64(turned, t);
    enqueue(th, turned);
  }
}

void TEdbGenerator::enqueue(Thread& th, const TBitBoard64& pos) {
  if (th.queue.size() < opt_.queueCapacity) {
    th.queue.push_back(pos);
  } else {
    th.overflow = true;
  }
}

int TEdbGenerator::readValue(const uint8_t* data, uint64_t index) const {
  if (opt_.kind == kEdbWdl) {
    const uint8_t byte = std::atomic_ref<uint8_t>(const_cast<uint8_t&>(data[index >> 2])).load();
    return EdbValueOfCode((byte >> (2 * (index & 3))) & 3, kEdbWdl);
  }
  return EdbValueOfCode(std::atomic_ref<uint8_t>(const_cast<uint8_t&>(data[index])).load(), kEdbMtw);
}

void TEdbGenerator::noteDistance(const TBitBoard64& x, int s) {
  const int a = s < 0 ? -s : s;
  if (a <= 2) std::atomic_ref<int64_t>(stats_.Runout).fetch_add(1, std::memory_order_relaxed);
  const int code = EdbCodeOfValue(s, kEdbMtw);
  if (code <= maxCode_.load(std::memory_order_relaxed)) return;
  std::lock_guard<std::mutex> g(statLock_);
  if (code <= stats_.Max) return;
  stats_.Max = code;
  stats_.MaxText = EdbPositionText(x, opt_.variant);
  maxCode_.store(code);
}

void TEdbGenerator::cleanPosition(const TBitBoard64& x) {
  const TypeOfGame t = opt_.variant;
  TBitBoard64 turned = x;
  FlipBit64(turned, t);
  const bool cw = HasCapture64(x, t) != 0, co = HasCapture64(turned, t) != 0;
  if (opt_.kind == kEdbWdl) {
    if (!cw && !co) return;
    WriteWorkValue(x, 0, true);
    if (mirror_) WriteWorkValue(turned, 0, true);
    return;
  }
  if (cw) WriteWorkValue(x, 0, true);
  if (mirror_ && co) WriteWorkValue(turned, 0, true);
}

// ---- Men pairs and passes -----------------------------------------------------

void TEdbGenerator::markPair(uint64_t wEntry, uint64_t bEntry) {
  uint8_t* data = findData(DatabaseNumber(cls_), nullptr);
  if (!data) {
    fail("Write error: Needed base not opened!");
    return;
  }
  const uint64_t nb = bList_.size();
  const uint64_t base = (static_cast<uint64_t>(wRank_[wEntry]) * nb + static_cast<uint64_t>(bRank_[bEntry])) * kw_ * kb_;
  const int mark = opt_.kind == kEdbWdl ? 3 : 255;
  for (uint64_t j = 0; j < kw_ * kb_; ++j) storeCode(data, base + j, mark, false);
}

void TEdbGenerator::SolveMenPair(uint64_t pair, TEdbGenMode mode, Thread& th) {
  const uint64_t nb = bList_.size();
  const uint64_t wEntry = pair / nb, bEntry = pair % nb;
  const uint64_t wMen = wList_[wEntry], bMen = bList_[bEntry];
  if (wMen & bMen) {
    if (mode == kEdbClean) markPair(wEntry, bEntry);
    return;
  }
  const TypeOfGame t = opt_.variant;
  const uint64_t free = VariantRules[t].AllSquares & ~(wMen | bMen);
  std::array<uint64_t, 64> wSquares{}, bSquares{};
  const int nw = SquaresDescending(free, wSquares.data());
  int64_t count = 0;
  ForEachPlacement(wSquares.data(), nw, cls_.Wk, [&](uint64_t wk) {
    const int nbk = SquaresDescending(free & ~wk, bSquares.data());
    ForEachPlacement(bSquares.data(), nbk, cls_.Bk, [&](uint64_t bk) {
      const TBitBoard64 x{wMen | wk, bMen | bk, wk | bk};
      ++count;
      if (mode == kEdbClean) {
        cleanPosition(x);
        return;
      }
      SolvePosition(x, th);
      if (mirror_) {
        TBitBoard64 turned = x;
        FlipBit64(turned, t);
        SolvePosition(turned, th);
      }
    });
  });
  const int64_t visited = visited_.fetch_add(count, std::memory_order_relaxed) + count;
  if (opt_.progress && opt_.threads == 1 && visited >= nextProgress_) {
    nextProgress_ = visited + kProgressPositions;
    char percent[32];
    std::snprintf(percent, sizeof percent, "%.2f",
                  positions_ == 0 ? 0.0 : static_cast<double>(visited) * 100.0 / static_cast<double>(positions_));
    opt_.progress(countsText(cls_.Wk, cls_.Wm, cls_.Bk, cls_.Bm) + "-" + std::to_string(cls_.sB) + "-" +
                  std::to_string(cls_.sW) + ": " + (mode == kEdbClean ? "CLR:" : "GEN:") + " " +
                  std::to_string(th.pass) + " " + (changed_ ? "-1" : "0") + ", " + percent + "% of " +
                  std::to_string(positions_) + " Q0=" + std::to_string(threads_[0]->queue.size()));
  }
}

void TEdbGenerator::workQueue(Thread& th) {
  for (size_t j = 0; j < th.queue.size() && !failed_.load(std::memory_order_relaxed); ++j) {
    const TBitBoard64 z = th.queue[j];
    const int n = KingPredecessorsOf(z, opt_.variant, th.qpreds.data());
    for (int k = 0; k < n; ++k) SolvePosition(th.qpreds[k], th);
  }
}

void TEdbGenerator::runRanges(const std::function<void(Thread&, uint64_t, uint64_t)>& work) {
  const uint64_t pairs = static_cast<uint64_t>(wList_.size()) * bList_.size();
  const uint64_t T = std::min<uint64_t>(static_cast<uint64_t>(opt_.threads), pairs);
  if (T == 0) return;
  if (T == 1) {
    work(*threads_[0], 0, pairs);
    return;
  }
  const uint64_t P = pairs / T;
  std::vector<std::thread> running;
  for (uint64_t k = 0; k < T; ++k) {
    const uint64_t begin = k * P, end = k + 1 == T ? pairs : (k + 1) * P;
    running.emplace_back([&work, this, k, begin, end] { work(*threads_[k], begin, end); });
  }
  for (auto& th : running) th.join();
}

void TEdbGenerator::RunGenerationPass(TEdbGenMode mode) {
  visited_ = 0;
  nextProgress_ = kProgressPositions;
  auto pairsOf = [this, mode](Thread& th, uint64_t begin, uint64_t end) {
    for (uint64_t i = begin; i < end && !failed_.load(std::memory_order_relaxed); ++i) {
      if (opt_.stop && opt_.stop->load(std::memory_order_relaxed)) {
        fail("Stopped.");
        return;
      }
      SolveMenPair(i, mode, th);
    }
  };
  if (mode == kEdbClean) {
    runRanges(pairsOf);
    return;
  }
  if (opt_.kind == kEdbMtw) {
    // Distances: repeated until no value changes. A distance grows by at
    // least one ply per pass that changes it and a code holds at most 254,
    // so a run that is still changing after that many passes never ends.
    constexpr int kMaxMtwPasses = 256;
    int passes = 0;
    do {
      if (++passes > kMaxMtwPasses) {
        log("    Error: distances still changing after " + std::to_string(kMaxMtwPasses) + " passes");
        failed_ = true;
        return;
      }
      changed_ = false;
      runRanges([&](Thread& th, uint64_t b, uint64_t e) {
        th.pass = 1;
        pairsOf(th, b, e);
      });
    } while (changed_ && !failed_);
    return;
  }
  // Pass 1 for every thread first: later passes read the capture positions.
  runRanges([&](Thread& th, uint64_t b, uint64_t e) {
    th.pass = 1;
    pairsOf(th, b, e);
  });
  for (int pass = 2; !failed_; ++pass) {
    runRanges([&](Thread& th, uint64_t b, uint64_t e) {
      th.pass = pass;
      th.queue.clear();
      th.overflow = false;
      pairsOf(th, b, e);
      workQueue(th);
    });
    bool overflow = false;
    for (auto& th : threads_) overflow = overflow || th->overflow;
    if (!overflow) break;
  }
}

int64_t TEdbGenerator::countResolved(int32_t number, uint64_t positions) {
  const uint8_t* data = findData(number, nullptr);
  if (!data) return 0;
  int64_t count = 0;
  if (opt_.kind == kEdbMtw) {
    for (uint64_t i = 0; i < positions; ++i) count += data[i] != 0;
    return count;
  }
  for (uint64_t i = 0; i < (positions + 3) / 4; ++i) {
    const uint8_t b = data[i];
    count += ((b & 3) != 0) + ((b & 12) != 0) + ((b & 48) != 0) + ((b & 192) != 0);
  }
  return count;
}

// ---- One database ---------------------------------------------------------------

bool TEdbGenerator::GenerateDatabase(int Wk, int Wm, int Bk, int Bm, int sW, int sB) {
  // 1. State and start time.
  const int64_t start = nowHundredths();
  const TypeOfGame t = opt_.variant;
  cls_ = TEdbClass{Wm, Bm, Wk, Bk, sW, sB};
  const TEdbClass mirror = cls_.Mirror();
  mirror_ = !(Wm == Bm && Wk == Bk && sW == sB);
  // 2. Which files are present.
  const std::string work = EdbFileName(opt_.root, cls_, t, opt_.kind, "GEN/");
  const std::string workM = EdbFileName(opt_.root, mirror, t, opt_.kind, "GEN/");
  const std::string fin = EdbFileName(opt_.root, cls_, t, opt_.kind);
  const std::string finM = EdbFileName(opt_.root, mirror, t, opt_.kind);
  const bool workPresent = fileExists(work) && (!mirror_ || fileExists(workM));
  const bool finalPresent = fileExists(fin) && (!mirror_ || fileExists(finM));
  // 3. Databases passed over.
  if (workPresent && !opt_.Compress) return true;
  if (!workPresent && opt_.Compress && !opt_.Generate) return true;
  if (workPresent && finalPresent) return true;
  // 4. Men lists and sizes.
  const int shift = VariantRules[t].FlipShift;
  wList_.clear();
  bList_.clear();
  wRank_.clear();
  bRank_.clear();
  for (int32_t e : EdbMenEntries(Wm, sW)) {
    wList_.push_back(e == 0 ? 0 : SliceTable[e].Men);
    wRank_.push_back(SliceTable[e].Rank);
  }
  for (int32_t e : EdbMenEntries(Bm, sB)) {
    bList_.push_back(e == 0 ? 0 : TurnSet64(SliceTable[e].Men, shift));
    bRank_.push_back(SliceTable[e].Rank);
  }
  const int r = VariantRules[t].SquareCount - Wm - Bm;
  kw_ = CntNum[Wk][r];
  kb_ = CntNum[Bk][r - Wk];
  positions_ = EdbPositionCount(cls_, t);
  bytes_ = opt_.kind == kEdbWdl ? (positions_ + 3) / 4 : positions_;
  if (positions_ == 0) return true;
  log(" ");
  log(" Start " + classText(cls_) + "; Sz=" + std::to_string(mirror_ ? 2 * positions_ : positions_));
  const int32_t number = DatabaseNumber(cls_), numberM = DatabaseNumber(mirror);
  dropSlot(number);
  dropSlot(numberM);
  // 5. Values: from the work files, or generated.
  if (workPresent) {
    std::lock_guard<std::mutex> g(lock_);
    if (!loadWorkFile(work, number, cls_) || (mirror_ && !loadWorkFile(workM, numberM, mirror))) return false;
  } else {
    claimSlot(number, std::make_unique<uint8_t[]>(bytes_), bytes_);
    if (mirror_) claimSlot(numberM, std::make_unique<uint8_t[]>(bytes_), bytes_);
    bytesLoaded_ += (mirror_ ? 2 : 1) * bytes_;
    RunGenerationPass(kEdbGenerate);
    if (failed_) return false;
    log("    Cnt.=" + EdbTimeText(nowHundredths() - start));
    if (!SaveWorkFile(work, findData(number, nullptr), bytes_) ||
        (mirror_ && !SaveWorkFile(workM, findData(numberM, nullptr), bytes_))) {
      fail("Error saving " + work);
      return false;
    }
    log("    Save.=" + EdbTimeText(nowHundredths() - start));
  }
  stats_.positions += static_cast<int64_t>((mirror_ ? 2 : 1) * positions_);
  // 6. Resolved count, cleaning and final files.
  if (opt_.Compress) {
    if (!opt_.SkipResCnt) {
      const int64_t resolved = countResolved(number, positions_) + (mirror_ ? countResolved(numberM, positions_) : 0);
      stats_.splitResolved += resolved;
      comboResolved_ += resolved;
      log("    Resolved=" + std::to_string(resolved) + ", " + EdbTimeText(nowHundredths() - start));
    }
    if (!finalPresent) {
      RunGenerationPass(kEdbClean);
      if (failed_) return false;
      log("    Cleaning.=" + EdbTimeText(nowHundredths() - start));
      auto writeFinal = [&](int32_t n, const std::string& path) {
        const uint8_t* d = findData(n, nullptr);
        return opt_.kind == kEdbWdl ? WriteWdlFile(d, positions_, path) : WriteMtwFile(d, positions_, path);
      };
      if (!writeFinal(number, fin) || (mirror_ && !writeFinal(numberM, finM))) {
        fail("Error writing " + fin);
        return false;
      }
      log("    Compressing.=" + EdbTimeText(nowHundredths() - start));
    }
    // The marks must not reach later databases: the values go.
    dropSlot(number);
    dropSlot(numberM);
  }
  // 7. Loaded values beyond the budget are freed.
  if (bytesLoaded_ > opt_.memoryBudget) dropAll();
  // 8. Done.
  log(classText(cls_) + "=" + EdbTimeText(nowHundredths() - start));
  return true;
}

// ---- Order of generation ----------------------------------------------------------

bool TEdbGenerator::GenerateSumPairs(int Wk, int Wm, int Bk, int Bm, bool registerOnly) {
  const TypeOfGame t = opt_.variant;
  const int sbHigh = Bm > 0 ? EdbMaxSum(Bm, t) : 0, sbLow = Bm > 0 ? EdbMinSum(Bm, t) : 0;
  const int swHigh = Wm > 0 ? EdbMaxSum(Wm, t) : 0, swLow = Wm > 0 ? EdbMinSum(Wm, t) : 0;
  for (int sB = sbHigh; sB >= sbLow; --sB) {
    for (int sW = swHigh; sW >= swLow; --sW) {
      if (registerOnly) {
        const TEdbClass c{Wm, Bm, Wk, Bk, sW, sB};
        registered_ += registerNumber(DatabaseNumber(c)) + registerNumber(DatabaseNumber(c.Mirror()));
        continue;
      }
      if (!GenerateDatabase(Wk, Wm, Bk, Bm, sW, sB)) return false;
    }
  }
  return true;
}

bool TEdbGenerator::GenerateSplit(int pw, int pb) {
  stats_.splitResolved = 0;
  for (int Wk = pw; Wk >= 0; --Wk) {
    for (int Bk = pb; Bk >= 0; --Bk) {
      if (pw == pb && Wk < Bk) continue;
      const int64_t start = nowHundredths();
      comboResolved_ = 0;
      if (!GenerateSumPairs(Wk, pw - Wk, Bk, pb - Bk, false)) return false;
      log("  " + countsText(Wk, pw - Wk, Bk, pb - Bk) + "=" + std::to_string(comboResolved_) + " " +
          EdbTimeText(nowHundredths() - start));
    }
  }
  return true;
}

bool TEdbGenerator::GenerateTotal(int total) {
  const int limit = EdbSideLimit(opt_.variant);
  stats_.totalResolved = 0;
  for (int pw = (total + 1) / 2; pw <= total - 1; ++pw) {
    if (pw > limit || total - pw > limit) continue;
    log(" " + std::to_string(pw) + " vs " + std::to_string(total - pw));
    if (!GenerateSplit(pw, total - pw)) return false;
    log(" =" + std::to_string(stats_.splitResolved));
    stats_.totalResolved += stats_.splitResolved;
  }
  return true;
}

std::string TEdbGenerator::maxLine() const {
  return "Max=" + std::to_string(stats_.Max) + " " + stats_.MaxText + ", Runout:" + std::to_string(stats_.Runout) +
         ", wrong=" + std::to_string(stats_.wrong);
}

int64_t TEdbGenerator::checkTotal(int total) {
  const std::string saved = EdbSettings.EDPath;
  EdbSettings.EDPath = opt_.root;
  ResetEdb();
  const int64_t wrong = CheckEdbFiles(opt_.variant, total, total, opt_.kind, {}).wrong;
  ResetEdb();
  EdbSettings.EDPath = saved;
  return wrong;
}

bool TEdbGenerator::FullGeneration(int cnt) {
  const int64_t start = nowHundredths();
  if (!prepareFolders()) return false;
  stats_ = TEdbGenStats{};
  maxCode_ = 0;
  for (int total = 2; total <= cnt; ++total) {
    log("EDB=" + std::to_string(total));
    if (!GenerateTotal(total)) return false;
    log("==" + std::to_string(stats_.totalResolved) + "  " + EdbTimeText(nowHundredths() - start));
    if (opt_.Check && opt_.Compress) stats_.wrong += checkTotal(total);
    log(maxLine());
    log(" ");
  }
  return true;
}

bool TEdbGenerator::PartialGeneration(int w, int b) {
  const int64_t start = nowHundredths();
  if (!prepareFolders()) return false;
  stats_.Max = 0;
  stats_.MaxText.clear();
  stats_.Runout = 0;
  maxCode_ = 0;
  if (w < b) std::swap(w, b);
  if (!GenerateSplit(w, b)) return false;
  log("==" + std::to_string(stats_.splitResolved) + " " + EdbTimeText(nowHundredths() - start));
  log(maxLine());
  return true;
}

int TEdbGenerator::registerNumber(int32_t number) {
  uint32_t s = EdbSlotHash(number);
  for (int k = 0; k < kEdbSlots; ++k, s = s + 1 == kEdbSlots ? 0 : s + 1) {
    const int32_t held = slots_[s].fMask.load();
    if (held == number) return 0;
    if (held == 0) {
      slots_[s].fMask.store(number);
      return 1;
    }
  }
  return 0;
}

int TEdbGenerator::RegisterDatabases() {
  registered_ = 0;
  const TypeOfGame t = opt_.variant;
  const int limit = EdbSideLimit(t);
  for (int total = 2; total <= 10; ++total) {
    for (int pw = (total + 1) / 2; pw <= total - 1; ++pw) {
      const int pb = total - pw;
      if (pw > limit || pb > limit) continue;
      for (int Wk = pw; Wk >= 0; --Wk) {
        for (int Bk = pb; Bk >= 0; --Bk) {
          if (pw == pb && Wk < Bk) continue;
          GenerateSumPairs(Wk, pw - Wk, Bk, pb - Bk, true);
        }
      }
    }
  }
  return registered_;
}

}  // namespace veltra
