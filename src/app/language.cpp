#include "app/language.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "app/files.h"
#include "app/program_folder.h"
#include "database/db_access.h"
#include "game/game.h"

namespace veltra {

namespace {

std::array<TLangText, kLangCount + 1> initialTable() {
  std::array<TLangText, kLangCount + 1> table;
  for (int n = 1; n <= kLangCount; ++n) table[n] = {LangDefaults[n], LangDefaults[n]};
  return table;
}

std::string_view trimSpaces(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

bool plainFileName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos &&
         name.find('\0') == std::string::npos;
}

std::string languagesFolder() { return ProgramFolder + "Languages"; }

std::string languagePath(const std::string& name) {
  const std::string path = languagesFolder() + "/" + name + ".txt";
  return FindPathIgnoringCase(path).value_or(path);
}

}  // namespace

std::array<TLangText, kLangCount + 1> LangTable = initialTable();

const std::string& Lang(int n) {
  static const std::string empty;
  return n >= 1 && n <= kLangCount ? LangTable[n].Text : empty;
}

void ResetLanguage() {
  for (int n = 1; n <= kLangCount; ++n) LangTable[n].Text = LangTable[n].Default;
  ApplyLibraryTexts();
}

void ApplyLibraryTexts() {
  GameSettings.NoFreePlaceText = Lang(54);
  DBSettings.DatabaseNotOpenedText = Lang(87);
  DBSettings.CreateNewDatabaseText = Lang(306);
  DBSettings.CannotOpenDatabaseText = Lang(307);
}

bool ApplyLanguageLine(std::string_view line) {
  line = trimSpaces(line);
  if (line.empty() || line[0] != '[') return false;
  // 1. The number: between the first character and the first "]".
  const size_t close = line.find(']');
  if (close == std::string_view::npos) return false;
  const std::string_view digits = line.substr(1, close - 1);
  int n = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size()) return false;
  // 2. The text: from the first double quote to the next.
  const size_t open = line.find('"');
  if (open == std::string_view::npos) return false;
  const size_t shut = line.find('"', open + 1);
  if (shut == std::string_view::npos) return false;
  const std::string_view text = line.substr(open + 1, shut - open - 1);
  // 3. Only a number in range with a text changes the table.
  if (n < 1 || n > kLangCount || text.empty()) return false;
  LangTable[n].Text.assign(text);
  return true;
}

int ApplyLanguageText(std::string_view content) {
  int applied = 0;
  size_t pos = 0;
  while (pos < content.size()) {
    size_t end = content.find('\n', pos);
    if (end == std::string_view::npos) end = content.size();
    std::string_view line = content.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.size() <= kMaxLanguageLine && ApplyLanguageLine(line)) ++applied;
  }
  return applied;
}

void ReadLanguageStream(std::FILE* f) {
  // Line by line with a bounded line buffer, so a huge file costs no memory.
  std::string line;
  bool overlong = false;
  char buffer[65536];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
    std::string_view chunk(buffer, got);
    while (!chunk.empty()) {
      const size_t nl = chunk.find('\n');
      const std::string_view part = chunk.substr(0, nl);
      if (!overlong && line.size() + part.size() <= kMaxLanguageLine + 1) {
        line.append(part);
      } else {
        overlong = true;
        line.clear();
      }
      if (nl == std::string_view::npos) break;
      if (!overlong) ApplyLanguageText(line);
      line.clear();
      overlong = false;
      chunk.remove_prefix(nl + 1);
    }
  }
  if (!overlong) ApplyLanguageText(line);
}

bool ReadLanguageFile(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  ReadLanguageStream(f);
  std::fclose(f);
  ApplyLibraryTexts();
  return true;
}

bool ReadLanguage(const std::string& name) {
  if (!plainFileName(name)) return false;
  return ReadLanguageFile(languagePath(name));
}

std::string LanguageFileText() {
  std::string out;
  for (int n = 1; n <= kLangCount; ++n) {
    TLangText& e = LangTable[n];
    if (e.Text.empty()) e.Text = e.Default;
    if (e.Text.empty()) continue;
    out += "[" + std::to_string(n) + "] \"" + e.Text + "\" ;" + e.Default + "\r\n";
  }
  return out;
}

bool WriteLanguageFile(const std::string& name) {
  if (!plainFileName(name)) return false;
  const std::string folder = FindPathIgnoringCase(languagesFolder()).value_or(languagesFolder());
  if (!MakeFolders(folder)) return false;
  const std::string path = FindPathIgnoringCase(folder + "/" + name + ".txt").value_or(folder + "/" + name + ".txt");
  return WriteFileAtomic(path, LanguageFileText());
}

int RewriteLanguageFiles(const std::string& currentLanguage) {
  int written = 0;
  for (const std::string& name : ListLanguages()) {
    // Each file from the defaults, so no language fills its gaps with another's texts.
    ResetLanguage();
    ReadLanguage(name);
    if (WriteLanguageFile(name)) ++written;
  }
  ResetLanguage();
  ReadLanguage(currentLanguage);
  return written;
}

std::vector<std::string> ListLanguages() {
  std::vector<std::string> names;
  const std::string folder = FindPathIgnoringCase(languagesFolder()).value_or(languagesFolder());
  for (const std::string& file : ListFolder(folder)) {
    if (file[0] == '.' || !FileExists(folder + "/" + file)) continue;
    const size_t dot = file.rfind('.');
    if (dot == std::string::npos || !EqualsIgnoringCase(file.substr(dot), ".txt")) continue;
    names.push_back(file.substr(0, dot));
  }
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    const std::string la = LowerAscii(a), lb = LowerAscii(b);
    return la != lb ? la < lb : a < b;
  });
  return names;
}

}  // namespace veltra
