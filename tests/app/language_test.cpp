#include "app/language.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "app/program_folder.h"
#include "database/db_access.h"
#include "temp_folder.h"

namespace veltra {
namespace {

using testing::TempFolder;

class LanguageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = ProgramFolder;
    ProgramFolder = dir_.dir();
    ResetLanguage();
  }
  void TearDown() override {
    ProgramFolder = saved_;
    ResetLanguage();
  }
  TempFolder dir_;
  std::string saved_;
};

TEST_F(LanguageTest, BuiltInDefaults) {
  EXPECT_EQ(Lang(1), "Game");
  EXPECT_EQ(Lang(2), "New");
  EXPECT_EQ(Lang(117), "Game not saved. Save?");
  EXPECT_EQ(Lang(135), "found ");
  EXPECT_EQ(Lang(145), " with the current one?");
  EXPECT_EQ(Lang(191), "\xF1" "ount");  // Cyrillic es in Windows-1251, not a Latin c
  EXPECT_EQ(Lang(313), "Minimum draughts:");
  EXPECT_EQ(Lang(318), "Plain FTP (no TLS)");
  for (int n = 1; n <= 318; ++n) EXPECT_FALSE(Lang(n).empty()) << n;
  for (int n = 319; n <= 320; ++n) EXPECT_TRUE(Lang(n).empty()) << n;
  EXPECT_EQ(Lang(321), "Edit");
  EXPECT_EQ(Lang(323), "<NO BOOK>");
  EXPECT_TRUE(Lang(0).empty());
  EXPECT_EQ(Lang(327), "Value graph");
  EXPECT_TRUE(Lang(kLangCount + 1).empty());
}

TEST_F(LanguageTest, LineRules) {
  const struct {
    const char* line;
    int entry;
    const char* expected;
  } cases[] = {
      {"[5] \"Tipo\" ;Type", 5, "Tipo"},
      {"   [5] \"Tipo\"   ", 5, "Tipo"},          // spaces around the line
      {"\t[5] \"Tipo\"", 5, "Type"},             // a tab is not stripped: ignored line
      {"[5] \"\" ;Type", 5, "Type"},             // empty text changes nothing
      {"[5] Tipo", 5, "Type"},                   // no quotes
      {"[5] \"Tipo", 5, "Type"},                 // one quote
      {"[5]\"Tipo\" and \"more\"", 5, "Tipo"},   // the text ends at the second quote
      {"[ 5] \"Tipo\"", 5, "Type"},              // not a whole number
      {"[5x] \"Tipo\"", 5, "Type"},
      {"[5 \"Tipo\"", 5, "Type"},                // no "]"
      {"[0] \"Zero\"", 1, "Game"},
      {"[400] \"Big\"", 1, "Game"},
      {"[99999999999] \"Big\"", 1, "Game"},
      {"[320] \"Last\"", 320, "Last"},
      {"[2] \"a;b [c]\" ;New", 2, "a;b [c]"},
      {"5 \"Tipo\"", 5, "Type"},
  };
  for (const auto& c : cases) {
    ResetLanguage();
    ApplyLanguageText(c.line);
    EXPECT_EQ(Lang(c.entry), c.expected) << c.line;
  }
}

TEST_F(LanguageTest, LaterLinesWinAndMissingEntriesKeepTheirText) {
  dir_.write("Languages/French.txt", "[1] \"Partie\" ;Game\r\n[2] \"Nouveau\" ;New\r\n[2] \"Neuf\"\r\n[3] \"Info\"\r\n");
  dir_.write("Languages/Only2.txt", "[2] \"Zwei\"\n");
  EXPECT_TRUE(ReadLanguage("French"));
  EXPECT_EQ(Lang(2), "Neuf");
  EXPECT_TRUE(ReadLanguage("Only2"));
  EXPECT_EQ(Lang(1), "Partie");
  EXPECT_EQ(Lang(2), "Zwei");
  EXPECT_EQ(Lang(3), "Info");
  EXPECT_EQ(Lang(4), "Setup position");
  // A missing file changes nothing; names with a folder are refused.
  EXPECT_FALSE(ReadLanguage("Klingon"));
  EXPECT_FALSE(ReadLanguage("../Languages/French"));
  EXPECT_EQ(Lang(2), "Zwei");
}

