#include "app/startup.h"

#include <gtest/gtest.h>

#include "app/build_info.h"
#include "app/log_file.h"
#include "app/program_folder.h"
#include "temp_folder.h"

namespace veltra {
namespace {

using testing::TempFolder;

// Records every call the start-up and the close make into the windows.
class RecordingWindows : public TAppWindows {
 public:
  std::vector<std::string> calls;
  bool modified = false;
  SaveAnswer answer = SaveAnswer::No;
  std::string database;
  TScreenRect screen{0, 0, 1600, 1000};

  void ResetOpenGames() override { calls.push_back("ResetOpenGames"); }
  void SetPlayingMode(bool play) override { calls.push_back(play ? "PlayMode" : "AnalysisMode"); }
  void SetPiecePicture(int slot, const std::string& path) override {
    calls.push_back("Picture " + std::to_string(slot) + " " + path.substr(path.rfind('/') + 1));
  }
  void ChangeLanguage() override { calls.push_back("ChangeLanguage " + Lang(1)); }
  void ShowLanguageHint(LanguageHint hint) override {
    calls.push_back(hint == LanguageHint::Italian ? "ItalianHint" : "PortugueseHint");
  }
  void ShowInterfaceSettings(const TSettings&) override { calls.push_back("ShowInterfaceSettings"); }
  void SetResultList(const std::array<std::string_view, 6>& texts) override {
    calls.push_back("Results " + std::string(texts[1]));
  }
  void ShowFtpFields(const TFtpSettings& ftp) override { calls.push_back("Ftp " + ftp.Pass); }
  void ShowEngineOptions(int threads, int memory, int edb) override {
    calls.push_back("EngineOptions " + std::to_string(threads) + " " + std::to_string(memory) + " " +
                    std::to_string(edb));
  }
  void SetVariant(TypeOfGame v) override { calls.push_back("SetVariant " + std::to_string(v)); }
  TScreenRect AvailableScreen() override { return screen; }
  void MaximizeMainWindow() override { calls.push_back("Maximize"); }
  void SetMainBounds(int l, int t, int w, int h) override {
    calls.push_back("Bounds " + std::to_string(l) + " " + std::to_string(t) + " " + std::to_string(w) + " " +
                    std::to_string(h));
  }
  void ApplyLayout(int boardSize) override { calls.push_back("ApplyLayout " + std::to_string(boardSize)); }
  void SetFonts(const TFontSetting&, const TFontSetting&) override { calls.push_back("SetFonts"); }
  void PrepareDatabaseWindow() override { calls.push_back("PrepareDatabaseWindow"); }
  void OpenDatabase(const std::string& path) override {
    calls.push_back("OpenDatabase " + path);
    database = path;
  }
  void NewGame() override { calls.push_back("NewGame"); }
  void SetBoardReversed(bool reversed) override { calls.push_back(reversed ? "Reversed" : "NotReversed"); }
  void LoadMoveSound() override { calls.push_back("LoadMoveSound"); }
  void BuildGamesMenu() override { calls.push_back("BuildGamesMenu"); }
  void ShowFirstRunSetup() override { calls.push_back("FirstRunSetup"); }
  void StopEngine() override { calls.push_back("StopEngine"); }
  bool GameModified() override { return modified; }
  SaveAnswer AskSaveGame(const std::string& question) override {
    calls.push_back("Ask " + question);
    return answer;
  }
  void SaveGame() override { calls.push_back("SaveGame"); }
  std::string CloseDatabase() override {
    calls.push_back("CloseDatabase");
    return database;
  }
  void CollectSettings(TSettings&) override { calls.push_back("CollectSettings"); }
  void ShowError(const std::string& text) override { calls.push_back("Error " + text); }
};

// Records the engine's part.
struct RecordingEngine {
  std::vector<std::string> calls;
  TEngineHooks hooks() {
    TEngineHooks h;
    h.ReadEngine = [this](TypeOfGame v, const std::string& path) {
      calls.push_back("ReadEngine " + std::to_string(v) + " " + path.substr(path.find("EvalFunc")));
    };
    h.AllocateMainHash = [this](int mb) { calls.push_back("AllocateMainHash " + std::to_string(mb)); };
    h.LoadHashBase = [this](TypeOfGame v) { calls.push_back("LoadHashBase " + std::to_string(v)); };
    h.PrepareVariant = [this](TypeOfGame v) { calls.push_back("PrepareVariant " + std::to_string(v)); };
    h.OpenBook = [this](TypeOfGame, const std::string& path) {
      calls.push_back("OpenBook " + path.substr(path.find("Books")));
    };
    h.SaveLearning = [this](TypeOfGame, const std::string& path) {
      calls.push_back("SaveLearning " + path.substr(path.find("Learn")));
    };
    h.LearnSizeKb = [] { return 2048; };
    return h;
  }
};

std::string fixedClock() { return "2026-12-12 10:00:00"; }

class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = ProgramFolder;
    ProgramFolder = dir_.dir();
    ResetLanguage();
    SetLogClockForTest(fixedClock);
  }
  void TearDown() override {
    CloseLog();
    SetLogClockForTest(nullptr);
    ProgramFolder = saved_;
    Settings = TSettings();
    ResetLanguage();
  }
  // One start and one close; the windows' calls.
  std::vector<std::string> run(RecordingWindows& w) {
    InitVeltra(w, engine_hooks_);
    OnMainWindowShown(w);
    EXPECT_TRUE(SaveSettings(w, engine_hooks_));
    return w.calls;
  }
  TempFolder dir_;
  std::string saved_;
  RecordingEngine engine_;
  TEngineHooks engine_hooks_ = engine_.hooks();
};

