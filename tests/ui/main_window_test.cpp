// The main window on a fresh program folder: moves by mouse presses on the
// board and by typing, keys stepping through the game, the game panel, a
// change of board class, the set-up mode, captions and the close sequence.
#include "ui/main_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <filesystem>

#include "../app/game_window_fakes.h"
#include "../app/temp_folder.h"
#include "app/language.h"
#include "app/program_folder.h"
#include "database/db_access.h"
#include "ui/board_widget.h"
#include "ui/desktop_palette.h"
#include "ui/game_panel.h"

namespace veltra {
namespace {

// Squares of the 8x8 board.
constexpr int c3 = 10, d4 = 14, f6 = 23, g5 = 20;

class MainWindowTest : public ::testing::Test {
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

  // Lets the window lay itself out and its timer duties run.
  void settle() {
    for (int i = 0; i < 3; ++i) {
      QApplication::processEvents();
      window_->Window().Tick();
    }
  }
  // A left (or other) press at the centre of a square of the board as shown.
  void press(int square, Qt::MouseButton button = Qt::LeftButton) {
    TBoardWidget* board = window_->Board();
    const TBoardScene& s = board->Scene();
    const TCanvasRect r = SquareRect(BoardGeometryFor(s.Variant, s.Jamaican), square, s.Reversed);
    const QPoint at((r.x + r.w / 2) * board->BoardSize() / kBoardCanvas,
                    (r.y + r.h / 2) * board->BoardSize() / kBoardCanvas);
    QTest::mouseClick(board, button, {}, at);
    settle();
  }
  const TGame& game() { return window_->Window().Game(); }
  int8_t shown(int square) { return window_->Board()->Scene().Cells[square - 1]; }

