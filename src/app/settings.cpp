#include "app/settings.h"

#include <cstdlib>

#include "app/codepage.h"
#include "app/files.h"
#include "app/language.h"
#include "database/db_access.h"
#include "game/game.h"
#include "rules/movegen.h"
#include "rules/notation.h"

namespace veltra {

TSettings Settings;

namespace {

constexpr std::string_view kMain = "Main";
constexpr std::string_view kEngines = "Engines";
constexpr std::string_view kWindows = "Windows";
constexpr std::string_view kFtp = "FTP";

TypeOfGame variant(int v) { return static_cast<TypeOfGame>(v); }

// An integer that must lie in [lo, hi]; the default otherwise.
int readRange(const TIniFile& ini, std::string_view section, std::string_view key, int fallback, int lo, int hi) {
  const int value = ini.ReadInteger(section, key, fallback);
  return value >= lo && value <= hi ? value : fallback;
}

// Paths may come from the Windows version with "\" separators.
std::string readPath(const TIniFile& ini, std::string_view key, const std::string& fallback) {
  return NativePath(ini.ReadString(kMain, key, fallback));
}

void readMainFlags(const TIniFile& ini, TSettings& s) {
  const TSettings d;
  s.PlayingMode = ini.ReadBool(kMain, "PlayingMode", d.PlayingMode);
  s.TypeOfGame = static_cast<uint8_t>(readRange(ini, kMain, "TypeOfGame", d.TypeOfGame, 1, kVariantCount));
  s.Sound = ini.ReadBool(kMain, "Sound", d.Sound);
  s.Tuning = ini.ReadBool(kMain, "Tuning", d.Tuning);
  s.HighlightMove = ini.ReadBool(kMain, "HighlightMove", d.HighlightMove);
  s.Line3InLine = ini.ReadBool(kMain, "Line3InLine", d.Line3InLine);
  s.AutoCapture = ini.ReadBool(kMain, "AutoCapture", d.AutoCapture);
  s.ComposerMode = ini.ReadBool(kMain, "ComposerMode", d.ComposerMode);
  s.BoardDarkSquares = ini.ReadInteger(kMain, "BoardDarkSquares", d.BoardDarkSquares);
  s.BoardLightSquares = ini.ReadInteger(kMain, "BoardLightSquares", d.BoardLightSquares);
}

void readMainOptions(const TIniFile& ini, TSettings& s, const TSettings& d) {
  s.FigBKName = readPath(ini, "FigBKName", d.FigBKName);
  s.FigBSName = readPath(ini, "FigBSName", d.FigBSName);
  s.FigWSName = readPath(ini, "FigWSName", d.FigWSName);
  s.FigWKName = readPath(ini, "FigWKName", d.FigWKName);
  s.LanguageName = ini.ReadString(kMain, "LanguageName", d.LanguageName);
  s.Notation = readRange(ini, kMain, "Notation", d.Notation, 0, 2);
  s.TakeChar = readRange(ini, kMain, "TakeChar", d.TakeChar, 0, 1);
  s.ResType = readRange(ini, kMain, "ResType", d.ResType, 0, 1);
  s.BookLevel = readRange(ini, kMain, "BookLevel", d.BookLevel, 0, 2);
  s.LoadRusAsPool = ini.ReadBool(kMain, "LoadRusAsPool", d.LoadRusAsPool);
  s.TimeoutMessages = ini.ReadBool(kMain, "TimeoutMessages", d.TimeoutMessages);
  s.SaveGameChanges = ini.ReadBool(kMain, "SaveGameChanges", d.SaveGameChanges);
  s.Learning = ini.ReadBool(kMain, "Learning", d.Learning);
  s.UseLearning = ini.ReadBool(kMain, "UseLearning", d.UseLearning);
  s.BookMaxMoves = readRange(ini, kMain, "BookMaxMoves", d.BookMaxMoves, 0, 10000);
  s.BookMinDraughts = readRange(ini, kMain, "BookMinDraughts", d.BookMinDraughts, 0, 100);
  s.EDPath = readPath(ini, "EDPath", d.EDPath);
  s.DefEbDir = readPath(ini, "DefEbDir", d.DefEbDir);
  s.HashReplace = ini.ReadBool(kMain, "HashReplace", d.HashReplace);
  s.UseItalPDN = ini.ReadBool(kMain, "UseItalPDN", d.UseItalPDN);
  s.ShowJamaican = ini.ReadBool(kMain, "ShowJamaican", d.ShowJamaican);
  s.PoolChessNotation = ini.ReadBool(kMain, "PoolChessNotation", d.PoolChessNotation);
  s.PoolWhiteBottom = ini.ReadBool(kMain, "PoolWhiteBottom", d.PoolWhiteBottom);
  s.ShowCoords = ini.ReadBool(kMain, "ShowCoords", d.ShowCoords);
  s.GameColorMainLine = ini.ReadInteger(kMain, "GameColorMainLine", d.GameColorMainLine);
  s.GameColorSecondLine = ini.ReadInteger(kMain, "GameColorSecondLine", d.GameColorSecondLine);
  s.GameColorThirdLine = ini.ReadInteger(kMain, "GameColorThirdLine", d.GameColorThirdLine);
  s.GameColorComment = ini.ReadInteger(kMain, "GameColorComment", d.GameColorComment);
  s.BoardSize = readRange(ini, kMain, "BoardSize", d.BoardSize, 1, 1000000);
  s.BoardReversed = ini.ReadBool(kMain, "BoardReversed", d.BoardReversed);
  s.OpenAfterExport = ini.ReadBool(kMain, "OpenAfterExport", d.OpenAfterExport);
  ReadFontSetting(ini, "GameFont", s.GameFont);
  ReadFontSetting(ini, "DatabaseFont", s.DatabaseFont);
  s.Database = readPath(ini, "Database", d.Database);
  s.UserName = ini.ReadString(kMain, "UserName", d.UserName);
  s.CodePage = ini.ReadString(kMain, "CodePage", d.CodePage);
}

void readEngines(const TIniFile& ini, const std::string& folder, TSettings& s, const TSettings& d) {
  for (int v = 1; v <= kVariantCount; ++v) {
    const std::string name(VariantName(variant(v)));
    const std::string word(VariantKeyWord(variant(v)));
    TEngineSettings& e = s.Engines[v];
    const TEngineSettings& de = d.Engines[v];
    e.EngineName = NativePath(ini.ReadString(kEngines, name + "Engine", de.EngineName));
    if (!FindPathIgnoringCase(EngineFilePath(folder, variant(v), e.EngineName))) e.EngineName = de.EngineName;
    e.UseBook = ini.ReadBool(kEngines, word + "UseBook", de.UseBook);
    e.Book = NativePath(ini.ReadString(kEngines, word + "Book", de.Book));
    e.Engine = static_cast<uint8_t>(readRange(ini, kEngines, word, de.Engine, 0, VariantOffersHubEngine(variant(v)) ? 2 : 1));
    if (!VariantOffersBitboardEngine(variant(v))) e.Engine = 0;
    e.HubCommand = ini.ReadString(kEngines, word + "HubCommand", de.HubCommand);
  }
  s.ThreadsCount = readRange(ini, kEngines, "ThreadsCount", d.ThreadsCount, 1, 255);
  s.ClassicSearch = ini.ReadBool(kEngines, "ClassicSearch", d.ClassicSearch);
  s.Ponder = ini.ReadBool(kEngines, "Ponder", d.Ponder);
  s.VeltraMemory = readRange(ini, kEngines, "VeltraMemory", d.VeltraMemory, 1, 1 << 20);
  s.EDBMemory = readRange(ini, kEngines, "EDBMemory", d.EDBMemory, 0, 1 << 20);
}

void readWindowsAndFtp(const TIniFile& ini, TSettings& s, const TSettings& d) {
  s.MainMaximized = ini.ReadBool(kWindows, "MainMaximized", d.MainMaximized);
  s.MainLeft = ini.ReadInteger(kWindows, "MainLeft", d.MainLeft);
  s.MainTop = ini.ReadInteger(kWindows, "MainTop", d.MainTop);
  s.MainWidth = readRange(ini, kWindows, "MainWidth", d.MainWidth, 1, 1000000);
  s.MainHeight = readRange(ini, kWindows, "MainHeight", d.MainHeight, 1, 1000000);
  // "55,309,309,100,40,30,60": every width 10..4000, else all take the defaults.
  s.DbColumnWidths = d.DbColumnWidths;
  const std::string widths = ini.ReadString(kWindows, "DbColumnWidths", "");
  std::array<int, kDbListColumns> read{};
  size_t pos = 0;
  int n = 0;
  for (; n < kDbListColumns && pos <= widths.size(); ++n) {
    const size_t comma = std::min(widths.find(',', pos), widths.size());
    const std::string item = widths.substr(pos, comma - pos);
    char* end = nullptr;
    const long v = std::strtol(item.c_str(), &end, 10);
    if (item.empty() || *end != '\0' || v < 10 || v > 4000) break;
    read[static_cast<size_t>(n)] = static_cast<int>(v);
    pos = comma + 1;
  }
  if (n == kDbListColumns && pos == widths.size() + 1) s.DbColumnWidths = read;
  s.Ftp.Site = ini.ReadString(kFtp, "Site", "");
  s.Ftp.User = ini.ReadString(kFtp, "User", "");
  s.Ftp.Pass = ini.ReadString(kFtp, "Pass", "");
  s.Ftp.Folder = ini.ReadString(kFtp, "Folder", "");
  s.Ftp.FileName = ini.ReadString(kFtp, "FileName", "");
  s.Ftp.WebFolder = ini.ReadString(kFtp, "WebFolder", "");
  s.Ftp.PlainFtp = ini.ReadBool(kFtp, "PlainFtp", false);
  s.Ftp.ServiceHost = ini.ReadString(kFtp, "ServiceHost", "");
  s.Ftp.ServiceUser = ini.ReadString(kFtp, "ServiceUser", "");
  s.Ftp.ServicePass = ini.ReadString(kFtp, "ServicePass", "");
  s.Ftp.ServiceAddress = ini.ReadString(kFtp, "ServiceAddress", "");
}

void writeMain(const TSettings& s, TIniFile& ini) {
  ini.WriteBool(kMain, "PlayingMode", s.PlayingMode);
  ini.WriteInteger(kMain, "TypeOfGame", s.TypeOfGame);
  ini.WriteString(kMain, "LanguageName", s.LanguageName);
  ini.WriteBool(kMain, "Sound", s.Sound);
  ini.WriteBool(kMain, "Tuning", s.Tuning);
  ini.WriteBool(kMain, "HighlightMove", s.HighlightMove);
  ini.WriteBool(kMain, "ComposerMode", s.ComposerMode);
  ini.WriteBool(kMain, "Line3InLine", s.Line3InLine);
  ini.WriteInteger(kMain, "Notation", s.Notation);
  ini.WriteInteger(kMain, "TakeChar", s.TakeChar);
  ini.WriteInteger(kMain, "ResType", s.ResType);
  ini.WriteInteger(kMain, "BookLevel", s.BookLevel);
  ini.WriteInteger(kMain, "BookMaxMoves", s.BookMaxMoves);
  ini.WriteInteger(kMain, "BookMinDraughts", s.BookMinDraughts);
  ini.WriteBool(kMain, "LoadRusAsPool", s.LoadRusAsPool);
  ini.WriteBool(kMain, "ShowCoords", s.ShowCoords);
  ini.WriteBool(kMain, "UseItalPDN", s.UseItalPDN);
  ini.WriteBool(kMain, "ShowJamaican", s.ShowJamaican);
  ini.WriteBool(kMain, "PoolWhiteBottom", s.PoolWhiteBottom);
  ini.WriteBool(kMain, "PoolChessNotation", s.PoolChessNotation);
  ini.WriteBool(kMain, "AutoCapture", s.AutoCapture);
  ini.WriteBool(kMain, "Learning", s.Learning);
  ini.WriteBool(kMain, "UseLearning", s.UseLearning);
  ini.WriteBool(kMain, "TimeoutMessages", s.TimeoutMessages);
  ini.WriteBool(kMain, "SaveGameChanges", s.SaveGameChanges);
  ini.WriteString(kMain, "EDPath", s.EDPath);
  ini.WriteString(kMain, "DefEBDir", s.DefEbDir);
  ini.WriteBool(kMain, "HashReplace", s.HashReplace);
  ini.WriteInteger(kMain, "BoardSize", s.BoardSize);
  ini.WriteBool(kMain, "BoardReversed", s.BoardReversed);
  ini.WriteBool(kMain, "OpenAfterExport", s.OpenAfterExport);
  ini.WriteInteger(kMain, "BoardDarkSquares", s.BoardDarkSquares);
  ini.WriteInteger(kMain, "BoardLightSquares", s.BoardLightSquares);
  ini.WriteString(kMain, "FigBKName", s.FigBKName);
  ini.WriteString(kMain, "FigBSName", s.FigBSName);
  ini.WriteString(kMain, "FigWSName", s.FigWSName);
  ini.WriteString(kMain, "FigWKName", s.FigWKName);
  ini.WriteInteger(kMain, "GameColorMainLine", s.GameColorMainLine);
  ini.WriteInteger(kMain, "GameColorSecondLine", s.GameColorSecondLine);
  ini.WriteInteger(kMain, "GameColorThirdLine", s.GameColorThirdLine);
  ini.WriteInteger(kMain, "GameColorComment", s.GameColorComment);
}

void writeEngines(const TSettings& s, TIniFile& ini) {
  auto word = [](int v) { return std::string(VariantKeyWord(variant(v))); };
  for (int v = 1; v <= kVariantCount; ++v) ini.WriteInteger(kEngines, word(v), s.Engines[v].Engine);
  ini.WriteInteger(kEngines, "ThreadsCount", s.ThreadsCount);
  ini.WriteInteger(kEngines, "VeltraMemory", s.VeltraMemory);
  ini.WriteInteger(kEngines, "EDBMemory", s.EDBMemory);
  ini.WriteInteger(kEngines, "VeltraLearn", s.VeltraLearn);
  for (int v = 1; v <= kVariantCount; ++v) ini.WriteBool(kEngines, word(v) + "UseBook", s.Engines[v].UseBook);
  for (int v = 1; v <= kVariantCount; ++v) {
    ini.WriteString(kEngines, std::string(VariantName(variant(v))) + "Engine", s.Engines[v].EngineName);
  }
  for (int v = 1; v <= kVariantCount; ++v) ini.WriteString(kEngines, word(v) + "Book", s.Engines[v].Book);
  // The external engine's command line: written once there is one (a fresh
  // file holds only the keys it always had), and kept up to date after that.
  for (int v = 1; v <= kVariantCount; ++v) {
    const std::string key = word(v) + "HubCommand";
    if (!s.Engines[v].HubCommand.empty() || ini.ReadString(kEngines, key, "\x01") != "\x01")
      ini.WriteString(kEngines, key, s.Engines[v].HubCommand);
  }
  // The classic search: written, like the Hub commands, once it was chosen.
  if (s.ClassicSearch || ini.ReadString(kEngines, "ClassicSearch", "\x01") != "\x01")
    ini.WriteBool(kEngines, "ClassicSearch", s.ClassicSearch);
  if (s.Ponder || ini.ReadString(kEngines, "Ponder", "\x01") != "\x01") ini.WriteBool(kEngines, "Ponder", s.Ponder);
}

void writeWindowsAndFtp(const TSettings& s, TIniFile& ini) {
  ini.WriteInteger(kWindows, "MainWidth", s.MainWidth);
  ini.WriteInteger(kWindows, "MainHeight", s.MainHeight);
  ini.WriteInteger(kWindows, "MainLeft", s.MainLeft);
  ini.WriteInteger(kWindows, "MainTop", s.MainTop);
  ini.WriteBool(kWindows, "MainMaximized", s.MainMaximized);
  std::string widths;
  for (int w : s.DbColumnWidths) widths += (widths.empty() ? "" : ",") + std::to_string(w);
  ini.WriteString(kWindows, "DbColumnWidths", widths);
  ini.WriteString(kFtp, "Site", s.Ftp.Site);
  ini.WriteString(kFtp, "User", s.Ftp.User);
  ini.WriteString(kFtp, "Pass", s.Ftp.Pass);
  ini.WriteString(kFtp, "Folder", s.Ftp.Folder);
  ini.WriteString(kFtp, "FileName", s.Ftp.FileName);
  ini.WriteString(kFtp, "WebFolder", s.Ftp.WebFolder);
  ini.WriteBool(kFtp, "PlainFtp", s.Ftp.PlainFtp);
  ini.WriteString(kFtp, "ServiceHost", s.Ftp.ServiceHost);
  ini.WriteString(kFtp, "ServiceUser", s.Ftp.ServiceUser);
  ini.WriteString(kFtp, "ServicePass", s.Ftp.ServicePass);
  ini.WriteString(kFtp, "ServiceAddress", s.Ftp.ServiceAddress);
}

}  // namespace

std::string_view VariantKeyWord(TypeOfGame v) { return v == kSpantsiretti ? "Spants" : VariantName(v); }

std::string DefaultBookPath(const std::string& programFolder, TypeOfGame v) {
  std::string path = programFolder;
  path += "Books/";
  path += VariantKeyWord(v == kPool ? TypeOfGame{kRussian} : v);
  path += ".cbk";
  return path;
}

std::string EngineFilePath(const std::string& programFolder, TypeOfGame v, const std::string& engineName) {
  return programFolder + "EvalFunc/" + std::string(VariantName(v)) + "/" + engineName;
}

bool VariantOffersBitboardEngine(TypeOfGame v) { return v != kFrisian && v != kCanadian; }

TSettings DefaultSettings(const std::string& programFolder) {
  TSettings s;
  s.FigBKName = programFolder + "Pics/default/bk.bmp";
  s.FigBSName = programFolder + "Pics/default/bs.bmp";
  s.FigWSName = programFolder + "Pics/default/ws.bmp";
  s.FigWKName = programFolder + "Pics/default/wk.bmp";
  s.DefEbDir = programFolder + "Bases";
  for (int v = 1; v <= kVariantCount; ++v) {
    TEngineSettings& e = s.Engines[v];
    e.EngineName = std::string(VariantName(variant(v))) + ".eng";
    e.Book = DefaultBookPath(programFolder, variant(v));
    e.Engine = VariantOffersBitboardEngine(variant(v)) ? 1 : 0;
  }
  return s;
}

std::string SettingsFileProblem(const TIniFile& ini) {
  if (!ini.Problem().empty()) return ini.Problem();
  if (ini.HasEntries() && ini.FoundCount() == 0) return "holds none of the program's settings: every setting is its default";
  return std::string();
}

void ReadSettings(const TIniFile& ini, const std::string& programFolder, TSettings& s) {
  const TSettings d = DefaultSettings(programFolder);
  s = d;
  readMainFlags(ini, s);
  readMainOptions(ini, s, d);
  readEngines(ini, programFolder, s, d);
  readWindowsAndFtp(ini, s, d);
}

void WriteSettings(const TSettings& s, TIniFile& ini) {
  // The close writes the database name as it closes the database, before the rest.
  ini.WriteString(kMain, "Database", s.Database);
  writeMain(s, ini);
  writeEngines(s, ini);
  writeWindowsAndFtp(s, ini);
  WriteFontSetting(ini, "GameFont", s.GameFont);
  WriteFontSetting(ini, "DatabaseFont", s.DatabaseFont);
  ini.WriteString(kMain, "UserName", s.UserName);
  ini.WriteString(kMain, "CodePage", s.CodePage);
}

void ReadFontSetting(const TIniFile& ini, std::string_view prefix, TFontSetting& font) {
  const TFontSetting d;
  const std::string p(prefix);
  font.Name = ini.ReadString(kMain, p + "Name", d.Name);
  font.Size = readRange(ini, kMain, p + "Size", d.Size, 1, 1000);
}

void WriteFontSetting(TIniFile& ini, std::string_view prefix, const TFontSetting& font) {
  const std::string p(prefix);
  ini.WriteString(kMain, p + "Name", font.Name);
  ini.WriteInteger(kMain, p + "CharSet", font.CharSet);
  ini.WriteInteger(kMain, p + "Size", font.Size);
}

std::string ToDisplayText(std::string_view text8) { return CodePageToUtf8(text8, Settings.CodePage); }

std::string FromDisplayText(std::string_view utf8) { return Utf8ToCodePage(utf8, Settings.CodePage); }

std::string PathText(std::string_view path) {
  return IsValidUtf8(path) ? Utf8ToCodePage(path, Settings.CodePage) : std::string(path);
}

void ApplyLibrarySettings(const TSettings& s) {
  NotationSettings.Notation = s.Notation;
  static const std::string kTakeChars[2] = {":", "x"};
  NotationSettings.TakeChar = kTakeChars[s.TakeChar == 0 ? 0 : 1];
  PoolChessNotation = s.PoolChessNotation;
  GameSettings.CurrentVariant = IsValidVariant(variant(s.TypeOfGame)) ? variant(s.TypeOfGame) : TypeOfGame{kRussian};
  GameSettings.UseItalPDN = s.UseItalPDN;
  GameSettings.ResType = s.ResType == 1 ? 1 : 0;
  GameSettings.CodePage = s.CodePage;
  DBSettings.LoadRusAsPool = s.LoadRusAsPool;
  DBSettings.CodePage = s.CodePage;
  ApplyLibraryTexts();
}

}  // namespace veltra
