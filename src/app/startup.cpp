#include "app/startup.h"

#include <algorithm>

#include "app/build_info.h"
#include "app/files.h"
#include "app/log_file.h"
#include "app/program_folder.h"
#include "app/results.h"

namespace veltra {

TIniFile SettingsFile;

namespace {

template <typename Fn, typename... Args>
void call(const Fn& fn, Args&&... args) {
  if (fn) fn(std::forward<Args>(args)...);
}

void readEngineFiles(const TEngineHooks& engine) {
  for (int v = 1; v <= kVariantCount; ++v) {
    const TypeOfGame t = static_cast<TypeOfGame>(v);
    const std::string path = EngineFilePath(ProgramFolder, t, Settings.Engines[v].EngineName);
    call(engine.ReadEngine, t, FindPathIgnoringCase(path).value_or(path));
  }
}

void restoreMainWindow(TAppWindows& w, bool firstStart) {
  // The normal bounds first, so that a window manager that does not maximize
  // (or a later restore from maximized) still gives a window of that size.
  const TScreenRect r = MainWindowBounds(Settings, w.AvailableScreen(), firstStart);
  w.SetMainBounds(r.Left, r.Top, r.Width, r.Height);
  if (Settings.MainMaximized) w.MaximizeMainWindow();
  w.ApplyLayout(Settings.BoardSize);
}

}  // namespace

void LoadFigures(TAppWindows& windows, const TSettings& s) {
  const std::string* names[] = {&s.FigBKName, &s.FigBSName, &s.FigWSName, &s.FigWKName};
  for (int slot = 0; slot < 4; ++slot) {
    if (const auto path = FindPathIgnoringCase(*names[slot]); path && FileExists(*path)) {
      windows.SetPiecePicture(slot, *path);
    }
  }
}

TScreenRect MainWindowBounds(const TSettings& s, const TScreenRect& screen, bool firstStart) {
  TScreenRect r{s.MainLeft, s.MainTop, s.MainWidth, s.MainHeight};
  if (screen.Width <= 0 || screen.Height <= 0) return r;
  if (firstStart) {
    r.Width = screen.Width * 85 / 100;
    r.Height = screen.Height * 85 / 100;
    r.Left = screen.Left + (screen.Width - r.Width) / 2;
    r.Top = screen.Top + (screen.Height - r.Height) / 2;
    return r;
  }
  r.Width = std::min(r.Width, screen.Width);
  r.Height = std::min(r.Height, screen.Height);
  r.Left = std::clamp(r.Left, screen.Left, screen.Left + screen.Width - r.Width);
  r.Top = std::clamp(r.Top, screen.Top, screen.Top + screen.Height - r.Height);
  return r;
}

void InitResults(TAppWindows& windows) { windows.SetResultList(ResultList(Settings.ResType)); }

void InitVeltra(TAppWindows& w, const TEngineHooks& engine) {
  // 1. One empty game, the current one.
  w.ResetOpenGames();
  // 2. The program folder (decided before the windows, from the command line).
  if (ProgramFolder.empty() || ProgramFolder.back() != '/') ProgramFolder += '/';
  // 3. The log; a log that cannot be opened stays off without a word.
  OpenLog(ProgramFolder + kLogFileName);
  // 4. The start lines, and the version and build that started.
  WriteLog(".");
  WriteLog("Program started.");
  WriteLog(VersionLine());
  // 5. The settings file; a missing one gives every default.
  SettingsFile.LoadFromFile(ProgramFolder + kSettingsFileName);
  const bool firstStart = !SettingsFile.Find("Windows", "MainWidth");
  ReadSettings(SettingsFile, ProgramFolder, Settings);
  if (const std::string problem = SettingsFileProblem(SettingsFile); !problem.empty()) {
    WriteLog(ProgramFolder + kSettingsFileName + ": " + problem);
  }
  // 6. The mode.
  w.SetPlayingMode(Settings.PlayingMode);
  // 7. The piece pictures.
  LoadFigures(w, Settings);
  // 8. The language, and the notice some languages show.
  ReadLanguage(Settings.LanguageName);
  w.ChangeLanguage();
  if (const LanguageHint hint = LanguageHintFor(Settings.LanguageName); hint != LanguageHint::None) {
    w.ShowLanguageHint(hint);
  }
  // 9-10. Interface options, notation and result style, game panel colours.
  ApplyLibrarySettings(Settings);
  w.ShowInterfaceSettings(Settings);
  InitResults(w);
  // 11. Every variant's engine file (names already fell back when missing).
  readEngineFiles(engine);
  // 12-13. Books were read with the settings; the HTML export upload fields.
  w.ShowFtpFields(Settings.Ftp);
  // 14. Engine options.
  w.ShowEngineOptions(Settings.ThreadsCount, Settings.VeltraMemory, Settings.EDBMemory);
  // 15. Engine tables, learning base and book of the current variant; the variant.
  const TypeOfGame v = Settings.TypeOfGame;
  call(engine.AllocateMainHash, Settings.VeltraMemory);
  call(engine.LoadHashBase, v);
  call(engine.PrepareVariant, v);
  call(engine.OpenBook, v, Settings.Engines[v].Book);
  w.SetVariant(v);
  // 16. The main window's place and the board size.
  restoreMainWindow(w, firstStart);
  // 17. Fonts.
  w.SetFonts(Settings.GameFont, Settings.DatabaseFont);
  // 18. The database window's list.
  w.PrepareDatabaseWindow();
  // 19. The last database.
  w.OpenDatabase(Settings.Database);
  // 20. A new game, on the board as it was turned at the close.
  w.NewGame();
  if (Settings.BoardReversed) w.SetBoardReversed(true);
  // 21. The move sound.
  w.LoadMoveSound();
  // 22. The menu of open games.
  w.BuildGamesMenu();
}

void OnMainWindowShown(TAppWindows& windows) {
  if (!Settings.Tuning) return;
  Settings.Tuning = false;
  windows.ShowFirstRunSetup();
}

bool SaveSettings(TAppWindows& w, const TEngineHooks& engine) {
  // 1. No engine thread runs while the settings are written.
  w.StopEngine();
  // 2. An unsaved game: Cancel keeps the program running and writes nothing.
  if (w.GameModified()) {
    const SaveAnswer answer = w.AskSaveGame(Lang(117));
    if (answer == SaveAnswer::Cancel) return false;
    if (answer == SaveAnswer::Yes) w.SaveGame();
  }
  // 3. The database is closed; its name is the first key written.
  Settings.Database = w.CloseDatabase();
  SettingsFile.WriteString("Main", "Database", Settings.Database);
  // 4. Every key from the in-memory values.
  w.CollectSettings(Settings);
  if (engine.LearnSizeKb) Settings.VeltraLearn = engine.LearnSizeKb();
  WriteSettings(Settings, SettingsFile);
  // 5. The file, written whole.
  const std::string settingsPath = ProgramFolder + kSettingsFileName;
  if (!SettingsFile.SaveToFile(settingsPath)) {
    const std::string text = "Cannot write the settings file " + PathText(settingsPath) +
                             ": the settings of this session are not kept.";
    WriteLog(text);
    w.ShowError(text);
  }
  // 6. The learning data of the current variant.
  const std::string variant(VariantName(Settings.TypeOfGame));
  call(engine.SaveLearning, Settings.TypeOfGame, ProgramFolder + "Learn/Export/" + variant + ".lrn");
  // 7. The log.
  CloseLog();
  return true;
}

}  // namespace veltra
