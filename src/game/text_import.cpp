#include "game/text_import.h"

#include <iconv.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <unordered_map>
#include <vector>

#include "game/work_file.h"

namespace veltra {
namespace {

// ---- Letters --------------------------------------------------------------------------

bool isLatin(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }
bool isCyrillic(char32_t c) { return c >= 0x400 && c <= 0x4FF; }
bool isLetter(char32_t c) { return isLatin(c) || isCyrillic(c); }
bool isDigit(char32_t c) { return c >= U'0' && c <= U'9'; }

char32_t lower(char32_t c) {
  if (c >= U'A' && c <= U'Z') return c + 32;
  if (c >= 0x410 && c <= 0x42F) return c + 0x20;  // А..Я
  if (c >= 0x400 && c <= 0x40F) return c + 0x50;  // Ѐ..Џ
  return c;
}

// Control characters become spaces, runs of spaces one space, no space at
// either end.
std::u32string normalise(std::u32string_view line) {
  std::u32string out;
  out.reserve(line.size());
  for (char32_t c : line) {
    if (c < 32) c = U' ';
    if (c == U' ' && (out.empty() || out.back() == U' ')) continue;
    out += c;
  }
  if (!out.empty() && out.back() == U' ') out.pop_back();
  return out;
}

std::vector<std::u32string> words(const std::u32string& line) {
  std::vector<std::u32string> w;
  size_t start = 0;
  while (start < line.size()) {
    size_t end = line.find(U' ', start);
    if (end == std::u32string::npos) end = line.size();
    if (end > start) w.push_back(line.substr(start, end - start));
    start = end + 1;
  }
  return w;
}

std::u32string join(const std::vector<std::u32string>& w, size_t from, size_t to) {
  std::u32string s;
  for (size_t i = from; i < to; ++i) s += (i > from ? U" " : U"") + w[i];
  return s;
}

std::u32string trim(std::u32string_view s) {
  size_t a = 0, b = s.size();
  while (a < b && s[a] == U' ') ++a;
  while (b > a && s[b - 1] == U' ') --b;
  return std::u32string(s.substr(a, b - a));
}

// ---- Result phrases --------------------------------------------------------------------

struct Phrase {
  std::u32string_view text;
  const char32_t* result;
};

// Searched in this order; the first one the line holds wins.
constexpr std::array<Phrase, 41> kPhrases = {{
    {U"1-0", U"1-0"},       {U"1:0", U"1-0"},       {U"2-0", U"1-0"},       {U"2:0", U"1-0"},
    {U"3-0", U"1-0"},       {U"3:0", U"1-0"},       {U"1-O", U"1-0"},       {U"1:O", U"1-0"},
    {U"2-O", U"1-0"},       {U"2:O", U"1-0"},       {U"3-O", U"1-0"},       {U"3:O", U"1-0"},
    {U"1 - 0", U"1-0"},     {U"1 : 0", U"1-0"},     {U"2 - 0", U"1-0"},     {U"2 : 0", U"1-0"},
    {U"3 - 0", U"1-0"},     {U"3 : 0", U"1-0"},     {U"1 - O", U"1-0"},     {U"1 : O", U"1-0"},
    {U"2 - O", U"1-0"},     {U"2 : O", U"1-0"},     {U"3 - O", U"1-0"},     {U"3 : O", U"1-0"},
    {U"1/2-1/2", U"1/2-1/2"}, {U"1/2:1/2", U"1/2-1/2"}, {U"1/2 - 1/2", U"1/2-1/2"}, {U"1/2 : 1/2", U"1/2-1/2"},
    {U"=", U"1/2-1/2"},     {U"1-1", U"1/2-1/2"},   {U"1 - 1", U"1/2-1/2"}, {U"1:1", U"1/2-1/2"},
    {U"1 : 1", U"1/2-1/2"}, {U"ничья", U"1/2-1/2"},
    {U"0-1", U"0-1"},       {U"0:1", U"0-1"},       {U"0-2", U"0-1"},       {U"0:2", U"0-1"},
    {U"0-3", U"0-1"},       {U"0:3", U"0-1"},       {U"O-1", U"0-1"},
}};

struct PhraseHit {
  size_t pos, len;
  const char32_t* result;
};

// A phrase counts only where it is not part of a longer number or word: the
// move 21-17 of a numbered game holds "1-1", and the date 2003-05 "3-0".
bool standsAlone(std::u32string_view line, size_t pos, size_t len) {
  const char32_t first = line[pos], last = line[pos + len - 1];
  if (pos > 0) {
    const char32_t before = line[pos - 1];
    if ((isDigit(first) && isDigit(before)) || (isLatin(first) && isLetter(before))) return false;
  }
  if (pos + len < line.size()) {
    const char32_t after = line[pos + len];
    if ((isDigit(last) && isDigit(after)) || (isLatin(last) && isLetter(after))) return false;
  }
  return true;
}

std::optional<PhraseHit> findPhrase(std::u32string_view line) {
  for (const Phrase& p : kPhrases) {
    for (size_t pos = line.find(p.text); pos != std::u32string_view::npos; pos = line.find(p.text, pos + 1)) {
      if (standsAlone(line, pos, p.text.size())) return PhraseHit{pos, p.text.size(), p.result};
    }
  }
  return std::nullopt;
}

// ---- Lines ------------------------------------------------------------------------------

// A title line holds more characters that cannot be move text than a fifth of its length.
bool isTitleLine(std::u32string_view line) {
  static constexpr std::u32string_view kMoveChars = U"1234567890.-:abcdefghx";
  size_t count = 0;
  for (char32_t c : line) {
    if (c == U' ') continue;
    if (kMoveChars.find(lower(c)) == std::u32string_view::npos) ++count;
  }
  return count > line.size() / 5;
}

// "-", or a square pair such as "c3d4" (the opening of a ballot).
bool isOpeningWord(const std::u32string& w) {
  if (w == U"-") return true;
  auto file = [](char32_t c) { return (c >= U'a' && c <= U'h') || (c >= U'A' && c <= U'H'); };
  auto rank = [](char32_t c) { return c >= U'1' && c <= U'8'; };
  return w.size() == 4 && file(w[0]) && rank(w[1]) && file(w[2]) && rank(w[3]);
}

std::u32string openingToken(const std::u32string& w) {
  if (w == U"-") return U"- ";
  return w.substr(0, 2) + U">" + w.substr(2, 2) + U" ";
}

}  // namespace

// ---- The conversion -------------------------------------------------------------------

struct TTextToPdn::State {
  std::u32string event, white, black, result;
  std::vector<std::u32string> moves;
  std::u32string out;
  int64_t games = 0, gamesWithMoves = 0;

