#include "app/engine_options.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "app/engine_setup.h"
#include "app/files.h"
#include "app/program_folder.h"
#include "engine/book/book.h"
#include "engine/edb/edb.h"
#include "engine/engine.h"
#include "engine/engine_file.h"
#include "engine/search/hash.h"
#include "engine/search/learn.h"

namespace veltra {

uint64_t PhysicalMemoryBytes() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long pageSize = ::sysconf(_SC_PAGE_SIZE);
  return pages > 0 && pageSize > 0 ? static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize) : 0;
}

TEngineOptions::TEngineOptions() : PhysicalMemory(PhysicalMemoryBytes()) {
  ReadEngineFile = [](TypeOfGame v, const std::string& path) {
    TEvalFuncNew ef;
    std::string error;
    switch (ReadEngine(path, ef, &error)) {
      case EngineReadStatus::Read: {
        // A file without a single parameter is of no use to the engine.
        TEngineParams check;
        check.EvalFunc = ef;
        if (!EngineParamsProblem(check).empty()) return "The engine parameter file holds no parameters: " + path;
        VariantEngines[v].EvalFunc = std::move(ef);
        return std::string();
      }
      case EngineReadStatus::Missing: return "No engine parameter file " + path;
      case EngineReadStatus::Bad: break;
    }
    return error.empty() ? "The engine parameter file cannot be read: " + path : error;
  };
  BookChanged = [] {
    const TypeOfGame v = IsValidVariant(Settings.TypeOfGame) ? Settings.TypeOfGame : TypeOfGame{kRussian};
    BookIni(Settings.Engines[v].Book);
  };
  AllocateHash = [](int megabytes) {
    AllocateMainHash(megabytes);
    return MainHash.MaxSize() >= MainHashSizeFor(megabytes);
  };
  ResetEdb = [] { veltra::ResetEdb(); };
}

void TEngineOptions::Show() {
  // 2. "Hash" takes at most half of the physical memory.
  HashMax = std::max<int>(1, static_cast<int>(std::min<uint64_t>(PhysicalMemory / 1024 / 1024 / 2, INT32_MAX)));
  // 3. The global controls.
  BookLevel = std::clamp(Settings.BookLevel, 0, 2);
  Learning = Settings.Learning;
  UseLearning = Settings.UseLearning;
  const int32_t slots = LearnHash.MaxSize();
  LearnKb = static_cast<int>(static_cast<int64_t>(slots) * 32 / 1024);
  MaxMoves = Settings.BookMaxMoves;
  MinDraughts = Settings.BookMinDraughts;
  HashUsed = std::to_string(std::lround(slots > 0 ? LearnHash.CurSize.load() * 200.0 / slots : 0.0)) + "%";
  EdFolder = Settings.EDPath;
  Replace = Settings.HashReplace;
  Threads = Settings.ThreadsCount;
  Classic = Settings.ClassicSearch;
  Ponder = Settings.Ponder;
  Hash = Settings.VeltraMemory;
  Edb = Settings.EDBMemory;
  Variant = IsValidVariant(Settings.TypeOfGame) ? Settings.TypeOfGame : TypeOfGame{kRussian};
  // 4. The per-variant controls.
  loadVariant();
}

void TEngineOptions::SelectVariant(int item) {
  if (item < 0 || item >= kVariantCount) return;
  Variant = static_cast<TypeOfGame>(item + 1);
  loadVariant();
}

void TEngineOptions::loadVariant() {
  const TEngineSettings& e = Settings.Engines[Variant];
  // 1. The generations the variant offers.
  Generations = {kGenerationMailbox};
  if (VariantOffersBitboardEngine(Variant)) Generations.push_back(kGenerationBitboard);
  if (VariantOffersHubEngine(Variant)) Generations.push_back(kGenerationHub);
  HubCommand = e.HubCommand;
  Generation = std::min<int>(e.Engine, static_cast<int>(Generations.size()) - 1);
  // 2. The book.
  Book = e.Book;
  UseBook = e.UseBook;
  BookLevelEnabled = UseBook;
  // 3. The variant's engine parameter files.
  EngineFiles.clear();
  for (std::string& name : ListFolder(EngineFolder(ProgramFolder, Variant))) {
    if (!name.empty() && name[0] != '.') EngineFiles.push_back(std::move(name));
  }
  std::sort(EngineFiles.begin(), EngineFiles.end());
  const auto it = std::find(EngineFiles.begin(), EngineFiles.end(), e.EngineName);
  EngineFile = it == EngineFiles.end() ? -1 : static_cast<int>(it - EngineFiles.begin());
}

