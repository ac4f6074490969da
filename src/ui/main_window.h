// The main window: board, clock, game panel, information area, book and
// results grids, status bar, menus, tool bar and the board buttons.
//
// The window draws what the game window logic (`TGameWindow`) tells it
// through `TGameWindowView` and forwards every command and input to it; it
// is also the set of windows that start-up and close talk to
// (`TAppWindows`). A 25 ms timer runs the logic's `Tick`. Every caption is a
// language text, set again at once by `ChangeLanguage`.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "app/analysis_thread.h"
#include "app/board_arrows.h"
#include "app/game_window.h"
#include "app/pdn_open.h"
#include "app/startup.h"
#include "ui/qt_ui_services.h"

class QAction;
class QActionGroup;
class QButtonGroup;
class QLabel;
class QMenu;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableWidget;
class QTimer;
class QToolBar;
class QToolButton;

namespace veltra {

class TDatabaseForm;

class TBoardWidget;
class TGamePanel;
class TGameInfoDialog;
class TLogWindow;

class TMainWindow : public QMainWindow, public TGameWindowView, public TAppWindows {
  Q_OBJECT

 public:
  // `services` (may be null: the Qt desktop services) answers message boxes
  // and questions; tests pass a recording one.
  explicit TMainWindow(TUiServices* services = nullptr, QWidget* parent = nullptr);
  ~TMainWindow() override;

  TGameWindow& Window() { return *window_; }
  TBoardWidget* Board() const { return board_; }
  TGamePanel* Panel() const { return panel_; }
  QLabel* InfoPanel() const { return info_; }
  QLabel* StatusPanel(int i) const { return status_[i]; }
  QAction* Action(const char* name) const;
  QMenu* TempMenu() const { return tempMenu_; }

  // The engine's part of variant changes and of the close sequence.
  void SetEngineHooks(const TEngineHooks& hooks);
  const TEngineHooks& EngineHooks() const { return engineHooks_; }
  // Shows the window after start-up (maximised when the settings say so)
  // and runs the first-run set-up when it is pending.
  void ShowStarted();
  // Game / "Open PDN" on a file (also the file named on the command line):
  // its games listed, the one picked loaded. `pick` chooses the entry
  // instead of the list dialog (tests); it returns -1 for none.
  void OpenPdnFile(const std::string& path, const std::function<int(const TPdnOpenFile&)>& pick = nullptr);
  // Runs the close sequence when asked to close; off for a window that was
  // never started (tests that build the window without InitVeltra).
  void SetCloseSequence(bool on) { closeSequence_ = on; }

  // ---- TGameWindowView ----
  void RepaintBoard(const TBoard& board, bool reversed, const TMove* lastMove) override;
  void ShowTree() override;
  void BuildTree() override;
  void ReadHeader() override;
  void ShowBookMoves(const TBookView& book) override;
  void ShowInfoText(const std::string& text) override;
  void SetStopButton(const std::string& text, bool running) override;
  void SetClockText(const std::string& text) override;
  void SetStatusText(int panel, const std::string& text) override;
  TNewMoveDialogAnswer AskNewMove(const std::vector<std::string>& continuations) override;
  void ShowSetupControls(const TSetupControls& controls) override;
  void UpdateMenus(const TMenuState& state) override;
  void SetGamesMenu(const std::vector<TGamesMenuItem>& items) override;
  void ApplyLayout(const TLayout& layout) override;
  void ShowSearchInfo(const TSearchOutput& output) override;
  void ClearSearchInfo() override;

  // ---- TAppWindows ----
  void ResetOpenGames() override;
  void SetPlayingMode(bool play) override;
  void SetPiecePicture(int slot, const std::string& path) override;
  void ChangeLanguage() override;
  void ShowLanguageHint(LanguageHint hint) override;
  void ShowInterfaceSettings(const TSettings& s) override;
  void SetResultList(const std::array<std::string_view, 6>& texts) override;
  void ShowFtpFields(const TFtpSettings& ftp) override;
  void ShowEngineOptions(int threads, int memory, int edbMemory) override;
  void SetVariant(TypeOfGame v) override;
  TScreenRect AvailableScreen() override;
  void MaximizeMainWindow() override;
  void SetMainBounds(int left, int top, int width, int height) override;
  void ApplyLayout(int boardSize) override;
  void SetFonts(const TFontSetting& game, const TFontSetting& database) override;
  void PrepareDatabaseWindow() override;
  void OpenDatabase(const std::string& path) override;
  void NewGame() override;
  void LoadMoveSound() override;
  void BuildGamesMenu() override;
  void ShowFirstRunSetup() override;
  void StopEngine() override;
  bool GameModified() override;
  SaveAnswer AskSaveGame(const std::string& question) override;
  void SaveGame() override;
  std::string CloseDatabase() override;
  void CollectSettings(TSettings& s) override;
  void ShowError(const std::string& text) override;
  void SetBoardReversed(bool reversed) override;

  // The board look from the settings (colours, coordinates, blind play).
  void ApplyBoardSettings();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  // A new desktop palette (dark or light) reaches the board's frame and
  // labels and the Start!/STOP! button's text.
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void colourStopButton();
  // A caption that ChangeLanguage sets again from a language text.
  struct Caption {
    QPointer<QObject> target;
    int text = 0;
  };

