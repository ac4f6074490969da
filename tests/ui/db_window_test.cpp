// The database window on the main window, offscreen: opening a database,
// scrolling the list with keys and the wheel, loading a game into the main
// window by a double click and saving it back, the search dialog with its
// pattern board and progress window, and the sort dialog.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>

#include "../app/game_window_fakes.h"
#include "../app/temp_folder.h"
#include "app/language.h"
#include "app/program_folder.h"
#include "app/settings.h"
#include "database/db_sort.h"
#include "game/pdn_reader.h"
#include "ui/db/db_form.h"
#include "ui/db/db_hooks.h"
#include "ui/db/db_panel.h"
#include "ui/db/pattern_board.h"
#include "ui/db/progress_window.h"
#include "ui/db/search_dialog.h"
#include "ui/db/sort_dialog.h"
#include "ui/main_window.h"

namespace veltra {
namespace {

constexpr int kGames = 300;

class DbWindowUiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ProgramFolder = home_.dir();
    ResetLanguage();
    main_ = std::make_unique<TMainWindow>(&services_);
    InitVeltra(*main_, TEngineHooks{});
    main_->resize(1000, 700);
    main_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main_.get()));
    form_ = main_->findChild<TDatabaseForm*>();
    ASSERT_NE(form_, nullptr);
    // A database of 300 games, W1 - B1 ... W300 - B300.
    path_ = home_.dir() + "big.vmd";
    TVeltraDB db;
    ASSERT_TRUE(CreateDatabase(path_, db));
    for (int i = 1; i <= kGames; ++i) {
      TGame g;
      ClearGame(g, kRussian);
      ReadPdnGame({}, i % 2 ? "1. c3-d4 f6-g5 2. g3-h4 *" : "1. a3-b4 b6-a5 *", g, kRussian);
      g.WhiteName = "W" + std::to_string(i);
      g.BlackName = "B" + std::to_string(i);
      g.Header.Date.Year = static_cast<uint16_t>(1900 + i % 100);
      ASSERT_TRUE(WriteGame(g, 0, db, false));
    }
    ASSERT_TRUE(CloseDatabase(db));
    form_->OpenDatabaseFile(path_);
  }
  void TearDown() override {
    form_->hide();
    main_->SetCloseSequence(false);
    main_.reset();
    CloseDatabase(MainDatabase);
    GameList.Clear();
    ResetLanguage();
  }
  void showForm() {
    main_->Action("goToDatabase")->trigger();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form_));
    QApplication::processEvents();
  }
  int rowY(int line) {
    const int h = form_->Panel()->TextHeight() + 2;
    return kListTop + line * h + h / 2;
  }

  testing::TempFolder home_;
  testing::FakeServices services_;
  std::unique_ptr<TMainWindow> main_;
  TDatabaseForm* form_ = nullptr;
  std::string path_;
};

TEST_F(DbWindowUiTest, OpensScrollsAndLoadsIntoTheMainWindow) {
  showForm();
  EXPECT_TRUE(form_->isVisible());
  EXPECT_FALSE(main_->isVisible());
  EXPECT_EQ(form_->CaptionLine()->text(), QString::fromStdString(" Database " + MainDatabase.DBNameIdx + " (300)"));
  TDBPanel* panel = form_->Panel();
  const TDBListView& view = form_->Logic().Panel;
  ASSERT_GT(view.ListSize, 5);
  ASSERT_LT(view.ListSize, kGames);
  EXPECT_TRUE(panel->ScrollBar()->isEnabled());
  EXPECT_EQ(view.Lines[0].Names, "W1 - B1");
  // End, then Page Up: the last page and one page before it.
  QTest::keyClick(panel, Qt::Key_End);
  EXPECT_EQ(MainDatabase.DBCurPos, kGames);
  EXPECT_EQ(view.Lines[static_cast<size_t>(view.ListSize - 1)].Number, std::to_string(kGames));
  EXPECT_EQ(panel->ScrollBar()->value(), view.MaxPosition());
  QTest::keyClick(panel, Qt::Key_Home);
  EXPECT_EQ(view.Lines[0].Number, "1");
  // The scroll bar moves the lines, not the current entry.
  panel->ScrollBar()->setValue(100);
  EXPECT_EQ(view.Lines[0].Number, "101");
  EXPECT_EQ(MainDatabase.DBCurPos, 1);
  // A right press selects the line without loading.
  QTest::mouseClick(panel, Qt::RightButton, {}, QPoint(100, rowY(2)));
  EXPECT_EQ(MainDatabase.DBCurPos, 103);
  EXPECT_TRUE(GameList[103].selected);
  EXPECT_TRUE(form_->isVisible());
  // Two left presses on a line (the fake clock stands still): the game loads
  // into the main window and the database window closes.
  QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(100, rowY(4)));
  QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(100, rowY(4)));
  QApplication::processEvents();
  EXPECT_FALSE(form_->isVisible());
  EXPECT_TRUE(main_->isVisible());
  TGame& game = main_->Window().Game();
  EXPECT_EQ(game.WhiteName, "W105");
  EXPECT_EQ(game.DBGameNo, 105);
  EXPECT_TRUE(game.Selected == false);
  // Saved back with "Save": the game replaces game 105.
  game.WhiteName = "Edited";
  game.Modified = true;
  main_->Action("save")->trigger();
  TGame stored;
  ASSERT_TRUE(ReadGame(MainDatabase, 105, false, stored));
  EXPECT_EQ(stored.WhiteName, "Edited");
  EXPECT_EQ(IndexRecordCount(MainDatabase), kGames);
  // The main window's next and previous games.
  main_->Action("loadNext")->trigger();
  EXPECT_EQ(main_->Window().Game().DBGameNo, 106);
  main_->Action("loadPrevious")->trigger();
  main_->Action("loadPrevious")->trigger();
  EXPECT_EQ(main_->Window().Game().DBGameNo, 104);
}

