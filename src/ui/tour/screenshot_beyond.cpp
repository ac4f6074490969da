// The screenshot walk's part for the value graph, the engine's arrows and the
// exercise training: a real game of the public collections (VELTRA_TOUR_PDN)
// analysed in the window with the graph shown, the analysis arrows on an 8x8
// and a 10x10 board, and an exercise solved and one missed.
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <functional>

#include "app/board_geometry.h"
#include "app/game_analysis.h"
#include "game/pdn_file.h"
#include "game/pdn_reader.h"
#include "rules/movegen.h"
#include "rules/notation.h"
#include "ui/board_widget.h"
#include "ui/dialogs/exercise_dialog.h"
#include "ui/main_window.h"
#include "ui/tour/screenshot_tour.h"

namespace veltra {
namespace {

// White to move: e3-d4! c5xe3 f2xd4xf6 wins a man.
constexpr const char* kShotFen = "W:Wc3,e3,f2,g1:Ba7,b8,c5,e5";

}  // namespace

QStringList RunBeyondScreenshots(TMainWindow& w, const QString& folder) {
  QDir().mkpath(folder);
  QStringList written;
  // A round: the window's clock tick, then 30 ms of its events.
  auto settle = [&](int rounds) {
    for (int i = 0; i < rounds; ++i) {
      w.Window().Tick();
      QEventLoop loop;
      QTimer::singleShot(30, &loop, &QEventLoop::quit);
      loop.exec();
    }
  };
  // Rounds until `done` holds, at most `seconds` long; whether it holds.
  auto settleUntil = [&](const std::function<bool()>& done, int seconds) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < seconds * 1000) settle(1);
    return done();
  };
  auto grab = [&](QWidget& widget, const char* name) {
    const QString path = QDir(folder).filePath(QString::fromLatin1(name) + ".png");
    if (widget.grab().save(path)) written << path;
  };
  auto save = [&](QWidget& widget, const char* name) {
    settle(8);
    grab(widget, name);
  };
  auto waitForEngine = [&](int seconds) { settleUntil([&] { return !w.Window().EngineRunning(); }, seconds); };
  auto arrowShown = [&](TArrowKind kind) {
    const std::vector<TBoardArrow>& arrows = w.Board()->Scene().Arrows;
    return std::any_of(arrows.begin(), arrows.end(), [kind](const TBoardArrow& a) { return a.Kind == kind; });
  };
  TGameWindow& game = w.Window();
  w.resize(1100, 860);
  // A result message or a question would stop the walk: each is confirmed.
  QTimer confirm;
  confirm.setInterval(200);
  QObject::connect(&confirm, &QTimer::timeout, [] {
    if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->accept();
  });
  confirm.start();

  // 1. A real game analysed with the value graph shown, at its 20th move.
  game.Game().Modified = false;
  game.SetVariant(kRussian, false);
  game.NewGame(0);
  const QByteArray pdn = qgetenv("VELTRA_TOUR_PDN");
  if (!pdn.isEmpty()) {
    TPdnFileReader reader;
    std::string error;
    if (reader.Open(pdn.toStdString() + "/russian/ussr1947.pdn", &error)) ReadNextPdnGame(reader, game.Game(), kRussian);
  }
  if (MainLineLength(game.Game()) == 0) ReadPdnGame({"[GameType \"25\"]"}, "1. c3-d4 f6-g5 2. g3-f4 g7-f6 *", game.Game(), kRussian);
  game.RequestTree(TGameWindow::kTreeBuild);
  if (QAction* graph = w.Action("valueGraph")) graph->setChecked(true);
  TGameAnalysisOptions options;
  options.timePerPosition = 12;
  options.noteValues = true;
  game.StartGameAnalysis(options);
  settle(10);
  waitForEngine(150);
  game.First();
  for (int i = 0; i < 39; ++i) game.Forward();
  save(w, "b1-value-graph");
  if (QAction* graph = w.Action("valueGraph")) graph->setChecked(false);

  // 2. The analysis arrows: extended analysis on an 8x8 and a 10x10 board,
  // the opponent's threat shown too.
  if (QAction* threat = w.Action("opponentThreat")) threat->setChecked(true);
  if (!game.ExtendedAnalysis) game.ToggleExtendedAnalysis();
  const struct {
    TypeOfGame variant;
    const char* moves;
    const char* name;
  } boards[] = {{kRussian, "1. c3-d4 f6-g5 2. g3-f4 g5-h4 3. b2-c3 g7-f6 4. d4-c5 *", "b2-arrows-8x8"},
                {kInternational, "1. 32-28 18-23 2. 37-32 12-18 3. 41-37 23-29 *", "b3-arrows-10x10"}};
  for (const auto& b : boards) {
    game.Game().Modified = false;
    game.SetVariant(b.variant, false);
    game.NewGame(0);
    ReadPdnGame({"[GameType \"" + std::to_string(b.variant == kRussian ? 25 : 20) + "\"]"}, b.moves, game.Game(), b.variant);
    game.RequestTree(TGameWindow::kTreeBuild);
    game.Last();
    settle(4);
    game.StartEngine();
    // The picture is taken once the engine's moves are on the board (the
    // next best one, where there is one, comes with the second iteration of
    // extended analysis),
    // however long the engine takes to get there on a busy machine; the
    // first second lets the search go deeper than its first iterations.
    settle(30);
    TMoveList moves;
    int count = 0;
    GenerateMoves(game.Game().CurBoard, game.Game().SideToMove, moves, b.variant, count);
    settleUntil([&] { return arrowShown(TArrowKind::Best) && (count < 2 || arrowShown(TArrowKind::Second)); }, 60);
    grab(w, b.name);
    game.StopButton();
    game.StopEngine();
    settle(4);
  }
  if (game.ExtendedAnalysis) game.ToggleExtendedAnalysis();
  if (QAction* threat = w.Action("opponentThreat")) threat->setChecked(false);

  // 3. The training window: the shot solved, then missed.
  std::vector<TGame> set;
  for (int i = 0; i < 2; ++i) {
    TGame e;
    ClearGame(e, kRussian);
    ReadPdnGame({"[GameType \"25\"]", std::string("[FEN \"") + kShotFen + "\"]", "[White \"Kuznetsov\"]", "[Black \"Petrov\"]"},
                "1. e3-d4 c5xe3 2. f2xd4xf6 *", e, kRussian);
    e.CommentsAft[0] = "From club game " + std::to_string(12 + i) + ", move 17";
    set.push_back(e);
  }
  TExerciseDialog dialog(set, w.Board()->Look(), w.Board()->Pieces(), &w);
  dialog.show();
  const TBoardGeometry g = BoardGeometryFor(kRussian, false);
  auto press = [&](int column, int row) { dialog.Press(SquareAtCell(g, column, row)); };
  press(4, 2);  // e3
  press(3, 3);  // d4
  press(5, 1);  // f2
  press(5, 5);  // f6
  save(dialog, "b4-exercise-solved");
  dialog.Next();
  press(2, 2);  // c3
  press(1, 3);  // b4: wrong
  save(dialog, "b5-exercise-missed");
  dialog.close();
  return written;
}

}  // namespace veltra
