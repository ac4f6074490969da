// The settings store: an INI file held whole in memory.
//
// The file is read whole once and written whole once. On disk it is UTF-16
// little-endian text with a byte-order mark and CR LF line ends:
//
//   offset 0: FF FE (byte-order mark)
//   then    : UTF-16LE code units, two bytes each, low byte first, of lines
//             "[Section]" and "Key=Value"; one empty line between sections.
//
// In memory every text is UTF-8. Section and key names match without regard
// to ASCII letter case. Sections, keys, comments and any line the program does
// not understand keep their place and are written back, so a file from
// another version loses nothing; a new key goes to the end of its section, a
// new section to the end of the file. A file that is not UTF-16 (a UTF-8 or
// 8-bit file someone edited) is read as well as it can be; reading never fails.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veltra {

class TIniFile {
 public:
  // Largest settings file read (a real one is a few kilobytes); anything
  // beyond is ignored, which also bounds the memory a hostile file can take.
  static constexpr size_t kMaxFileBytes = 2u << 20;

  // Replaces the content with the parsed bytes. An 8-bit file without a
  // byte-order mark that is not UTF-8 is decoded with `codePage`. Lines that
  // hold control characters (NUL and the like, not tabs) are skipped, and
  // Problem() says so; it says the file is no settings file when it holds
  // more than blanks but no section or key.
  void LoadFromBytes(std::string_view bytes, std::string_view codePage = "CP1251");
  // Loads a file; a missing or unreadable file gives an empty store (false).
  bool LoadFromFile(const std::string& path);
  // What was wrong with the text last loaded (empty when nothing was).
  const std::string& Problem() const { return problem_; }

  // The whole store in the file form (UTF-16LE with byte-order mark).
  std::string SaveToBytes() const;
  // Writes the file form through a temporary file and a rename. The file
  // holds passwords (section FTP), so only its owner may read it (0600).
  bool SaveToFile(const std::string& path) const;

  std::optional<std::string> Find(std::string_view section, std::string_view key) const;
  std::string ReadString(std::string_view section, std::string_view key, const std::string& fallback) const;
  // A whole decimal number (or "$"/"0x" hexadecimal) within 32 bits; the
  // default otherwise.
  int ReadInteger(std::string_view section, std::string_view key, int fallback) const;
  // True when the integer value is not 0.
  bool ReadBool(std::string_view section, std::string_view key, bool fallback) const;

  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view key, long long value);
  void WriteBool(std::string_view section, std::string_view key, bool value);

  // Entries found by the lookups (Find, Read*) since the content was loaded:
  // 0 after reading a file tells that it holds none of the keys asked for.
  int FoundCount() const { return found_; }
  // Whether the content holds any section or key.
  bool HasEntries() const;

  // The text form in UTF-8, one line per entry ("\n" ends), as it is written.
  std::string ToText() const;
  void Clear() { sections_.clear(); }

 private:
  struct Line {
    std::string key;    // empty for a line that is not "Key=Value"
    std::string value;  // the value, or the whole raw line
  };
  struct Section {
    std::string name;  // empty for lines before the first section header
    std::vector<Line> lines;
  };

  void parseText(std::string_view utf8);
  const Line* findLine(std::string_view section, std::string_view key) const;
  Section& sectionFor(std::string_view section);

  std::vector<Section> sections_;
  std::string problem_;
  mutable int found_ = 0;
};

// UTF-16 to UTF-8 and back. Unpaired surrogates become U+FFFD; a last odd
// byte is dropped.
std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian);
std::string Utf8ToUtf16LE(std::string_view utf8);

// A whole decimal (or "$"/"0x" hexadecimal) integer within 32 bits.
std::optional<int> ParseInteger(std::string_view text);

}  // namespace veltra
