// The engine in the main window, offscreen: a Play-mode game the engine
// ends, STOP during an endless analysis, a whole-game analysis with a tiny
// budget, and the option dialogs reached through their menu items.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "../app/game_window_fakes.h"
#include "../app/temp_folder.h"
#include "app/engine_setup.h"
#include "app/language.h"
#include "app/move_input.h"
#include "app/program_folder.h"
#include "database/db_access.h"
#include "engine/search/hash.h"
#include "rules/position_text.h"
#include "ui/board_widget.h"
#include "ui/dialogs/engine_options_dialog.h"
#include "ui/dialogs/game_analysis_dialog.h"
#include "ui/dialogs/interface_dialog.h"
#include "ui/game_panel.h"
#include "ui/main_window.h"

namespace veltra {
namespace {

// Squares of the 8x8 board.
constexpr int d4 = 14;

class EngineWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ProgramFolder = home_.dir();
    ResetLanguage();
    std::ifstream shipped(std::string(VELTRA_DATA_DIR) + "EvalFunc/Russian/Russian.eng", std::ios::binary);
    std::ostringstream text;
    text << shipped.rdbuf();
    home_.write("EvalFunc/Russian/Russian.eng", text.str());
    window_ = std::make_unique<TMainWindow>(&services_);
    TEngineHooks hooks = MakeEngineHooks();
    hooks.AllocateMainHash = [](int) { AllocateMainHash(4); };
    InitVeltra(*window_, hooks);
    Settings.Learning = false;
    Settings.UseLearning = false;
    ApplyEngineSettings(Settings);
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

  TGameWindow& logic() { return window_->Window(); }
  const TGame& game() { return logic().Game(); }
  void settle() {
    for (int i = 0; i < 3; ++i) {
      QApplication::processEvents();
      logic().Tick();
    }
  }
  // Lets the window's timer run until `done` holds; false after a minute.
  bool waitFor(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      QTest::qWait(25);
    }
    return true;
  }
  void press(int square) {
    TBoardWidget* board = window_->Board();
    const TBoardScene& s = board->Scene();
    const TCanvasRect r = SquareRect(BoardGeometryFor(s.Variant, s.Jamaican), square, s.Reversed);
    const QPoint at((r.x + r.w / 2) * board->BoardSize() / kBoardCanvas,
                    (r.y + r.h / 2) * board->BoardSize() / kBoardCanvas);
    QTest::mouseClick(board, Qt::LeftButton, {}, at);
    settle();
  }
  QPushButton* stopButton() { return window_->findChild<QPushButton*>(QStringLiteral("stop")); }
  QString searchLabel() { return window_->findChild<QLabel*>(QStringLiteral("search"))->text(); }
  std::string treeText() {
    std::string all;
    for (const TTreeItem& item : window_->Panel()->Tree().GameTree()) all += item.Text + " ";
    return all;
  }
  // Runs `act` on the modal dialog that `trigger` opens.
  template <typename Dialog>
  void withDialog(QAction* trigger, const std::function<void(Dialog&)>& act) {
    bool seen = false;
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      seen = true;
      act(*dialog);
      if (dialog->isVisible()) dialog->reject();
    });
    trigger->trigger();
    EXPECT_TRUE(seen);
    settle();
  }

  testing::TempFolder home_;
  testing::FakeServices services_;
  std::unique_ptr<TMainWindow> window_;
};

TEST_F(EngineWindowTest, PlayModeGameAtLevelCEndsByTheResultRules) {
  window_->Action("playMode")->trigger();
  window_->Action("level5")->trigger();  // Level C
  window_->Action("time5")->trigger();   // 1 sec
  // White (the user) has two moves; after c3-d4 the engine must take the
  // last white piece.
  TGame& g = logic().Game();
  ClearGame(g, kRussian);
  TDColor side = white;
  FenToPosition(kRussian, "W:Wc3:Be5.", g.CurBoard.b, side);
  PackBoard(g.CurBoard, g.StartBoard);
  logic().RepaintRequest = 2;
  settle();
  // The reply is a single forced capture: it may be on the board before the
  // press returns, so the button is checked only once the game has ended.
  press(d4);
  ASSERT_TRUE(waitFor([&] { return game().Header.Result != kResultNone; }));
  settle();
  EXPECT_EQ(game().Header.Result, kResultBlackWins);
  EXPECT_EQ(window_->Board()->Scene().Cells[10 - 1], -1);  // the black man on c3
  EXPECT_EQ(services_.shown.back(), "info: Black win!");
  EXPECT_EQ(stopButton()->text(), QStringLiteral("Start!"));
  EXPECT_NE(searchLabel().indexOf(QStringLiteral("Veltra 3.0 [")), -1) << searchLabel().toStdString();
}

