// The main window's menus, tool bar and game-panel pop-up menu, their
// captions (ChangeLanguage) and their tick and enable states (UpdateMenus).
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDockWidget>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <filesystem>

#include "app/interface_options.h"
#include "app/language.h"
#include "app/program_folder.h"
#include "app/search_output.h"
#include "app/settings.h"
#include "ui/qt_convert.h"
#include "ui/board_widget.h"
#include "ui/dialogs/exercise_dialog.h"
#include "ui/dialogs/game_info_dialog.h"
#include "ui/dialogs/log_window.h"
#include "ui/dialogs/pdn_list_dialog.h"
#include "ui/eval_graph_widget.h"
#include "ui/main_window.h"

namespace veltra {

namespace {

// Commands of features the program does not have yet: present, disabled.
constexpr const char* kLaterCommands[] = {
    "save", "saveAsNew", "loadPrevious", "loadNext", "deleteGame", "selectGame", "importText",
    "copyBitmap", "diagramGif", "diagramUpload", "exportGame", "exportGif", "internetServer",
    "goToDatabase", "quickSearch", "replaceGame", "editEngine", "tools"};

}  // namespace

// Records the target with its language text number, so that ChangeLanguage can set the caption
// again. The QPointer in Caption becomes null for a deleted target, and ChangeLanguage skips such
// entries. Items that are rebuilt on demand (the Window menu and the language list) are not
// recorded.
void TMainWindow::caption(QObject* target, int text) { captions_.push_back({target, text}); }

// Picks the caption setter by type: text for actions, buttons and labels, the title for menus and
// the window title for docks. A target of any other type is left unchanged.
void TMainWindow::setCaption(QObject* target, const QString& text) {
  if (auto* action = qobject_cast<QAction*>(target)) {
    action->setText(text);
  } else if (auto* menu = qobject_cast<QMenu*>(target)) {
    menu->setTitle(text);
  } else if (auto* button = qobject_cast<QAbstractButton*>(target)) {
    button->setText(text);
  } else if (auto* label = qobject_cast<QLabel*>(target)) {
    label->setText(text);
  } else if (auto* dock = qobject_cast<QDockWidget*>(target)) {
    dock->setWindowTitle(text);
  }
}

// Creates the action with the current language's text and records it, so a later ChangeLanguage
// keeps it current.
QAction* TMainWindow::addAction(QMenu* menu, const char* name, int text, const QKeySequence& shortcut) {
  QAction* action = addLiteralAction(menu, name, LangQ(text), shortcut);
  caption(action, text);
  return action;
}

// The object name is how Action, the tool bar and UpdateMenus find the action later, so each name
// should be unique. The window owns the action whichever menu shows it. An empty shortcut leaves
// the action without one.
QAction* TMainWindow::addLiteralAction(QMenu* menu, const char* name, const QString& text,
                                       const QKeySequence& shortcut) {
  auto* action = new QAction(text, this);
  action->setObjectName(QString::fromLatin1(name));
  if (!shortcut.isEmpty()) action->setShortcut(shortcut);
  menu->addAction(action);
  return action;
}

// With a null parent the menu goes straight onto the menu bar; otherwise it becomes a submenu of
// parent.
QMenu* TMainWindow::addMenu(QMenu* parent, int text) {
  QMenu* menu = parent ? parent->addMenu(LangQ(text)) : menuBar()->addMenu(LangQ(text));
  caption(menu, text);
  return menu;
}

// Searches every child of the window by object name and returns nullptr when none matches.
// UpdateMenus dereferences several results unchecked, so the names it uses must exist.
QAction* TMainWindow::Action(const char* name) const { return findChild<QAction*>(QString::fromLatin1(name)); }

// The builders run first, so the actions named in kLaterCommands already exist when they are
// disabled at the end. A name with no action is skipped.
void TMainWindow::buildMenus() {
  buildGameMenu();
  buildEditMenu();
  buildViewMenu();
  buildTimeMenu();
  buildPlayCoachMenus();
  buildOtherMenus();
  buildPanelMenu();
  buildExerciseCommand();
  for (const char* name : kLaterCommands)
    if (QAction* action = Action(name)) action->setEnabled(false);
}

// The Game menu goes into setupDisabledMenus_, so UpdateMenus disables it while position set-up
// turns MenusEnabled off.
void TMainWindow::buildGameMenu() {
  QMenu* game = addMenu(nullptr, 1);
  setupDisabledMenus_.push_back(game);
  connect(addAction(game, "new", 2, QKeySequence(Qt::CTRL | Qt::Key_N)), &QAction::triggered, this,
          [this] { window_->NewGame(0); });
  QMenu* ballot = addMenu(game, 213);
  connect(addAction(ballot, "ballot2", 211), &QAction::triggered, this, [this] { window_->NewGame(1); });
  connect(addAction(ballot, "ballotFull", 212), &QAction::triggered, this, [this] { window_->NewGame(2); });
  connect(addAction(game, "gameInformation", 3, QKeySequence(Qt::CTRL | Qt::Key_I)), &QAction::triggered, this,
          [this] { showGameInformation(); });
  QMenu* setup = addMenu(game, 4);
  connect(addAction(setup, "clearPosition", 310), &QAction::triggered, this, [this] { window_->EnterSetup(true); });
  connect(addAction(setup, "editPosition", 311, QKeySequence(Qt::CTRL | Qt::Key_P)), &QAction::triggered, this,
          [this] { window_->EnterSetup(false); });
  QMenu* type = addMenu(game, 5);
  auto* variants = new QActionGroup(this);
  // Variants are numbered from 1, so variantActions_[v - 1] holds variant v; UpdateMenus relies on
  // this. The action group keeps exactly one variant ticked.
  for (int v = 1; v <= kVariantCount; ++v) {
    const std::string name = "variant" + std::to_string(v);
    QAction* action = addAction(type, name.c_str(), VariantNameEntry(v));
    action->setCheckable(true);
    variants->addAction(action);
    variantActions_.push_back(action);
    // A new board class starts a new game; on the same board the game stays.
    connect(action, &QAction::triggered, this, [this, v] { window_->SetVariant(static_cast<TypeOfGame>(v), false); });
  }
  game->addSeparator();
  // The dialog opens in Settings.DefEbDir unless that is empty or not a directory. The error_code
  // form of is_directory makes a failed check return false instead of throwing.
  connect(addAction(game, "openPdn", 324, QKeySequence(Qt::CTRL | Qt::Key_O)), &QAction::triggered, this, [this] {
    std::string folder = Settings.DefEbDir;
    std::error_code ec;
    if (folder.empty() || !std::filesystem::is_directory(folder, ec)) folder = ProgramFolder;
    const QString path = QFileDialog::getOpenFileName(this, LangQ(324), QtFromPath(folder),
                                                      QStringLiteral("PDN (*.pdn *.PDN);;All files (*)"));
    if (!path.isEmpty()) OpenPdnFile(PathFromQt(path));
  });
  game->addSeparator();
  // These actions get no handler here; buildMenus disables them by name, and the tool bar picks
  // some of them up by name.
  addAction(game, "save", 110, QKeySequence(Qt::CTRL | Qt::Key_S));
  addAction(game, "saveAsNew", 13);
  addAction(game, "loadPrevious", 15, QKeySequence(Qt::Key_F3));
  addAction(game, "loadNext", 16, QKeySequence(Qt::Key_F4));
  addAction(game, "deleteGame", 111, QKeySequence(Qt::SHIFT | Qt::Key_Delete));
  addAction(game, "selectGame", 301, QKeySequence(Qt::SHIFT | Qt::Key_Insert));
  addAction(game, "importText", 208);
  game->addSeparator();
  // Exit closes the window, which goes through closeEvent like any other close.
  connect(addAction(game, "exit", 12), &QAction::triggered, this, &QWidget::close);
}

void TMainWindow::buildEditMenu() {
  // Built by hand rather than with addMenu(nullptr, 321), with the caption recorded the same way.
  // It is not added to setupDisabledMenus_, so it stays enabled during set-up.
  QMenu* edit = menuBar()->addMenu(LangQ(321));
  caption(edit, 321);
  connect(addAction(edit, "commentMove", 69, QKeySequence(Qt::CTRL | Qt::Key_E)), &QAction::triggered, this,
          [this] { showCommentDialog(); });
  connect(addAction(edit, "addX", 322, QKeySequence(Qt::CTRL | Qt::Key_X)),
          &QAction::triggered, this, [this] { window_->ToggleAddX(); });
  edit->addSeparator();
  connect(addAction(edit, "copyText", 302), &QAction::triggered, this, [this] { window_->CopyText(); });
  connect(addAction(edit, "copyFen", 303), &QAction::triggered, this, [this] { window_->CopyFen(); });
  connect(addAction(edit, "copyNotation", 304), &QAction::triggered, this, [this] { window_->CopyNotation(); });
  connect(addAction(edit, "pasteFen", 240), &QAction::triggered, this, [this] { window_->PasteFenFromClipboard(); });
}

void TMainWindow::buildViewMenu() {
  QMenu* view = addMenu(nullptr, 17);
  QMenu* board = addMenu(view, 18);
  // A press only asks the logic to toggle; the tick itself comes back from BoardReversed in
  // UpdateMenus.
  QAction* reversed = addAction(board, "reversed", 19, QKeySequence(Qt::CTRL | Qt::Key_F));
  reversed->setCheckable(true);
  connect(reversed, &QAction::triggered, this, [this] { window_->ToggleReversed(); });
  board->addSeparator();
  connect(addAction(board, "boardSmall", 20), &QAction::triggered, this,
          [this] { window_->SetBoardSize(TGameWindow::TBoardSizeItem::Small); });
  connect(addAction(board, "boardAverage", 21), &QAction::triggered, this,
          [this] { window_->SetBoardSize(TGameWindow::TBoardSizeItem::Average); });
  connect(addAction(board, "boardLarge", 22), &QAction::triggered, this,
          [this] { window_->SetBoardSize(TGameWindow::TBoardSizeItem::Large); });
  // Its title is a literal and is not recorded, so it stays unchanged on a language change. Its
  // items are rebuilt each time it is about to show, so the list of languages and the tick are
  // current.
  languageMenu_ = view->addMenu(QStringLiteral("Language"));
  languageMenu_->setObjectName(QStringLiteral("languageMenu"));
  connect(languageMenu_, &QMenu::aboutToShow, this, [this] { rebuildLanguageMenu(); });
  connect(addAction(view, "selectColors", 158), &QAction::triggered, this, [this] { showSelectColors(); });
  connect(addAction(view, "font", 23), &QAction::triggered, this, [this] { showFontDialog(); });
  // The graph and arrow options are inserted here, between "font" and "showLog".
  buildGraphPanel(view);
  buildArrowOptions(view);
  connect(addAction(view, "showLog", 278), &QAction::triggered, this, [this] { showLog(); });
}

void TMainWindow::buildTimeMenu() {
  QMenu* time = addMenu(nullptr, 24);
  auto* modes = new QActionGroup(this);
  QAction* analysis = addAction(time, "analysisMode", 25);
  QAction* play = addAction(time, "playMode", 26);
  for (QAction* a : {analysis, play}) {
    a->setCheckable(true);
    modes->addAction(a);
  }
  connect(analysis, &QAction::triggered, this, [this] { window_->Analysis_Mode(); });
  connect(play, &QAction::triggered, this, [this] { window_->PlayMode(); });
  time->addSeparator();
  QMenu* level = addMenu(time, 108);
  auto* levels = new QActionGroup(this);
  // levelActions_[i] is level i of kLevels, the index that UpdateMenus checks against state.Level.
  for (int i = 0; i < static_cast<int>(kLevels.size()); ++i) {
    const std::string name = "level" + std::to_string(i);
    QAction* action = addAction(level, name.c_str(), kLevels[i].Text);
    action->setCheckable(true);
    levels->addAction(action);
    levelActions_.push_back(action);
    connect(action, &QAction::triggered, this, [this, i] { window_->SetLevel(i); });
  }
  time->addSeparator();
  auto* controls = new QActionGroup(this);
  // Indices 0 to kSetTimeIndex - 1 are fixed controls whose literal captions come from
  // TimeControlCaptions; index kSetTimeIndex is "Set time", which opens the dialog. For example,
  // with kSetTimeIndex 3 the menu has time0, time1, time2 and setTime, four actions in
  // timeActions_.
  const std::vector<std::string> captions = TimeControlCaptions();
  for (int i = 0; i <= kSetTimeIndex; ++i) {
    const std::string name = "time" + std::to_string(i);
    QAction* action = i < kSetTimeIndex ? addLiteralAction(time, name.c_str(), ToQt(captions[i]))
                                        : addAction(time, "setTime", 28);
    action->setCheckable(true);
    controls->addAction(action);
    timeActions_.push_back(action);
    if (i < kSetTimeIndex)
      connect(action, &QAction::triggered, this, [this, i] { window_->SetTimeControl(i); });
    else
      connect(action, &QAction::triggered, this, [this] { showSetTime(); });
  }
}

// Play and Coach are both disabled during set-up. "compute", "offerDraw", "gameAnalysis" and
// "autoplay" get their handlers later, in buildEngineCommands and buildGameCommands.
void TMainWindow::buildPlayCoachMenus() {
  QMenu* play = addMenu(nullptr, 29);
  setupDisabledMenus_.push_back(play);
  addAction(play, "compute", 30, QKeySequence(Qt::CTRL | Qt::Key_C));
  QAction* tournament = addAction(play, "tournamentMode", 137);
  tournament->setCheckable(true);
  connect(tournament, &QAction::triggered, this, [this] { window_->ToggleTournamentMode(); });
  QAction* blind = addAction(play, "blindPlay", 201);
  blind->setCheckable(true);
  connect(blind, &QAction::triggered, this, [this] { window_->ToggleBlindPlay(); });
  addAction(play, "offerDraw", 150);
  connect(addAction(play, "takeBack", 326, QKeySequence(Qt::CTRL | Qt::Key_Z)), &QAction::triggered, this,
          [this] { window_->TakeBack(); });

  QMenu* coach = addMenu(nullptr, 31);
  setupDisabledMenus_.push_back(coach);
  QAction* extended = addAction(coach, "extendedAnalysis", 42, QKeySequence(Qt::CTRL | Qt::Key_A));
  extended->setCheckable(true);
  connect(extended, &QAction::triggered, this, [this] { window_->ToggleExtendedAnalysis(); });
  coach->addSeparator();
  addAction(coach, "exportGame", 238);
  QMenu* diagram = addMenu(coach, 151);
  addAction(diagram, "copyBitmap", 305);
  addLiteralAction(diagram, "diagramGif", QStringLiteral("*.GIF"));
  addLiteralAction(diagram, "diagramUpload", QStringLiteral("Morvenhall"));
  addAction(coach, "exportGif", 277);
  coach->addSeparator();
  addAction(coach, "gameAnalysis", 32);
  addAction(coach, "autoplay", 200);
}

// The Options and Help menus stay enabled during set-up; the Database and Window menus do not.
void TMainWindow::buildOtherMenus() {
  QMenu* options = addMenu(nullptr, 33);
  addAction(options, "interface", 139);
  addAction(options, "engineSettings", 36);
  addAction(options, "uploadAccount", 314);
  addAction(options, "internetServer", 35);

  QMenu* database = addMenu(nullptr, 37);
  setupDisabledMenus_.push_back(database);
  addAction(database, "goToDatabase", 38, QKeySequence(Qt::Key_F2));
  addAction(database, "quickSearch", 39, QKeySequence(Qt::Key_F5));

  // The Window menu starts empty; SetGamesMenu fills it.
  windowMenu_ = addMenu(nullptr, 223);
  setupDisabledMenus_.push_back(windowMenu_);

  QMenu* help = addMenu(nullptr, 40);
  connect(addAction(help, "about", 41), &QAction::triggered, this, [this] { showAbout(); });
  connect(addAction(help, "help", 40), &QAction::triggered, this, [this] { window_->ShowHelp(); });

  // The developer menu stays hidden until Ctrl+F11.
  tempMenu_ = menuBar()->addMenu(QStringLiteral("Temp"));
  tempMenu_->setObjectName(QStringLiteral("tempMenu"));
  addLiteralAction(tempMenu_, "enginesMatch", QStringLiteral("Engines Match"));
  addLiteralAction(tempMenu_, "enginesTourn", QStringLiteral("Engines Tourn"));
  // The language files are rewritten first, then every caption is set again from them.
  connect(addLiteralAction(tempMenu_, "rewriteLangFiles", QStringLiteral("Rewrite lang files")), &QAction::triggered,
          this, [this] {
            RewriteLanguageFiles(Settings.LanguageName);
            ChangeLanguage();
          });
  addAction(tempMenu_, "editEngine", 279);
  connect(addLiteralAction(tempMenu_, "curposEval", QStringLiteral("get curpos eval")), &QAction::triggered, this,
          [this] {
            const TGame& game = window_->Game();
            window_->PostUiMessage(
                CurrentPositionEvaluation(game.CurBoard, game.SideToMove, game.Header.TypeOfGame), true);
          });
  addLiteralAction(tempMenu_, "tools", QStringLiteral("Tools"));
  tempMenu_->menuAction()->setVisible(false);
  auto* showTemp = new QAction(this);
  showTemp->setObjectName(QStringLiteral("showTemp"));
  showTemp->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F11));
  showTemp->setShortcutContext(Qt::ApplicationShortcut);
  connect(showTemp, &QAction::triggered, this, [this] { tempMenu_->menuAction()->setVisible(true); });
  QMainWindow::addAction(showTemp);
}