TEST_F(LanguageTest, HugeFilesAndLongLinesAreReadWithBoundedMemory) {
  std::string content = "[1] \"" + std::string(kMaxLanguageLine + 10, 'a') + "\"\n[2] \"Two\"\n";
  content += std::string(3 << 20, 'x') + "\n";  // a 3 MB line with no entry
  content += "[3] \"Three\"";                  // last line without a line end
  dir_.write("Languages/Big.txt", content);
  EXPECT_TRUE(ReadLanguage("Big"));
  EXPECT_EQ(Lang(1), "Game");
  EXPECT_EQ(Lang(2), "Two");
  EXPECT_EQ(Lang(3), "Three");
}

TEST_F(LanguageTest, WriterLines) {
  LangTable[5].Text = "Tipo";
  LangTable[6].Text.clear();  // an empty current text takes the default
  LangTable[319].Text = "Extra";
  const std::string text = LanguageFileText();
  EXPECT_EQ(text.substr(0, 30), "[1] \"Game\" ;Game\r\n[2] \"New\" ;N");
  EXPECT_NE(text.find("\r\n[5] \"Tipo\" ;Type\r\n[6] \"Russian\" ;Russian\r\n"), std::string::npos);
  EXPECT_NE(text.find("\r\n[191] \"\xF1ount\" ;\xF1ount\r\n"), std::string::npos);
  EXPECT_EQ(Lang(6), "Russian");
  // 344 defaults plus entry 319; 320 is empty in both and skipped.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 345);
  EXPECT_NE(text.find("[318] \"Plain FTP (no TLS)\" ;Plain FTP (no TLS)\r\n[319] \"Extra\" ;\r\n[321] \"Edit\""),
            std::string::npos);
  EXPECT_NE(text.find("[323] \"<NO BOOK>\" ;<NO BOOK>\r\n[324] \"Open PDN\" ;Open PDN\r\n[325] \"Open files after export\" ;Open files after export\r\n[326] \"Take back\" ;Take back\r\n[327] \"Value graph\" ;Value graph\r\n"),
            std::string::npos);
  EXPECT_TRUE(text.ends_with("\r\n[346] \"Classic search\" ;Classic search\r\n"));
}

TEST_F(LanguageTest, WrittenFileReadsBackToTheSameTable) {
  LangTable[5].Text = "Tipo";
  ASSERT_TRUE(WriteLanguageFile("Test"));
  const auto written = LangTable;
  ResetLanguage();
  ASSERT_TRUE(ReadLanguage("Test"));
  for (int n = 1; n <= kLangCount; ++n) EXPECT_EQ(Lang(n), written[n].Text) << n;
}

TEST_F(LanguageTest, RewriteKeepsEachFilesTextsAndFillsGapsWithDefaults) {
  dir_.write("Languages/German.txt", "[1] \"Partie\"\n[2] \"Neu\"\n");
  dir_.write("Languages/Spanish.txt", "[1] \"Juego\" ;old comment\n");
  EXPECT_EQ(RewriteLanguageFiles("German"), 2);
  const std::string spanish = dir_.read("Languages/Spanish.txt");
  EXPECT_TRUE(spanish.starts_with("[1] \"Juego\" ;Game\r\n[2] \"New\" ;New\r\n[3] \"Game information\""));
  EXPECT_EQ(std::count(spanish.begin(), spanish.end(), '\n'), 344);  // every entry with a text
  // The current language is loaded again afterwards.
  EXPECT_EQ(Lang(1), "Partie");
  EXPECT_EQ(Lang(3), "Game information");
}

TEST_F(LanguageTest, ListLanguages) {
  EXPECT_TRUE(ListLanguages().empty());
  dir_.write("Languages/russian.txt", "");
  dir_.write("Languages/English.txt", "");
  dir_.write("Languages/Deutsch.TXT", "");
  dir_.write("Languages/.hidden.txt", "");
  dir_.write("Languages/notes.md", "");
  dir_.write("Languages/my.file.txt", "");
  std::filesystem::create_directories(dir_.dir() + "Languages/Folder.txt");
  EXPECT_EQ(ListLanguages(), (std::vector<std::string>{"Deutsch", "English", "my.file", "russian"}));
}

