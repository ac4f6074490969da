// The language table: the numbered texts the user interface shows.
//
// `LangTable` holds 346 entries; each has a built-in English default and the
// current text. Windows and messages take the current text of an entry by
// number. A language file `Languages/<name>.txt` in the program folder
// replaces entries by number; entries it lacks keep their current text.
//
// Language file format: 8-bit text in the language's code page (Windows-1251
// for Russian), one entry per line:
//
//   [n] "text" ;comment
//
// Spaces (not tabs) around a line are ignored; a line that does not then
// begin with "[" is ignored. n is the text between the "[" and the first "]",
// a whole decimal number 1..346. The text runs from the first double quote to
// the next; it cannot hold a double quote. The comment (the writer puts the
// English default there) is ignored. A line with a bad number, no pair of
// quotes or an empty text changes nothing; later lines win.
#pragma once

#include <array>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace veltra {

inline constexpr int kLangCount = 346;

// Built-in defaults by entry number (index 0 unused; 319 and 320 are empty;
// 321 and up are texts the program shows beyond the classic table).
extern const std::array<const char*, kLangCount + 1> LangDefaults;

struct TLangText {
  std::string Default;  // the built-in English text
  std::string Text;     // the current text
};

// Entries 1..346 (index 0 unused), filled with the defaults at program start.
extern std::array<TLangText, kLangCount + 1> LangTable;

// The current text of entry n; empty for a number outside 1..346.
const std::string& Lang(int n);

// Every current text back to its default.
void ResetLanguage();

// Hands the current texts the lower libraries show (54, 87, 306, 307) to
// them; done by ResetLanguage and by every read of a language file.
void ApplyLibraryTexts();

// Applies one line of a language file; true when it changed an entry's text.
bool ApplyLanguageLine(std::string_view line);
// Applies a whole file's content; the number of lines that set a text.
int ApplyLanguageText(std::string_view content);

// Longest line a language file may have; longer lines are ignored.
inline constexpr size_t kMaxLanguageLine = 64 * 1024;

// Loads ProgramFolder + "Languages/" + name + ".txt" into the current texts.
// A missing file (or a name that is not a plain file name) changes nothing;
// false then.
bool ReadLanguage(const std::string& name);
bool ReadLanguageFile(const std::string& path);
// Reads an open file line by line with a bounded line buffer.
void ReadLanguageStream(std::FILE* f);

// The writer's form of the whole table. An empty current text is first set
// to its default (in the table as well); entries empty in both are skipped.
std::string LanguageFileText();

// Writes the table to ProgramFolder + "Languages/" + name + ".txt" (folder
// created when missing, file replaced through a rename); false on failure.
bool WriteLanguageFile(const std::string& name);

// Reads and rewrites every installed language file, each on its own from the
// defaults, then loads `currentLanguage` again. The number of files written.
int RewriteLanguageFiles(const std::string& currentLanguage);

// The installed languages: the files "Languages/*.txt" (not folders, names
// not beginning with "."), without the extension, sorted.
std::vector<std::string> ListLanguages();

// Which window shows which entries, as the windows read it when the
// language changes. `Entries` lists numbers and ranges: "1-13, 15, 20-22".
struct TLangUsage {
  const char* Window;
  const char* Part;
  const char* Entries;
};
extern const std::vector<TLangUsage> LangUsage;

// The entry numbers of a list like "1-13, 15, 20-22".
std::vector<int> ExpandEntryList(std::string_view list);

// The entry naming a variant in the variant lists and the status bar.
int VariantNameEntry(int variant);

// The time-control menu items: "3 " + text 43, then minutes per game with
// text 27, then seconds per move with text 53.
std::vector<std::string> TimeControlCaptions();
// The import menu items: text 103 + " PDN", text 103 + " TXT".
std::array<std::string, 2> ImportCaptions();
// The STOP button: text 44 while an engine thread runs, text 309 otherwise.
const std::string& StopButtonText(bool engineRunning);

// A notice some languages show at start-up.
enum class LanguageHint { None, Portuguese, Italian };
LanguageHint LanguageHintFor(std::string_view languageName);
// The federation logo is hidden for the language "Italiano" only.
bool ShowFederationLogo(std::string_view languageName);

}  // namespace veltra