TEST_F(StartupTest, FirstRunOnAnEmptyFolder) {
  RecordingWindows w;
  const std::vector<std::string> calls = run(w);
  const std::vector<std::string> expected = {
      "ResetOpenGames", "AnalysisMode", "ChangeLanguage Game", "ShowInterfaceSettings", "Results 2-0", "Ftp ",
      "EngineOptions 1 128 600", "SetVariant 1", "Bounds 120 75 1360 850", "Maximize",
      "ApplyLayout 10000", "SetFonts", "PrepareDatabaseWindow",
      "OpenDatabase ", "NewGame", "LoadMoveSound", "BuildGamesMenu", "FirstRunSetup",
      "StopEngine", "CloseDatabase", "CollectSettings"};
  EXPECT_EQ(calls, expected);
  ASSERT_EQ(engine_.calls.size(), 17u);
  EXPECT_EQ(engine_.calls[0], "ReadEngine 1 EvalFunc/Russian/Russian.eng");
  EXPECT_EQ(engine_.calls[9], "ReadEngine 10 EvalFunc/Spantsiretti/Spantsiretti.eng");
  EXPECT_EQ(std::vector<std::string>(engine_.calls.begin() + 12, engine_.calls.end()),
            (std::vector<std::string>{"AllocateMainHash 128", "LoadHashBase 1", "PrepareVariant 1",
                                      "OpenBook Books/Russian.cbk", "SaveLearning Learn/Export/Russian.lrn"}));
  EXPECT_EQ(dir_.read("dudado36.log"), "[2026-12-12 10:00:00] .\n[2026-12-12 10:00:00] Program started.\n"
                                       "[2026-12-12 10:00:00] " + VersionLine() + "\n");
  EXPECT_FALSE(LogIsOpen());

  const std::string file = dir_.read("dudado36.ini");
  ASSERT_GT(file.size(), 2u);
  EXPECT_EQ(file.substr(0, 2), "\xFF\xFE");
  TIniFile ini;
  ini.LoadFromBytes(file);
  EXPECT_EQ(ini.ReadString("Main", "Tuning", ""), "0");  // the first-run set-up was shown
  EXPECT_EQ(ini.ReadString("Engines", "VeltraLearn", ""), "2048");
  EXPECT_EQ(ini.ReadString("Engines", "ThaiEngine", ""), "Thai.eng");
  EXPECT_EQ(ini.ReadString("Windows", "MainMaximized", ""), "1");
  EXPECT_EQ(ini.ReadString("FTP", "WebFolder", "missing"), "");
}

