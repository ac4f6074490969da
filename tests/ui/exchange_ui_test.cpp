// The import and export commands on the windows, offscreen: the menu items
// are there and enabled, "Import from text" reads the dialog's text into the
// game, "Export game" / "*.RTF" writes the chosen file, "*.HTM" writes the
// page into a folder named in Cyrillic, Options / "Upload account" sets the
// upload service, and the database window's "Import TXT" converts the
// chosen file.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>

#include "../app/game_window_fakes.h"
#include "../app/temp_folder.h"
#include "app/html_export.h"
#include "app/language.h"
#include "app/program_folder.h"
#include "ui/db/db_form.h"
#include "ui/dialogs/import_text_dialog.h"
#include "ui/dialogs/upload_account_dialog.h"
#include "ui/exchange_commands.h"
#include "ui/main_window.h"

namespace veltra {
namespace {

// Each test gets a shown main window built on a temporary program folder. ProgramFolder and the
// language are set before the window is constructed, and the exchange commands and the database
// form are looked up as its children.
class ExchangeUiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ProgramFolder = home_.dir();
    ResetLanguage();
    main_ = std::make_unique<TMainWindow>(&services_);
    InitVeltra(*main_, TEngineHooks{});
    main_->show();
    // A fatal failure in SetUp makes gtest skip the test body, so the tests never click or open
    // dialogs on a window that was not exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main_.get()));
    // The object is found by its object name. The tests overwrite its ChooseFile and AskAccount
    // members, so it has to exist.
    commands_ = main_->findChild<TExchangeCommands*>(QStringLiteral("exchangeCommands"));
    ASSERT_NE(commands_, nullptr);
    form_ = main_->findChild<TDatabaseForm*>();
    ASSERT_NE(form_, nullptr);
  }
  // Destroying the window here leaves commands_ and form_ dangling; nothing uses them after this
  // point.
  void TearDown() override { main_.reset(); }
  // The file dialogs answer with `path` and remember what they were asked.
  void choose(const std::string& path) {
    // The lambda captures path by value, so the answer outlives choose(). Each call appends the
    // dialog title plus " (save)" or " (open)", such as "Save RTF File (save)", and returns the
    // path unchanged. An empty path is how the tests cancel.
    commands_->ChooseFile = [this, path](QWidget*, const TExchangeDialog& d, bool save) {
      asked_.push_back(d.Title + (save ? " (save)" : " (open)"));
      return QString::fromStdString(path);
    };
  }

  testing::TempFolder home_;
  testing::FakeServices services_;
  std::unique_ptr<TMainWindow> main_;
  // This is a child of the window and is not owned here.
  TExchangeCommands* commands_ = nullptr;
  TDatabaseForm* form_ = nullptr;
  // This list is never cleared, so a comparison sees every dialog asked since SetUp.
  std::vector<std::string> asked_;
};