  testing::TempFolder home_;
  testing::FakeServices services_;
  std::unique_ptr<TMainWindow> window_;
};

TEST_F(MainWindowTest, PlaysByPressesAndTypingAndStepsWithKeys) {
  EXPECT_EQ(window_->StatusPanel(0)->text(), QStringLiteral(" Russian"));
  EXPECT_EQ(window_->Board()->Scene().Variant, kRussian);
  EXPECT_EQ(shown(c3), 1);

  press(c3);  // two moves start here: nothing yet
  EXPECT_EQ(game().CurMovPos, 0);
  press(d4);
  EXPECT_EQ(shown(c3), 0);
  EXPECT_EQ(shown(d4), 1);

  QTest::keyClicks(window_.get(), "f6-g5");
  settle();
  EXPECT_EQ(shown(f6), 0);
  EXPECT_EQ(shown(g5), -1);

  // The game panel shows both moves.
  QStringList texts;
  for (const TTreeItem& item : window_->Panel()->Tree().GameTree()) texts << QString::fromStdString(item.Text);
  EXPECT_TRUE(texts.join(' ').contains(QStringLiteral("c3-d4"))) << texts.join(' ').toStdString();
  EXPECT_TRUE(texts.join(' ').contains(QStringLiteral("f6-g5")));

  const int32_t last = game().CurMovPos;
  QTest::keyClick(window_.get(), Qt::Key_Left);
  settle();
  EXPECT_EQ(shown(g5), 0);
  EXPECT_EQ(shown(f6), -1);
  QTest::keyClick(window_.get(), Qt::Key_Home);
  settle();
  EXPECT_EQ(game().CurMovPos, 0);
  EXPECT_EQ(shown(c3), 1);
  QTest::keyClick(window_.get(), Qt::Key_End);
  settle();
  EXPECT_EQ(game().CurMovPos, last);
  EXPECT_EQ(window_->Panel()->CurMovPos(), last);

  // Closing runs the close sequence: the unsaved game is asked about (the
  // fake answers No) and the settings file is written.
  window_->close();
  EXPECT_NE(std::find(services_.shown.begin(), services_.shown.end(), "yesnocancel: " + Lang(117)),
            services_.shown.end());
  EXPECT_TRUE(std::filesystem::exists(home_.dir() + kSettingsFileName));
}

// "Yes" at the close question with no database to save into: the window
// stays open with its game, and nothing is written.
TEST_F(MainWindowTest, CloseKeepsAGameThatCannotBeSaved) {
  press(c3);
  press(d4);
  ASSERT_TRUE(game().Modified);
  services_.yesNoCancelAnswer = TAnswer::Yes;
  EXPECT_FALSE(window_->close());
  EXPECT_TRUE(window_->isVisible());
  EXPECT_EQ(services_.shown.back(), "info: " + Lang(87));
  EXPECT_FALSE(std::filesystem::exists(home_.dir() + kSettingsFileName));
  EXPECT_EQ(shown(d4), 1);
}

// "Yes" with a database open: the game is appended to it before the close.
TEST_F(MainWindowTest, CloseSavesTheGameIntoTheOpenDatabase) {
  const std::string path = home_.dir() + "Bases/club.vmd";
  std::filesystem::create_directories(home_.dir() + "Bases");
  {
    TVeltraDB db;
    ASSERT_TRUE(CreateDatabase(path, db));
    CloseDatabase(db);
  }
  window_->OpenDatabase(path);
  press(c3);
  press(d4);
  services_.yesNoCancelAnswer = TAnswer::Yes;
  EXPECT_TRUE(window_->close());
  TVeltraDB db;
  ASSERT_TRUE(OpenDatabase(path, db, false));
  EXPECT_EQ(IndexRecordCount(db), 1);
  TGame saved;
  ASSERT_TRUE(ReadGame(db, 1, false, saved));
  EXPECT_EQ(MainLineLength(saved), 1);
  CloseDatabase(db);
}

TEST_F(MainWindowTest, VariantOfAnotherBoardClassResizesTheBoard) {
  window_->Action("variant6")->trigger();  // International
  settle();
  const TBoardScene& scene = window_->Board()->Scene();
  ASSERT_EQ(scene.Variant, kInternational);
  EXPECT_EQ(scene.Cells, StartPosition(kInternational));
  EXPECT_EQ(window_->StatusPanel(0)->text(), QStringLiteral(" International"));
  // Presses land on the 10x10 cells: internal 16 to 21 (31-26 as shown).
  press(16);
  press(21);
  EXPECT_EQ(shown(16), 0);
  EXPECT_EQ(shown(21), 1);
}

TEST_F(MainWindowTest, SetupModeEditsSquares) {
  window_->Action("clearPosition")->trigger();
  settle();
  auto* done = window_->findChild<QPushButton*>(QStringLiteral("setupDone"));
  ASSERT_TRUE(done && done->isVisible());
  EXPECT_FALSE(window_->Action("new")->isEnabled() && window_->menuBar()->actions()[0]->isEnabled());
  EXPECT_EQ(shown(c3), 0);
  press(c3);  // empty -> white man
  EXPECT_EQ(shown(c3), 1);
  press(c3);  // -> white king
  EXPECT_EQ(shown(c3), 2);
  press(c3, Qt::MiddleButton);  // -> empty
  EXPECT_EQ(shown(c3), 0);
  press(f6, Qt::RightButton);  // empty -> black man
  press(d4);
  QTest::mouseClick(done, Qt::LeftButton);
  settle();
  EXPECT_FALSE(done->isVisible());
  EXPECT_EQ(game().CurBoard.b[d4 - 1], 1);
  EXPECT_EQ(game().CurBoard.b[f6 - 1], -1);
  EXPECT_TRUE(window_->menuBar()->actions()[0]->isEnabled());
}

TEST_F(MainWindowTest, ChangeLanguageRecaptionsEverything) {
  home_.write("Languages/Test.txt", "[1] \"Partie\" ;Game\n[45] \"Fertig\" ;Done\n[309] \"Los!\" ;Start!\n"
                                    "[19] \"Gedreht\" ;Reversed\n");
  ASSERT_TRUE(ReadLanguage("Test"));
  window_->ChangeLanguage();
  EXPECT_EQ(window_->menuBar()->actions()[0]->text(), QStringLiteral("Partie"));
  EXPECT_EQ(window_->Action("reversed")->text(), QStringLiteral("Gedreht"));
  EXPECT_EQ(window_->findChild<QPushButton*>(QStringLiteral("setupDone"))->text(), QStringLiteral("Fertig"));
  EXPECT_EQ(window_->findChild<QPushButton*>(QStringLiteral("stop"))->text(), QStringLiteral("Los!"));
}

// View / Language starts each language from the built-in texts, as the
// Interface dialog does: a text the new language lacks is not the old one's.
TEST_F(MainWindowTest, LanguageMenuLeavesNoTextOfThePreviousLanguage) {
  home_.write("Languages/Test.txt", "[1] \"Partie\" ;Game\n[19] \"Gedreht\" ;Reversed\n");
  home_.write("Languages/Other.txt", "[1] \"Spiel\" ;Game\n");
  QMenu* languages = window_->findChild<QMenu*>(QStringLiteral("languageMenu"));
  ASSERT_NE(languages, nullptr);
  auto choose = [&](const QString& name) {
    emit languages->aboutToShow();
    for (QAction* a : languages->actions())
      if (a->text() == name) a->trigger();
  };
  choose(QStringLiteral("Test"));
  EXPECT_EQ(window_->Action("reversed")->text(), QStringLiteral("Gedreht"));
  choose(QStringLiteral("Other"));
  EXPECT_EQ(Settings.LanguageName, "Other");
  EXPECT_EQ(window_->menuBar()->actions()[0]->text(), QStringLiteral("Spiel"));
  EXPECT_EQ(window_->Action("reversed")->text(), QStringLiteral("Reversed"));
}

// "Replace game" follows the modified game once the database commands are
// there; the game panel's "Remove comments" and "Remove variations" work.
TEST_F(MainWindowTest, ReplaceGameAndPanelRemovalsAreOffered) {
  QAction* replace = window_->Action("replaceGame");
  EXPECT_FALSE(replace->isEnabled());
  press(c3);
  press(d4);
  EXPECT_TRUE(replace->isEnabled());
  for (const char* name : {"removeComments", "removeVariations"}) EXPECT_TRUE(window_->Action(name)->isEnabled()) << name;
  window_->Window().SetMoveComments("", "a note");
  window_->Action("removeComments")->trigger();
  EXPECT_EQ(game().CommentsAft[1], "");
  // Escape drops a picked-up piece.
  press(f6);
  EXPECT_EQ(window_->Board()->Scene().Selected, f6);
  QTest::keyClick(window_.get(), Qt::Key_Escape);
  settle();
  EXPECT_EQ(window_->Board()->Scene().Selected, 0);
}

// Game / "Open PDN" on a file: its games to pick from; the one picked is
// the window's game, without a database.
TEST_F(MainWindowTest, OpenPdnLoadsThePickedGame) {
  home_.write("club.pdn", "[White \"Ivanov\"]\n[Black \"Petrov\"]\n1. c3-d4 f6-g5 *\n\n"
                          "[White \"Sidorov\"]\n[Black \"Kozlov\"]\n1. a3-b4 *\n");
  size_t listed = 0;
  window_->OpenPdnFile(home_.dir() + "club.pdn", [&](const TPdnOpenFile& file) {
    listed = file.Entries.size();
    return 1;
  });
  settle();
  EXPECT_EQ(listed, 2u);
  EXPECT_EQ(game().WhiteName, "Sidorov");
  EXPECT_EQ(MainLineLength(game()), 1);
  window_->OpenPdnFile(home_.dir() + "none.pdn");
  EXPECT_NE(services_.shown.back().find("does not exist"), std::string::npos);
}

TEST_F(MainWindowTest, DeveloperMenuAppearsWithCtrlF11) {
  EXPECT_FALSE(window_->TempMenu()->menuAction()->isVisible());
  QTest::keyClick(window_.get(), Qt::Key_F11, Qt::ControlModifier);
  EXPECT_TRUE(window_->TempMenu()->menuAction()->isVisible());
}

// The desktop turns dark and light again while the button stays Start!: its
// text follows, and the board's frame takes the window's colour while its
// squares keep theirs.
TEST_F(MainWindowTest, DesktopPaletteReachesTheStartButtonAndTheBoard) {
  TDesktopPalette desktop(false);
  auto* start = window_->findChild<QPushButton*>(QStringLiteral("stop"));
  ASSERT_NE(start, nullptr);
  window_->SetStopButton("Start!", false);
  const QColor green(0, 140, 0);
  ASSERT_FALSE(IsDarkPalette(QApplication::palette()));
  EXPECT_EQ(start->palette().color(QPalette::ButtonText), green);
  const QColor squares = window_->Board()->Look().Dark;

  desktop.Apply(TColorScheme::Dark);
  settle();
  const QPalette dark = DarkPalette();
  EXPECT_EQ(start->palette().color(QPalette::Button), dark.color(QPalette::Button));
  EXPECT_EQ(start->palette().color(QPalette::ButtonText), ReadableTextColor(green, dark.color(QPalette::Button)));
  EXPECT_GT(start->palette().color(QPalette::ButtonText).lightness(), 128);
  EXPECT_EQ(window_->Board()->Look().Window, dark.color(QPalette::Window));
  EXPECT_EQ(window_->Board()->Look().Dark, squares);

  desktop.Apply(TColorScheme::NoPreference);
  settle();
  EXPECT_FALSE(IsDarkPalette(QApplication::palette()));
  EXPECT_EQ(start->palette().color(QPalette::ButtonText), green);
}

}  // namespace
}  // namespace veltra