TEST_F(StartupTest, SecondRunWritesTheSameFileByteForByte) {
  RecordingWindows first;
  run(first);
  const std::string once = dir_.read("dudado36.ini");
  RecordingWindows second;
  const std::vector<std::string> calls = run(second);
  EXPECT_EQ(dir_.read("dudado36.ini"), once);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "FirstRunSetup"), 0);
  const std::string start = "[2026-12-12 10:00:00] .\n[2026-12-12 10:00:00] Program started.\n"
                            "[2026-12-12 10:00:00] " + VersionLine() + "\n";
  EXPECT_EQ(dir_.read("dudado36.log"), start + start);
}

TEST_F(StartupTest, SettingsFromAnEarlierRunAreUsed) {
  TIniFile ini;
  ini.LoadFromBytes(
      "[Main]\nplayingmode=1\nTypeOfGame=6\nLanguageName=Italiano\nFigWSName=Pics\\mine\\ws.bmp\n"
      "Database=/db/main.vmd\nSomeday=kept\n[Windows]\nMainMaximized=0\nMainLeft=5\nMainTop=6\n"
      "MainWidth=700\nMainHeight=500\n[Main]\nBoardSize=480\nBoardReversed=1\n[FTP]\nPass=secret\n");
  ini.SaveToFile(dir_.dir() + "dudado36.ini");
  dir_.write("Languages/Italiano.txt", "[1] \"Partita\"\n");
  dir_.write("Pics/mine/ws.bmp", "BM");
  ini.WriteString("Main", "FigWSName", dir_.dir() + "Pics\\mine\\ws.bmp");
  ini.SaveToFile(dir_.dir() + "dudado36.ini");
  RecordingWindows w;
  InitVeltra(w, engine_hooks_);
  const std::vector<std::string> expectedStart = {"ResetOpenGames", "PlayMode", "Picture 2 ws.bmp",
                                                  "ChangeLanguage Partita", "ItalianHint"};
  EXPECT_EQ(std::vector<std::string>(w.calls.begin(), w.calls.begin() + 5), expectedStart);
  EXPECT_NE(std::find(w.calls.begin(), w.calls.end(), "Ftp secret"), w.calls.end());
  EXPECT_NE(std::find(w.calls.begin(), w.calls.end(), "SetVariant 6"), w.calls.end());
  const auto bounds = std::find(w.calls.begin(), w.calls.end(), "Bounds 5 6 700 500");
  ASSERT_NE(bounds, w.calls.end());
  EXPECT_EQ(*(bounds + 1), "ApplyLayout 480");
  const auto newGame = std::find(w.calls.begin(), w.calls.end(), "NewGame");
  ASSERT_NE(newGame, w.calls.end());
  EXPECT_EQ(*(newGame + 1), "Reversed");  // the new game keeps the board as it was turned
  EXPECT_EQ(w.database, "/db/main.vmd");
  EXPECT_EQ(engine_.calls[12], "AllocateMainHash 128");
  EXPECT_EQ(engine_.calls[13], "LoadHashBase 6");

  ASSERT_TRUE(SaveSettings(w, engine_hooks_));
  TIniFile back;
  back.LoadFromFile(dir_.dir() + "dudado36.ini");
  EXPECT_EQ(back.ReadString("Main", "Someday", ""), "kept");
  EXPECT_EQ(back.ReadString("Main", "PlayingMode", ""), "1");
  EXPECT_EQ(back.ReadString("FTP", "Pass", ""), "secret");
  EXPECT_EQ(back.ReadString("Main", "Database", ""), "/db/main.vmd");
  EXPECT_EQ(back.ReadString("Main", "FigWSName", ""), dir_.dir() + "Pics/mine/ws.bmp");
}

