// The main window's views of the engine and the exercises: the value graph
// panel (a dock below the window's client area, shown from the View menu,
// redrawn whenever the game panel is), the engine's arrows on the board and
// their options, and the exercise training window.
#include <QAction>
#include <QDockWidget>
#include <QFileDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QMenu>
#include <QMessageBox>

#include "database/db_access.h"
#include "ui/qt_convert.h"
#include "ui/board_widget.h"
#include "ui/dialogs/exercise_dialog.h"

#include "ui/eval_graph_widget.h"
#include "ui/main_window.h"

namespace veltra {

void TMainWindow::buildGraphPanel(QMenu* view) {
  graph_ = new TEvalGraphWidget;
  graph_->MovePressed = [this](int32_t node) { window_->ClickMove(node); };
  graphDock_ = new QDockWidget(LangQ(327), this);
  caption(graphDock_, 327);
  graphDock_->setObjectName(QStringLiteral("valueGraphDock"));
  graphDock_->setWidget(graph_);
  graphDock_->setFeatures(QDockWidget::DockWidgetClosable);
  graphDock_->setAllowedAreas(Qt::BottomDockWidgetArea);
  addDockWidget(Qt::BottomDockWidgetArea, graphDock_);
  graphDock_->hide();
  QAction* toggle = addAction(view, "valueGraph", 327);
  toggle->setCheckable(true);
  connect(toggle, &QAction::toggled, this, [this](bool on) {
    graphDock_->setVisible(on);
    showGraph();
  });
  // Shown at the start only on a screen tall enough for the board and the
  // graph; on a small one the board keeps the window's whole height.
  const QScreen* screen = QGuiApplication::primaryScreen();
  toggle->setChecked(screen && screen->availableGeometry().height() >= 1000);
  connect(graphDock_, &QDockWidget::visibilityChanged, toggle, [this, toggle](bool) {
    if (!graphDock_->isHidden() != toggle->isChecked()) toggle->setChecked(!graphDock_->isHidden());
  });
}

void TMainWindow::showGraph() {
  if (graph_ && window_ && !graphDock_->isHidden()) graph_->SetGame(window_->Game());
}

}  // namespace veltra

namespace veltra {

void TMainWindow::buildArrowOptions(QMenu* view) {
  QAction* arrows = addAction(view, "engineArrows", 328);
  arrows->setCheckable(true);
  arrows->setChecked(true);
  QAction* threat = addAction(view, "opponentThreat", 329);
  threat->setCheckable(true);
  for (QAction* a : {arrows, threat}) {
    connect(a, &QAction::toggled, this, [this] {
      if (window_) window_->RepaintRequest = 2;
    });
  }
}

std::vector<TBoardArrow> TMainWindow::boardArrows(const TBoard& board) {
  if (!window_) return {};
  const TGame& game = window_->Game();
  TArrowOptions options;
  options.Show = Action("engineArrows") && Action("engineArrows")->isChecked();
  options.Blind = window_->BlindPlay;
  // Play mode keeps the engine's thoughts to itself.
  const bool analysis = window_->AnalysisMode;
  const std::vector<TMove> none;
  const std::vector<TMove>& moves = analysis && engineMovesNode_ == game.CurMovPos ? engineMoves_ : none;
  std::vector<TBoardArrow> arrows = BoardArrows(board, game.SideToMove, game.Header.TypeOfGame, moves, options);
  if (!options.Show || options.Blind || !analysis || !Action("opponentThreat")->isChecked()) return arrows;
  // The threat is searched once per position.
  if (board.b != threatBoard_.b || game.SideToMove != threatSide_) {
    threatBoard_ = board;
    threatSide_ = game.SideToMove;
    threat_ = ThreatMove(board, game.SideToMove, game.Header.TypeOfGame);
  }
  if (threat_) arrows.push_back({TArrowKind::Threat, ArrowSquares(*threat_)});
  return arrows;
}

void TMainWindow::showEngineMoves(const TSearchOutput& output) {
  const int32_t node = output.EngineMoves.empty() ? -1 : output.EngineMovesNode;
  const auto same = [](const TMove& a, const TMove& b) { return a.lt == b.lt && a.mv == b.mv; };
  if (node == engineMovesNode_ && std::equal(output.EngineMoves.begin(), output.EngineMoves.end(), engineMoves_.begin(),
                                             engineMoves_.end(), same)) {
    return;
  }
  engineMoves_ = output.EngineMoves;
  engineMovesNode_ = node;
  if (!window_) return;
  TBoardScene scene = board_->Scene();
  TBoard board;
  board.b = scene.Cells;
  scene.Arrows = boardArrows(board);
  board_->SetScene(scene);
}

}  // namespace veltra

namespace veltra {

void TMainWindow::buildExerciseCommand() {
  // Beside "Game analysis" in the Coach menu.
  QAction* analysis = Action("gameAnalysis");
  QMenu* coach = nullptr;
  if (analysis) {
    for (QObject* o : analysis->associatedObjects()) {
      if ((coach = qobject_cast<QMenu*>(o))) break;
    }
  }
  if (!coach) return;
  connect(addAction(coach, "exercises", 330), &QAction::triggered, this,
          [this] { openExercises(); });
}

void TMainWindow::openExercises() {
  const QString path = QFileDialog::getOpenFileName(this, LangQ(331), QString(), LangQ(332) + QStringLiteral(" (*.vmd)"));
  if (path.isEmpty()) return;
  TVeltraDB db;
  std::vector<TGame> set;
  if (veltra::OpenDatabase(path.toStdString(), db, false)) {
    // A set is small; a very large database is read up to its first 10,000 games.
    for (int32_t n = 1; n <= std::min<int32_t>(db.DBSize, 10000); ++n) {
      TGame g;
      if (ReadGame(db, n, false, g) && MainLineLength(g) > 0) set.push_back(std::move(g));
    }
    veltra::CloseDatabase(db);
  }
  if (set.empty()) {
    QMessageBox::information(this, LangQ(331), path + QLatin1Char('\n') + LangQ(333));
    return;
  }
  auto* dialog = new TExerciseDialog(std::move(set), board_->Look(), board_->Pieces(), this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->show();
}

}  // namespace veltra