  // A move: a square, a dash, colon, x or ">", and a square ("c3-d4", "11x18").
  static bool holdsMove(const std::u32string& line) {
    for (size_t i = 1; i + 1 < line.size(); ++i) {
      const char32_t c = line[i];
      if (c != U'-' && c != U':' && c != U'x' && c != U'>') continue;
      const char32_t before = line[i - 1], after = line[i + 1];
      if (before >= U'0' && before <= U'9' && ((after >= U'0' && after <= U'9') || (after >= U'a' && after <= U'l'))) {
        return true;
      }
    }
    return false;
  }

  void writeOut() {
    if (std::any_of(moves.begin(), moves.end(), holdsMove)) ++gamesWithMoves;
    out += U"[Event \"" + event + U"\"]\n";
    out += U"[White \"" + white + U"\"]\n";
    out += U"[Black \"" + black + U"\"]\n";
    const std::u32string r = result.empty() ? U"*" : result;
    out += U"[Result \"" + r + U"\"]\n\n";
    for (const std::u32string& m : moves) out += m + U"\n";
    out += r + U"\n\n";
    ++games;
    event.clear();
    white.clear();
    black.clear();
    result.clear();
    moves.clear();
  }

  void moveLine(std::u32string line) {
    // 3. The result, taken out of the moves (the PDN gets it after them);
    // Cyrillic letters that look like Latin ones become those.
    if (auto hit = findPhrase(line)) {
      result = hit->result;
      line = normalise(line.replace(hit->pos, hit->len, U" "));
    }
    for (char32_t& c : line) {
      if (c == 0x430) c = U'a';
      if (c == 0x441) c = U'c';
      if (c == 0x435) c = U'e';
    }
    if (!line.empty()) moves.push_back(line);
  }