// Stored bounds are moved and cut to lie on the screen; a first start takes
// a good part of it.
TEST_F(StartupTest, MainWindowOpensOnTheScreen) {
  const TScreenRect screen{0, 24, 1280, 776};
  const struct {
    TScreenRect stored;
    bool first;
    TScreenRect expected;
  } cases[] = {
      {{100, 100, 1000, 600}, false, {100, 100, 1000, 600}},
      {{3000, 2000, 1400, 900}, false, {0, 24, 1280, 776}},  // off the screen and larger than it
      {{-50, 0, 800, 500}, false, {0, 24, 800, 500}},
      {{900, 500, 800, 500}, false, {480, 300, 800, 500}},
      {{215, 109, 645, 444}, true, {96, 82, 1088, 659}},
  };
  for (const auto& c : cases) {
    TSettings s;
    s.MainLeft = c.stored.Left;
    s.MainTop = c.stored.Top;
    s.MainWidth = c.stored.Width;
    s.MainHeight = c.stored.Height;
    EXPECT_EQ(MainWindowBounds(s, screen, c.first), c.expected) << c.stored.Left << " " << c.stored.Width;
    EXPECT_EQ(MainWindowBounds(s, TScreenRect{}, false), c.stored);  // no screen known
  }
}

TEST_F(StartupTest, UnsavedGameQuestion) {
  const struct {
    SaveAnswer answer;
    bool closes;
    bool saves;
  } cases[] = {{SaveAnswer::Yes, true, true}, {SaveAnswer::No, true, false}, {SaveAnswer::Cancel, false, false}};
  for (const auto& c : cases) {
    std::filesystem::remove(dir_.dir() + "dudado36.ini");
    RecordingWindows w;
    InitVeltra(w, engine_hooks_);
    w.calls.clear();
    w.modified = true;
    w.answer = c.answer;
    EXPECT_EQ(SaveSettings(w, engine_hooks_), c.closes);
    EXPECT_EQ(w.calls[1], "Ask Game not saved. Save?");
    EXPECT_EQ(std::count(w.calls.begin(), w.calls.end(), "SaveGame"), c.saves ? 1 : 0);
    EXPECT_EQ(std::filesystem::exists(dir_.dir() + "dudado36.ini"), c.closes);
    EXPECT_EQ(LogIsOpen(), !c.closes);  // a refused close keeps the program, and its log, running
    CloseLog();
  }
}

TEST_F(StartupTest, AMissingProgramFolderStopsNothing) {
  ProgramFolder = dir_.dir() + "not/there/";
  RecordingWindows w;
  InitVeltra(w, engine_hooks_);
  EXPECT_FALSE(LogIsOpen());
  EXPECT_EQ(w.calls.back(), "BuildGamesMenu");
  w.calls.clear();
  // The file cannot be written: the user hears of it, and the close goes on.
  EXPECT_TRUE(SaveSettings(w, engine_hooks_));
  const std::string error = "Error Cannot write the settings file " + ProgramFolder +
                            "dudado36.ini: the settings of this session are not kept.";
  EXPECT_EQ(std::count(w.calls.begin(), w.calls.end(), error), 1);
}

TEST_F(StartupTest, UnreadableSettingsFileStartsWithDefaults) {
  dir_.write("dudado36.ini", std::string("\xFF\xFE\x00\xD8[\0M", 6) + std::string(1001, '\xC3'));
  RecordingWindows w;
  InitVeltra(w, engine_hooks_);
  EXPECT_EQ(Settings.TypeOfGame, kRussian);
  EXPECT_TRUE(Settings.Tuning);
}

}  // namespace
}  // namespace veltra
