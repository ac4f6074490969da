// The settings of the program and their file, dudado36.ini.
//
// Every setting is a plain in-memory value of `Settings`, read once from the
// settings file at start-up and written once at close; the option dialogs
// change the values directly and the other parts of the program read them
// from here. The file has the sections Main, Engines, Windows and FTP; each
// key has a default that a missing key or a value that is not a whole number
// takes. Values that would make no sense to the program (a variant 13, a
// notation style 7) also take the default. The close writes the keys in a
// fixed order, which is the order of a new file.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/ini_file.h"
#include "rules/variants.h"

namespace veltra {

inline constexpr const char* kSettingsFileName = "dudado36.ini";

// Columns of the database window's game list.
inline constexpr int kDbListColumns = 7;

// A font of the game panel or of the database game list.
struct TFontSetting {
  std::string Name = "Palatino Linotype";
  int Size = 13;     // points
  int CharSet = 1;   // character-set number, written for the Windows version
};

// The settings part of a variant's engine record: book use, engine file,
// book file and engine generation. The parameter set loaded from the engine
// file belongs to the engine.
struct TEngineSettings {
  bool UseBook = false;     // the engine plays from the opening book
  std::string EngineName;   // file name inside EvalFunc/<variant name>/
  std::string Book;         // full path of the opening book
  uint8_t Engine = 1;       // 1 "Veltra 3.0" (bitboard), 0 "Veltra 2.11" (mailbox), 2 an external Hub engine
  std::string HubCommand;   // command line of the external engine (Engine 2)
};

// The six HTML export upload fields (section FTP); the password is plain text,
// so the settings file is written readable by its owner alone. `PlainFtp`
// turns off FTP over TLS (used when the server offers it). The upload
// service "Morvenhall" is an account of its own: host (with an optional
// ":port"), user, password, and the public web address of its folder "http".
struct TFtpSettings {
  std::string Site, User, Pass, Folder, FileName, WebFolder;
  bool PlainFtp = false;
  std::string ServiceHost, ServiceUser, ServicePass, ServiceAddress;
};

struct TSettings {
  // Section Main.
  bool PlayingMode = false;        // start in Play mode
  uint8_t TypeOfGame = kRussian;   // current variant 1..12
  bool Sound = false;              // play the move sound
  bool Tuning = true;              // first-run set-up pending
  bool HighlightMove = true;       // highlight the last move
  bool Line3InLine = true;         // last line of variations in-line in the game panel
  bool AutoCapture = true;         // play a single legal reply on automatically in Analysis mode
  bool ComposerMode = false;       // composer notation mode
  int BoardDarkSquares = 8421440;  // blue-green-red colour
  int BoardLightSquares = 15790307;
  std::string FigBKName, FigBSName, FigWSName, FigWKName;  // piece pictures
  std::string LanguageName = "English";  // language file name without ".txt"
  int Notation = 0;   // 0 Full, 1 Short, 2 Extra Short
  int TakeChar = 1;   // capture separator: 0 ":", 1 "x"
  int ResType = 1;    // result style: 0 "1-0", 1 "2-0"
  int BookLevel = 2;  // book move choice: 0 Best, 1 Good, 2 Normal
  bool LoadRusAsPool = false;
  bool TimeoutMessages = true;  // lost-on-time notice as a message box
  bool OpenAfterExport = false; // an exported file (and its folder) opened with the desktop's program
  bool SaveGameChanges = true;  // ask to save game changes
  bool Learning = true;         // the engine adds to the learning base
  bool UseLearning = true;      // the search consults the learning base
  int BookMaxMoves = 15;        // book used up to this move number
  int BookMinDraughts = 12;     // book used while at least this many pieces remain
  std::string EDPath;           // endgame database folder; empty: ED under the program folder
  std::string DefEbDir;         // folder first shown by the database file dialogs
  bool HashReplace = false;     // transposition table replacement scheme "Replace"
  bool UseItalPDN = false;      // Italian tag words in PDN
  bool ShowJamaican = false;    // Pool board drawn flipped
  bool PoolChessNotation = false;
  bool PoolWhiteBottom = false;
  bool ShowCoords = false;
  int GameColorMainLine = 0;
  int GameColorSecondLine = 0;
  int GameColorThirdLine = 32768;
  int GameColorComment = 6316128;
  int BoardSize = 10000;  // requested board side in pixels; 10000: as large as fits
  bool BoardReversed = false;  // the board shown flipped at the close
  TFontSetting GameFont, DatabaseFont;
  std::string Database;                // full path of the database open at close
  std::string UserName = "Player";     // White's name in new games
  std::string CodePage = "CP1251";     // 8-bit code page of texts shown to a person