// The game panel's pop-up menu, owned by the window and shown by showPanelMenu. Each mark's index
// in its table is the value passed on, with the blank mark (0) added last: "!" at index 2 calls
// SetMoveMark(2), and "=" at index 3 calls SetPositionMark(3).
void TMainWindow::buildPanelMenu() {
  panelMenu_ = new QMenu(this);
  static const char* const kMoveMarks[] = {" ", "!!", "!", "!?", "?!", "?", "??"};
  static const char* const kPositionMarks[] = {" ", "+-", "+=", "=", "=+", "-+", "x", "~"};
  QMenu* moveMarks = panelMenu_->addMenu(QStringLiteral("!?"));
  for (int value = 1; value <= 6; ++value)
    connect(moveMarks->addAction(QString::fromLatin1(kMoveMarks[value])), &QAction::triggered, this,
            [this, value] { window_->SetMoveMark(value); });
  connect(moveMarks->addAction(QString::fromLatin1(kMoveMarks[0])), &QAction::triggered, this,
          [this] { window_->SetMoveMark(0); });
  QMenu* positionMarks = panelMenu_->addMenu(QStringLiteral("+="));
  for (int value = 1; value <= 7; ++value)
    connect(positionMarks->addAction(QString::fromLatin1(kPositionMarks[value])), &QAction::triggered, this,
            [this, value] { window_->SetPositionMark(value); });
  connect(positionMarks->addAction(QString::fromLatin1(kPositionMarks[0])), &QAction::triggered, this,
          [this] { window_->SetPositionMark(0); });
  panelMenu_->addSeparator();
  // Uses the same text 69 as the Edit menu's comment command under another object name, so
  // Action("commentMove") still finds the Edit one.
  connect(addAction(panelMenu_, "panelComment", 69), &QAction::triggered, this, [this] { showCommentDialog(); });
  connect(addAction(panelMenu_, "deleteLine", 71), &QAction::triggered, this,
          [this] { window_->DeleteLineAfterMove(); });
  connect(addAction(panelMenu_, "promoteLine", 72), &QAction::triggered, this, [this] { window_->PromoteLine(); });
  connect(addAction(panelMenu_, "addDiagram", 159), &QAction::triggered, this, [this] { window_->AddDiagram(); });
  connect(addAction(panelMenu_, "viewingStart", 271), &QAction::triggered, this,
          [this] { window_->MarkAsViewingStart(); });
  connect(addAction(panelMenu_, "showExtraShort", 268), &QAction::triggered, this,
          [this] { window_->SetExtraShort(true); });
  connect(addAction(panelMenu_, "hideExtraShort", 269), &QAction::triggered, this,
          [this] { window_->SetExtraShort(false); });
  panelMenu_->addSeparator();
  connect(addAction(panelMenu_, "removeComments", 246), &QAction::triggered, this,
          [this] { window_->RemoveComments(); });
  connect(addAction(panelMenu_, "removeVariations", 276), &QAction::triggered, this,
          [this] { window_->RemoveVariations(); });
}