  void buildWidgets();
  void buildMenus();
  void buildGameMenu();
  void buildEditMenu();
  void buildViewMenu();
  void buildTimeMenu();
  void buildPlayCoachMenus();
  void buildOtherMenus();
  void buildPanelMenu();
  void buildToolBar();
  QAction* addAction(QMenu* menu, const char* name, int text, const QKeySequence& shortcut = {});
  QAction* addLiteralAction(QMenu* menu, const char* name, const QString& text, const QKeySequence& shortcut = {});
  QMenu* addMenu(QMenu* parent, int text);
  void caption(QObject* target, int text);
  void setCaption(QObject* target, const QString& text);
  void layOut();
  void refreshPanelFromGame();
  void showPanelMenu(const QPoint& globalPos);
  void showGameInformation();
  void showCommentDialog();
  void showSetTime();
  void showSelectColors();
  void showFontDialog();
  void showLog();
  void showAbout();
  void chooseLanguage(const QString& name);
  void rebuildLanguageMenu();
  // The engine's commands (main_window_engine.cpp): "Compute!", "Offer
  // draw", "Game analysis ", the option dialogs, the results grid's "Add
  // variation", the book grid's presses and its mark menu.
  void buildEngineCommands();
  void showGameAnalysis();
  void showInterfaceOptions();
  void showEngineOptions();
  // Engine games and developer windows (main_window_games.cpp).
  void buildGameCommands();
  bool askEngineGameTime();
  void engineGamesNotStarted();
  void autoplay();
  void enginesMatch();
  void enginesTournament();
  void showConnectionWindow();
  void showEdbGenerator();
  void onBookPressed(int row, int column);
  void showBookMenu(const QPoint& pos);
  void onSquarePressed(int square, int button);
  void onMovePressed(int moveIndex, Qt::MouseButton button, const QPoint& globalPos);
  void setupDone();
  void tick();
  // The value graph panel (main_window_views.cpp): its View menu toggle and
  // its update from the game.
  void buildGraphPanel(QMenu* view);
  void showGraph();
  // The engine's arrows on the board (main_window_views.cpp): the View menu
  // options, the arrows of a position, and the moves of the search output.
  void buildArrowOptions(QMenu* view);
  std::vector<TBoardArrow> boardArrows(const TBoard& board);
  void showEngineMoves(const TSearchOutput& output);
  // "Exercises...": the training window on an exercise set.
  void buildExerciseCommand();
  void openExercises();

  std::unique_ptr<TQtUiServices> qtServices_;
  TUiServices* services_ = nullptr;
  std::unique_ptr<TGameWindow> window_;
  // The engine workers; destroyed before the window, after the last worker ended.
  std::unique_ptr<TEngineThreads> engine_;
  std::vector<int> bookEntries_;  // the book grid's rows: entries of the window's book moves
  TEngineHooks engineHooks_;

  // Widgets.
  QWidget* client_ = nullptr;
  QToolBar* toolBar_ = nullptr;
  TBoardWidget* board_ = nullptr;
  TDatabaseForm* dbForm_ = nullptr;
  TGamePanel* panel_ = nullptr;
  QLabel* clock_ = nullptr;
  QLabel* info_ = nullptr;
  QLabel* search_ = nullptr;
  QTableWidget* bookGrid_ = nullptr;
  QTableWidget* resultsGrid_ = nullptr;
  QWidget* navigation_ = nullptr;
  std::array<QToolButton*, 4> navButtons_{};
  QToolButton* replayButton_ = nullptr;
  QPushButton* stopButton_ = nullptr;
  bool stopRunning_ = false;  // STOP! (red) rather than Start! (green)
  QWidget* setup_ = nullptr;
  QPushButton* setupDone_ = nullptr;
  QPushButton* setupClear_ = nullptr;
  QPushButton* setupStart_ = nullptr;
  QPushButton* setupFen_ = nullptr;
  QLabel* setupToMove_ = nullptr;
  std::array<QRadioButton*, 2> setupSide_{};
  QLabel* setupFirstMoveLabel_ = nullptr;
  QSpinBox* setupFirstMove_ = nullptr;
  std::array<QLabel*, 3> status_{};
  QTimer* timer_ = nullptr;
  class QDockWidget* graphDock_ = nullptr;
  class TEvalGraphWidget* graph_ = nullptr;
  std::vector<TMove> engineMoves_;  // the analysis's best moves, best first
  int32_t engineMovesNode_ = -1;    // the node of the position they belong to
  TBoard threatBoard_{};            // the position of the last threat search
  TDColor threatSide_ = white;
  std::optional<TMove> threat_;

  // Menus.
  std::vector<Caption> captions_;
  std::vector<QMenu*> setupDisabledMenus_;  // Game, Database, Play, Coach, Window
  QMenu* languageMenu_ = nullptr;
  QMenu* windowMenu_ = nullptr;
  QMenu* tempMenu_ = nullptr;
  QMenu* panelMenu_ = nullptr;
  std::vector<QAction*> variantActions_;
  std::vector<QAction*> levelActions_;
  std::vector<QAction*> timeActions_;
  TGameInfoDialog* gameInfo_ = nullptr;
  QPointer<TLogWindow> log_;
  QPointer<class TConnectionWindow> connection_;
  QPointer<class TEDB1> edbGenerator_;

  TLayout layout_;
  TMenuState menuState_;
  bool closeSequence_ = true;
  bool maximize_ = false;
  std::array<std::string_view, 6> resultTexts_{"*", "2-0", "1-1", "0-2", "2-0t", "0-2t"};
  std::array<int, 3> engineOptions_{1, 128, 600};  // threads, memory, endgame memory
};

}  // namespace veltra
