#include "app/game_window.h"

// First cut: the interface the Qt window builds on; the bodies follow.

namespace veltra {

TGameWindow::TGameWindow(TGameWindowView& view, TUiServices& services) : view_(view), services_(services) {
  ResetOpenGames();
}
TGameWindow::~TGameWindow() = default;

void TGameWindow::ResetOpenGames() {
  OpenGames.assign(1, TGame());
  ClearGame(OpenGames[0]);
  OpenGames[0].CurBoard = StartBoard(OpenGames[0].Header.TypeOfGame);
  PackBoard(OpenGames[0].CurBoard, OpenGames[0].StartBoard);
  CurGame = 0;
}

void TGameWindow::PostUiMessage(const std::string& text, bool toPanel) {
  std::lock_guard<std::mutex> lock(messageLock_);
  messageText_ = text;
  messageToPanel_ = toPanel;
  messagePending_ = true;
}

void TGameWindow::Tick() {}
void TGameWindow::PlayMode() {}
void TGameWindow::Analysis_Mode() {}
void TGameWindow::SetLevel(int) {}
void TGameWindow::SetTimeControl(int) {}
void TGameWindow::SetCustomTime(const TSetTime&) {}
void TGameWindow::ToggleTournamentMode() {}
void TGameWindow::ToggleBlindPlay() {}
void TGameWindow::ToggleExtendedAnalysis() {}
void TGameWindow::ToggleAddOnClick() {}
void TGameWindow::ToggleReversed() {}
void TGameWindow::StartEngine() {}
void TGameWindow::StopEngine() {}
void TGameWindow::StopButton() {}
void TGameWindow::Compute() {}
void TGameWindow::OfferDraw() {}
int TGameWindow::CheckResult(bool, bool, bool) { return 0; }
void TGameWindow::NewGame(int) {}
void TGameWindow::SetVariant(TypeOfGame, bool) {}
void TGameWindow::GameInfoConfirmed() {}
void TGameWindow::EnterSetup(bool) {}
void TGameWindow::SetupClear() {}
void TGameWindow::SetupStartPosition() {}
void TGameWindow::SetupPasteFen() {}
void TGameWindow::SetupDone(int, int) {}
void TGameWindow::BoardPress(int, int) {}
void TGameWindow::KeyTyped(char) {}
bool TGameWindow::InputAllowed() const { return true; }
void TGameWindow::PlayUserMove(const TMove&) {}
int32_t TGameWindow::AddMoveToGame(TGame&, const TMove&, int32_t, bool) { return 0; }
bool TGameWindow::NavigationAllowed() const { return true; }
void TGameWindow::GoToMove(int32_t, bool) {}
void TGameWindow::First() {}
void TGameWindow::Back() {}
void TGameWindow::Forward() {}
void TGameWindow::Last() {}
void TGameWindow::Wheel(int) {}
void TGameWindow::ToggleReplay() {}
void TGameWindow::ClickMove(int32_t) {}
void TGameWindow::SetMoveMark(int) {}
void TGameWindow::SetPositionMark(int) {}
void TGameWindow::ToggleAddX() {}
void TGameWindow::SetMoveComments(const std::string&, const std::string&) {}
void TGameWindow::DeleteLineAfterMove() {}
void TGameWindow::PromoteLine() {}
void TGameWindow::AddDiagram() {}
void TGameWindow::MarkAsViewingStart() {}
void TGameWindow::SetExtraShort(bool) {}
void TGameWindow::CopyFen() {}
void TGameWindow::CopyNotation() {}
void TGameWindow::CopyText() {}
void TGameWindow::BuildGamesMenu() {}
void TGameWindow::GamesMenuNew() {}
void TGameWindow::GamesMenuClose() {}
void TGameWindow::GamesMenuChoose(int) {}
bool TGameWindow::Resize(int, int) { return true; }
TLayout TGameWindow::ApplyLayout(int) { return Layout; }
void TGameWindow::SetBoardSize(TBoardSizeItem) {}
TLayout TGameWindow::ComputeLayout(int, int, int, bool) { return TLayout(); }
void TGameWindow::LanguageChanged() {}
TMenuState TGameWindow::MenuState() const { return TMenuState(); }
const TMove* TGameWindow::LastMove() const { return nullptr; }
void TGameWindow::ShowHelp() {}

std::string BallotFile(TypeOfGame, int) { return std::string(); }
std::string GamesMenuCaption(const TGame&) { return std::string(); }

}  // namespace veltra