  // Section Engines.
  std::array<TEngineSettings, kVariantCount + 1> Engines;  // indexed by variant 1..12
  int ThreadsCount = 1;    // engine search threads
  bool ClassicSearch = false;  // the bitboard engine searches with its classic search
  bool Ponder = false;         // Play mode: the engine thinks on the player's time
  int VeltraMemory = 128;  // transposition table, megabytes
  int EDBMemory = 600;     // endgame databases, megabytes
  int VeltraLearn = 0;     // learning table size in kilobytes (written only)

  // Section Windows.
  bool MainMaximized = true;
  int MainLeft = 215, MainTop = 109, MainWidth = 645, MainHeight = 444;
  std::array<int, kDbListColumns> DbColumnWidths = {55, 309, 309, 100, 40, 30, 60};  // the game list's columns

  // Section FTP.
  TFtpSettings Ftp;
};

// The settings of the running program.
extern TSettings Settings;

// Every default, with the paths formed on the program folder (which ends in "/").
TSettings DefaultSettings(const std::string& programFolder);

// Reads every key into s (missing and bad values take their defaults). An
// engine file name whose file is missing from the variant's folder falls
// back to "<variant name>.eng".
void ReadSettings(const TIniFile& ini, const std::string& programFolder, TSettings& s);

// What is wrong with a settings file that ReadSettings has just read (empty
// when nothing is): the file's own problem, or content in which the program
// found none of its settings (a damaged file, or another program's), so
// every setting took its default.
std::string SettingsFileProblem(const TIniFile& ini);

// Writes every key in the order of the close.
void WriteSettings(const TSettings& s, TIniFile& ini);

// The font keys prefix + "Name", "CharSet", "Size" of section Main; reading
// takes only the name and the size.
void ReadFontSetting(const TIniFile& ini, std::string_view prefix, TFontSetting& font);
void WriteFontSetting(TIniFile& ini, std::string_view prefix, const TFontSetting& font);

// Hands the settings the lower libraries read to them: notation, capture
// sign, Pool notation style, current variant, Italian tags, result style,
// code page, Russian games as Pool; and their language texts.
void ApplyLibrarySettings(const TSettings& s);

// 8-bit text of files and records as a person sees it (UTF-8), and back,
// through the code page of the setting CodePage.
std::string ToDisplayText(std::string_view text8);
std::string FromDisplayText(std::string_view utf8);
// A file path as 8-bit text for messages and captions. Paths are the
// system's file names (UTF-8 here), not text of the code page; a character
// the code page lacks is shown as "?". Bytes that are not UTF-8 stay as they are.
std::string PathText(std::string_view path);

// The word of a variant in the book and generation keys: the variant name,
// "Spants" for Spantsiretti.
std::string_view VariantKeyWord(TypeOfGame v);
// The default opening book of a variant; Pool uses the Russian book.
std::string DefaultBookPath(const std::string& programFolder, TypeOfGame v);
// programFolder + "EvalFunc/" + variant name + "/" + engine file name.
std::string EngineFilePath(const std::string& programFolder, TypeOfGame v, const std::string& engineName);
// The engine generations a variant offers: Frisian and Canadian have no
// 64-bit board form and run only the mailbox engine.
bool VariantOffersBitboardEngine(TypeOfGame v);
// The variants an external engine can play through the Hub protocol (10x10).
inline bool VariantOffersHubEngine(TypeOfGame v) { return v == kInternational; }

}  // namespace veltra