TEST_F(LanguageTest, WindowTableAndComposedCaptions) {
  EXPECT_EQ(ExpandEntryList("1-3, 7, 10-11"), (std::vector<int>{1, 2, 3, 7, 10, 11}));
  for (const TLangUsage& u : LangUsage) {
    for (const int n : ExpandEntryList(u.Entries)) {
      EXPECT_TRUE(n >= 1 && n <= kLangCount && !LangTable[n].Default.empty()) << u.Window << " " << n;
    }
  }
  EXPECT_EQ(VariantNameEntry(7), 147);
  EXPECT_EQ(VariantNameEntry(12), 244);
  LangTable[27].Text = "min";
  const std::vector<std::string> time = TimeControlCaptions();
  ASSERT_EQ(time.size(), 11u);
  EXPECT_EQ(time[0], "3 minutes/game");
  EXPECT_EQ(time[4], "60 min");
  EXPECT_EQ(time[10], "30 sec/move");
  EXPECT_EQ(ImportCaptions()[1], "Import TXT");
  EXPECT_EQ(StopButtonText(true), "STOP!");
  EXPECT_EQ(StopButtonText(false), "Start!");
  EXPECT_FALSE(ShowFederationLogo("Italiano"));
  EXPECT_TRUE(ShowFederationLogo("Italian"));
  EXPECT_EQ(LanguageHintFor("Portugu\xC3\xAAs"), LanguageHint::Portuguese);
  EXPECT_EQ(LanguageHintFor("Italiano"), LanguageHint::Italian);
  EXPECT_EQ(LanguageHintFor("English"), LanguageHint::None);
}

}  // namespace
}  // namespace veltra

namespace veltra {
namespace {

// The shipped files are complete and in the writer's own form.
// The texts the game and database libraries show follow the language.
TEST_F(LanguageTest, LibraryMessagesAreTranslated) {
  dir_.write("Languages/Test.txt",
             "[54] \"no room\" ;\n[87] \"no database\" ;\n[306] \"create it?\" ;\n[307] \"cannot open\" ;\n");
  ASSERT_TRUE(ReadLanguage("Test"));
  std::vector<std::string> shown;
  DBSettings.ShowMessage = [&](const std::string& text) { shown.push_back(text); };
  std::string asked;
  TVeltraDB db;
  EXPECT_FALSE(OpenOrCreateDatabase(dir_.dir() + "new.vmd", db, [&](const std::string& q) {
    asked = q;
    return false;
  }));
  EXPECT_EQ(asked, "create it?");
  dir_.write("bad.vmd", "x");
  dir_.write("bad.vmn", "x");
  dir_.write("bad.vmm", "x");
  EXPECT_FALSE(OpenOrCreateDatabase(dir_.dir() + "bad.vmd", db, nullptr));
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back(), "cannot open");
  TGame g;
  ClearGame(g, kRussian);
  EXPECT_FALSE(WriteGame(g, 0, db, false));
  EXPECT_EQ(db.LastError, "no database");
  EXPECT_EQ(GameSettings.NoFreePlaceText, "no room");
  DBSettings.ShowMessage = nullptr;
  ResetLanguage();
  EXPECT_EQ(GameSettings.NoFreePlaceText, "Error: no free place");
  EXPECT_EQ(DBSettings.CannotOpenDatabaseText, "Cannot open the database.");
}

TEST(ShippedLanguages, CompleteAndRewrittenUnchanged) {
  const std::string shipped = VELTRA_DATA_DIR "Languages/";
  const std::vector<std::string> names = {"English", "Russian"};
  for (const std::string& name : names) {
    testing::TempFolder dir;
    std::ifstream in(shipped + name + ".txt", std::ios::binary);
    const std::string original((std::istreambuf_iterator<char>(in)), {});
    dir.write("Languages/" + name + ".txt", original);
    const std::string saved = ProgramFolder;
    ProgramFolder = dir.dir();
    for (int n = 1; n <= kLangCount; ++n) LangTable[n].Text.clear();
    ASSERT_TRUE(ReadLanguage(name));
    // Every entry with a built-in text has one in each shipped language.
    for (int n = 1; n <= kLangCount; ++n) {
      if (*LangDefaults[n]) {
        EXPECT_FALSE(Lang(n).empty()) << name << " " << n;
      }
    }
    ResetLanguage();
    EXPECT_EQ(RewriteLanguageFiles("English"), 1);
    EXPECT_EQ(dir.read("Languages/" + name + ".txt"), original) << name;
    ProgramFolder = saved;
  }
  ResetLanguage();
}

}  // namespace
}  // namespace veltra