// Fills the tool bar with existing actions looked up by name, skipping any that are missing.
// Separators after "loadNext" and "reversed" split it into three groups: new to loadNext,
// goToDatabase to reversed, then compute and help.
void TMainWindow::buildToolBar() {
  QStyle* s = style();
  struct Tool {
    const char* action;
    QStyle::StandardPixmap icon;
  };
  const Tool tools[] = {
      {"new", QStyle::SP_FileIcon},           {"saveAsNew", QStyle::SP_DialogSaveButton},
      {"replaceGame", QStyle::SP_DialogApplyButton}, {"loadPrevious", QStyle::SP_ArrowBack},
      {"loadNext", QStyle::SP_ArrowForward},  {"goToDatabase", QStyle::SP_DirOpenIcon},
      {"quickSearch", QStyle::SP_FileDialogContentsView}, {"reversed", QStyle::SP_BrowserReload},
      {"compute", QStyle::SP_ComputerIcon},   {"help", QStyle::SP_MessageBoxQuestion},
  };
  // "Replace game" lives on the tool bar only.
  auto* replace = new QAction(LangQ(14), this);
  // Created before the loop so Action("replaceGame") finds it. The window owns it, and it stays
  // disabled until UpdateMenus sees its "attached" property.
  replace->setObjectName(QStringLiteral("replaceGame"));
  replace->setEnabled(false);
  caption(replace, 14);
  for (const Tool& t : tools) {
    QAction* action = Action(t.action);
    if (!action) continue;
    action->setIcon(s->standardIcon(t.icon));
    toolBar_->addAction(action);
    if (std::string_view(t.action) == "reversed" || std::string_view(t.action) == "loadNext") toolBar_->addSeparator();
  }
}