  void titleLine(std::u32string line) {
    // 4. A new game: the one before is written out.
    if (!moves.empty()) writeOut();
    if (auto hit = findPhrase(line)) {
      result = hit->result;
      line = normalise(line.replace(hit->pos, hit->len, U" "));
    }
    // The opening at the end of the line.
    std::vector<std::u32string> w = words(line);
    const size_t n = w.size();
    if (n >= 2 && isOpeningWord(w[n - 1]) && isOpeningWord(w[n - 2])) {
      moves.insert(moves.begin(), openingToken(w[n - 2]) + openingToken(w[n - 1]));
      line = join(w, 0, n - 2);
    }
    // The names.
    for (char32_t& c : line) {
      if (!isLetter(c) && c != U'-') c = U' ';
    }
    line = normalise(line);
    const size_t dash = line.find(U'-');
    if (dash != std::u32string::npos) {
      white = trim(std::u32string_view(line).substr(0, dash));
      black = trim(std::u32string_view(line).substr(dash + 1));
      return;
    }
    w = words(line);
    if (w.size() % 2 == 1) {
      event = w.back();
      w.pop_back();
    }
    white = join(w, 0, w.size() / 2);
    black = join(w, w.size() / 2, w.size());
  }
};

TTextToPdn::TTextToPdn() : s_(std::make_unique<State>()) {}
TTextToPdn::~TTextToPdn() = default;

void TTextToPdn::AddLine(std::u32string_view raw) {
  // 1. Control characters, spaces.
  const std::u32string line = normalise(raw);
  if (line.empty()) return;
  // 2. Title line or move line.
  if (isTitleLine(line)) {
    s_->titleLine(line);
  } else {
    s_->moveLine(line);
  }
}

void TTextToPdn::Finish() {
  if (!s_->moves.empty() || !s_->white.empty() || !s_->black.empty() || !s_->event.empty()) s_->writeOut();
}

std::u32string TTextToPdn::TakeOutput() {
  std::u32string out;
  out.swap(s_->out);
  return out;
}

int64_t TTextToPdn::Games() const { return s_->games; }

int64_t TTextToPdn::GamesWithMoves() const { return s_->gamesWithMoves; }

// ---- Encodings --------------------------------------------------------------------------

std::u32string Utf8ToCodePoints(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    char32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    bool ok = len > 0 && i + len <= s.size();
    for (int k = 1; ok && k < len; ++k) {
      const auto c = static_cast<unsigned char>(s[i + k]);
      ok = (c >> 6) == 2;
      cp = (cp << 6) | (c & 0x3F);
    }
    // Overlong forms, surrogates and values beyond U+10FFFF are not UTF-8.
    static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (ok && (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
    if (!ok) {
      out += static_cast<char32_t>(0xDC00 + b);
      ++i;
      continue;
    }
    out += cp;
    i += static_cast<size_t>(len);
  }
  return out;
}

std::string CodePointsToUtf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) {
    if (c >= 0xDC80 && c <= 0xDCFF) {
      out += static_cast<char>(c - 0xDC00);  // a byte that was not UTF-8
    } else if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::string TextToPdn(std::string_view utf8) {
  TTextToPdn conv;
  const std::u32string text = Utf8ToCodePoints(utf8);
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find_first_of(U"\r\n", start);
    if (end == std::u32string::npos) end = text.size();
    conv.AddLine(std::u32string_view(text).substr(start, end - start));
    start = end + 1;
  }
  conv.Finish();
  return CodePointsToUtf8(conv.TakeOutput());
}

namespace {

// ---- Reading a file ---------------------------------------------------------------------

constexpr size_t kChunk = 1 << 16;
constexpr size_t kMaxLine = 1 << 20;  // longer lines are cut

enum class Encoding { EightBit, Utf8, Utf16LE, Utf16BE };

// An 8-bit code page as a table of code points, and back. A byte the code
// page does not define keeps its value as U+DC00 + byte.
struct CodePageTable {
  std::array<char32_t, 256> toUnicode{};
  std::unordered_map<char32_t, unsigned char> fromUnicode;

  explicit CodePageTable(const std::string& codePage) {
    iconv_t cd = iconv_open("UTF-32LE", codePage.c_str());
    for (int b = 0; b < 256; ++b) {
      char32_t cp = b < 128 ? static_cast<char32_t>(b) : static_cast<char32_t>(0xDC00 + b);
      if (b >= 128 && cd != reinterpret_cast<iconv_t>(-1)) {
        char in = static_cast<char>(b);
        unsigned char outBuf[8] = {};
        char* ip = &in;
        char* op = reinterpret_cast<char*>(outBuf);
        size_t il = 1, ol = sizeof outBuf;
        if (iconv(cd, &ip, &il, &op, &ol) != static_cast<size_t>(-1) && sizeof outBuf - ol == 4) {
          cp = outBuf[0] | (outBuf[1] << 8) | (outBuf[2] << 16) | (static_cast<char32_t>(outBuf[3]) << 24);
        }
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
      }
      toUnicode[b] = cp;
      fromUnicode.emplace(cp, static_cast<unsigned char>(b));
    }
    if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
  }

