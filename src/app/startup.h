// Start-up and close of the program.
//
// `InitVeltra` runs once after the windows exist: it opens the log, reads the
// settings file, loads the language, reads every variant's engine file,
// prepares the engine for the current variant, restores the main window and
// opens the last database. `SaveSettings` runs when the main window is asked
// to close: it stops the engine, offers to save the game, closes the
// database, writes every setting, saves the learning data and closes the log;
// its result is the permission to close.
//
// The steps that need windows are calls into `TAppWindows`, which the GUI
// implements; the steps that need the engine are the optional callbacks of
// `TEngineHooks`, which the engine plugs in. The settings file stays in
// memory from the start to the close, so keys the program does not know are
// written back unchanged.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "app/ini_file.h"
#include "app/language.h"
#include "app/settings.h"

namespace veltra {

enum class SaveAnswer { Yes, No, Cancel };

// A rectangle of the screen in pixels (the top-left corner and the size).
struct TScreenRect {
  int Left = 0, Top = 0, Width = 0, Height = 0;
  bool operator==(const TScreenRect&) const = default;
};

// What start-up and close ask of the windows.
class TAppWindows {
 public:
  virtual ~TAppWindows() = default;
  // Start-up, in the order InitVeltra calls them.
  virtual void ResetOpenGames() = 0;                       // one empty game, current game 0
  virtual void SetPlayingMode(bool play) = 0;              // Play or Analysis/view mode
  virtual void SetPiecePicture(int slot, const std::string& path) = 0;  // 0 bk, 1 bs, 2 ws, 3 wk
  virtual void ChangeLanguage() = 0;                       // current texts into every window
  virtual void ShowLanguageHint(LanguageHint hint) = 0;
  virtual void ShowInterfaceSettings(const TSettings& s) = 0;  // radio groups, check boxes, colours
  virtual void SetResultList(const std::array<std::string_view, 6>& texts) = 0;
  virtual void ShowFtpFields(const TFtpSettings& ftp) = 0;
  virtual void ShowEngineOptions(int threads, int memory, int edbMemory) = 0;
  virtual void SetVariant(TypeOfGame v) = 0;               // without keeping the game
  // The work area of the screen the main window opens on (no size: not known).
  virtual TScreenRect AvailableScreen() = 0;
  virtual void MaximizeMainWindow() = 0;               // after SetMainBounds, which stay its normal size
  virtual void SetMainBounds(int left, int top, int width, int height) = 0;
  virtual void ApplyLayout(int boardSize) = 0;
  virtual void SetFonts(const TFontSetting& game, const TFontSetting& database) = 0;
  virtual void PrepareDatabaseWindow() = 0;                // shown, list set up, hidden again
  virtual void OpenDatabase(const std::string& path) = 0;  // and refresh the database window
  virtual void NewGame() = 0;                              // plain start position
  virtual void SetBoardReversed(bool reversed) = 0;        // View / Board / "Reversed" as it was
  virtual void LoadMoveSound() = 0;
  virtual void BuildGamesMenu() = 0;
  // The first showing of the main window after a fresh settings file.
  virtual void ShowFirstRunSetup() = 0;                    // Interface, then Engine options
  // Close, in the order SaveSettings calls them.
  virtual void StopEngine() = 0;
  virtual bool GameModified() = 0;
  virtual SaveAnswer AskSaveGame(const std::string& question) = 0;  // Yes, No, Cancel
  virtual void SaveGame() = 0;                             // replace or append in the open database
  virtual std::string CloseDatabase() = 0;                 // the file name of the database closed
  // The values windows hold: mode, bounds, board size, fonts, Engine options
  // and HTML export fields.
  virtual void CollectSettings(TSettings& s) = 0;
  // A failure of the close that the user must hear of (a message box).
  virtual void ShowError(const std::string& text) = 0;
};

// The engine's part of start-up and close. Any callback may be empty.
struct TEngineHooks {
  // Reads a variant's engine parameter file (a missing file leaves the
  // variant's parameters as they are).
  std::function<void(TypeOfGame v, const std::string& path)> ReadEngine;
  std::function<void(int megabytes)> AllocateMainHash;
  std::function<void(TypeOfGame v)> LoadHashBase;     // learning base of the variant
  std::function<void(TypeOfGame v)> PrepareVariant;   // engine tables of the variant's board
  std::function<void(TypeOfGame v, const std::string& path)> OpenBook;
  std::function<void(TypeOfGame v, const std::string& path)> SaveLearning;  // Learn/Export/<variant>.lrn
  std::function<int()> LearnSizeKb;                   // for VeltraLearn
};

// The settings file as read at start-up, written back at close.
extern TIniFile SettingsFile;

// The whole start-up; ProgramFolder must be set.
void InitVeltra(TAppWindows& windows, const TEngineHooks& engine);

// The first showing of the main window: the first-run set-up when pending.
void OnMainWindowShown(TAppWindows& windows);

// The close sequence; false when the user cancelled (nothing written). A
// settings file that cannot be written is reported, and the close goes on.
bool SaveSettings(TAppWindows& windows, const TEngineHooks& engine);

// The four piece pictures whose files exist go to the windows; a missing one
// leaves the built-in picture.
void LoadFigures(TAppWindows& windows, const TSettings& s);

// Where the main window opens: the stored bounds moved and cut to lie on the
// screen; on a first start (`firstStart`: no stored bounds) 85 % of the
// screen, centred. A screen of no size leaves the stored bounds as they are.
TScreenRect MainWindowBounds(const TSettings& s, const TScreenRect& screen, bool firstStart);

// The result list of the game information dialog for the current style.
void InitResults(TAppWindows& windows);

}  // namespace veltra