// Sets every recorded caption again, then the fixed time-control captions by index, the dialogs
// that keep their own captions, and the stop button's text from the engine's state. The graph is
// repainted so its drawn text follows, and the logic is told last.
void TMainWindow::ChangeLanguage() {
  for (const Caption& c : captions_)
    if (c.target) setCaption(c.target, LangQ(c.text));
  const std::vector<std::string> times = TimeControlCaptions();
  // Bounded by both kSetTimeIndex and the size of timeActions_, so this loop does nothing before
  // buildTimeMenu has run.
  for (int i = 0; i < kSetTimeIndex && i < static_cast<int>(timeActions_.size()); ++i)
    timeActions_[i]->setText(ToQt(times[i]));
  if (gameInfo_) gameInfo_->Recaption();
  if (log_) log_->Recaption();
  if (stopButton_) stopButton_->setText(ToQt(StopButtonText(window_ && window_->EngineRunning())));
  if (graph_) graph_->update();
  // findChildren searches the whole subtree, so an exercise dialog is found wherever it sits among
  // the window's descendants.
  for (QDialog* dialog : findChildren<QDialog*>())
    if (auto* exercises = dynamic_cast<TExerciseDialog*>(dialog)) exercises->Recaption();
  if (window_) window_->LanguageChanged();
}

