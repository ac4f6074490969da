#include "app/edbgen_window.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>

#include "app/files.h"
#include "app/program_folder.h"
#include "engine/edb/edb.h"
#include "engine/edb/edbgen.h"
#include "game/work_file.h"

namespace veltra {

const std::vector<std::string> kEdbGenGameItems = {
    "",           "1 Russian ",   "2 English ", "3 Brazilian ", "4 Pool", "5 Italian ", "6 International ",
    "7 Czech",    "8 Spanish ",   "9 Frisian ", "10 Spants ",   "11 Canadian ", "12 Thai"};

TEdbGenWindowModel::~TEdbGenWindowModel() {
  Stop();
  Wait();
}

bool TEdbGenWindowModel::StartFull() { return start(true); }

bool TEdbGenWindowModel::StartPartial() { return start(false); }

void TEdbGenWindowModel::Stop() { stop_ = true; }

void TEdbGenWindowModel::Wait() {
  if (thread_.joinable()) thread_.join();
}

void TEdbGenWindowModel::logLine(const std::string& line) {
  std::lock_guard<std::mutex> lock(lock_);
  if (log_) {
    std::fputs((line + "\n").c_str(), log_);
    std::fflush(log_);
  }
  lines_.push_back(line);
  lastLine_ = line;
}

bool TEdbGenWindowModel::start(bool full) {
  if (running_) return false;
  Wait();
  const TEdbGenFields f = Fields;
  if (!full && (f.W < 1 || f.B < 1)) {
    std::lock_guard<std::mutex> lock(lock_);
    error_ = kEdbGenPartNeedsPieces;
    return false;
  }
  TEdbGenOptions o;
  o.variant = static_cast<TypeOfGame>(std::clamp(f.Game, 1, 12));
  o.kind = f.Ranged ? kEdbMtw : kEdbWdl;
  o.threads = std::clamp(f.Threads, 1, 16);
  o.Generate = f.Generate;
  o.Compress = f.Compress;
  o.SkipResCnt = f.SkipResCnt;
  o.memoryBudget = static_cast<size_t>(std::max(f.MemoryMb, 1)) << 20;
  o.root = EdbRootFolder();
  o.stop = &stop_;
  o.progress = [this](const std::string& text) {
    std::lock_guard<std::mutex> lock(lock_);
    progress_ = text;
  };
  {
    // Each run writes a new log "log<r>.txt".
    std::lock_guard<std::mutex> lock(lock_);
    if (log_) std::fclose(log_);
    log_ = CreateNumberedLog(ProgramFolder, "log", logPath_);
    lines_.clear();
    progress_.clear();
    error_.clear();
  }
  stop_ = false;
  running_ = true;
  const int count = std::clamp(f.Count, 2, 10), w = std::clamp(f.W, 0, 10), b = std::clamp(f.B, 0, 10);
  try {
    thread_ = std::thread([this, o, full, count, w, b] {
      bool ok = false;
      try {
        TEdbGenerator gen(o, [this](const std::string& line) { logLine(line); });
        ok = full ? gen.FullGeneration(count) : gen.PartialGeneration(w, b);
      } catch (const std::exception& e) {
        logLine(std::string("Error: ") + e.what());
      }
      std::lock_guard<std::mutex> lock(lock_);
      // The line that ended the run is the error (a stop is none).
      if (!ok && !stop_) error_ = lastLine_;
      if (log_) {
        std::fclose(log_);
        log_ = nullptr;
      }
      running_ = false;
    });
  } catch (const std::system_error&) {
    running_ = false;
    return false;
  }
  return true;
}

std::vector<std::string> TEdbGenWindowModel::TakeLogLines() {
  std::lock_guard<std::mutex> lock(lock_);
  std::vector<std::string> out(lines_.begin(), lines_.end());
  lines_.clear();
  return out;
}

std::string TEdbGenWindowModel::Progress() const {
  std::lock_guard<std::mutex> lock(lock_);
  return progress_;
}

std::string TEdbGenWindowModel::TakeError() {
  std::lock_guard<std::mutex> lock(lock_);
  return std::exchange(error_, std::string());
}

std::string TEdbGenWindowModel::LogPath() const {
  std::lock_guard<std::mutex> lock(lock_);
  return logPath_;
}

bool TEdbGenWindowModel::ListFiles(const std::string& edFolder, const std::string& listPath) {
  std::string text;
  std::error_code ec;
  const std::string folder = FindPathIgnoringCase(edFolder + "International/WDL").value_or(edFolder + "International/WDL");
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (entry.is_directory(ec) || name.empty() || name[0] == '.') continue;
    text += name + "\r\n";
  }
  return WriteFileAtomic(listPath, text);
}

}  // namespace veltra