TEST_F(ExchangeUiTest, MenusImportFromTextAndExportGame) {
  // With this setting on, a finished export is handed to services_.opened, which the RTF check
  // counts.
  Settings.OpenAfterExport = true;
  for (const char* name : {"importText", "exportGame"}) EXPECT_TRUE(main_->Action(name)->isEnabled()) << name;
  for (const char* name : {"importPdn", "importTxt", "exportPdn", "exportRtf"})
    EXPECT_TRUE(form_->Action(name)->isEnabled()) << name;
  // The format items are triggered later by index (1 is RTF, 2 is HTM), so their count and order
  // are checked first.
  QMenu* menu = main_->Action("exportGame")->menu();
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->actions().size(), 3);
  EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("*.PDN"));
  EXPECT_EQ(menu->actions()[1]->text(), QStringLiteral("*.RTF"));
  EXPECT_EQ(menu->actions()[2]->text(), QStringLiteral("*.HTM"));

  // Game / "Import from text": typed moves, then "Import".
  TImportTextDialog& dialog = commands_->ImportTextDialog();
  // trigger() runs the dialog modally. The zero-delay timer fires inside the dialog's own event
  // loop, types two numbered lines and presses Import. With &dialog as its context, the timer is
  // dropped if the dialog is destroyed first.
  QTimer::singleShot(0, &dialog, [&dialog] {
    dialog.TextArea()->setPlainText(QStringLiteral("1. c3-d4 f6-g5\n2. g3-h4"));
    QTest::mouseClick(dialog.ImportButton(), Qt::LeftButton);
  });
  main_->Action("importText")->trigger();
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Import from text"));
  EXPECT_EQ(dialog.ImportButton()->text(), QStringLiteral("Import"));
  // Three moves are typed (c3-d4, f6-g5, g3-h4), so the main line holds 3.
  EXPECT_EQ(MainLineLength(main_->Window().Game()), 3);

  // Coach / "Export game" / "*.RTF".
  choose(home_.dir() + "game.rtf");
  menu->actions()[1]->trigger();
  EXPECT_EQ(asked_, (std::vector<std::string>{"Save RTF File (save)"}));
  EXPECT_TRUE(std::filesystem::exists(home_.dir() + "game.rtf"));
  // The RTF written here is the second entry handed to services_.opened.
  ASSERT_EQ(services_.opened.size(), 2u);
  EXPECT_EQ(services_.opened[1], home_.dir() + "game.rtf");
}

// The text file holds one game, a header line and one move. The converted file gets ".pdn"
// appended to the full name, so games.txt becomes games.txt.pdn, and the count is reported through
// services_.shown.
TEST_F(ExchangeUiTest, DatabaseWindowImportTxt) {
  const std::string text = home_.dir() + "games.txt";
  std::ofstream(text) << "Ivanov - Petrov 1-0\n1.c3-d4\n";
  choose(text);
  form_->Action("importTxt")->trigger();
  EXPECT_EQ(asked_, (std::vector<std::string>{"Import TXT (open)"}));
  EXPECT_TRUE(std::filesystem::exists(text + ".pdn"));
  ASSERT_EQ(services_.shown.size(), 1u);
  EXPECT_EQ(services_.shown[0], "info: 1 games written to " + text + ".pdn");
  // A cancelled dialog does nothing.
  choose("");
  // The empty answer from choose("") makes the RTF export write and show nothing, so shown still
  // holds one entry.
  form_->Action("exportRtf")->trigger();
  EXPECT_EQ(services_.shown.size(), 1u);
  // QtFilter turns "description|pattern" into a Qt name filter and adds a lower-case copy of each
  // pattern. A bracketed pattern already in the description is not repeated, and "*" has no case,
  // so it stays single.
  EXPECT_EQ(TExchangeCommands::QtFilter("Rich Text Format|*.RTF"), QStringLiteral("Rich Text Format (*.RTF *.rtf)"));
  EXPECT_EQ(TExchangeCommands::QtFilter("Portable Draughts Notation Database (*.PDN)|*.PDN"),
            QStringLiteral("Portable Draughts Notation Database (*.PDN *.pdn)"));
  EXPECT_EQ(TExchangeCommands::QtFilter("*.*|*"), QStringLiteral("*.* (*)"));
}

// Runs `act` on the next modal dialog, once it is shown.
template <class Dialog>
void onNextDialog(std::function<void(Dialog&)> act) {
  // The dialog is taken to be the active modal widget when the timer fires. ASSERT_NE inside the
  // lambda only returns from the lambda, so act is skipped.
  QTimer::singleShot(0, [act] {
    auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    act(*dialog);
  });
}

