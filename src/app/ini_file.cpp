#include "app/ini_file.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "app/codepage.h"
#include "app/files.h"

namespace veltra {
namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Decodes one UTF-8 character at s[i], advancing i; malformed input gives
// U+FFFD and advances one byte.
char32_t nextUtf8(std::string_view s, size_t& i) {
  const unsigned char c = static_cast<unsigned char>(s[i]);
  size_t n = c < 0x80 ? 1 : (c >= 0xC2 && c < 0xE0) ? 2 : (c >= 0xE0 && c < 0xF0) ? 3 : (c >= 0xF0 && c < 0xF5) ? 4 : 0;
  if (n == 1) {
    ++i;
    return c;
  }
  if (n == 0 || i + n > s.size() || !IsValidUtf8(s.substr(i, n))) {
    ++i;
    return 0xFFFD;
  }
  char32_t cp = c & (n == 2 ? 0x1F : n == 3 ? 0x0F : 0x07);
  for (size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  i += n;
  return cp;
}

void appendUnit(std::string& out, unsigned unit) {
  out += static_cast<char>(unit & 0xFF);
  out += static_cast<char>(unit >> 8);
}

// A file without a byte-order mark whose first characters are ASCII in
// UTF-16LE form ("[\0M\0...").
bool looksLikeUtf16LE(std::string_view bytes) {
  if (bytes.size() < 4) return false;
  return bytes[0] != 0 && bytes[1] == 0 && bytes[2] != 0 && bytes[3] == 0;
}

std::string withoutLineBreaks(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return out;
}

}  // namespace

std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian) {
  std::string out;
  out.reserve(bytes.size() / 2);
  const size_t units = bytes.size() / 2;
  auto unitAt = [&](size_t k) {
    const unsigned a = static_cast<unsigned char>(bytes[2 * k]);
    const unsigned b = static_cast<unsigned char>(bytes[2 * k + 1]);
    return bigEndian ? (a << 8 | b) : (b << 8 | a);
  };
  for (size_t k = 0; k < units; ++k) {
    const unsigned u = unitAt(k);
    if (u >= 0xD800 && u < 0xDC00 && k + 1 < units) {
      const unsigned low = unitAt(k + 1);
      if (low >= 0xDC00 && low < 0xE000) {
        AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
        ++k;
        continue;
      }
    }
    if (u == 0) continue;  // a NUL in a text file carries nothing
    AppendUtf8(out, u);    // an unpaired surrogate becomes U+FFFD
  }
  return out;
}

std::string Utf8ToUtf16LE(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size() * 2);
  size_t i = 0;
  while (i < utf8.size()) {
    const char32_t cp = nextUtf8(utf8, i);
    if (cp >= 0x10000) {
      appendUnit(out, 0xD800 + ((cp - 0x10000) >> 10));
      appendUnit(out, 0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      appendUnit(out, cp);
    }
  }
  return out;
}

std::optional<int> ParseInteger(std::string_view text) {
  text = trim(text);
  bool negative = false;
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  int base = 10;
  if (!text.empty() && text[0] == '$') {
    base = 16;
    text.remove_prefix(1);
  } else if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  if (text.empty() || text[0] == '-' || text[0] == '+') return std::nullopt;
  long long value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (negative) value = -value;
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return static_cast<int>(value);
}

