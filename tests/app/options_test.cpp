// The option dialogs' logic: what changes at once, what OK takes, and the
// fields OK refuses.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/engine_options.h"
#include "app/interface_options.h"
#include "app/language.h"
#include "app/program_folder.h"
#include "app/settings.h"
#include "engine/engine_file.h"
#include "game_window_fakes.h"
#include "rules/notation.h"
#include "temp_folder.h"

namespace veltra {
namespace {

using testing::FakeServices;
using testing::FakeView;
using testing::TempFolder;

std::string shippedFile(const std::string& relative) {
  std::ifstream in(std::string(VELTRA_DATA_DIR) + relative, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The program's settings and engine records on a folder of the test's own,
// restored afterwards.
class OptionsTest : public ::testing::Test {
 protected:
  OptionsTest() : savedSettings_(Settings), savedFolder_(ProgramFolder), savedEngines_(VariantEngines) {
    ResetLanguage();
    ProgramFolder = folder.dir();
    Settings = DefaultSettings(ProgramFolder);
    ApplyLibrarySettings(Settings);
  }
  ~OptionsTest() override {
    Settings = savedSettings_;
    ProgramFolder = savedFolder_;
    VariantEngines = savedEngines_;
    ResetLanguage();
    ApplyLibrarySettings(Settings);
  }

  TempFolder folder;

 private:
  TSettings savedSettings_;
  std::string savedFolder_;
  std::array<TEngineParams, kVariantCount + 1> savedEngines_;
};

// An engine options model whose hash and endgame databases are recorded.
struct EngineOptionsModel : TEngineOptions {
  std::vector<int> allocated;
  int edbResets = 0;
  int bookChanges = 0;
  EngineOptionsModel() {
    PhysicalMemory = 4096ull << 20;
    AllocateHash = [this](int mb) {
      allocated.push_back(mb);
      return true;
    };
    ResetEdb = [this] { ++edbResets; };
    BookChanged = [this] { ++bookChanges; };
  }
};

TEST_F(OptionsTest, EngineOptionsOkTakesTheGlobalFieldsAndRefusesWhatCannotBeUsed) {
  EngineOptionsModel m;
  m.Show();
  EXPECT_EQ(m.HashMax, 2048);  // half of 4,096 MB
  EXPECT_EQ(m.Hash, 128);
  m.Threads = 8;
  m.Classic = true;
  m.Ponder = true;
  m.BookLevel = 0;
  m.MaxMoves = 20;
  m.MinDraughts = 10;
  m.Replace = true;
  m.Edb = 300;
  std::string message;
  const struct {
    int hash;
    std::string edFolder;
    bool taken;
  } cases[] = {
      {2049, "", false},
      {0, "", false},
      {1024, folder.dir() + "NoSuchFolder", false},
      {2048, folder.dir(), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hash);
    m.Hash = c.hash;
    m.EdFolder = c.edFolder;
    EXPECT_EQ(m.Ok(message), c.taken) << message;
    EXPECT_EQ(message.empty(), c.taken) << message;
    EXPECT_EQ(Settings.VeltraMemory, c.taken ? c.hash : 128);
    EXPECT_EQ(Settings.BookLevel, c.taken ? 0 : 2);
    EXPECT_EQ(m.allocated.size(), c.taken ? 1u : 0u);
    EXPECT_EQ(m.edbResets, c.taken ? 1 : 0);
  }
  EXPECT_EQ(Settings.ThreadsCount, 8);
  EXPECT_TRUE(Settings.ClassicSearch);
  EXPECT_TRUE(Settings.Ponder);
  EXPECT_EQ(Settings.EDPath, folder.dir());
  EXPECT_EQ(Settings.BookMaxMoves, 20);
  EXPECT_EQ(Settings.BookMinDraughts, 10);
  EXPECT_TRUE(Settings.HashReplace);
  EXPECT_EQ(Settings.EDBMemory, 300);
  EXPECT_EQ(m.allocated, std::vector<int>{2048});
}

TEST_F(OptionsTest, EngineOptionsPerVariantControls) {
  folder.write("EvalFunc/Russian/Russian.eng", shippedFile("EvalFunc/Russian/Russian.eng"));
  folder.write("EvalFunc/Russian/Broken.eng", "Broken\n.1 2 x 4\n");
  folder.write("EvalFunc/Russian/Empty.eng", "Empty\n");
  folder.write("EvalFunc/Russian/.hidden", "");
  Settings.Engines[kRussian].EngineName = "Gone.eng";
  VariantEngines[kRussian].EvalFunc = TEvalFuncNew();
  VariantEngines[kRussian].EvalFunc.Name = "kept";
  EngineOptionsModel m;
  m.Show();
  EXPECT_EQ(m.Variant, kRussian);
  EXPECT_EQ(m.Generations.size(), 2u);
  EXPECT_EQ(m.EngineFiles, (std::vector<std::string>{"Broken.eng", "Empty.eng", "Russian.eng"}));
  EXPECT_EQ(m.EngineFile, -1);  // the configured file is not there

  // A file that does not read, or holds no parameters: a message, and the
  // variant keeps its set.
  for (int bad : {0, 1}) {
    EXPECT_FALSE(m.ChooseEngineFile(bad).empty()) << bad;
    EXPECT_EQ(m.EngineFile, -1);
    EXPECT_EQ(Settings.Engines[kRussian].EngineName, "Gone.eng");
    EXPECT_EQ(VariantEngines[kRussian].EvalFunc.Name, "kept");
  }
  EXPECT_EQ(m.ChooseEngineFile(2), "");
  EXPECT_EQ(Settings.Engines[kRussian].EngineName, "Russian.eng");
  EXPECT_NE(VariantEngines[kRussian].EvalFunc.Name, "kept");

  m.ChooseGeneration(0);
  EXPECT_EQ(VariantEngines[kRussian].Engine, 0);
  m.SetUseBook(true);
  EXPECT_TRUE(m.BookLevelEnabled);
  EXPECT_TRUE(VariantEngines[kRussian].UseBook);
  EXPECT_FALSE(m.SetBook(folder.dir() + "Books/None.cbk").empty());
  EXPECT_EQ(m.bookChanges, 1);
  EXPECT_EQ(Settings.Engines[kRussian].Book, folder.dir() + "Books/None.cbk");

  // Frisian and Canadian offer only the mailbox engine.
  for (TypeOfGame v : {kFrisian, kCanadian, kThai}) {
    m.SelectVariant(v - 1);
    EXPECT_EQ(m.Generations.size(), v == kThai ? 2u : 1u) << v;
    EXPECT_EQ(m.Generations[0], "Veltra Moranthe 2.11");
    EXPECT_TRUE(m.EngineFiles.empty());
  }
  m.SetLearning(false);
  EXPECT_FALSE(Settings.Learning);
}

class InterfaceOptionsTest : public OptionsTest {
 protected:
  InterfaceOptionsTest() : window(view, services) {}
  FakeView view;
  FakeServices services;
  TGameWindow window;
};

TEST_F(InterfaceOptionsTest, QuickSettingsTickTheThreePoolBoxes) {
  const struct {
    int item;
    bool chess, whiteBottom, jamaican;
  } cases[] = {
      {TInterfaceOptions::kUnifiedPool, true, true, false},
      {TInterfaceOptions::kJamaicanPool, false, false, true},
      {TInterfaceOptions::kCustom, false, false, true},  // changes nothing
      {TInterfaceOptions::kAmericanPool, false, false, false},
  };
  TInterfaceOptions m(window);
  m.Show();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    window.RepaintRequest = 0;
    m.ChooseQuickSettings(c.item);
    EXPECT_EQ(Settings.PoolChessNotation, c.chess);
    EXPECT_EQ(Settings.PoolWhiteBottom, c.whiteBottom);
    EXPECT_EQ(Settings.ShowJamaican, c.jamaican);
    EXPECT_EQ(m.ShowJamaican, c.jamaican);
    EXPECT_EQ(PoolChessNotation, c.chess);
    EXPECT_EQ(window.RepaintRequest.load(), c.item == TInterfaceOptions::kCustom ? 0 : 2);
  }
}

TEST_F(InterfaceOptionsTest, ChangesApplyAtOnceButOkTakesFiveBoxes) {
  TInterfaceOptions m(window);
  m.Show();
  window.TreeRequest = 0;
  m.SetNotation(1);
  EXPECT_EQ(NotationSettings.Notation, 1);
  EXPECT_NE(window.TreeRequest.load() & TGameWindow::kTreeBuild, 0u);
  m.SetCapture(0);
  EXPECT_EQ(NotationSettings.TakeChar, ":");
  window.RepaintRequest = 0;
  m.SetShowCoords(true);
  EXPECT_TRUE(Settings.ShowCoords);
  EXPECT_EQ(window.RepaintRequest.load(), 1);  // not a full redraw
  m.SetUserName("Ann");
  EXPECT_EQ(Settings.UserName, "Ann");

  m.Sound = true;
  m.AutoCapture = false;
  m.TimeoutMessages = false;
  EXPECT_FALSE(Settings.Sound);
  EXPECT_TRUE(Settings.AutoCapture);
  m.Ok();
  EXPECT_TRUE(Settings.Sound);
  EXPECT_FALSE(Settings.AutoCapture);
  EXPECT_FALSE(Settings.TimeoutMessages);
}

TEST_F(InterfaceOptionsTest, LanguageListAndChoice) {
  folder.write("Languages/Russian.txt", shippedFile("Languages/Russian.txt"));
  folder.write("Languages/English.txt", shippedFile("Languages/English.txt"));
  folder.write("Languages/.hidden.txt", "");
  folder.write("Languages/Notes.doc", "");
  int changes = 0;
  TInterfaceOptions m(window);
  m.LanguageChanged = [&] { ++changes; };
  m.Show();
  ASSERT_EQ(m.Languages, (std::vector<std::string>{"English", "Russian"}));
  EXPECT_EQ(m.Language, 0);
  EXPECT_EQ(m.ChooseLanguage(1), "");
  EXPECT_EQ(Settings.LanguageName, "Russian");
  EXPECT_NE(Lang(44), "STOP!");
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(m.ChooseLanguage(0), "");
  EXPECT_EQ(Lang(44), "STOP!");
}

}  // namespace
}  // namespace veltra
