// The endgame database generator window ("EDB1", developer menu "Temp"):
// its fields and the generation run behind them.
//
// `TEdbGenWindowModel` holds the fields (variant, the largest total of the
// full generation, the pieces of the partial one, the kind, threads, memory
// and the steps Generate / Compress / SkipResCnt) and runs the generator on a
// thread of its own, so the window stays responsive. The run's log lines go
// to a log file "log<r>.txt" in the program folder and are queued for the
// window; the progress line (one thread only) is kept for the window's next
// look. Stop ends the run at the next men pair: the database being
// generated leaves no work file and no final file; finished databases stay
// valid, and a later run goes on from them.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "rules/variants.h"

namespace veltra {

// Why a partial generation does not start.
inline constexpr const char* kEdbGenPartNeedsPieces =
    "Part: W and B must each have at least one piece (for example W 2, B 1).";

// The items of the "Game" list: item i is variant i, item 0 is empty.
extern const std::vector<std::string> kEdbGenGameItems;

struct TEdbGenFields {
  int Game = 1;             // gtype: the variant (item 0 selects item 1)
  int Count = 2;            // cnt, "Full EDB": 2..10
  int W = 0, B = 0;         // "Part": pieces of W and of B, 0..10
  bool Ranged = false;      // rng: MTW (distances) when on, else WDL
  int Threads = 1;          // SpinEdit1: 1..16
  int MemoryMb = 1024;      // work files kept loaded between databases
  // Which steps of a database run. Both are ticked when the window opens,
  // so that a first run leaves final files the engine reads.
  bool Generate = true;
  bool Compress = true;
  bool SkipResCnt = false;
};

class TEdbGenWindowModel {
 public:
  TEdbGenWindowModel() = default;
  ~TEdbGenWindowModel();  // stops a run and waits for it
  TEdbGenWindowModel(const TEdbGenWindowModel&) = delete;
  TEdbGenWindowModel& operator=(const TEdbGenWindowModel&) = delete;

  TEdbGenFields Fields;

  // `Button1` ("Generate", full) and `Button4` ("Generate", part): false
  // when a run is going on or the fields name nothing to generate (a part
  // without a piece on one side: TakeError says so).
  bool StartFull();
  bool StartPartial();
  // Asks the run to stop (returns at once).
  void Stop();
  bool Running() const { return running_.load(); }
  // Waits for the run's thread to end.
  void Wait();

  // What the window shows: log lines since the last call, the progress
  // line, and the error that ended the last run (empty when none).
  std::vector<std::string> TakeLogLines();
  std::string Progress() const;
  std::string TakeError();
  // The log file of the last run.
  std::string LogPath() const;

  // `Button2`: the names of the files in the International WDL folder
  // below `edFolder`, one per line, into `listPath`. False when it cannot
  // be written.
  static bool ListFiles(const std::string& edFolder, const std::string& listPath);

 private:
  bool start(bool full);
  void logLine(const std::string& line);

  std::thread thread_;
  std::atomic<bool> running_{false};
  std::atomic<bool> stop_{false};
  mutable std::mutex lock_;
  std::deque<std::string> lines_;
  std::string progress_;
  std::string error_;
  std::string lastLine_;
  std::string logPath_;
  std::FILE* log_ = nullptr;
};

}  // namespace veltra
