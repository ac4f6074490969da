/*
 * The desktop program's main window: it builds the board, the navigation and set-up controls, a
 * right-hand column (clock, info text, game panel, search output, book and results grids) and
 * three status-bar labels, and places every child by hand in layOut from the stored TLayout. The
 * game logic lives in a TGameWindow (window_), created after the widgets and menus. Button, key,
 * wheel, board and game-panel input is forwarded to it, and the public methods below
 * (RepaintBoard, BuildTree, ShowSearchInfo, SetStopButton and the rest) put what it decides on
 * screen. A 25 ms timer drives window_->Tick(), SaveGameHook writes games to MainDatabase, and
 * closeEvent saves the settings before it lets the window close.
 */
#include "ui/main_window.h"
#include "ui/diagram_commands.h"
#include "ui/db/db_form.h"
#include "ui/db/db_panel.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFontDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include "app/build_info.h"
#include "app/language.h"
#include "app/program_folder.h"
#include "app/settings.h"
#include "database/db_access.h"
#include "engine/edb/edb.h"
#include "engine/score_text.h"
#include "ui/qt_convert.h"
#include "ui/board_widget.h"
#include "ui/db/db_hooks.h"
#include "ui/exchange_commands.h"
#include "ui/dialogs/about_dialog.h"
#include "ui/dialogs/comment_dialog.h"
#include "ui/dialogs/game_info_dialog.h"
#include "ui/dialogs/log_window.h"
#include "ui/dialogs/new_move_dialog.h"
#include "ui/dialogs/select_colors_dialog.h"
#include "ui/dialogs/set_time_dialog.h"
#include "ui/game_panel.h"