std::string TEngineOptions::ChooseGeneration(int index) {
  if (index < 0 || index >= static_cast<int>(Generations.size())) return std::string();
  Generation = index;
  Settings.Engines[Variant].Engine = static_cast<uint8_t>(index);
  ApplyEngineSettings(Settings);
  return std::string();
}

void TEngineOptions::SetHubCommand(const std::string& command) {
  HubCommand = command;
  Settings.Engines[Variant].HubCommand = command;
  ApplyEngineSettings(Settings);
}

std::string TEngineOptions::ChooseEngineFile(int index) {
  if (index < 0 || index >= static_cast<int>(EngineFiles.size())) return std::string();
  const std::string& name = EngineFiles[index];
  // A file that does not read leaves the variant with its parameter set
  // and its file.
  const std::string problem = ReadEngineFile(Variant, EngineFilePath(ProgramFolder, Variant, name));
  if (!problem.empty()) return problem;
  EngineFile = index;
  Settings.Engines[Variant].EngineName = name;
  ApplyEngineSettings(Settings);
  return std::string();
}

std::string TEngineOptions::SetBook(const std::string& path) {
  Book = path;
  Settings.Engines[Variant].Book = path;
  ApplyEngineSettings(Settings);
  if (BookChanged) BookChanged();
  if (path.empty()) return std::string();
  const std::string native = NativePath(path);
  if (!FileExists(FindPathIgnoringCase(native).value_or(native))) return "No book file " + path;
  return std::string();
}

void TEngineOptions::SetUseBook(bool on) {
  UseBook = on;
  BookLevelEnabled = on;
  Settings.Engines[Variant].UseBook = on;
  ApplyEngineSettings(Settings);
}

void TEngineOptions::SetLearning(bool on) {
  Learning = on;
  Settings.Learning = on;
  ApplyEngineSettings(Settings);
}

void TEngineOptions::SetUseLearning(bool on) {
  UseLearning = on;
  Settings.UseLearning = on;
  ApplyEngineSettings(Settings);
}

bool TEngineOptions::Ok(std::string& message) {
  message.clear();
  // Fields the program cannot use change nothing.
  if (Hash < 1 || Hash > HashMax) {
    message = "The hash table can have from 1 to " + std::to_string(HashMax) +
              " MB on this computer (half of its memory).";
    return false;
  }
  if (!EdFolder.empty() && !FolderExists(NativePath(EdFolder))) {
    message = "The endgame database folder does not exist: " + EdFolder;
    return false;
  }
  Settings.ThreadsCount = std::clamp(Threads, 1, 64);
  Settings.ClassicSearch = Classic;
  Settings.Ponder = Ponder;
  Settings.BookLevel = std::clamp(BookLevel, 0, 2);
  Settings.EDPath = EdFolder;
  Settings.VeltraMemory = Hash;
  Settings.BookMaxMoves = std::max(0, MaxMoves);
  Settings.BookMinDraughts = std::max(0, MinDraughts);
  Settings.HashReplace = Replace;
  ApplyEngineSettings(Settings);
  if (AllocateHash && !AllocateHash(Settings.VeltraMemory)) {
    message = "The hash table got less memory than " + std::to_string(Settings.VeltraMemory) + " MB.";
  }
  Settings.EDBMemory = std::max(0, Edb);
  ApplyEngineSettings(Settings);
  if (ResetEdb) ResetEdb();
  return true;
}

}  // namespace veltra
