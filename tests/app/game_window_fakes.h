// Recording fakes of the desktop services and of the main window's view, for
// tests of the game window without a display.
#pragma once

#include <array>
#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/game_window.h"

namespace veltra::testing {

class FakeServices : public TUiServices {
 public:
  // Every message box and question, as "info: text", "error: text",
  // "yesno: text", "yesnocancel: text".
  std::vector<std::string> shown;
  std::deque<bool> yesNoAnswers;  // answers in order; Yes when none is left
  TAnswer yesNoCancelAnswer = TAnswer::No;
  std::string clipboard;
  std::vector<std::string> opened;
  std::vector<std::string> statuses;  // status bar notes
  int sounds = 0;
  int64_t now = 0;
  std::function<void()> onMessageBox;  // runs inside every message box (a nested event loop)

  void ShowInformation(const std::string& text) override { box("info: " + text); }
  void ShowError(const std::string& text) override { box("error: " + text); }
  bool AskYesNo(const std::string& text) override {
    box("yesno: " + text);
    if (yesNoAnswers.empty()) return true;
    const bool answer = yesNoAnswers.front();
    yesNoAnswers.pop_front();
    return answer;
  }
  TAnswer AskYesNoCancel(const std::string& text) override {
    box("yesnocancel: " + text);
    return yesNoCancelAnswer;
  }
  std::string ClipboardText() override { return clipboard; }
  void SetClipboardText(const std::string& text) override { clipboard = text; }
  bool OpenWithDefaultProgram(const std::string& path) override {
    opened.push_back(path);
    return true;
  }
  void ShowStatus(const std::string& text) override { statuses.push_back(text); }
  void PlayMoveSound() override { ++sounds; }
  int64_t NowCentiseconds() override { return now; }

 private:
  void box(const std::string& line) {
    shown.push_back(line);
    if (onMessageBox) onMessageBox();
  }
};

class FakeView : public TGameWindowView {
 public:
  int repaints = 0, treeShows = 0, treeBuilds = 0, headerReads = 0, searchInfos = 0, searchClears = 0;
  bool throwOnRepaint = false;
  std::string info, clock, stopText;
  bool stopRunning = false;
  std::array<std::string, 3> status;
  std::vector<std::vector<std::string>> newMoveQuestions;
  TNewMoveDialogAnswer newMoveAnswer{TNewMoveAnswer::NewVariation, -1};
  TSetupControls setup;
  TMenuState menus;
  std::vector<TGamesMenuItem> gamesMenu;
  TLayout layout;
  TBookView book;
  TSearchOutput search;

  void RepaintBoard(const TBoard&, bool, const TMove*) override {
    ++repaints;
    if (throwOnRepaint) throw std::runtime_error("repaint");
  }
  void ShowTree() override { ++treeShows; }
  void BuildTree() override { ++treeBuilds; }
  void ReadHeader() override { ++headerReads; }
  void ShowBookMoves(const TBookView& b) override { book = b; }
  void ShowInfoText(const std::string& text) override { info = text; }
  void SetStopButton(const std::string& text, bool running) override {
    stopText = text;
    stopRunning = running;
  }
  void SetClockText(const std::string& text) override { clock = text; }
  void SetStatusText(int panel, const std::string& text) override { status.at(panel) = text; }
  TNewMoveDialogAnswer AskNewMove(const std::vector<std::string>& continuations) override {
    newMoveQuestions.push_back(continuations);
    return newMoveAnswer;
  }
  void ShowSetupControls(const TSetupControls& c) override { setup = c; }
  void UpdateMenus(const TMenuState& s) override { menus = s; }
  void SetGamesMenu(const std::vector<TGamesMenuItem>& items) override { gamesMenu = items; }
  void ApplyLayout(const TLayout& l) override { layout = l; }
  void ShowSearchInfo(const TSearchOutput& output) override {
    ++searchInfos;
    search = output;
  }
  void ClearSearchInfo() override { ++searchClears; }
};

}  // namespace veltra::testing