namespace veltra {

namespace {

constexpr int kMargin = 5;        // around the board and the right column
constexpr int kButtonRow = 30;    // height of the navigation buttons
// Smallest height of the search label in pixels; layOut raises it to three text lines when those
// need more.
constexpr int kSearchLines = 52;  // height of the search label

// A tool button showing one of the style's standard icons. It never takes keyboard focus, so arrow
// and other keys stay with the window's keyPressEvent. It is 36 pixels wide and 2 less than the
// button row high (28).
QToolButton* navButton(QWidget* parent, QStyle::StandardPixmap icon) {
  auto* b = new QToolButton(parent);
  b->setIcon(parent->style()->standardIcon(icon));
  b->setFocusPolicy(Qt::NoFocus);
  b->setAutoRaise(false);
  b->setFixedSize(36, kButtonRow - 2);
  return b;
}

// A read-only table that selects whole single rows, never takes focus and stretches its last
// column. Rows are the font height plus 4 pixels high. It starts hidden and is shown only once it
// has something to show.
QTableWidget* grid(QWidget* parent, int columns) {
  auto* g = new QTableWidget(0, columns, parent);
  g->verticalHeader()->hide();
  g->setEditTriggers(QAbstractItemView::NoEditTriggers);
  g->setSelectionBehavior(QAbstractItemView::SelectRows);
  g->setSelectionMode(QAbstractItemView::SingleSelection);
  g->setFocusPolicy(Qt::NoFocus);
  g->horizontalHeader()->setStretchLastSection(true);
  g->verticalHeader()->setDefaultSectionSize(g->fontMetrics().height() + 4);
  g->hide();
  return g;
}

}  // namespace

// A given services object is used as it is. Without one the window owns a TQtUiServices.
// buildWidgets runs before window_ exists; the lambdas it connects dereference window_ only when
// they fire.
TMainWindow::TMainWindow(TUiServices* services, QWidget* parent) : QMainWindow(parent) {
  if (services) {
    services_ = services;
  } else {
    qtServices_ = std::make_unique<TQtUiServices>();
    qtServices_->SetParent(this);
    services_ = qtServices_.get();
  }
  setWindowTitle(QString::fromStdString(MainWindowCaption()));
  setFocusPolicy(Qt::StrongFocus);
  buildWidgets();
  // The icon is taken from the board's piece pictures, so it has to follow buildWidgets, which
  // creates board_.
  setWindowIcon(QIcon(QPixmap::fromImage(board_->Pieces().Scaled(TPiecePictures::WhiteKing, 64))));
  buildMenus();
  buildToolBar();
  window_ = std::make_unique<TGameWindow>(*this, *services_);
  // Returns false, leaving the game modified, when no database is open or the write fails. A game
  // whose DBName is the main database and whose DBGameNo is positive is rewritten in place. Any
  // other game goes in as record 0, which appends it. Example: a game loaded from a PDN file into
  // a 120-game database is written as new, IndexRecordCount gives 121, and the game becomes game
  // 121 of the main database.
  window_->SaveGameHook = [this](TGame& game) {
    if (!MainDatabase.DBOpened) {
      services_->ShowInformation(Lang(87));
      return false;
    }
    const bool sameDatabase = game.DBGameNo > 0 && game.DBName == MainDatabase.DBNameMain;
    if (!WriteGame(game, sameDatabase ? game.DBGameNo : 0, MainDatabase, true)) {
      services_->ShowError(MainDatabase.LastError.empty() ? Lang(62) : MainDatabase.LastError);
      return false;
    }
    if (!sameDatabase) {  // appended: the game now comes from the database
      MainDatabase.DBSize = IndexRecordCount(MainDatabase);
      game.DBGameNo = MainDatabase.DBSize;
      game.DBName = MainDatabase.DBNameMain;
    }
    game.Modified = false;
    window_->GameSaved();
    return true;
  };
  // The engine threads are created here and handed to the game window, before the engine and game
  // commands are built.
  engine_ = std::make_unique<TEngineThreads>();
  window_->SetEngine(engine_.get());
  buildEngineCommands();
  buildGameCommands();
  // Every 25 ms, about forty times a second, tick() lets the game window do its periodic work.
  timer_ = new QTimer(this);
  timer_->setInterval(25);
  connect(timer_, &QTimer::timeout, this, [this] { tick(); });
  timer_->start();
  ChangeLanguage();
  // AttachDatabaseWindow returns the form that AttachExchangeCommands needs, so these two calls
  // must keep this order.
  dbForm_ = AttachDatabaseWindow(*this, services_);
  AttachExchangeCommands(*this, *dbForm_, *services_);
  AttachDiagramCommands(*this, services_);
}

// The timer stops first so that no Tick runs while the window is being torn down; the engine is
// stopped only if the game window was created.
TMainWindow::~TMainWindow() {
  timer_->stop();
  if (window_) window_->StopEngine();
}

// The hooks are kept here as well, because closeEvent passes them to SaveSettings.
void TMainWindow::SetEngineHooks(const TEngineHooks& hooks) {
  engineHooks_ = hooks;
  window_->EngineHooks = hooks;
}

// Children of client_ are placed by layOut, not by Qt layouts. The event filter on client_
// forwards each of its resizes to the game window.
void TMainWindow::buildWidgets() {
  client_ = new QWidget(this);
  client_->setMinimumSize(TGameWindow::kMinClientWidth, TGameWindow::kMinClientHeight);
  client_->installEventFilter(this);
  setCentralWidget(client_);

  toolBar_ = new QToolBar(client_);
  toolBar_->setIconSize(QSize(20, 20));
  toolBar_->setFocusPolicy(Qt::NoFocus);

  board_ = new TBoardWidget(client_);
  // Board presses and wheel steps go straight to the game window; the wheel step is passed with
  // its sign flipped.
  connect(board_, &TBoardWidget::squarePressed, this, [this](int square, int button) { onSquarePressed(square, button); });
  connect(board_, &TBoardWidget::wheelStep, this, [this](int step) { window_->Wheel(-step); });

  // Navigation buttons, the replay button and STOP below the board.
  navigation_ = new QWidget(client_);
  auto* nav = new QHBoxLayout(navigation_);
  nav->setContentsMargins(0, 0, 0, 0);
  nav->setSpacing(2);
  const QStyle::StandardPixmap icons[4] = {QStyle::SP_MediaSkipBackward, QStyle::SP_MediaSeekBackward,
                                           QStyle::SP_MediaSeekForward, QStyle::SP_MediaSkipForward};
  const char* names[4] = {"first", "back", "forward", "last"};
  // The four buttons are stored in the order first, back, forward, last; the connects below depend
  // on indices 0 to 3.
  for (int i = 0; i < 4; ++i) {
    navButtons_[i] = navButton(navigation_, icons[i]);
    navButtons_[i]->setObjectName(QString::fromLatin1(names[i]));
    nav->addWidget(navButtons_[i]);
  }
  connect(navButtons_[0], &QToolButton::clicked, this, [this] { window_->First(); });
  connect(navButtons_[1], &QToolButton::clicked, this, [this] { window_->Back(); });
  connect(navButtons_[2], &QToolButton::clicked, this, [this] { window_->Forward(); });
  connect(navButtons_[3], &QToolButton::clicked, this, [this] { window_->Last(); });
  replayButton_ = navButton(navigation_, QStyle::SP_MediaPlay);
  replayButton_->setObjectName(QStringLiteral("replay"));
  connect(replayButton_, &QToolButton::clicked, this, [this] { window_->ToggleReplay(); });
  nav->addWidget(replayButton_);
  nav->addStretch();
  stopButton_ = new QPushButton(navigation_);
  stopButton_->setObjectName(QStringLiteral("stop"));
  stopButton_->setFocusPolicy(Qt::NoFocus);
  stopButton_->setMinimumWidth(90);
  QFont bold = stopButton_->font();
  bold.setBold(true);
  stopButton_->setFont(bold);
  connect(stopButton_, &QPushButton::clicked, this, [this] { window_->StopButton(); });
  nav->addWidget(stopButton_);
  // The initial caption, in the not-running state, so the button is coloured green at once.
  SetStopButton(Lang(309), false);

  // Set-up mode controls, in place of the navigation.
  setup_ = new QWidget(client_);
  auto* s = new QGridLayout(setup_);
  s->setContentsMargins(0, 0, 0, 0);
  s->setSpacing(3);
  setupDone_ = new QPushButton(setup_);
  setupClear_ = new QPushButton(setup_);
  setupStart_ = new QPushButton(setup_);
  setupFen_ = new QPushButton(QStringLiteral("FEN"), setup_);
  setupDone_->setObjectName(QStringLiteral("setupDone"));
  setupClear_->setObjectName(QStringLiteral("setupClear"));
  setupStart_->setObjectName(QStringLiteral("setupStart"));
  setupFen_->setObjectName(QStringLiteral("setupFen"));
  caption(setupDone_, 45);
  caption(setupClear_, 51);
  caption(setupStart_, 52);
  QPushButton* buttons[4] = {setupDone_, setupClear_, setupStart_, setupFen_};
  for (int i = 0; i < 4; ++i) {
    buttons[i]->setFocusPolicy(Qt::NoFocus);
    s->addWidget(buttons[i], 0, i);
  }
  setupToMove_ = new QLabel(setup_);
  caption(setupToMove_, 85);
  auto* sideRow = new QHBoxLayout;
  sideRow->addWidget(setupToMove_);
  for (int i = 0; i < 2; ++i) {
    setupSide_[i] = new QRadioButton(setup_);
    setupSide_[i]->setFocusPolicy(Qt::NoFocus);
    sideRow->addWidget(setupSide_[i]);
  }
  // Side 0 is the default; setupDone reads only the second radio.
  setupSide_[0]->setChecked(true);
  sideRow->addStretch();
  s->addLayout(sideRow, 1, 0, 1, 4);
  setupFirstMoveLabel_ = new QLabel(setup_);
  caption(setupFirstMoveLabel_, 86);
  setupFirstMove_ = new QSpinBox(setup_);
  // The first move number can be set from 1 to 127.
  setupFirstMove_->setRange(1, 127);
  auto* firstMoveRow = new QHBoxLayout;
  firstMoveRow->addWidget(setupFirstMoveLabel_);
  firstMoveRow->addWidget(setupFirstMove_);
  firstMoveRow->addStretch();
  s->addLayout(firstMoveRow, 2, 0, 1, 4);
  connect(setupDone_, &QPushButton::clicked, this, [this] { setupDone(); });
  connect(setupClear_, &QPushButton::clicked, this, [this] { window_->SetupClear(); });
  connect(setupStart_, &QPushButton::clicked, this, [this] { window_->SetupStartPosition(); });
  connect(setupFen_, &QPushButton::clicked, this, [this] { window_->SetupPasteFen(); });
  setup_->hide();

  // The right-hand column.
  clock_ = new QLabel(client_);
  clock_->setObjectName(QStringLiteral("clock"));
  QFont clockFont = clock_->font();
  clockFont.setPointSize(16);
  clockFont.setBold(true);
  clock_->setFont(clockFont);
  clock_->setAlignment(Qt::AlignCenter);
  clock_->hide();
  info_ = new QLabel(client_);
  info_->setObjectName(QStringLiteral("info"));
  info_->setWordWrap(true);
  info_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  info_->setFrameShape(QFrame::StyledPanel);
  panel_ = new TGamePanel(client_);
  // Failures the panel reports (see kTextRewriteHeaderFailed) reach the user through the services'
  // error display.
  panel_->SetMessageHandler([this](const QString& text) { services_->ShowError(FromQt(text)); });
  connect(panel_, &TGamePanel::movePressed, this,
          [this](int index, Qt::MouseButton button, QPoint at) { onMovePressed(index, button, at); });
  // A right press on the header opens the game information dialog; the press position is not used.
  connect(panel_, &TGamePanel::headerPressed, this, [this](QPoint) { showGameInformation(); });
  search_ = new QLabel(client_);
  search_->setObjectName(QStringLiteral("search"));
  search_->setWordWrap(true);
  search_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  search_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  bookGrid_ = grid(client_, 2);
  bookGrid_->setObjectName(QStringLiteral("bookGrid"));
  // The viewport filter turns wheel turns over the book grid into steps through the game (see
  // eventFilter).
  bookGrid_->viewport()->installEventFilter(this);
  bookGrid_->setContextMenuPolicy(Qt::ActionsContextMenu);
  // Checkable and shown in the grid's context menu; each trigger asks the game window to toggle
  // the mode.
  auto* addOnClick = new QAction(LangQ(207), bookGrid_);
  addOnClick->setObjectName(QStringLiteral("addOnClick"));
  addOnClick->setCheckable(true);
  caption(addOnClick, 207);
  connect(addOnClick, &QAction::triggered, this, [this] { window_->ToggleAddOnClick(); });
  bookGrid_->addAction(addOnClick);
  // Three columns: a 16-pixel mark, a 70-pixel evaluation, and the line, which stretches as the
  // last section and elides its header text on the right.
  resultsGrid_ = grid(client_, 3);
  resultsGrid_->setObjectName(QStringLiteral("resultsGrid"));
  resultsGrid_->setColumnWidth(0, 16);
  resultsGrid_->setColumnWidth(1, 70);
  resultsGrid_->horizontalHeader()->setTextElideMode(Qt::ElideRight);
  resultsGrid_->setColumnWidth(2, 170);
  resultsGrid_->setHorizontalHeaderLabels({QString(), QString(), QString()});
  resultsGrid_->setContextMenuPolicy(Qt::ActionsContextMenu);
  auto* addVariation = new QAction(LangQ(176), resultsGrid_);
  addVariation->setObjectName(QStringLiteral("addVariation"));
  caption(addVariation, 176);
  resultsGrid_->addAction(addVariation);

  // The third label gets stretch factor 1 and takes whatever width the first two (at least 140 and
  // 200 pixels) leave.
  for (int i = 0; i < 3; ++i) {
    status_[i] = new QLabel(this);
    status_[i]->setObjectName(QStringLiteral("status%1").arg(i));
    statusBar()->addWidget(status_[i], i == 2 ? 1 : 0);
  }
  status_[0]->setMinimumWidth(140);
  status_[1]->setMinimumWidth(200);
}

// ---- Layout -------------------------------------------------------------------

void TMainWindow::layOut() {
  // Example: with a 30-pixel toolbar and BoardSize 400, top is 32, the board sits at (5, 32), the
  // navigation and set-up rows at y 436, and the right column starts at x 410. Only one of the
  // navigation and set-up rows is visible at a time, so both get the same place.
  const int width = client_->width();
  const int height = client_->height();
  toolBar_->setGeometry(0, 0, width, toolBar_->sizeHint().height());
  const int top = toolBar_->sizeHint().height() + 2;
  const int size = layout_.BoardSize;
  board_->SetBoardSize(size);
  board_->move(kMargin, top);
  const int below = top + size + 4;
  navigation_->setGeometry(kMargin, below, size, kButtonRow);
  setup_->setGeometry(kMargin, below, size, setup_->sizeHint().height());

  const int x = size + 2 * kMargin;
  const int w = layout_.RightColumnWidth;
  // The game panel starts at least 24 pixels below the top so that the info label always keeps
  // some room.
  const int panelTop = std::max(layout_.GamePanelTop, top + 24);
  // With the clock shown, it takes 30 pixels and the info label starts 2 below it. Example: top 32
  // and panelTop 200 give the info label 200 − 32 − 34 = 134 pixels. The label never gets less
  // than 20.
  if (clock_->isVisible()) {
    clock_->setGeometry(x, top, w, 30);
    info_->setGeometry(x, top + 32, w, std::max(panelTop - top - 34, 20));
  } else {
    info_->setGeometry(x, top, w, std::max(panelTop - top - 2, 20));
  }
  panel_->setGeometry(x, panelTop, w, std::max(layout_.GamePanelHeight, 80));

  // Search output and the grids below the game panel.
  int y = panel_->geometry().bottom() + 4;
  const int bottom = height - 2;
  if (search_->isVisible()) {
    // As many lines as the search output needs (the principal variation
    // wraps), at least three, at most six: the grids below never cover it.
    const int line = search_->fontMetrics().lineSpacing();
    const int needed = search_->text().isEmpty() ? 0 : search_->heightForWidth(w);
    // Example with a line spacing of 16: the floor is max(52, 52) = 52 and the ceiling 6 × 16 + 4
    // = 100, so wrapped text needing 130 pixels gets 100, and empty text gets 52.
    const int searchHeight = std::clamp(needed, std::max(kSearchLines, 3 * line + 4), 6 * line + 4);
    search_->setGeometry(x, y, w, searchHeight);
    y += searchHeight + 2;
  }
  // The grids fill down to 2 pixels above the client's bottom, but never get less than 40 pixels,
  // even in a short window.
  const int gridsHeight = std::max(bottom - y, 40);
  const bool book = bookGrid_->isVisible(), results = resultsGrid_->isVisible();
  // Example with both grids and a 300-pixel column: bookWidth is 120, the book grid is 118 wide
  // and the results grid starts at x + 120 with width 180.
  if (book && results) {
    const int bookWidth = w * 2 / 5;
    bookGrid_->setGeometry(x, y, bookWidth - 2, gridsHeight);
    resultsGrid_->setGeometry(x + bookWidth, y, w - bookWidth, gridsHeight);
  } else if (book) {
    bookGrid_->setGeometry(x, y, w, gridsHeight);
  } else if (results) {
    resultsGrid_->setGeometry(x, y, w, gridsHeight);
  }
}

// The layout is stored and applied at once, and the tree is then rebuilt because the panel's width
// may have changed; the rebuild is skipped while the game window does not exist yet.
void TMainWindow::ApplyLayout(const TLayout& layout) {
  layout_ = layout;
  layOut();
  // The game panel lays its lines out for its new width.
  if (window_) window_->RequestTree(TGameWindow::kTreeBuild);
}

// This overload only hands the board size on to the game window.
void TMainWindow::ApplyLayout(int boardSize) { window_->ApplyLayout(boardSize); }

// A client resize is passed on to the base filter as well. A wheel event over the book grid
// becomes one step (+1 when angleDelta is positive, −1 when negative). It is always consumed, even
// with a zero delta, so the grid itself never scrolls.
bool TMainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == client_ && event->type() == QEvent::Resize && window_) {
    window_->Resize(client_->width(), client_->height());
  } else if (bookGrid_ && watched == bookGrid_->viewport() && event->type() == QEvent::Wheel) {
    const int delta = static_cast<QWheelEvent*>(event)->angleDelta().y();
    if (delta != 0) window_->Wheel(delta > 0 ? 1 : -1);
    return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

// ---- Input ----------------------------------------------------------------------

void TMainWindow::tick() { window_->Tick(); }

void TMainWindow::onSquarePressed(int square, int button) { window_->BoardPress(square, button); }

// −1 (nothing hit) is ignored. Non-move items (0) still go to ClickMove. A right press selects
// first and then opens the panel menu.
void TMainWindow::onMovePressed(int moveIndex, Qt::MouseButton button, const QPoint& globalPos) {
  if (moveIndex < 0) return;
  window_->ClickMove(moveIndex);
  if (button == Qt::RightButton) showPanelMenu(globalPos);
}

void TMainWindow::showPanelMenu(const QPoint& globalPos) { panelMenu_->popup(globalPos); }

// Navigation keys, Backspace and Escape go to the game window. Any other key's printable ASCII
// characters (32 to 126) are typed one by one. A key with none of them is left to QMainWindow.
void TMainWindow::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_PageUp: window_->Back(); return;
    case Qt::Key_Right:
    case Qt::Key_PageDown: window_->Forward(); return;
    case Qt::Key_Home: window_->First(); return;
    case Qt::Key_End: window_->Last(); return;
    case Qt::Key_Backspace: window_->KeyTyped('\b'); return;
    case Qt::Key_Escape: window_->ClearInput(); return;
    default: break;
  }
  bool used = false;
  for (const QChar c : event->text()) {
    if (c.unicode() >= 32 && c.unicode() < 127) {
      window_->KeyTyped(static_cast<char>(c.unicode()));
      used = true;
    }
  }
  if (!used) QMainWindow::keyPressEvent(event);
}

