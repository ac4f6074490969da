// The value graph panel, the engine's arrows on the main window's board and
// the exercise training window, with real presses on real widgets.
#include <gtest/gtest.h>

#include <QAction>
#include <QDockWidget>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "../app/game_window_fakes.h"
#include "../app/temp_folder.h"
#include "app/language.h"
#include "app/program_folder.h"
#include "database/db_access.h"
#include "game/pdn_reader.h"
#include "ui/board_widget.h"
#include "ui/dialogs/exercise_dialog.h"
#include "ui/eval_graph_widget.h"
#include "ui/main_window.h"

namespace veltra {
namespace {

constexpr const char* kShot = "W:Wc3,e3,f2,g1:Ba7,b8,c5,e5";

TGame russian(const std::string& moves, const std::string& fen = {}) {
  TGame g;
  ClearGame(g, kRussian);
  std::vector<std::string> tags{"[GameType \"25\"]"};
  if (!fen.empty()) tags.push_back("[FEN \"" + fen + "\"]");
  ReadPdnGame(tags, moves, g, kRussian);
  return g;
}

class BeyondViewsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ProgramFolder = home_.dir();
    ResetLanguage();
    window_ = std::make_unique<TMainWindow>(&services_);
    InitVeltra(*window_, TEngineHooks{});
    window_->resize(1000, 700);
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    settle();
  }
  void TearDown() override {
    window_->SetCloseSequence(false);
    window_.reset();
    if (MainDatabase.DBOpened) CloseDatabase(MainDatabase);
    ResetLanguage();
  }
  void settle() {
    for (int i = 0; i < 3; ++i) {
      QApplication::processEvents();
      window_->Window().Tick();
    }
  }

  testing::TempFolder home_;
  testing::FakeServices services_;
  std::unique_ptr<TMainWindow> window_;
};

TEST_F(BeyondViewsTest, GraphPanelFollowsTheGameAndAPressGoesToTheMove) {
  TGameWindow& w = window_->Window();
  TGame& g = w.Game();
  g = russian("1. c3-d4 f6-g5 2. g3-f4 g7-f6 3. b2-c3 *");
  g.CommentsAft[1] = "0.10/9 ";
  g.CommentsAft[2] = "-0.20/9 ";
  g.CommentsAft[4] = "1.50/9 ";
  SetMark(g, 4, 1, 6);
  GoToNode(g, 0);
  w.RequestTree(TGameWindow::kTreeBuild);
  settle();
  auto* dock = window_->findChild<QDockWidget*>(QStringLiteral("valueGraphDock"));
  auto* graph = window_->findChild<TEvalGraphWidget*>(QStringLiteral("evalGraph"));
  ASSERT_TRUE(dock && graph);
  window_->Action("valueGraph")->setChecked(true);
  settle();
  EXPECT_TRUE(dock->isVisible());
  ASSERT_EQ(graph->Points().size(), 5u);
  EXPECT_EQ(graph->Points()[1].value, 20);  // Black's move, from White's side
  EXPECT_EQ(graph->Current(), -1);
  // A press over the fourth move goes there, and the graph highlights it.
  const TGraphLayout layout{graph->width(), graph->height(), 5};
  QTest::mouseClick(graph, Qt::LeftButton, {}, QPoint(static_cast<int>(layout.X(3)), graph->height() / 2));
  settle();
  EXPECT_EQ(w.Game().CurMovPos, 4);
  EXPECT_EQ(graph->Current(), 3);
  window_->Action("valueGraph")->setChecked(false);
  settle();
  EXPECT_FALSE(dock->isVisible());
}

TEST_F(BeyondViewsTest, EngineMovesBecomeArrowsOnTheirPositionOnly) {
  TGameWindow& w = window_->Window();
  w.Game() = russian("1. c3-d4 *");
  GoToNode(w.Game(), 0);
  w.RepaintRequest = 2;
  settle();
  TMoveList list;
  int count = 0;
  GenerateMoves(w.Game().CurBoard, white, list, kRussian, count);
  TSearchOutput out;
  out.HasRows = true;
  out.EngineMoves = {list[0], list[1]};
  out.EngineMovesNode = 0;
  window_->ShowSearchInfo(out);
  ASSERT_EQ(window_->Board()->Scene().Arrows.size(), 2u);
  EXPECT_EQ(window_->Board()->Scene().Arrows[0].Kind, TArrowKind::Best);
  // The option off, and blind play, hide them.
  window_->Action("engineArrows")->setChecked(false);
  settle();
  EXPECT_TRUE(window_->Board()->Scene().Arrows.empty());
  window_->Action("engineArrows")->setChecked(true);
  settle();
  EXPECT_EQ(window_->Board()->Scene().Arrows.size(), 2u);
  // Another position shown: the moves found for the first one are not drawn.
  w.Forward();
  settle();
  EXPECT_TRUE(window_->Board()->Scene().Arrows.empty());
  window_->ClearSearchInfo();
  w.Back();
  settle();
  EXPECT_TRUE(window_->Board()->Scene().Arrows.empty());
}