TEST_F(EngineWindowTest, StopDuringInfiniteAnalysisTurnsTheButtonWithinOneTick) {
  window_->Action("extendedAnalysis")->trigger();
  QTest::mouseClick(stopButton(), Qt::LeftButton);  // idle: "Compute!"
  EXPECT_EQ(stopButton()->text(), QStringLiteral("STOP!"));
  auto* grid = window_->findChild<QTableWidget*>(QStringLiteral("resultsGrid"));
  ASSERT_TRUE(waitFor([&] { return grid->rowCount() == 7 && !searchLabel().isEmpty(); }));
  EXPECT_TRUE(grid->isVisible());
  QTest::mouseClick(stopButton(), Qt::LeftButton);
  logic().EngineIdle.Wait();
  logic().Tick();
  EXPECT_EQ(stopButton()->text(), QStringLiteral("Start!"));
  // "Add variation" puts the selected root move's line into the game.
  grid->setCurrentCell(0, 2);
  window_->Action("addVariation")->trigger();
  settle();
  EXPECT_GT(game().Header.LastMove, 0);
  EXPECT_EQ(game().CurMovPos, 0);
}

TEST_F(EngineWindowTest, GameAnalysisWithATinyBudgetMarksAndSumsUp) {
  for (int i = 0; i < 40; ++i) {
    TMoveList list;
    ASSERT_GT(LegalMoves(game().CurBoard, game().SideToMove, kRussian, list), 0);
    logic().PlayUserMove(list[0]);
  }
  // The dialog: side 0's box first, the defaults of the dialog.
  withDialog<TGameAnalysisDialog>(window_->Action("gameAnalysis"), [](TGameAnalysisDialog& d) {
    EXPECT_EQ(d.Side(0)->text(), QStringLiteral("White moves"));
    EXPECT_EQ(d.Minutes()->value(), 5);
    EXPECT_TRUE(d.Side(1)->isChecked());
  });
  EXPECT_FALSE(logic().GameAnalysisRunning());  // cancelled
  TGameAnalysisOptions options;
  options.timePerPosition = 10;
  logic().StartGameAnalysis(options);
  ASSERT_TRUE(waitFor([&] { return !logic().GameAnalysisRunning(); }));
  settle();
  const TGame& g = game();
  EXPECT_EQ(g.CommentsBef[1].rfind("Depth=", 0), 0u) << g.CommentsBef[1];
  EXPECT_NE(treeText().find("Depth="), std::string::npos);
  int marked = 0;
  for (int32_t n = 1; n <= 40; ++n) marked += MoveMark(g.Moves[n]) != 0 || !g.CommentsAft[n].empty();
  EXPECT_GT(marked, 0);
  EXPECT_GT(g.Header.LastMove, 40);  // the engine's lines
  EXPECT_EQ(stopButton()->text(), QStringLiteral("Start!"));
}

TEST_F(EngineWindowTest, OptionDialogsChangeSettingsAndTheWindowReacts) {
  QTest::keyClicks(window_.get(), "c3-d4");
  settle();
  ASSERT_EQ(game().CurMovPos, 1);
  withDialog<TInterfaceDialog>(window_->Action("interface"), [](TInterfaceDialog& d) {
    d.findChild<QCheckBox*>(QStringLiteral("coordinates"))->click();
    d.findChild<QRadioButton*>(QStringLiteral("notation1"))->click();
    d.findChild<QCheckBox*>(QStringLiteral("sound"))->click();
    EXPECT_FALSE(Settings.Sound);  // taken by OK
    d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
  });
  EXPECT_TRUE(Settings.ShowCoords);
  EXPECT_TRUE(window_->Board()->Look().ShowCoords);
  EXPECT_TRUE(Settings.Sound);
  EXPECT_NE(treeText().find("cd4"), std::string::npos) << treeText();

  withDialog<TEngineOptionsDialog>(window_->Action("engineSettings"), [&](TEngineOptionsDialog& d) {
    auto* variant = d.findChild<QComboBox*>(QStringLiteral("variant"));
    auto* generation = d.findChild<QComboBox*>(QStringLiteral("generation"));
    EXPECT_EQ(generation->count(), 2);
    variant->setCurrentIndex(kFrisian - 1);
    emit variant->activated(kFrisian - 1);
    EXPECT_EQ(generation->count(), 1);
    d.findChild<QSpinBox*>(QStringLiteral("hash"))->setValue(8);
    d.findChild<QSpinBox*>(QStringLiteral("threads"))->setValue(4);
    d.findChild<QCheckBox*>(QStringLiteral("classic"))->setChecked(true);
    EXPECT_FALSE(d.findChild<QCheckBox*>(QStringLiteral("ponder"))->isChecked());  // off by default
    d.findChild<QCheckBox*>(QStringLiteral("ponder"))->setChecked(true);
    auto* ed = d.findChild<QLineEdit*>(QStringLiteral("edFolder"));
    ed->setText(QString::fromStdString(home_.dir() + "NoSuchFolder"));
    auto* ok = d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    ok->click();
    EXPECT_TRUE(d.isVisible());  // refused, named in the message line
    EXPECT_NE(d.Message().indexOf(QStringLiteral("does not exist")), -1) << d.Message().toStdString();
    ed->clear();
    ok->click();
    EXPECT_FALSE(d.isVisible());
  });
  EXPECT_EQ(Settings.VeltraMemory, 8);
  EXPECT_EQ(Settings.ThreadsCount, 4);
  EXPECT_TRUE(Settings.ClassicSearch);
  EXPECT_TRUE(Settings.Ponder);
  // The next tests of this binary search with the newer search again.
  Settings.ClassicSearch = false;
  Settings.Ponder = false;
  Settings.ThreadsCount = 1;
  ApplyEngineSettings(Settings);
}

}  // namespace
}  // namespace veltra