void TMainWindow::rebuildLanguageMenu() {
  // Removes the previous items before the list is built again. The new group keeps one language
  // ticked, and each item captures its language name by value.
  languageMenu_->clear();
  auto* group = new QActionGroup(languageMenu_);
  for (const std::string& name : ListLanguages()) {
    QAction* action = languageMenu_->addAction(ToQt(name));
    action->setCheckable(true);
    action->setChecked(name == Settings.LanguageName);
    group->addAction(action);
    const QString qname = ToQt(name);
    connect(action, &QAction::triggered, this, [this, qname] { chooseLanguage(qname); });
  }
}

void TMainWindow::chooseLanguage(const QString& name) {
  // SwitchLanguage returns error text, which is empty on success. On an error the error is shown
  // and the captions stay as they were.
  if (const std::string error = SwitchLanguage(FromQt(name)); !error.empty()) {
    services_->ShowError(error);
    return;
  }
  ChangeLanguage();
}

// Stores the state, then moves the ticks. Variant is 1-based, so Variant 3 ticks
// variantActions_[2]. A variant, level or time control out of range leaves the previous tick.
// layOut runs last because several widgets may have changed visibility.
void TMainWindow::UpdateMenus(const TMenuState& state) {
  menuState_ = state;
  if (state.Variant >= 1 && state.Variant <= variantActions_.size()) variantActions_[state.Variant - 1]->setChecked(true);
  Action(state.AnalysisMode ? "analysisMode" : "playMode")->setChecked(true);
  if (state.Level >= 0 && state.Level < static_cast<int>(levelActions_.size())) levelActions_[state.Level]->setChecked(true);
  if (state.TimeControl >= 0 && state.TimeControl < static_cast<int>(timeActions_.size()))
    timeActions_[state.TimeControl]->setChecked(true);
  Action("tournamentMode")->setChecked(state.TournamentMode);
  Action("blindPlay")->setChecked(state.BlindPlay);
  Action("extendedAnalysis")->setChecked(state.ExtendedAnalysis);
  Action("extendedAnalysis")->setEnabled(state.ExtendedAnalysisEnabled);
  Action("reversed")->setChecked(state.BoardReversed);
  Action("addOnClick")->setChecked(state.AddOnClick);
  // Take back is available only in play mode.
  Action("takeBack")->setEnabled(!state.AnalysisMode);
  // Enabled once the database commands are attached: the modified game can
  // replace the one it came from.
  if (QAction* replace = Action("replaceGame"); replace && replace->property("attached").toBool())
    replace->setEnabled(state.ReplaceGameEnabled);
  // With MenusEnabled off (position set-up), the Game, Play, Coach, Database and Window menus, the
  // tool bar and dragging on the board are all disabled.
  for (QMenu* menu : setupDisabledMenus_) menu->setEnabled(state.MenusEnabled);
  toolBar_->setEnabled(state.MenusEnabled);
  board_->SetDragEnabled(state.MenusEnabled);
  clock_->setVisible(state.ClockVisible);
  replayButton_->setVisible(state.ReplayVisible);
  replayButton_->setIcon(style()->standardIcon(state.ReplayOn ? QStyle::SP_MediaPause : QStyle::SP_MediaPlay));
  navigation_->setVisible(state.NavigationVisible);
  search_->setVisible(state.NavigationVisible);
  resultsGrid_->setVisible(state.ResultsGridVisible);
  layOut();
}

