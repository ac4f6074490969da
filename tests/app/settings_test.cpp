#include "app/settings.h"

#include <gtest/gtest.h>

#include "database/db_transfer.h"
#include "game/pdn_file.h"
#include "game/pdn_reader.h"
#include "game/pdn_writer.h"
#include "rules/movegen.h"
#include "rules/notation.h"
#include "temp_folder.h"

namespace veltra {
namespace {

using testing::TempFolder;

TSettings readFrom(const std::string& text, const std::string& folder) {
  TIniFile ini;
  ini.LoadFromBytes(text);
  TSettings s;
  ReadSettings(ini, folder, s);
  return s;
}

TEST(Settings, EmptyFileGivesEveryDefault) {
  const TSettings s = readFrom("", "/opt/veltra/");
  EXPECT_FALSE(s.PlayingMode);
  EXPECT_EQ(s.TypeOfGame, kRussian);
  EXPECT_TRUE(s.Tuning);
  EXPECT_EQ(s.LanguageName, "English");
  EXPECT_EQ(s.BoardDarkSquares, 8421440);
  EXPECT_EQ(s.FigBKName, "/opt/veltra/Pics/default/bk.bmp");
  EXPECT_EQ(s.FigWKName, "/opt/veltra/Pics/default/wk.bmp");
  EXPECT_EQ(s.DefEbDir, "/opt/veltra/Bases");
  EXPECT_EQ(s.Notation, 0);
  EXPECT_EQ(s.TakeChar, 1);
  EXPECT_EQ(s.ResType, 1);
  EXPECT_EQ(s.GameFont.Name, "Palatino Linotype");
  EXPECT_EQ(s.DatabaseFont.Size, 13);
  EXPECT_TRUE(s.MainMaximized);
  EXPECT_EQ(s.MainWidth, 645);
  EXPECT_EQ(s.VeltraMemory, 128);
  EXPECT_EQ(s.EDBMemory, 600);
  EXPECT_EQ(s.Engines[kRussian].EngineName, "Russian.eng");
  EXPECT_EQ(s.Engines[kSpantsiretti].EngineName, "Spantsiretti.eng");
  EXPECT_EQ(s.Engines[kSpantsiretti].Book, "/opt/veltra/Books/Spants.cbk");
  EXPECT_EQ(s.Engines[kInternational].Book, "/opt/veltra/Books/International.cbk");
  for (int v = 1; v <= kVariantCount; ++v) {
    const bool mailboxOnly = v == kFrisian || v == kCanadian;
    EXPECT_EQ(s.Engines[v].Engine, mailboxOnly ? 0 : 1) << v;
    EXPECT_FALSE(s.Engines[v].UseBook) << v;
  }
}

TEST(Settings, AFileWithNoneOfTheProgramsSettingsIsNamed) {
  struct Case {
    std::string text, problem;
  };
  const Case cases[] = {
      {"", ""},
      {"[Main]\r\nTypeOfGame=3\r\n", ""},
      {"[Main]\r\nTypeOfGame=3\r\n[Junk]\r\nx=y\r\n", ""},
      {"[qz\xc3\xa9]\r\nfoo=bar\r\n]]==[[\r\n", "holds none of the program's settings"},
      {std::string(40, '\0'), "holds no setting"},
  };
  for (const Case& c : cases) {
    TIniFile ini;
    ini.LoadFromBytes(c.text);
    TSettings s;
    ReadSettings(ini, "/opt/veltra/", s);
    const std::string problem = SettingsFileProblem(ini);
    if (c.problem.empty()) {
      EXPECT_EQ(problem, "") << c.text;
    } else {
      EXPECT_NE(problem.find(c.problem), std::string::npos) << c.text << " -> " << problem;
    }
  }
}

TEST(Settings, PoolWithoutItsBookKeyUsesTheRussianBook) {
  const TSettings s = readFrom("[Engines]\nRussianBook=/b/r.cbk\nSpantsBook=/b/s.cbk\n", "/p/");
  EXPECT_EQ(s.Engines[kPool].Book, "/p/Books/Russian.cbk");
  EXPECT_EQ(s.Engines[kRussian].Book, "/b/r.cbk");
  EXPECT_EQ(s.Engines[kSpantsiretti].Book, "/b/s.cbk");
}

TEST(Settings, EngineNameFallsBackWhenItsFileIsMissing) {
  TempFolder dir;
  dir.write("EvalFunc/Russian/Strong.eng", "x");
  dir.write("EvalFunc/international/mine.ENG", "x");  // found without regard to case
  const TSettings s = readFrom(
      "[Engines]\nRussianEngine=Strong.eng\nEnglishEngine=Gone.eng\nInternationalEngine=Mine.eng\n", dir.dir());
  EXPECT_EQ(s.Engines[kRussian].EngineName, "Strong.eng");
  EXPECT_EQ(s.Engines[kEnglish].EngineName, "English.eng");
  EXPECT_EQ(s.Engines[kInternational].EngineName, "Mine.eng");
  // The fallback name is what the close writes back.
  TIniFile out;
  WriteSettings(s, out);
  EXPECT_EQ(out.ReadString("Engines", "EnglishEngine", ""), "English.eng");
}

TEST(Settings, PonderIsOffUntilChosenAndThenKept) {
  TIniFile fresh;
  WriteSettings(DefaultSettings("/p/"), fresh);
  EXPECT_EQ(fresh.ToText().find("Ponder"), std::string::npos);
  TSettings s = readFrom("[Engines]\nPonder=1\n", "/p/");
  EXPECT_TRUE(s.Ponder);
  s.Ponder = false;
  TIniFile out;
  out.WriteString("Engines", "Ponder", "1");
  WriteSettings(s, out);
  EXPECT_EQ(out.ReadString("Engines", "Ponder", ""), "0");  // turned off again: written so
}

TEST(Settings, ValuesTheProgramCannotUseTakeTheDefault) {
  const TSettings s = readFrom(
      "[Main]\nTypeOfGame=13\nNotation=7\nTakeChar=-1\nResType=x\nBookLevel=3\nBoardSize=0\n"
      "[Engines]\nThreadsCount=0\nVeltraMemory=-5\nFrisian=1\nCanadian=1\nRussian=0\nEnglish=2\n",
      "/p/");
  EXPECT_EQ(s.TypeOfGame, kRussian);
  EXPECT_EQ(s.Notation, 0);
  EXPECT_EQ(s.TakeChar, 1);
  EXPECT_EQ(s.ResType, 1);
  EXPECT_EQ(s.BookLevel, 2);
  EXPECT_EQ(s.BoardSize, 10000);
  EXPECT_EQ(s.ThreadsCount, 1);
  EXPECT_EQ(s.VeltraMemory, 128);
  // Frisian and Canadian have only the mailbox engine.
  EXPECT_EQ(s.Engines[kFrisian].Engine, 0);
  EXPECT_EQ(s.Engines[kCanadian].Engine, 0);
  EXPECT_EQ(s.Engines[kRussian].Engine, 0);
  EXPECT_EQ(s.Engines[kEnglish].Engine, 1);
}

TEST(Settings, GameListColumnWidthsAreKeptWhenTheyMakeSense) {
  const TSettings defaults;
  const struct {
    const char* value;
    std::array<int, kDbListColumns> expected;
  } cases[] = {
      {"60,400,250,100,40,30,60", {60, 400, 250, 100, 40, 30, 60}},
      {"60,400,250,100,40,30", defaults.DbColumnWidths},         // one short
      {"60,400,250,100,40,30,60,9", defaults.DbColumnWidths},    // one too many
      {"60,400,250,100,40,30,5", defaults.DbColumnWidths},       // too narrow
      {"60,400,x,100,40,30,60", defaults.DbColumnWidths},
  };
  for (const auto& c : cases) {
    const TSettings s = readFrom(std::string("[Windows]\nDbColumnWidths=") + c.value + "\n", "/p/");
    EXPECT_EQ(s.DbColumnWidths, c.expected) << c.value;
  }
}

TEST(Settings, WindowsPathsAreReadWithEitherSeparator) {
  const TSettings s = readFrom(
      "[Main]\nDatabase=D:\\Bases\\main.vmd\nFigBKName=pics\\mine\\bk.bmp\n[FTP]\nPass=p\\w\n", "/p/");
  EXPECT_EQ(s.Database, "D:/Bases/main.vmd");
  EXPECT_EQ(s.FigBKName, "pics/mine/bk.bmp");
  EXPECT_EQ(s.Ftp.Pass, "p\\w");  // not a path: kept as typed
}

TEST(Settings, FreshFileHoldsEveryKeyInCloseOrder) {
  TIniFile ini;
  WriteSettings(DefaultSettings("/p/"), ini);
  const std::string text = ini.ToText();
  const char* expectedStart =
      "[Main]\nDatabase=\nPlayingMode=0\nTypeOfGame=1\nLanguageName=English\nSound=0\nTuning=1\n"
      "HighlightMove=1\nComposerMode=0\nLine3InLine=1\nNotation=0\nTakeChar=1\nResType=1\nBookLevel=2\n"
      "BookMaxMoves=15\nBookMinDraughts=12\nLoadRusAsPool=0\nShowCoords=0\nUseItalPDN=0\nShowJamaican=0\n"
      "PoolWhiteBottom=0\nPoolChessNotation=0\nAutoCapture=1\nLearning=1\nUseLearning=1\nTimeoutMessages=1\n"
      "SaveGameChanges=1\nEDPath=\nDefEBDir=/p/Bases\nHashReplace=0\nBoardSize=10000\nBoardReversed=0\n"
      "OpenAfterExport=0\n"
      "BoardDarkSquares=8421440\nBoardLightSquares=15790307\nFigBKName=/p/Pics/default/bk.bmp\n"
      "FigBSName=/p/Pics/default/bs.bmp\nFigWSName=/p/Pics/default/ws.bmp\nFigWKName=/p/Pics/default/wk.bmp\n"
      "GameColorMainLine=0\nGameColorSecondLine=0\nGameColorThirdLine=32768\nGameColorComment=6316128\n"
      "GameFontName=Palatino Linotype\nGameFontCharSet=1\nGameFontSize=13\n"
      "DatabaseFontName=Palatino Linotype\nDatabaseFontCharSet=1\nDatabaseFontSize=13\n"
      "UserName=Player\nCodePage=CP1251\n\n[Engines]\nRussian=1\nEnglish=1\nBrazilian=1\nPool=1\nItalian=1\n"
      "International=1\nCzech=1\nSpanish=1\nFrisian=0\nSpants=1\nCanadian=0\nThai=1\n"
      "ThreadsCount=1\nVeltraMemory=128\nEDBMemory=600\nVeltraLearn=0\nRussianUseBook=0\n";
  EXPECT_EQ(text.substr(0, std::string(expectedStart).size()), expectedStart);
  for (const char* part :
       {"SpantsUseBook=0\nCanadianUseBook=0\nThaiUseBook=0\nRussianEngine=Russian.eng\n",
        "SpantsirettiEngine=Spantsiretti.eng\n", "ThaiEngine=Thai.eng\nRussianBook=/p/Books/Russian.cbk\n",
        "PoolBook=/p/Books/Russian.cbk\n", "SpantsBook=/p/Books/Spants.cbk\n",
        "ThaiBook=/p/Books/Thai.cbk\n\n[Windows]\nMainWidth=645\nMainHeight=444\nMainLeft=215\nMainTop=109\n"
        "MainMaximized=1\nDbColumnWidths=55,309,309,100,40,30,60\n\n[FTP]\nSite=\nUser=\nPass=\nFolder=\nFileName=\nWebFolder=\n"}) {
    EXPECT_NE(text.find(part), std::string::npos) << part;
  }
  const std::string upload = "WebFolder=\nPlainFtp=0\nServiceHost=\nServiceUser=\nServicePass=\nServiceAddress=\n";
  EXPECT_EQ(text.substr(text.size() - upload.size()), upload);
  // Reading the fresh file gives the defaults back.
  TSettings back;
  ReadSettings(ini, "/p/", back);
  TIniFile again;
  WriteSettings(back, again);
  EXPECT_EQ(again.ToText(), text);
}

TEST(Settings, LowerLibrariesTakeTheirSettings) {
  TSettings s;
  s.Notation = 2;
  s.TakeChar = 0;
  s.PoolChessNotation = true;
  ApplyLibrarySettings(s);
  EXPECT_EQ(NotationSettings.Notation, 2);
  EXPECT_EQ(NotationSettings.TakeChar, ":");
  EXPECT_TRUE(PoolChessNotation);
  ApplyLibrarySettings(TSettings());
  EXPECT_EQ(NotationSettings.TakeChar, "x");
  EXPECT_FALSE(PoolChessNotation);
}

// Each setting a lower library reads, changed in the settings file, changes
// what that library does: PDN tags and results, the variant of a game
// without a GameType, the code page of imported names, Russian games read
// as Pool.
TEST(Settings, SettingsFileReachesTheLibraries) {
  TempFolder dir;
  // "Иванов" in UTF-8 and a Russian game.
  dir.write("g.pdn", "[White \"\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD\xD0\xBE\xD0\xB2\"]\n"
                     "[GameType \"25\"]\n[Result \"1/2-1/2\"]\n\n1. c3-d4 f6-g5 1/2-1/2\n");
  struct Seen {
    std::string pdn;  // the game written as PDN
    TypeOfGame newGame, pdnWithoutType;
    std::string pdnName, dbName;  // the name as the PDN reader and the database import keep it
    TypeOfGame dbVariant;
  };
  auto seen = [&](const std::string& settingsText) {
    ApplyLibrarySettings(readFrom(settingsText, dir.dir()));
    Seen out;
    TGame g;
    ClearGame(g);
    out.newGame = g.Header.TypeOfGame;
    ReadPdnGame({}, "1. c3-d4 *", g);
    out.pdnWithoutType = g.Header.TypeOfGame;
    TPdnFileReader reader;
    TPdnGameText text;
    EXPECT_TRUE(reader.Open(dir.dir() + "g.pdn", nullptr) && reader.NextGame(text));
    ReadPdnGame(text.tagLines, text.moveText, g);
    out.pdnName = g.WhiteName;
    WritePdnGame(g, out.pdn);
    std::string dbPath;
    EXPECT_TRUE(ImportPdnAsDatabase(dir.dir() + "g.pdn", kRussian, dbPath).ok);
    TVeltraDB db;
    EXPECT_TRUE(OpenDatabase(dbPath, db, false));
    EXPECT_TRUE(ReadGame(db, 1, false, g));
    CloseDatabase(db);
    out.dbName = g.WhiteName;
    out.dbVariant = g.Header.TypeOfGame;
    return out;
  };
  const std::string cp1251 = "\xC8\xE2\xE0\xED\xEE\xE2", koi8 = "\xE9\xD7\xC1\xCE\xCF\xD7";
  const Seen before = seen("");
  EXPECT_NE(before.pdn.find("[White \""), std::string::npos);
  EXPECT_NE(before.pdn.find("[Result \"1-1\"]"), std::string::npos);
  EXPECT_EQ(before.newGame, kRussian);
  EXPECT_EQ(before.pdnWithoutType, kRussian);
  EXPECT_EQ(before.pdnName, cp1251);
  EXPECT_EQ(before.dbName, cp1251);
  EXPECT_EQ(before.dbVariant, kRussian);

  EXPECT_NE(seen("[Main]\nResType=0\n").pdn.find("[Result \"1/2-1/2\"]"), std::string::npos);
  EXPECT_NE(seen("[Main]\nUseItalPDN=1\n").pdn.find("[Bianco \""), std::string::npos);
  const Seen international = seen("[Main]\nTypeOfGame=6\n");
  EXPECT_EQ(international.newGame, kInternational);
  EXPECT_EQ(international.pdnWithoutType, kInternational);
  const Seen koi = seen("[Main]\nCodePage=KOI8-R\n");
  EXPECT_EQ(koi.pdnName, koi8);
  EXPECT_EQ(koi.dbName, koi8);
  EXPECT_EQ(seen("[Main]\nLoadRusAsPool=1\n").dbVariant, kPool);
  ApplyLibrarySettings(TSettings());
}

}  // namespace
}  // namespace veltra