TEST_F(BeyondViewsTest, TrainingWindowSolvesAndMisses) {
  std::vector<TGame> set(2, russian("1. e3-d4 c5xe3 2. f2xd4xf6 *", kShot));
  TExerciseDialog dialog(set, window_->Board()->Look(), window_->Board()->Pieces());
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  TBoardWidget* board = dialog.Board();
  auto pressSquare = [&](int column, int row) {
    const TBoardScene& s = board->Scene();
    const TBoardGeometry g = BoardGeometryFor(s.Variant, s.Jamaican);
    const TCanvasRect r = SquareRect(g, SquareAtCell(g, column, row), s.Reversed);
    const double k = static_cast<double>(board->BoardSize()) / kBoardCanvas;
    QTest::mouseClick(board, Qt::LeftButton, {}, QPoint(static_cast<int>((r.x + r.w / 2) * k), static_cast<int>((r.y + r.h / 2) * k)));
  };
  pressSquare(4, 2);  // e3
  pressSquare(3, 3);  // d4
  EXPECT_EQ(dialog.Trainer().Played().size(), 2u);
  pressSquare(5, 1);  // f2
  pressSquare(5, 5);  // f6
  EXPECT_TRUE(dialog.Trainer().Finished());
  EXPECT_EQ(dialog.Trainer().FirstTry(), 1);
  dialog.Next();
  pressSquare(2, 2);  // c3
  pressSquare(1, 3);  // b4: wrong
  EXPECT_TRUE(dialog.Trainer().Finished());
  EXPECT_EQ(dialog.Trainer().Solved(), 1);
  // The solution's first move is shown as an arrow.
  ASSERT_EQ(board->Scene().Arrows.size(), 1u);
  dialog.Next();
  EXPECT_EQ(dialog.Trainer().Current(), 1);  // the missed one again
}

// The graph draws on the palette's ground, light or dark.
TEST_F(BeyondViewsTest, GraphTakesThePalettesGround) {
  for (const QColor& ground : {QColor(0x1E, 0x1E, 0x1E), QColor(Qt::white)}) {
    TEvalGraphWidget graph;
    QPalette palette = graph.palette();
    palette.setColor(QPalette::Base, ground);
    graph.setPalette(palette);
    graph.resize(300, 100);
    graph.SetGame(russian("1. c3-d4 {0.10/9} f6-g5 {-0.20/9} *"));
    QImage image(graph.size(), QImage::Format_RGB32);
    graph.render(&image);
    EXPECT_EQ(image.pixelColor(2, 2), ground);
  }
}

// The new views take their texts from the language table and follow a change
// of language, an open training window with an answer shown included.
TEST_F(BeyondViewsTest, ViewsFollowTheLanguage) {
  TGame exercise = russian("1. e3-d4 c5xe3 2. f2xd4xf6 *", kShot);
  exercise.CommentsAft[0] = ExerciseSourceComment({"club", 12, 17});
  auto* dialog = new TExerciseDialog({exercise}, window_->Board()->Look(), window_->Board()->Pieces(), window_.get());
  dialog->ShowSolution();
  ASSERT_TRUE(ReadLanguageFile(VELTRA_DATA_DIR "Languages/Russian.txt"));
  window_->ChangeLanguage();
  EXPECT_EQ(window_->Action("valueGraph")->text(), QStringLiteral("График оценок"));
  EXPECT_EQ(window_->findChild<QDockWidget*>(QStringLiteral("valueGraphDock"))->windowTitle(),
            QStringLiteral("График оценок"));
  EXPECT_EQ(window_->Action("engineArrows")->text(), QStringLiteral("Стрелки движка"));
  EXPECT_EQ(window_->Action("opponentThreat")->text(), QStringLiteral("Угроза соперника"));
  EXPECT_EQ(window_->Action("exercises")->text(), QStringLiteral("Упражнения..."));
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Упражнения"));
  QStringList texts;
  for (QLabel* label : dialog->findChildren<QLabel*>()) texts << label->text();
  for (QPushButton* button : dialog->findChildren<QPushButton*>()) texts << button->text();
  for (const QString& expected : {QStringLiteral("Из club, партия 12, ход 17"), QStringLiteral("Белые начинают и выигрывают"),
                                  QStringLiteral("Неверно. Решение: e3-d4 c5xe3 f2xf6. Это упражнение вернётся позже."),
                                  QStringLiteral("Счёт: 0 из 1 с первой попытки, решено 0, осталось 1"),
                                  QStringLiteral("Показать решение"), QStringLiteral("Дальше"), QStringLiteral("Закрыть")}) {
    EXPECT_TRUE(texts.contains(expected)) << expected.toStdString() << " not in " << texts.join(" | ").toStdString();
  }
}

}  // namespace
}  // namespace veltra
