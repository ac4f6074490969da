// The "Interface" dialog's logic (`TInterfaceForm`): notation, capture sign,
// result style, the board's look, the game panel's layout, Pool's board and
// notation, the user's name and the language.
//
// Most controls change their setting at once and ask the game window for a
// new board or game panel; six check boxes ("Sound", "Use Italian Tags in
// PDN", "Auto capture", "Ask to save game changes", "Timeout messages",
// "Open files after export") are taken by OK. The Qt dialog only shows the fields and forwards changes.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/game_window.h"

namespace veltra {

// The language `name` (Languages/<name>.txt) in place of the current one,
// from the built-in texts up, so that no text of the previous language
// stays behind; it becomes the setting LanguageName. "" when loaded, else a
// message, and the previous language stays. Both ways of choosing a
// language (the Interface dialog, View / Language) come here.
std::string SwitchLanguage(const std::string& name);

class TInterfaceOptions {
 public:
  // Items of "Quick settings:".
  enum { kCustom = 0, kUnifiedPool = 1, kAmericanPool = 2, kJamaicanPool = 3 };
  static const std::vector<std::string>& QuickSettingsItems();

  // ---- Page "General" ----
  int Notation = 0;  // "Full (c3-d4; 04-08)", "Short (cd4; 4-8)", "Extra Short (d4, 8)"
  int Capture = 1;   // ":", "x"
  int Result = 1;    // "1-0; 1/2-1/2", "2-0; 1-1"
  bool HighlightMove = true;
  bool ShowCoords = false;
  bool Line3InLine = true;
  bool ComposerMode = false;
  bool Motion3D = false;  // "3D Draughts Motion": no effect
  std::string UserName;   // 8-bit text
  std::vector<std::string> Languages;  // Languages/*.txt without the extension, sorted
  int Language = -1;                   // the selected one, -1 none
  // Taken by OK.
  bool Sound = false;
  bool UseItalPDN = false;
  bool AutoCapture = true;
  bool SaveGameChanges = true;
  bool TimeoutMessages = true;
  bool OpenAfterExport = false;  // "Open files after export"
  // ---- Page "American Pool" ----
  bool LoadRusAsPool = false;      // "Always load Russian games as Pool"
  bool ShowJamaican = false;       // "Board: Flipped (Jamaican style)"
  bool PoolChessNotation = false;  // "Notation: Chess"
  bool PoolWhiteBottom = false;    // "Board: White bottom"
  int QuickSettings = kCustom;

  // Every window takes the current language texts (ChangeLanguage).
  std::function<void()> LanguageChanged;
  // The game information dialog's result list follows the style (InitResults).
  std::function<void()> ResultStyleChanged;

  explicit TInterfaceOptions(TGameWindow& window) : window_(window) {}

  // The dialog is shown: every control from the settings.
  void Show();
  // Changes applied at once.
  void SetNotation(int item);
  void SetCapture(int item);
  void SetResult(int item);
  void SetHighlightMove(bool on);
  void SetShowCoords(bool on);
  void SetShowJamaican(bool on);
  void SetPoolWhiteBottom(bool on);
  void SetPoolChessNotation(bool on);
  void SetLine3InLine(bool on);
  void SetComposerMode(bool on);
  void SetLoadRusAsPool(bool on);
  void SetUserName(const std::string& name);
  // A language chosen in the list; "" when loaded, else a message (the
  // texts shown stay as they were).
  std::string ChooseLanguage(int index);
  // "Quick settings:": ticks and clears the three Pool board and notation
  // boxes, whose own changes then apply.
  void ChooseQuickSettings(int item);
  // OK: the five check boxes taken by it.
  void Ok();

 private:
  void changed(uint32_t tree, uint8_t repaint);

  TGameWindow& window_;
};

}  // namespace veltra