TEST_F(DbWindowUiTest, SearchDialogPatternAndProgress) {
  showForm();
  TFSearch& dialog = form_->SearchDialog();
  dialog.Prepare();
  EXPECT_EQ(dialog.NameField(0)->count(), kGames * 2 + 1);  // W1..W300, B1..B300 and the empty annotator
  dialog.NameField(0)->setEditText(QStringLiteral("W2"));
  dialog.ResultBox(1)->setChecked(false);
  dialog.accept();
  // W2, W20..W29, W200..W299 among the games; all have no result ("*").
  EXPECT_EQ(GameList.Length(), 1 + 10 + 100);
  EXPECT_FALSE(form_->ProgressWindow()->isVisible());
  EXPECT_EQ(form_->CaptionLine()->text(),
            QString::fromStdString(" Database " + MainDatabase.DBNameIdx + " (found 111)"));
  // Contradictory years: a message, the dialog stays.
  dialog.Prepare();
  dialog.YearField(0)->setValue(2000);
  dialog.YearField(1)->setValue(1999);
  dialog.accept();
  EXPECT_NE(services_.shown.back().find("Year from 2000 to 1999"), std::string::npos);
  EXPECT_EQ(GameList.Length(), 111);
  // "Uncommented" and "Comments" exclude each other.
  dialog.UncommentedBox()->setChecked(true);
  dialog.CommentsBox()->setChecked(true);
  EXPECT_FALSE(dialog.UncommentedBox()->isChecked());
  // The pattern board: clicks on a square cycle its value.
  dialog.PositionBox()->setChecked(true);
  TPatternBoard* board = dialog.Pattern();
  emit board->squarePressed(14, kButtonLeft);
  emit board->squarePressed(14, kButtonLeft);
  EXPECT_EQ(dialog.Criteria().brdsearch[13], 2);
  emit board->squarePressed(14, kButtonMiddle);
  EXPECT_EQ(dialog.Criteria().brdsearch[13], 3);
  // A position search: a white man on d4 after 1. c3-d4, odd games.
  dialog.Prepare();
  dialog.PositionBox()->setChecked(true);
  dialog.NameField(0)->setEditText(QString());
  dialog.YearField(0)->setValue(0);
  dialog.YearField(1)->setValue(2100);
  emit board->squarePressed(14, kButtonLeft);
  dialog.accept();
  EXPECT_EQ(GameList.Length(), kGames / 2);
  EXPECT_EQ(GameList[1].gotomove, 1);
  // "Reset" lists every game again.
  form_->Action("reset")->trigger();
  EXPECT_EQ(GameList.Length(), kGames);
}

TEST_F(DbWindowUiTest, ProgressWindowAndSortDialog) {
  TFImpCHB progress;
  progress.Open("Search", "Searching...", 1000);
  EXPECT_TRUE(progress.isVisible());
  EXPECT_EQ(progress.windowTitle(), QStringLiteral("Search"));
  progress.Update(500);
  EXPECT_TRUE(progress.TimeLine()->text().startsWith(QStringLiteral("Estimated time ")));
  EXPECT_FALSE(progress.Cancelled());
  QTest::mouseClick(progress.CancelButton(), Qt::LeftButton);
  EXPECT_TRUE(progress.Cancelled());
  progress.Close();
  EXPECT_FALSE(progress.isVisible());
  EXPECT_EQ(EstimatedTimeText(6000, 1, 4), "Estimated time 00:03:00");

  TSortDialog sort(false);
  EXPECT_FALSE(sort.SaveBox()->isEnabled());
  sort.KeyList()->setCurrentRow(8);  // Length
  for (int i = 0; i < 8; ++i) sort.MoveKey(-1);
  EXPECT_EQ(sort.Keys().front(), kSortLength);
  EXPECT_EQ(sort.Keys().size(), 9u);
  TSortDialog saving(true);
  EXPECT_TRUE(saving.SaveBox()->isEnabled());
  EXPECT_FALSE(saving.SaveToDatabase());
}

}  // namespace
}  // namespace veltra