// Side 1 when the second radio is checked, otherwise 0, together with the spin box's first move
// number.
void TMainWindow::setupDone() {
  window_->SetupDone(setupSide_[1]->isChecked() ? 1 : 0, setupFirstMove_->value());
}

// ---- What the game window logic shows -------------------------------------------------

void TMainWindow::RepaintBoard(const TBoard& board, bool reversed, const TMove* lastMove) {
  // The variant comes from the game, or from the settings before the game window exists; an
  // invalid value falls back to Russian.
  TBoardScene scene;
  scene.Variant = window_ ? window_->Game().Header.TypeOfGame : Settings.TypeOfGame;
  if (!IsValidVariant(scene.Variant)) scene.Variant = kRussian;
  scene.Cells = board.b;
  scene.Reversed = reversed;
  scene.Jamaican = Settings.ShowJamaican;
  scene.SideZeroBlack = SideZeroDrawnBlack(scene.Variant, Settings.PoolWhiteBottom);
  if (window_) {
    const TInputMarks marks = window_->InputMarks();
    scene.Selected = marks.Selected;
    scene.Targets = marks.Targets;
  }
  // Only the squares the move uses are highlighted, capped by the stored square list. Example:
  // SquaresUsed 3 with two stored squares marks two.
  if (lastMove && Settings.HighlightMove) {
    const int used = std::min(lastMove->SquaresUsed(), static_cast<int>(lastMove->mv.size()));
    for (int i = 0; i < used; ++i) scene.Highlight.push_back(lastMove->mv[i]);
  }
  // Only the blind flag of the current look changes here; colours come from ApplyBoardSettings.
  TBoardLook look = board_->Look();
  look.Blind = window_ && window_->BlindPlay;
  scene.Arrows = boardArrows(board);
  board_->SetLook(look);
  board_->SetScene(scene);
}