  std::string encode(std::u32string_view text) const {
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text) {
      const auto it = fromUnicode.find(c);
      out += it != fromUnicode.end() ? static_cast<char>(it->second) : '?';
    }
    return out;
  }
};

// Bytes at the end of a block that begin a UTF-8 character the block cuts off.
size_t cutCharacterBytes(std::string_view bytes) {
  for (size_t k = 1; k <= 3 && k <= bytes.size(); ++k) {
    const auto c = static_cast<unsigned char>(bytes[bytes.size() - k]);
    if ((c & 0xC0) == 0x80) continue;
    const size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    return len > k ? k : 0;
  }
  return 0;
}

// Binary data read as 8-bit text: more than one byte in a hundred is a
// control character that no text holds (text has tabs, line ends and form
// feeds; random bytes have about one in ten).
bool controlHeavy(std::string_view s) {
  size_t controls = 0;
  for (char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    controls += (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != 0x1A) || c == 0x7F;
  }
  return controls * 100 > s.size();
}

bool validUtf8(std::string_view s) {
  for (char32_t c : Utf8ToCodePoints(s))
    if (c >= 0xDC80 && c <= 0xDCFF) return false;
  return true;
}

class TextReader {
 public:
  TextReader(std::FILE* f, Encoding e, const CodePageTable& table) : f_(f), e_(e), table_(table) {}

  // The next line; false at the end of the file.
  bool next(std::u32string& line) {
    line.clear();
    bool any = false;
    while (true) {
      if (pos_ >= text_.size()) {
        if (!fill()) return any || !line.empty();
      }
      any = true;
      const size_t end = text_.find_first_of(U"\r\n", pos_);
      const size_t stop = end == std::u32string::npos ? text_.size() : end;
      if (line.size() < kMaxLine) line.append(text_, pos_, std::min(stop - pos_, kMaxLine - line.size()));
      pos_ = stop;
      if (end != std::u32string::npos) {
        ++pos_;
        return true;
      }
    }
  }
  uint64_t bytesRead() const { return bytes_; }
  bool failed() const { return failed_; }

 private:
  bool fill() {
    text_.clear();
    pos_ = 0;
    char buf[kChunk];
    const size_t n = std::fread(buf, 1, sizeof buf, f_);
    if (n == 0) {
      if (std::ferror(f_)) failed_ = true;
      if (!pending_.empty()) {  // bytes of a cut-off character at the end
        for (unsigned char b : pending_) text_ += static_cast<char32_t>(0xDC00 + b);
        pending_.clear();
        return true;
      }
      return false;
    }
    bytes_ += n;
    std::string bytes = pending_ + std::string(buf, n);
    pending_.clear();
    switch (e_) {
      case Encoding::EightBit:
        for (unsigned char b : bytes) text_ += table_.toUnicode[b];
        break;
      case Encoding::Utf8: {
        // Keep the bytes of a character cut by the end of the block.
        const size_t keep = cutCharacterBytes(bytes);
        pending_ = bytes.substr(bytes.size() - keep);
        text_ = Utf8ToCodePoints(std::string_view(bytes).substr(0, bytes.size() - keep));
        break;
      }
      case Encoding::Utf16LE:
      case Encoding::Utf16BE: {
        const size_t whole = bytes.size() & ~size_t{1};
        pending_ = bytes.substr(whole);
        for (size_t i = 0; i < whole; i += 2) {
          const auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
          const char32_t unit = e_ == Encoding::Utf16LE ? (a | (b << 8)) : ((a << 8) | b);
          if (unit >= 0xDC00 && unit <= 0xDFFF && high_ != 0) {
            text_ += 0x10000 + ((high_ - 0xD800) << 10) + (unit - 0xDC00);
            high_ = 0;
          } else if (unit >= 0xD800 && unit <= 0xDBFF) {
            high_ = unit;
          } else {
            high_ = 0;
            text_ += (unit >= 0xD800 && unit <= 0xDFFF) ? U'?' : unit;
          }
        }
        break;
      }
    }
    return true;
  }