void TIniFile::LoadFromBytes(std::string_view bytes, std::string_view codePage) {
  problem_.clear();
  const auto starts = [&](std::string_view mark) { return bytes.substr(0, mark.size()) == mark; };
  if (bytes.size() > kMaxFileBytes) bytes = bytes.substr(0, kMaxFileBytes);
  if (starts("\xFF\xFE")) {
    parseText(Utf16ToUtf8(bytes.substr(2), false));
  } else if (starts("\xFE\xFF")) {
    parseText(Utf16ToUtf8(bytes.substr(2), true));
  } else if (looksLikeUtf16LE(bytes)) {
    parseText(Utf16ToUtf8(bytes, false));
  } else {
    if (starts("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    parseText(IsValidUtf8(bytes) ? std::string(bytes) : CodePageToUtf8(bytes, codePage));
  }
  found_ = 0;
  if (!HasEntries() && bytes.find_first_not_of(" \t\r\n") != std::string_view::npos) {
    problem_ = "holds no setting: not a settings file";
  }
}

bool TIniFile::LoadFromFile(const std::string& path) {
  sections_.clear();
  problem_.clear();
  std::string bytes;
  if (!ReadFileBounded(path, kMaxFileBytes, bytes)) return false;
  LoadFromBytes(bytes);
  return true;
}

void TIniFile::parseText(std::string_view text) {
  sections_.clear();
  found_ = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = trim(line);
    if (line.empty()) continue;
    // Control bytes (NUL and the like; not tabs) belong to no settings line.
    if (std::any_of(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 && c != '\t'; })) {
      problem_ = "lines holding control bytes are skipped";
      continue;
    }
    const size_t close = line.find(']');
    if (line[0] == '[' && close != std::string_view::npos) {
      sections_.push_back({std::string(trim(line.substr(1, close - 1))), {}});
      continue;
    }
    if (sections_.empty()) sections_.push_back({});
    const size_t eq = line.find('=');
    const std::string_view key = eq == std::string_view::npos ? std::string_view() : trim(line.substr(0, eq));
    if (line[0] == ';' || line[0] == '#' || key.empty()) {
      sections_.back().lines.push_back({std::string(), std::string(line)});
    } else {
      sections_.back().lines.push_back({std::string(key), std::string(trim(line.substr(eq + 1)))});
    }
  }
}

std::string TIniFile::ToText() const {
  std::string text;
  bool first = true;
  for (const Section& s : sections_) {
    if (s.name.empty() && s.lines.empty()) continue;
    if (!first) text += '\n';
    first = false;
    if (!s.name.empty() || &s != &sections_.front()) text += "[" + s.name + "]\n";
    for (const Line& l : s.lines) text += l.key.empty() ? l.value + "\n" : l.key + "=" + l.value + "\n";
  }
  return text;
}

std::string TIniFile::SaveToBytes() const {
  std::string text = ToText();
  std::string crlf;
  crlf.reserve(text.size() + text.size() / 16);
  for (const char c : text) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  return "\xFF\xFE" + Utf8ToUtf16LE(crlf);
}

bool TIniFile::SaveToFile(const std::string& path) const { return WriteFileAtomic(path, SaveToBytes(), 0600); }

const TIniFile::Line* TIniFile::findLine(std::string_view section, std::string_view key) const {
  for (const Section& s : sections_) {
    if (!EqualsIgnoringCase(s.name, section)) continue;
    for (const Line& l : s.lines) {
      if (!l.key.empty() && EqualsIgnoringCase(l.key, key)) {
        ++found_;
        return &l;
      }
    }
  }
  return nullptr;
}

bool TIniFile::HasEntries() const {
  for (const Section& s : sections_) {
    if (!s.name.empty()) return true;
    for (const Line& l : s.lines) {
      if (!l.key.empty()) return true;
    }
  }
  return false;
}

std::optional<std::string> TIniFile::Find(std::string_view section, std::string_view key) const {
  const Line* l = findLine(section, key);
  if (!l) return std::nullopt;
  return l->value;
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key, const std::string& fallback) const {
  const Line* l = findLine(section, key);
  return l ? l->value : fallback;
}

int TIniFile::ReadInteger(std::string_view section, std::string_view key, int fallback) const {
  const Line* l = findLine(section, key);
  if (!l) return fallback;
  return ParseInteger(l->value).value_or(fallback);
}

bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool fallback) const {
  return ReadInteger(section, key, fallback ? 1 : 0) != 0;
}

TIniFile::Section& TIniFile::sectionFor(std::string_view section) {
  for (Section& s : sections_) {
    if (EqualsIgnoringCase(s.name, section)) return s;
  }
  sections_.push_back({withoutLineBreaks(section), {}});
  return sections_.back();
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  if (const Line* found = findLine(section, key)) {
    Line& l = const_cast<Line&>(*found);
    l.key = withoutLineBreaks(key);  // the writer's spelling of the key wins
    l.value = withoutLineBreaks(value);
    return;
  }
  sectionFor(section).lines.push_back({withoutLineBreaks(key), withoutLineBreaks(value)});
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, long long value) {
  WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

}  // namespace veltra