// A palette change, such as the desktop switching between light and dark, recolours the board and
// the stop button. The null checks let the event arrive before buildWidgets has run.
void TMainWindow::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() != QEvent::PaletteChange) return;
  if (board_) ApplyBoardSettings();
  if (stopButton_) colourStopButton();
}

// The square colours are stored as BGR values and converted; the window and text colours follow
// the current palette. The game window is then asked to repaint.
void TMainWindow::ApplyBoardSettings() {
  TBoardLook look = board_->Look();
  look.Dark = ColorFromBgr(Settings.BoardDarkSquares);
  look.Light = ColorFromBgr(Settings.BoardLightSquares);
  look.Window = palette().color(QPalette::Window);
  look.Text = palette().color(QPalette::WindowText);
  look.ShowCoords = Settings.ShowCoords;
  board_->SetLook(look);
  if (window_) window_->RepaintRequest = 2;
}

// Only redraws, forcing the current move into view. BuildTree lays the whole tree out again. Both
// pass the current move to the panel first, since the panel highlights only what it is given.
void TMainWindow::ShowTree() {
  if (!window_) return;
  panel_->SetCurMovPos(window_->Game().CurMovPos);
  panel_->ShowGameTree(false, true);
  showGraph();
}

void TMainWindow::BuildTree() {
  if (!window_) return;
  panel_->SetCurMovPos(window_->Game().CurMovPos);
  panel_->DoBuildGameTree(window_->Game());
  showGraph();
}