  std::FILE* f_;
  Encoding e_;
  const CodePageTable& table_;
  std::u32string text_;
  size_t pos_ = 0;
  std::string pending_;
  char32_t high_ = 0;
  uint64_t bytes_ = 0;
  bool failed_ = false;
};

}  // namespace

TTextImportResult ConvertTextFileToPdn(const std::string& textPath, const std::string& codePage,
                                       const TTextImportProgressFn& progress) {
  TTextImportResult r;
  r.pdnPath = TextImportPdnPath(textPath);
  std::error_code ec;
  if (std::filesystem::is_directory(textPath, ec)) {
    r.error = textPath + " is a folder, not a text file";
    return r;
  }
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(textPath.c_str(), "rb"), std::fclose);
  if (!in) {
    r.error = "Cannot open " + textPath;
    return r;
  }
  const uint64_t size = std::filesystem::file_size(textPath, ec);
  // The encoding, from the start of the file.
  std::string head(1 << 20, '\0');
  head.resize(std::fread(head.data(), 1, head.size(), in.get()));
  Encoding e = Encoding::EightBit;
  size_t skip = 0;
  if (head.size() >= 2 && static_cast<unsigned char>(head[0]) == 0xFF && static_cast<unsigned char>(head[1]) == 0xFE) {
    e = Encoding::Utf16LE;
    skip = 2;
  } else if (head.size() >= 2 && static_cast<unsigned char>(head[0]) == 0xFE &&
             static_cast<unsigned char>(head[1]) == 0xFF) {
    e = Encoding::Utf16BE;
    skip = 2;
  } else if (head.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    e = Encoding::Utf8;
    skip = 3;
  } else if (head.find('\0') != std::string::npos || controlHeavy(head)) {
    r.error = textPath + " is not a text file";
    r.notGames = true;
    return r;
  } else {
    bool ascii = true;
    for (char c : head) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (!ascii && validUtf8(std::string_view(head).substr(0, head.size() - cutCharacterBytes(head))))
      e = Encoding::Utf8;
  }
  std::fseek(in.get(), static_cast<long>(skip), SEEK_SET);
  const CodePageTable table(e == Encoding::EightBit ? codePage : std::string("ISO-8859-1"));
  auto encode = [&](std::u32string_view text) {
    return e == Encoding::EightBit ? table.encode(text) : CodePointsToUtf8(text);
  };

  // Written beside the final name and renamed when complete.
  const std::string temp = r.pdnPath + ".part";
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(CreateWorkStream(temp), std::fclose);
  if (!out) {
    r.error = "Cannot create " + r.pdnPath;
    return r;
  }
  auto fail = [&](std::string message) {
    out.reset();
    std::filesystem::remove(temp, ec);
    r.error = std::move(message);
    return r;
  };
  TextReader reader(in.get(), e, table);
  TTextToPdn conv;
  std::u32string line;
  uint64_t lines = 0;
  bool writeFailed = false;
  auto flush = [&] {
    const std::string bytes = encode(conv.TakeOutput());
    if (std::fwrite(bytes.data(), 1, bytes.size(), out.get()) != bytes.size()) writeFailed = true;
  };
  while (reader.next(line)) {
    conv.AddLine(line);
    if (++lines % 1000 == 0) {
      flush();
      if (progress && !progress(reader.bytesRead(), size)) {
        r.cancelled = true;
        r.games = conv.Games();
        return fail(std::string());
      }
    }
  }
  conv.Finish();
  flush();
  if (reader.failed()) return fail("Cannot read " + textPath);
  if (conv.GamesWithMoves() == 0) {
    r.notGames = true;
    return fail(textPath + " holds no game (no move such as c3-d4 or 11-15): no PDN file written");
  }
  if (writeFailed || std::fflush(out.get()) != 0 || ::fsync(fileno(out.get())) != 0 || std::fclose(out.release()) != 0)
    return fail("Cannot write " + r.pdnPath);
  std::filesystem::rename(temp, r.pdnPath, ec);
  if (ec) return fail("Cannot write " + r.pdnPath);
  if (progress) progress(size, size);
  r.ok = true;
  r.games = conv.Games();
  return r;
}

}  // namespace veltra