// Rebuilds the Window menu from scratch on each call. New and Close get object names so they can
// be found by name. Every other kind is a game entry: ticked from Checked, with its GameIndex
// captured for the press.
void TMainWindow::SetGamesMenu(const std::vector<TGamesMenuItem>& items) {
  windowMenu_->clear();
  for (const TGamesMenuItem& item : items) {
    if (item.kind == TGamesMenuItem::Separator) {
      windowMenu_->addSeparator();
      continue;
    }
    QAction* action = windowMenu_->addAction(ToQt(item.Caption));
    switch (item.kind) {
      case TGamesMenuItem::New:
        action->setObjectName(QStringLiteral("windowNew"));
        connect(action, &QAction::triggered, this, [this] { window_->GamesMenuNew(); });
        break;
      case TGamesMenuItem::Close:
        action->setObjectName(QStringLiteral("windowClose"));
        connect(action, &QAction::triggered, this, [this] { window_->GamesMenuClose(); });
        break;
      default: {
        action->setCheckable(true);
        action->setChecked(item.Checked);
        const int index = item.GameIndex;
        connect(action, &QAction::triggered, this, [this, index] { window_->GamesMenuChoose(index); });
      }
    }
  }
}

void TMainWindow::OpenPdnFile(const std::string& path, const std::function<int(const TPdnOpenFile&)>& pick) {
  // Ignored during position set-up.
  if (window_->SetupMode) return;
  TPdnOpenFile file;
  std::string error;
  int calls = 0;
  // A long file keeps the window drawing while it is read.
  const bool read = ReadPdnForList(path, GameSettings.CurrentVariant, file, error, [&calls](uint64_t, uint64_t) {
    // Every 256th progress call handles pending events except user input, so the window repaints
    // at calls 256, 512 and so on, but clicks and keys are not acted on during the read.
    if (++calls % 256 == 0) QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return true;
  });
  if (!read) {
    services_->ShowError(PathText(error));
    return;
  }
  if (file.Entries.empty()) {
    services_->ShowInformation(PathText(path) + " holds no games.");
    return;
  }
  // A single game is loaded without a dialog. pick replaces the dialog when given, and a cancelled
  // dialog gives -1; any negative choice loads nothing.
  int chosen = 0;
  if (pick) {
    chosen = pick(file);
  } else if (file.Entries.size() > 1) {
    TPdnListDialog dialog(file, this);
    chosen = dialog.exec() == QDialog::Accepted ? dialog.Chosen() : -1;
  }
  if (chosen >= 0) LoadPdnGame(*window_, file, static_cast<size_t>(chosen));
}

}  // namespace veltra