void TMainWindow::ReadHeader() {
  if (window_) panel_->ReadGameHeader(window_->Game());
}

// bookEntries_ runs parallel to the rows: entry r belongs to grid row r. The grid is hidden when
// the book has no move, and layOut runs because that changes the other grids' widths.
void TMainWindow::ShowBookMoves(const TBookView& book) {
  bookGrid_->setRowCount(static_cast<int>(book.Rows.size()));
  bookEntries_.clear();
  for (int r = 0; r < static_cast<int>(book.Rows.size()); ++r) {
    bookEntries_.push_back(book.Rows[r].Entry);
    bookGrid_->setItem(r, 0, new QTableWidgetItem(ToQt(book.Rows[r].Move)));
    bookGrid_->setItem(r, 1, new QTableWidgetItem(ToQt(book.Rows[r].Stats)));
  }
  bookGrid_->setHorizontalHeaderLabels({ToQt(book.BookName), QString()});
  bookGrid_->resizeColumnToContents(0);
  bookGrid_->setVisible(!book.Rows.empty());
  if (!book.Comment.empty()) ShowInfoText(book.Comment);
  layOut();
}

void TMainWindow::ShowInfoText(const std::string& text) { info_->setText(ToQt(text)); }

// The running state is stored before colouring, because colourStopButton reads it.
void TMainWindow::SetStopButton(const std::string& text, bool running) {
  stopButton_->setText(ToQt(text));
  stopRunning_ = running;
  colourStopButton();
}

