#include "app/engine_setup.h"

#include "app/log_file.h"
#include "app/program_folder.h"
#include "engine/board/bitboard.h"
#include "engine/book/book.h"
#include "engine/edb/edb.h"
#include "engine/engine_file.h"
#include "engine/search/hash.h"
#include "engine/search/learn.h"
#include "engine/search/search.h"

namespace veltra {

void ApplyEngineSettings(const TSettings& s) {
  for (int v = 1; v <= kVariantCount; ++v) {
    TEngineParams& e = VariantEngines[v];
    e.UseBook = s.Engines[v].UseBook;
    e.EngineName = s.Engines[v].EngineName;
    e.Book = s.Engines[v].Book;
    e.Engine = IsBitboardVariant(static_cast<TypeOfGame>(v)) ? s.Engines[v].Engine : 0;
    e.HubCommand = s.Engines[v].HubCommand;
  }
  SearchSettings.ThreadsCount = s.ThreadsCount;
  SearchSettings.Classic = s.ClassicSearch;
  SearchSettings.Learning = s.Learning;
  SearchSettings.UseLearning = s.UseLearning;
  SearchSettings.HashReplace = s.HashReplace;
  MainHash.Replace = s.HashReplace;
  EdbSettings.ProgramFolder = ProgramFolder;
  EdbSettings.EDPath = s.EDPath;
  EdbSettings.EDBMemory = s.EDBMemory;
  BookSettings.BookLevel = s.BookLevel;
  BookSettings.BookMaxMoves = s.BookMaxMoves;
  BookSettings.BookMinDraughts = s.BookMinDraughts;
  SetLearnProgramFolder(ProgramFolder);
  SetLearnLog([](std::string_view text) { WriteLog(text); });
  SetEdbLog([](const std::string& text) { WriteLog(text); });
}

TEngineHooks MakeEngineHooks() {
  TEngineHooks hooks;
  hooks.ReadEngine = [](TypeOfGame v, const std::string& path) {
    ApplyEngineSettings(Settings);
    std::string error, warning;
    switch (ReadEngine(path, VariantEngines[v].EvalFunc, &error, &warning)) {
      case EngineReadStatus::Bad: WriteLog(error); break;
      // The variant keeps an empty parameter set, with which the engine
      // refuses to search (EngineParamsProblem).
      case EngineReadStatus::Missing: WriteLog("no engine parameter file " + path); break;
      case EngineReadStatus::Read:
        if (!warning.empty()) WriteLog(warning);
        break;
    }
  };
  hooks.AllocateMainHash = [](int megabytes) { AllocateMainHash(megabytes); };
  hooks.LoadHashBase = [](TypeOfGame v) {
    if (IsBitboardVariant(v)) LoadHashBase(v);
  };
  hooks.PrepareVariant = [](TypeOfGame v) {
    init64masks();
    if (IsBitboardVariant(v)) {
      InitEdbKeys();
      BuildSliceTable(v);
    }
  };
  hooks.OpenBook = [](TypeOfGame, const std::string& path) {
    BookIni(path);
    if (!BookMessage.empty()) WriteLog(BookMessage);
  };
  hooks.SaveLearning = [](TypeOfGame v, const std::string& path) {
    if (IsBitboardVariant(v)) WriteLearnFile(path, false);
  };
  hooks.LearnSizeKb = [] {
    return static_cast<int>(static_cast<int64_t>(LearnHash.MaxSize()) * 32 / 1024);
  };
  return hooks;
}

}  // namespace veltra