TEST_F(ExchangeUiTest, ExportGameAsHtmlIntoAFolderNamedInCyrillic) {
  Settings.OpenAfterExport = true;
  // One move pair goes in without opening the import dialog.
  ImportFromText(main_->Window(), "1. c3-d4 f6-g5");
  main_->Window().Game().WhiteName = "Ivanov";
  const std::string dir = home_.dir() + "\xD0\x9F\xD0\xB0\xD1\x80\xD1\x82\xD0\xB8\xD0\xB8";  // "Партии"
  std::filesystem::create_directories(dir);
  choose(dir + "/club.htm");
  // The global options are reset so that a target set by another test cannot carry over.
  HtmlExportParams = THtmlexportparams();
  onNextDialog<QDialog>([](QDialog& options) {
    EXPECT_EQ(options.windowTitle(), QStringLiteral("Export HTML"));
    options.accept();
  });
  main_->Action("exportGame")->menu()->actions()[2]->trigger();
  EXPECT_EQ(asked_, (std::vector<std::string>{"Save HTML File (save)"}));
  EXPECT_TRUE(std::filesystem::exists(dir + "/club.htm"));
  // Besides the page itself, the export writes a "club.files" folder with one page per game, here
  // game1.htm.
  EXPECT_TRUE(std::filesystem::exists(dir + "/club.files/game1.htm"));
  ASSERT_EQ(services_.opened.size(), 2u);
  EXPECT_EQ(services_.opened[0], dir + "/club.htm");
  // No message shown means the export reported nothing.
  EXPECT_TRUE(services_.shown.empty());
}

TEST_F(ExchangeUiTest, UploadAccountFromTheOptionsMenuAndWhenAnUploadNeedsIt) {
  QAction* item = main_->Action("uploadAccount");
  ASSERT_NE(item, nullptr);
  EXPECT_TRUE(item->isEnabled());
  EXPECT_EQ(item->text(), QStringLiteral("Upload account"));
  // Settings.Ftp is cleared so the dialog opens with no account.
  Settings.Ftp = TFtpSettings();
  onNextDialog<TUploadAccountDialog>([](TUploadAccountDialog& d) {
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Upload account - Morvenhall"));
    // The spaces around the host are expected to be trimmed on accept.
    d.HostEdit()->setText(QStringLiteral(" ftp.example.org:2121 "));
    d.UserEdit()->setText(QStringLiteral("me"));
    d.PasswordEdit()->setText(QStringLiteral("s3cret"));
    d.AddressEdit()->setText(QStringLiteral("https://example.org/http/"));
    d.PlainFtpBox()->setChecked(true);
    d.accept();
  });
  item->trigger();
  EXPECT_EQ(Settings.Ftp.ServiceHost, "ftp.example.org:2121");
  EXPECT_EQ(Settings.Ftp.ServiceUser, "me");
  EXPECT_EQ(Settings.Ftp.ServicePass, "s3cret");
  EXPECT_EQ(Settings.Ftp.ServiceAddress, "https://example.org/http/");
  EXPECT_TRUE(Settings.Ftp.PlainFtp);
  // The dialog shows the account again; Cancel changes nothing.
  onNextDialog<TUploadAccountDialog>([](TUploadAccountDialog& d) {
    EXPECT_EQ(d.HostEdit()->text(), QStringLiteral("ftp.example.org:2121"));
    d.HostEdit()->clear();
    d.reject();
  });
  item->trigger();
  EXPECT_EQ(Settings.Ftp.ServiceHost, "ftp.example.org:2121");

  // An HTML export to the upload service without an account asks for it
  // first; cancelled, nothing is written or sent.
  Settings.Ftp = TFtpSettings();
  HtmlExportParams = THtmlexportparams();
  // The Service target with an empty account is what makes the export ask for one.
  HtmlExportParams.ExportTo = THtmlExportTarget::Service;
  int asked = 0;
  // The comma operator counts the call and then answers false, as a declined request would.
  commands_->AskAccount = [&asked](QWidget*) { return ++asked, false; };
  onNextDialog<QDialog>([](QDialog& options) { options.accept(); });
  main_->Action("exportGame")->menu()->actions()[2]->trigger();
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(services_.opened.empty());
  EXPECT_TRUE(services_.shown.empty());
  // The options are reset so later tests see the defaults.
  HtmlExportParams = THtmlexportparams();
}

}  // namespace
}  // namespace veltra