// Red STOP!, green Start!, readable on the button's ground. The window's
// Button colour is the one the button inherits, and unlike the button's own
// it is already the new one while a palette change goes down the widgets.
void TMainWindow::colourStopButton() {
  QPalette p = stopButton_->palette();
  p.setColor(QPalette::ButtonText,
             ReadableTextColor(stopRunning_ ? QColor(200, 0, 0) : QColor(0, 140, 0), palette().color(QPalette::Button)));
  stopButton_->setPalette(p);
}

void TMainWindow::SetClockText(const std::string& text) { clock_->setText(ToQt(text)); }

// Panels outside 0 to 2 are ignored.
void TMainWindow::SetStatusText(int panel, const std::string& text) {
  if (panel >= 0 && panel < 3) status_[panel]->setText(ToQt(text));
}

TNewMoveDialogAnswer TMainWindow::AskNewMove(const std::vector<std::string>& continuations) {
  TNewMoveDialog dialog(this);
  dialog.SetContinuations(continuations);
  dialog.exec();
  return dialog.Answer();
}

// Side 1 checks the second radio, and any other value the first. layOut runs because the set-up
// panel's visibility may have changed.
void TMainWindow::ShowSetupControls(const TSetupControls& controls) {
  setup_->setVisible(controls.Visible);
  setupSide_[0]->setText(ToQt(controls.FirstRadio));
  setupSide_[1]->setText(ToQt(controls.SecondRadio));
  setupSide_[controls.Side == 1 ? 1 : 0]->setChecked(true);
  setupFirstMove_->setValue(controls.FirstMove);
  layOut();
}

// The wrapped height is measured before and after the new text, and layOut runs only when it
// changed, so a steady stream of search output does not move the grids each time.
void TMainWindow::ShowSearchInfo(const TSearchOutput& output) {
  const int before = search_->heightForWidth(search_->width());
  search_->setText(ToQt(output.Label).trimmed());
  if (search_->heightForWidth(search_->width()) != before) layOut();
  // The header of the lines column is long: it starts at the left and ends
  // in "..." where the column ends; the whole text is its tool tip.
  auto* header = new QTableWidgetItem(ToQt(output.GridHeader).trimmed());
  header->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  header->setToolTip(header->text());
  resultsGrid_->setHorizontalHeaderItem(2, header);
  showEngineMoves(output);
  // Without rows, the grid keeps the rows it already shows.
  if (!output.HasRows) return;
  resultsGrid_->setRowCount(static_cast<int>(output.Rows.size()));
  for (int r = 0; r < static_cast<int>(output.Rows.size()); ++r) {
    const TResultsRow& row = output.Rows[r];
    const std::array<std::string, 3> cells{row.Mark, row.Eval, row.Line};
    for (int c = 0; c < 3; ++c) {
      auto* item = new QTableWidgetItem(ToQt(cells[c]));
      // The moves as good as the best one stand out.
      if (row.AsGoodAsFirst) {
        QFont font = item->font();
        font.setBold(true);
        item->setFont(font);
      }
      resultsGrid_->setItem(r, c, item);
    }
  }
}

