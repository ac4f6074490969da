// The import and export commands of the main window and the database window:
// import from text into the current game, export of the current game, the
// database window's PDN import into a new database, text conversion, the
// PDN and RTF exports of the selection or of the game at the cursor, the
// HTML command with its uploads, and folders named in Cyrillic.
#include "app/exchange.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/db_window.h"
#include "app/codepage.h"
#include "app/game_window.h"
#include "app/html_export.h"
#include "app/language.h"
#include "app/program_folder.h"
#include "app/settings.h"
#include "game/pdn_reader.h"
#include "game_window_fakes.h"
#include "temp_folder.h"

namespace veltra {
namespace {

using testing::FakeServices;
using testing::FakeView;
using testing::TempFolder;

class RecordingProgress : public TProgress {
 public:
  std::string caption, text;
  int64_t maximum = -1;
  std::vector<int64_t> updates;
  int closed = 0;
  bool cancelAtUpdate = false;
  void Open(const std::string& c, const std::string& t, int64_t m) override {
    caption = c;
    text = t;
    maximum = m;
  }
  void SetText(const std::string& t) override { text = t; }
  void Update(int64_t done) override { updates.push_back(done); }
  bool Cancelled() const override { return cancelAtUpdate && !updates.empty(); }
  void Close() override { ++closed; }
};

class FakeDbView : public TDatabaseWindowView {
 public:
  RecordingProgress progress;
  void RepaintList() override {}
  void SetCaption(const std::string&) override {}
  void CurrentChanged() override {}
  bool EditGameInformation(TGame&) override { return false; }
  bool AskGameRange(int32_t, int32_t&, int32_t&) override { return false; }
  bool AskListIndex(int32_t, int32_t&) override { return false; }
  void CloseWindow() override {}
  TProgress& Progress() override { return progress; }
};

std::string contents(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

class ExchangeTest : public ::testing::Test {
 protected:
  ExchangeTest() : savedSettings_(Settings), savedFolder_(ProgramFolder) {
    ResetLanguage();
    ProgramFolder = folder.dir();
    Settings = DefaultSettings(ProgramFolder);
    ApplyLibrarySettings(Settings);
    game = std::make_unique<TGameWindow>(view, services);
    game->NewGame(0);
    dbw = std::make_unique<TDatabaseWindow>(dbView, services, db, list);
    dbw->SetGameWindow(game.get());
  }
  ~ExchangeTest() override {
    dbw.reset();
    game.reset();
    CloseDatabase(db);
    Settings = savedSettings_;
    ProgramFolder = savedFolder_;
    ApplyLibrarySettings(Settings);
  }
  // A database of n games, game i played by "W<i>".
  void makeDatabase(int n) {
    ASSERT_TRUE(CreateDatabase(folder.dir() + "w.vmd", db));
    for (int i = 1; i <= n; ++i) {
      TGame g;
      ReadPdnGame({}, i % 2 ? "1. c3-d4 f6-g5 *" : "1. a3-b4 b6-a5 *", g, kRussian);
      g.WhiteName = "W" + std::to_string(i);
      ASSERT_TRUE(WriteGame(g, 0, db, true));
    }
    dbw->Reset();
  }
  TExchangeContext context() { return {*dbw, dbView.progress, services}; }

  TempFolder folder;
  FakeServices services;
  FakeView view;
  FakeDbView dbView;
  TVeltraDB db;
  TGameList list;
  std::unique_ptr<TGameWindow> game;
  std::unique_ptr<TDatabaseWindow> dbw;

 private:
  TSettings savedSettings_;
  std::string savedFolder_;
};

TEST_F(ExchangeTest, ImportFromTextAddsTheMovesToTheCurrentGame) {
  ImportFromText(*game, "1. c3-d4\tf6-g5\r\n2. g3-h4 {a comment} g7-f6");
  const TGame& g = game->Game();
  EXPECT_EQ(MainLineLength(g), 4);
  EXPECT_TRUE(g.Modified);
  EXPECT_EQ(g.CommentsAft[3], "a comment");
  // A move that is not legal ends the reading; the rest stays as a comment.
  game->NewGame(0);
  ImportFromText(*game, "1. c3-d4 f6-g5 2. a1-h8 h6-g5");
  EXPECT_EQ(MainLineLength(game->Game()), 2);
  EXPECT_NE(game->Game().CommentsAft[2].find("a1-h8 h6-g5"), std::string::npos);
}

TEST_F(ExchangeTest, ExportGameAppendsPdnAndWritesRtf) {
  ImportFromText(*game, "1. c3-d4 f6-g5");
  game->Game().WhiteName = "Ivanov";
  const std::string chosen = folder.dir() + "mine.txt";
  ExportGameCommand(*game, services, TGameExportFormat::Pdn, chosen);
  ExportGameCommand(*game, services, TGameExportFormat::Pdn, chosen);
  const std::string pdn = contents(folder.dir() + "mine.pdn");
  EXPECT_EQ(count(pdn, "[White \"Ivanov\"]"), 2u);
  EXPECT_EQ(count(pdn, "1. c3-d4 f6-g5 *"), 2u);
  // Nothing is opened unasked; the status bar says where the file went.
  EXPECT_TRUE(services.opened.empty());
  EXPECT_EQ(services.statuses, std::vector<std::string>(2, "Exported to " + folder.dir() + "mine.pdn"));

  // With "Open files after export": the folder, and a document itself.
  Settings.OpenAfterExport = true;
  ExportGameCommand(*game, services, TGameExportFormat::Pdn, chosen);
  ASSERT_EQ(services.opened.size(), 1u);
  EXPECT_EQ(services.opened[0] + "/", folder.dir());
  services.opened.clear();
  ExportGameCommand(*game, services, TGameExportFormat::Rtf, folder.dir() + "mine");
  const std::string rtf = contents(folder.dir() + "mine.rtf");
  EXPECT_EQ(rtf.find("{\\rtf\\ansi"), 0u);
  EXPECT_NE(rtf.find("1. Ivanov"), std::string::npos);
  EXPECT_EQ(services.opened, (std::vector<std::string>{folder.dir().substr(0, folder.dir().size() - 1),
                                                       folder.dir() + "mine.rtf"}));
  // A folder that does not exist: a clear message, nothing opened.
  services.opened.clear();
  ExportGameCommand(*game, services, TGameExportFormat::Rtf, folder.dir() + "no/such/x.rtf");
  ASSERT_EQ(services.shown.size(), 1u);
  EXPECT_NE(services.shown[0].find("error: Cannot create " + folder.dir() + "no/such/x.rtf"), std::string::npos);
  EXPECT_TRUE(services.opened.empty());
  // The dialogs start in the export folders beside the program.
  EXPECT_EQ(GameExportDialog(TGameExportFormat::Rtf).Folder, folder.dir() + "Export/RTF");
  EXPECT_TRUE(std::filesystem::is_directory(folder.dir() + "Export/RTF"));
}

TEST_F(ExchangeTest, ExportsOfTheSelectionOrOfTheGameAtTheCursor) {
  Settings.OpenAfterExport = true;
  makeDatabase(250);
  TExchangeContext c = context();
  // No selection: the game at the cursor, and "Ok".
  db.DBCurPos = 7;
  ExportPdnCommand(c, folder.dir() + "one.pdn");
  EXPECT_EQ(services.shown, (std::vector<std::string>{"info: Ok"}));
  EXPECT_EQ(count(contents(folder.dir() + "one.pdn"), "[White "), 1u);
  EXPECT_NE(contents(folder.dir() + "one.pdn").find("[White \"W7\"]"), std::string::npos);
  EXPECT_EQ(dbView.progress.maximum, -1);  // no progress window for one game
  // A selection: its games in list order, with the progress window.
  list.SelectRange(1, 220, true);
  list.SetSelected(3, false);
  ExportPdnCommand(c, folder.dir() + "many.PDN");
  EXPECT_EQ(count(contents(folder.dir() + "many.PDN"), "[White "), 219u);
  EXPECT_EQ(dbView.progress.caption, "Export to PDN");
  EXPECT_EQ(dbView.progress.text, "many.PDN");
  EXPECT_EQ(dbView.progress.maximum, 250);
  EXPECT_EQ(dbView.progress.updates, (std::vector<int64_t>{100, 200}));
  EXPECT_EQ(dbView.progress.closed, 1);

  dbView.progress = RecordingProgress();
  services.opened.clear();
  ExportRtfCommand(c, folder.dir() + "many.doc");
  const std::string rtf = contents(folder.dir() + "many.rtf");
  EXPECT_NE(rtf.find("\\b 1. W1"), std::string::npos);
  EXPECT_NE(rtf.find("\\b 3. W4"), std::string::npos);
  EXPECT_NE(rtf.find("\\b 219. W220"), std::string::npos);
  EXPECT_EQ(rtf.find("W221"), std::string::npos);
  EXPECT_EQ(dbView.progress.caption, "Export to RTF");
  EXPECT_EQ(services.opened.front(), folder.dir() + "many.rtf");
  // Cancel: no document is made, an older one stays.
  dbView.progress = RecordingProgress();
  dbView.progress.cancelAtUpdate = true;
  std::ofstream(folder.dir() + "cut.rtf") << "older";
  ExportRtfCommand(c, folder.dir() + "cut.rtf");
  EXPECT_EQ(contents(folder.dir() + "cut.rtf"), "older");
}

TEST_F(ExchangeTest, ExportWithoutDatabaseSaysSo) {
  TExchangeContext c = context();
  ExportRtfCommand(c, folder.dir() + "x.rtf");
  EXPECT_EQ(services.shown, (std::vector<std::string>{"info: " + Lang(87)}));
  EXPECT_FALSE(std::filesystem::exists(folder.dir() + "x.rtf"));
}

TEST_F(ExchangeTest, ImportPdnMakesANewMainDatabaseBesideTheFile) {
  makeDatabase(3);
  std::string pdn;
  for (int i = 1; i <= 250; ++i) pdn += "[White \"P" + std::to_string(i) + "\"]\n1. c3-d4 *\n";
  pdn += "[White \"Bad\"]\n1. c3-d4 a1-h8 *\n";
  std::filesystem::create_directories(folder.dir() + "pdn");
  const std::string path = folder.dir() + "pdn/club.pdn";
  std::ofstream(path) << pdn;
  std::ofstream(folder.dir() + "pdn/club.vmd") << "an older database of that name";
  TExchangeContext c = context();
  ImportPdnCommand(c, path);
  EXPECT_EQ(db.DBNameIdx, folder.dir() + "pdn/club.vmd");
  EXPECT_EQ(list.Length(), 251);
  EXPECT_EQ(Settings.DefEbDir, folder.dir() + "pdn");
  EXPECT_EQ(dbView.progress.caption, "Import PDN Database");
  EXPECT_EQ(dbView.progress.text, path);
  ASSERT_EQ(services.shown.size(), 1u);
  EXPECT_EQ(services.shown[0].find("info: 1 of 251 games have moves that cannot be read"), 0u);
  // Cancel keeps the games read so far.
  dbView.progress = RecordingProgress();
  dbView.progress.cancelAtUpdate = true;
  ImportPdnCommand(c, path);
  EXPECT_EQ(list.Length(), 100);
}

// A file without GameType tags imported while another variant is current:
// the first games are read first, and the user decides before anything is
// written.
TEST_F(ExchangeTest, ImportPdnProposesTheVariantThatReadsTheFile) {
  makeDatabase(2);
  const std::string before = db.DBNameIdx;
  std::string pdn;
  for (int i = 1; i <= 30; ++i) pdn += "[White \"P" + std::to_string(i) + "\"]\n1. c3-d4 f6-g5 2. g3-h4 *\n";
  const std::string path = folder.dir() + "club.pdn";
  std::ofstream(path) << pdn;
  game->SetVariant(kCanadian, false);
  const std::string question =
      "yesnocancel: Of the first 30 games without a GameType tag, 0 can be read as Canadian and 30 as Russian. "
      "Import them as Russian?";
  // Cancel: nothing is written, the open database stays.
  services.yesNoCancelAnswer = TAnswer::Cancel;
  TExchangeContext c = context();
  ImportPdnCommand(c, path);
  EXPECT_EQ(services.shown, std::vector<std::string>{question});
  EXPECT_EQ(db.DBNameIdx, before);
  EXPECT_FALSE(DatabaseExists(folder.dir() + "club.vmd"));
  // Yes: every game is stored readable, as Russian.
  services.shown.clear();
  services.yesNoCancelAnswer = TAnswer::Yes;
  ImportPdnCommand(c, path);
  EXPECT_EQ(services.shown, std::vector<std::string>{question});
  ASSERT_EQ(list.Length(), 30);
  TGame stored;
  ASSERT_TRUE(ReadGame(db, list[30].num, false, stored));
  EXPECT_EQ(stored.Header.TypeOfGame, kRussian);
  EXPECT_EQ(MainLineLength(stored), 3);
  EXPECT_EQ(services.statuses.back(), "30 games imported into " + folder.dir() + "club.vmd");
  // Text that is not PDN is refused before the database closes.
  services.shown.clear();
  std::ofstream(folder.dir() + "notes.pdn") << "shopping list\nbread\n";
  ImportPdnCommand(c, folder.dir() + "notes.pdn");
  EXPECT_EQ(services.shown, std::vector<std::string>{"error: " + folder.dir() +
                                                     "notes.pdn is not a PDN file: no tag line and no readable move."});
  EXPECT_EQ(db.DBNameIdx, folder.dir() + "club.vmd");
}

TEST_F(ExchangeTest, ImportTxtWritesThePdnBesideTheText) {
  const std::string path = folder.dir() + "games.txt";
  std::ofstream(path) << "Ivanov - Petrov 1-0\n1.c3-d4 f6-g5\nSidorov - Kozlov\n1.a3-b4\n";
  TExchangeContext c = context();
  ImportTxtCommand(c, path);
  EXPECT_EQ(services.shown, (std::vector<std::string>{"info: 2 games written to " + path + ".pdn"}));
  EXPECT_NE(contents(path + ".pdn").find("[White \"Sidorov\"]"), std::string::npos);
  EXPECT_EQ(dbView.progress.caption, "Import TXT");
  services.shown.clear();
  ImportTxtCommand(c, folder.dir() + "none.txt");
  ASSERT_EQ(services.shown.size(), 1u);
  EXPECT_EQ(services.shown[0], "error: Cannot open " + folder.dir() + "none.txt");
}

TEST_F(ExchangeTest, HtmlExportLocallyAndByUpload) {
  Settings.OpenAfterExport = true;
  ImportFromText(*game, "1. c3-d4 f6-g5");
  game->Game().WhiteName = "Ivanov";
  const TGame& current = game->Game();
  const THtmlexportparams saved = HtmlExportParams;
  int written = 0, asked = 0;
  std::vector<THtmlUploadPlan> uploads;
  TUploadResult answer;
  THtmlExportHooks hooks;
  std::vector<std::string> dialogs;
  hooks.ChooseFile = [&](const TExchangeDialog& d) {
    dialogs.push_back(d.Title + "|" + d.Filter + "|" + d.Folder);
    return folder.dir() + "site.htm";
  };
  hooks.WritePages = [&](const std::string& pagePath) {
    ++written;
    return ExportHtmlGame(current, pagePath, HtmlExportParams);
  };
  hooks.Upload = [&](const THtmlUploadPlan& plan) {
    uploads.push_back(plan);
    for (const TUploadFile& f : plan.files) EXPECT_TRUE(std::filesystem::exists(f.Local)) << f.Local;
    return answer;
  };
  hooks.AskServiceAccount = [&] { return ++asked, false; };

  // "Local folder": the file dialog, the page and its folder opened.
  HtmlExportParams.ExportTo = THtmlExportTarget::Local;
  HtmlExportCommand(services, hooks);
  EXPECT_EQ(dialogs, (std::vector<std::string>{"Save HTML File|Hyper Text File|*.HTM|" + folder.dir() + "Export/HTM"}));
  EXPECT_NE(contents(folder.dir() + "site.files/game1.htm").find("Ivanov"), std::string::npos);
  EXPECT_EQ(services.opened, (std::vector<std::string>{folder.dir() + "site.htm", folder.dir().substr(0, folder.dir().size() - 1)}));
  // The same page without the command's dialogs (always local).
  HtmlExportParams.ExportTo = THtmlExportTarget::Ftp;
  ExportGameCommand(*game, services, TGameExportFormat::Html, folder.dir() + "one.html");
  EXPECT_TRUE(std::filesystem::exists(folder.dir() + "one.files/game1.htm"));
  EXPECT_EQ(services.opened.back(), folder.dir() + "one.htm");

  // The upload service without an account: the account dialog, and nothing
  // more when it is cancelled.
  HtmlExportParams.ExportTo = THtmlExportTarget::Service;
  services.opened.clear();
  HtmlExportCommand(services, hooks);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(written, 1);
  EXPECT_TRUE(uploads.empty());
  EXPECT_TRUE(services.shown.empty());
  // Set there: the pages go up from a temporary folder that is removed
  // afterwards; the embedding fragment on the clipboard, the address opened.
  hooks.AskServiceAccount = [&] {
    Settings.Ftp.ServiceHost = "up.example.org";
    Settings.Ftp.ServiceAddress = "https://up.example.org/http";
    return ++asked, true;
  };
  answer.ok = true;
  HtmlExportCommand(services, hooks);
  ASSERT_EQ(uploads.size(), 1u);
  EXPECT_EQ(uploads[0].account.Host, "up.example.org");
  EXPECT_EQ(uploads[0].remoteFolder, "http");
  const std::string page = uploads[0].files.back().Remote;
  EXPECT_EQ(page.size(), 14u);  // ten random characters and ".htm"
  EXPECT_FALSE(std::filesystem::exists(uploads[0].files.back().Local));
  EXPECT_EQ(services.opened, (std::vector<std::string>{"https://up.example.org/http/" + page}));
  EXPECT_NE(services.clipboard.find("https://up.example.org/http/" + page), std::string::npos);
  // Once set, the account is not asked for again.
  HtmlExportCommand(services, hooks);
  EXPECT_EQ(asked, 2);

  // "FTP": its site must be set; a failed upload is shown, nothing opened.
  HtmlExportParams.ExportTo = THtmlExportTarget::Ftp;
  services.opened.clear();
  HtmlExportCommand(services, hooks);
  EXPECT_EQ(services.shown, (std::vector<std::string>{"error: The FTP site is not set"}));
  Settings.Ftp.Site = "ftp.example.org";
  Settings.Ftp.FileName = "club.htm";
  answer = TUploadResult{};
  answer.error = "Cannot connect to the FTP server ftp.example.org";
  HtmlExportCommand(services, hooks);
  ASSERT_EQ(uploads.size(), 3u);
  EXPECT_EQ(uploads[2].files.back().Remote, "club.htm");
  EXPECT_EQ(services.shown.back(), "error: " + answer.error);
  EXPECT_TRUE(services.opened.empty());
  HtmlExportParams = saved;
}

TEST_F(ExchangeTest, HtmlPagesOfTheSelectionOrOfTheGameAtTheCursor) {
  makeDatabase(12);
  TExchangeContext c = context();
  db.DBCurPos = 4;
  THtmlExportResult r = ExportHtmlPages(c, folder.dir() + "one");
  EXPECT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.games, 1);
  EXPECT_NE(contents(folder.dir() + "one.files/game1.htm").find("W4"), std::string::npos);
  EXPECT_EQ(contents(folder.dir() + "one.files/links.htm").find("game1.htm"), std::string::npos);
  EXPECT_EQ(dbView.progress.maximum, -1);
  list.SelectRange(2, 12, true);
  r = ExportHtmlPages(c, folder.dir() + "sel");
  EXPECT_EQ(r.games, 11);
  EXPECT_TRUE(std::filesystem::exists(folder.dir() + "sel.files/game11.htm"));
  EXPECT_EQ(dbView.progress.caption, "Export to HTML");
  EXPECT_EQ(dbView.progress.updates, (std::vector<int64_t>{10}));
}

TEST_F(ExchangeTest, FoldersNamedInCyrillic) {
  // File names are the system's (UTF-8), not text of the code page: the
  // files are found, and messages and captions show the names in the code
  // page of the program's texts.
  const std::string dir = folder.dir() + "\xD0\x9F\xD0\xB0\xD1\x80\xD1\x82\xD0\xB8\xD0\xB8";  // "Партии"
  std::filesystem::create_directories(dir);
  const std::string text = dir + "/games.txt";
  std::ofstream(text) << "Ivanov - Petrov 1-0\n1.c3-d4 f6-g5\n";
  TExchangeContext c = context();
  ImportTxtCommand(c, text);
  EXPECT_EQ(Settings.DefEbDir, dir);
  EXPECT_EQ(services.shown,
            (std::vector<std::string>{"info: 1 games written to " + Utf8ToCodePage(text + ".pdn", "CP1251")}));
  EXPECT_EQ(dbView.progress.text, Utf8ToCodePage(text, "CP1251"));
  ImportPdnCommand(c, text + ".pdn");
  EXPECT_EQ(db.DBNameIdx, text + ".vmd");
  EXPECT_EQ(list.Length(), 1);
  EXPECT_NE(dbw->Caption().find(Utf8ToCodePage(text + ".vmd", "CP1251")), std::string::npos);
  // The exports write into the folder under its own name.
  services.opened.clear();
  Settings.OpenAfterExport = true;
  ExportGameCommand(*game, services, TGameExportFormat::Rtf, dir + "/game");
  EXPECT_TRUE(std::filesystem::exists(dir + "/game.rtf"));
  EXPECT_EQ(services.opened.front(), dir);
}

}  // namespace
}  // namespace veltra
