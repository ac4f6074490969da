#include "app/interface_options.h"

#include <algorithm>

#include "app/language.h"
#include "app/settings.h"

namespace veltra {

const std::vector<std::string>& TInterfaceOptions::QuickSettingsItems() {
  static const std::vector<std::string> items{"Custom", "Unified Pool", "American Pool", "Jamaican Pool"};
  return items;
}

void TInterfaceOptions::Show() {
  Notation = std::clamp(Settings.Notation, 0, 2);
  Capture = Settings.TakeChar == 0 ? 0 : 1;
  Result = Settings.ResType == 0 ? 0 : 1;
  ComposerMode = Settings.ComposerMode;
  AutoCapture = Settings.AutoCapture;
  Line3InLine = Settings.Line3InLine;
  HighlightMove = Settings.HighlightMove;
  ShowCoords = Settings.ShowCoords;
  UseItalPDN = Settings.UseItalPDN;
  ShowJamaican = Settings.ShowJamaican;
  PoolChessNotation = Settings.PoolChessNotation;
  PoolWhiteBottom = Settings.PoolWhiteBottom;
  LoadRusAsPool = Settings.LoadRusAsPool;
  Sound = Settings.Sound;
  SaveGameChanges = Settings.SaveGameChanges;
  TimeoutMessages = Settings.TimeoutMessages;
  OpenAfterExport = Settings.OpenAfterExport;
  UserName = Settings.UserName;
  QuickSettings = kCustom;
  Languages = ListLanguages();
  const auto it = std::find(Languages.begin(), Languages.end(), Settings.LanguageName);
  Language = it == Languages.end() ? -1 : static_cast<int>(it - Languages.begin());
}

// The settings reach the libraries; the game window draws what changed.
void TInterfaceOptions::changed(uint32_t tree, uint8_t repaint) {
  ApplyLibrarySettings(Settings);
  if (tree != 0) window_.RequestTree(tree);
  if (repaint > window_.RepaintRequest.load()) window_.RepaintRequest = repaint;
}

void TInterfaceOptions::SetNotation(int item) {
  if (item < 0 || item > 2) return;
  Notation = Settings.Notation = item;
  changed(TGameWindow::kTreeBuild | TGameWindow::kTreeShow, 0);
}

void TInterfaceOptions::SetCapture(int item) {
  if (item < 0 || item > 1) return;
  Capture = Settings.TakeChar = item;
  changed(TGameWindow::kTreeBuild | TGameWindow::kTreeShow, 0);
}

void TInterfaceOptions::SetResult(int item) {
  if (item < 0 || item > 1) return;
  Result = Settings.ResType = item;
  if (ResultStyleChanged) ResultStyleChanged();
  changed(TGameWindow::kTreeBuild | TGameWindow::kTreeShow, 0);
}

void TInterfaceOptions::SetHighlightMove(bool on) {
  HighlightMove = Settings.HighlightMove = on;
  changed(0, 1);
}

void TInterfaceOptions::SetShowCoords(bool on) {
  ShowCoords = Settings.ShowCoords = on;
  changed(0, 1);
}

void TInterfaceOptions::SetShowJamaican(bool on) {
  ShowJamaican = Settings.ShowJamaican = on;
  changed(0, 2);
}

void TInterfaceOptions::SetPoolWhiteBottom(bool on) {
  PoolWhiteBottom = Settings.PoolWhiteBottom = on;
  changed(0, 2);
}

void TInterfaceOptions::SetPoolChessNotation(bool on) {
  PoolChessNotation = Settings.PoolChessNotation = on;
  changed(TGameWindow::kTreeBuild | TGameWindow::kTreeShow, 2);
}

void TInterfaceOptions::SetLine3InLine(bool on) {
  Line3InLine = Settings.Line3InLine = on;
  changed(TGameWindow::kTreeBuild | TGameWindow::kTreeShow, 0);
}

void TInterfaceOptions::SetComposerMode(bool on) {
  ComposerMode = Settings.ComposerMode = on;
  changed(TGameWindow::kTreeBuild | TGameWindow::kTreeShow, 0);
}

void TInterfaceOptions::SetLoadRusAsPool(bool on) {
  LoadRusAsPool = Settings.LoadRusAsPool = on;
  changed(0, 0);
}

void TInterfaceOptions::SetUserName(const std::string& name) { UserName = Settings.UserName = name; }

std::string SwitchLanguage(const std::string& name) {
  ResetLanguage();
  if (!ReadLanguage(name)) {
    ReadLanguage(Settings.LanguageName);
    return "The language file cannot be read: Languages/" + name + ".txt";
  }
  Settings.LanguageName = name;
  return std::string();
}

std::string TInterfaceOptions::ChooseLanguage(int index) {
  if (index < 0 || index >= static_cast<int>(Languages.size())) return std::string();
  const std::string& name = Languages[index];
  if (std::string error = SwitchLanguage(name); !error.empty()) return error;
  Language = index;
  if (LanguageChanged) LanguageChanged();
  window_.LanguageChanged();
  changed(TGameWindow::kTreeBuild | TGameWindow::kTreeShow | TGameWindow::kTreeHeader, 0);
  return std::string();
}

void TInterfaceOptions::ChooseQuickSettings(int item) {
  QuickSettings = item;
  switch (item) {
    case kUnifiedPool:
      SetPoolChessNotation(true);
      SetPoolWhiteBottom(true);
      SetShowJamaican(false);
      break;
    case kAmericanPool:
      SetPoolChessNotation(false);
      SetPoolWhiteBottom(false);
      SetShowJamaican(false);
      break;
    case kJamaicanPool:
      SetPoolChessNotation(false);
      SetPoolWhiteBottom(false);
      SetShowJamaican(true);
      break;
    default: break;  // "Custom"
  }
}

void TInterfaceOptions::Ok() {
  Settings.UseItalPDN = UseItalPDN;
  Settings.AutoCapture = AutoCapture;
  Settings.SaveGameChanges = SaveGameChanges;
  Settings.TimeoutMessages = TimeoutMessages;
  Settings.OpenAfterExport = OpenAfterExport;
  Settings.Sound = Sound;
  ApplyLibrarySettings(Settings);
}

}  // namespace veltra