// An empty output clears whatever showEngineMoves displays.
void TMainWindow::ClearSearchInfo() {
  search_->clear();
  resultsGrid_->setRowCount(0);
  showEngineMoves(TSearchOutput{});
}

// ---- Dialogs ---------------------------------------------------------------------

void TMainWindow::showGameInformation() {
  // The dialog is made once and reused; its result texts are set here and again whenever
  // SetResultList changes them.
  if (!gameInfo_) {
    gameInfo_ = new TGameInfoDialog(this);
    gameInfo_->SetResultTexts(resultTexts_);
  }
  // The database is passed only when one is open. On accept the fields are written into the game
  // and the game window is told.
  gameInfo_->Load(window_->Game(), MainDatabase.DBOpened ? &MainDatabase : nullptr);
  if (gameInfo_->exec() != QDialog::Accepted) return;
  gameInfo_->Store(window_->Game());
  window_->GameInfoConfirmed();
}

void TMainWindow::showCommentDialog() {
  const TGame& game = window_->Game();
  // A position beyond either comment list gives an empty text for that side.
  const auto at = static_cast<size_t>(game.CurMovPos);
  TCommentDialog dialog(this);
  dialog.SetTexts(at < game.CommentsBef.size() ? game.CommentsBef[at] : std::string(),
                  at < game.CommentsAft.size() ? game.CommentsAft[at] : std::string());
  if (dialog.exec() == QDialog::Accepted) window_->SetMoveComments(dialog.Before(), dialog.After());
}

void TMainWindow::showSetTime() {
  TSetTimeDialog dialog(this);
  dialog.SetFields(window_->SetTimeFields, window_->Game().Header.TypeOfGame);
  if (dialog.exec() == QDialog::Accepted) window_->SetCustomTime(dialog.Fields());
  // Menus are refreshed even when the dialog is cancelled.
  UpdateMenus(window_->MenuState());
}

void TMainWindow::showSelectColors() {
  TSelectColorsDialog dialog(this);
  dialog.Load(Settings);
  if (dialog.exec() != QDialog::Accepted) return;
  // Store reports whether the piece pictures must be loaded again. The tree is rebuilt either way,
  // since its move colours come from the settings.
  if (dialog.Store(Settings)) LoadFigures(*this, Settings);
  ApplyBoardSettings();
  window_->RequestTree(TGameWindow::kTreeBuild);
}

void TMainWindow::showFontDialog() {
  bool ok = false;
  QFont current(ToQt(Settings.GameFont.Name));
  // Example: a stored size of 0 opens the dialog at 1 point. A chosen font without a point size
  // (pointSize() −1) keeps the old size.
  current.setPointSize(std::max(Settings.GameFont.Size, 1));
  const QFont chosen = QFontDialog::getFont(&ok, current, this, LangQ(23));
  if (!ok) return;
  Settings.GameFont.Name = FromQt(chosen.family());
  Settings.GameFont.Size = chosen.pointSize() > 0 ? chosen.pointSize() : Settings.GameFont.Size;
  window_->RequestTree(TGameWindow::kTreeBuild | TGameWindow::kTreeHeader);
}

void TMainWindow::showLog() {
  // The log window is made once, reloaded from the log on each call, and brought to the front.
  if (!log_) log_ = new TLogWindow(this);
  log_->Reload();
  log_->show();
  log_->raise();
}

void TMainWindow::showAbout() {
  TAboutDialog dialog(this);
  dialog.exec();
}

// ---- Start-up and close ------------------------------------------------------------

void TMainWindow::ResetOpenGames() { window_->ResetOpenGames(); }

void TMainWindow::SetPlayingMode(bool play) {
  if (play)
    window_->PlayMode();
  else
    window_->Analysis_Mode();
}

void TMainWindow::SetPiecePicture(int slot, const std::string& path) {
  if (board_->Pieces().Load(slot, path)) board_->PiecesChanged();
}

void TMainWindow::ShowLanguageHint(LanguageHint hint) {
  auto* box = new QMessageBox(QMessageBox::Information, QString::fromStdString(ApplicationTitle()),
                              hint == LanguageHint::Italian
                                  ? QStringLiteral("Italian draughts: choose Game / Type / Italian.")
                                  : QStringLiteral("Portuguese draughts is played under the Brazilian rules: "
                                                   "choose Game / Type / Brazilian."),
                              QMessageBox::Ok, this);
  // Non-modal and deleted on close, so the hint never blocks start-up.
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setModal(false);
  box->show();
}

void TMainWindow::ShowInterfaceSettings(const TSettings&) { ApplyBoardSettings(); }

void TMainWindow::SetResultList(const std::array<std::string_view, 6>& texts) {
  resultTexts_ = texts;
  if (gameInfo_) gameInfo_->SetResultTexts(texts);
}

