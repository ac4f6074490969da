#include "app/engine_setup.h"

#include <gtest/gtest.h>

#include "app/program_folder.h"
#include "engine/engine_file.h"
#include "engine/search/learn.h"
#include "engine/search/search.h"
#include "temp_folder.h"

namespace veltra {
namespace {

using testing::TempFolder;

TEST(EngineSetup, HooksReadEngineFilesIntoTheVariantsParameters) {
  TempFolder folder;
  ProgramFolder = folder.dir();
  folder.write("EvalFunc/Russian/Strong.eng", "Strong one\r\n.100 100 100 100\r\n.250 250 250 250\r\n");
  Settings = DefaultSettings(folder.dir());
  Settings.Engines[kRussian].EngineName = "Strong.eng";
  Settings.Engines[kFrisian].Engine = 1;
  Settings.ThreadsCount = 3;
  Settings.ClassicSearch = true;
  Settings.Learning = false;
  const TEngineHooks hooks = MakeEngineHooks();
  hooks.ReadEngine(kRussian, folder.dir() + "EvalFunc/Russian/Strong.eng");
  EXPECT_EQ(VariantEngines[kRussian].EvalFunc.Name, "Strong one");
  EXPECT_EQ(VariantEngines[kRussian].EvalFunc.Param[2][1], 250);
  EXPECT_EQ(VariantEngines[kRussian].EngineName, "Strong.eng");
  // A missing file leaves the parameters as they were.
  hooks.ReadEngine(kRussian, folder.dir() + "EvalFunc/Russian/Missing.eng");
  EXPECT_EQ(VariantEngines[kRussian].EvalFunc.Name, "Strong one");
  // Settings the search reads; Frisian has only the mailbox engine.
  EXPECT_EQ(SearchSettings.ThreadsCount, 3);
  EXPECT_TRUE(SearchSettings.Classic);
  EXPECT_FALSE(SearchSettings.Learning);
  EXPECT_EQ(VariantEngines[kFrisian].Engine, 0);
  EXPECT_EQ(LearnProgramFolder(), folder.dir());
}

TEST(EngineSetup, LearningBaseIsLoadedAndSaved) {
  TempFolder folder;
  ProgramFolder = folder.dir();
  Settings = DefaultSettings(folder.dir());
  ApplyEngineSettings(Settings);
  const TEngineHooks hooks = MakeEngineHooks();
  hooks.PrepareVariant(kRussian);
  hooks.LoadHashBase(kRussian);
  EXPECT_GE(hooks.LearnSizeKb(), 1024);
  hooks.SaveLearning(kRussian, LearnExportPath(kRussian));
  EXPECT_TRUE(std::filesystem::exists(LearnExportPath(kRussian)));
}

}  // namespace
}  // namespace veltra