void TMainWindow::ShowFtpFields(const TFtpSettings&) {}

// Kept in the order threads, memory, EDB memory; CollectSettings writes them back in that order.
void TMainWindow::ShowEngineOptions(int threads, int memory, int edbMemory) {
  engineOptions_ = {threads, memory, edbMemory};
}

void TMainWindow::SetVariant(TypeOfGame v) { window_->SetVariant(v, false); }

TScreenRect TMainWindow::AvailableScreen() {
  // The window's own screen, else the primary one. With neither, the rectangle is all zeros.
  const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
  if (!s) return {};
  const QRect r = s->availableGeometry();
  return {r.x(), r.y(), r.width(), r.height()};
}

// Only a flag: ShowStarted reads it, and SetMainBounds clears it.
void TMainWindow::MaximizeMainWindow() { maximize_ = true; }

void TMainWindow::SetMainBounds(int left, int top, int width, int height) {
  maximize_ = false;
  move(left, top);
  resize(width, height);
}

void TMainWindow::SetBoardReversed(bool reversed) {
  // ToggleReversed flips the board, so it is called only when the state differs.
  if (window_->BoardReversed != reversed) window_->ToggleReversed();
}

void TMainWindow::SetFonts(const TFontSetting&, const TFontSetting&) {
  window_->RequestTree(TGameWindow::kTreeBuild | TGameWindow::kTreeHeader);
}

void TMainWindow::PrepareDatabaseWindow() {
  if (dbForm_) dbForm_->Panel()->RestoreColumnWidths();
}

void TMainWindow::OpenDatabase(const std::string& path) {
  // An empty path does nothing. A failed open shows the database's own error, or Lang(307) when
  // that is empty.
  if (path.empty()) return;
  if (!veltra::OpenDatabase(path, MainDatabase, true))
    services_->ShowError(MainDatabase.LastError.empty() ? Lang(307) : MainDatabase.LastError);
}

void TMainWindow::NewGame() { window_->NewGame(0); }

void TMainWindow::LoadMoveSound() {
  if (qtServices_) qtServices_->LoadMoveSound();
}

void TMainWindow::BuildGamesMenu() { window_->BuildGamesMenu(); }

void TMainWindow::ShowFirstRunSetup() {
  showInterfaceOptions();
  showEngineOptions();
}

void TMainWindow::StopEngine() { window_->StopEngine(); }

bool TMainWindow::GameModified() { return window_->Game().Modified; }

SaveAnswer TMainWindow::AskSaveGame(const std::string& question) {
  switch (services_->AskYesNoCancel(question)) {
    case TAnswer::Yes:
      // The game is saved here, so that a game that could not be saved (no
      // database open, a write error) keeps the program open instead of
      // being lost; saved, the close goes on as after No.
      return window_->SaveGameHook(window_->Game()) ? SaveAnswer::No : SaveAnswer::Cancel;
    case TAnswer::No: return SaveAnswer::No;
    default: return SaveAnswer::Cancel;
  }
}

void TMainWindow::SaveGame() { window_->SaveGameHook(window_->Game()); }

// Returns the index name of the database it closed, or an empty string when none was open.
std::string TMainWindow::CloseDatabase() {
  if (!MainDatabase.DBOpened) return std::string();
  const std::string name = MainDatabase.DBNameIdx;
  veltra::CloseDatabase(MainDatabase);
  return name;
}

void TMainWindow::CollectSettings(TSettings& s) {
  s.PlayingMode = !window_->AnalysisMode;
  s.TypeOfGame = window_->Game().Header.TypeOfGame;
  s.BoardSize = window_->Layout.BoardSize;
  s.ThreadsCount = engineOptions_[0];
  s.VeltraMemory = engineOptions_[1];
  s.EDBMemory = engineOptions_[2];
  // The normal bounds, also of a maximized window: its size after a restore.
  // The corner is the frame's, as move() takes it back.
  s.MainMaximized = isMaximized();
  // Example: a window maximized from an 800×600 frame at (100, 50) stores that rectangle, not the
  // maximized one.
  const QRect bounds = s.MainMaximized && normalGeometry().isValid() ? normalGeometry() : QRect(pos(), size());
  s.MainLeft = bounds.x();
  s.MainTop = bounds.y();
  s.MainWidth = bounds.width();
  s.MainHeight = bounds.height();
  s.BoardReversed = window_->BoardReversed;
}

void TMainWindow::ShowError(const std::string& text) { services_->ShowError(text); }

void TMainWindow::ShowStarted() {
  if (maximize_)
    showMaximized();
  else
    show();
  OnMainWindowShown(*this);
}

void TMainWindow::closeEvent(QCloseEvent* event) {
  // With the close sequence on, a failed SaveSettings keeps the window open. main switches the
  // sequence off after the screenshot tours, so those quit without saving.
  if (closeSequence_ && !SaveSettings(*this, engineHooks_)) {
    event->ignore();
    return;
  }
  timer_->stop();
  event->accept();
}

}  // namespace veltra
