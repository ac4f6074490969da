#include "game/pdn_file.h"

#include <iconv.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

namespace veltra {
namespace {

constexpr size_t kChunkBytes = 1 << 16;
// Bytes read ahead from the first line with non-ASCII text to tell UTF-8.
constexpr size_t kEncodingLookahead = 1 << 20;

bool isBlank(char ch) { return static_cast<unsigned char>(ch) <= ' '; }

void trimInPlace(std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && isBlank(s[a])) ++a;
  while (b > a && isBlank(s[b - 1])) --b;
  if (a > 0 || b < s.size()) s = s.substr(a, b - a);
}

// Incremental UTF-8 check over chunks of a file.
class Utf8Scan {
 public:
  void feed(const unsigned char* p, size_t n) {
    for (size_t i = 0; i < n && valid_; ++i) {
      const unsigned char ch = p[i];
      if (need_ > 0) {
        if ((ch & 0xC0) != 0x80) valid_ = false;
        --need_;
        continue;
      }
      if (ch < 0x80) continue;
      if (ch >= 0xC2 && ch <= 0xDF) {
        need_ = 1;
      } else if (ch >= 0xE0 && ch <= 0xEF) {
        need_ = 2;
      } else if (ch >= 0xF0 && ch <= 0xF4) {
        need_ = 3;
      } else {
        valid_ = false;
      }
    }
  }
  bool valid() const { return valid_ && need_ == 0; }
  bool validSoFar() const { return valid_; }

 private:
  int need_ = 0;
  bool valid_ = true;
};

bool hasNonAscii(const std::string& s) {
  for (char ch : s) {
    if (static_cast<unsigned char>(ch) >= 0x80) return true;
  }
  return false;
}

size_t utf8Length(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

bool isTagWord(const std::string& line, size_t from, size_t to) {
  while (to > from && isBlank(line[to - 1])) --to;
  if (to == from) return false;
  for (size_t i = from; i < to; ++i) {
    const unsigned char ch = static_cast<unsigned char>(line[i]);
    if (!(std::isalnum(ch) || ch == '_' || ch == '=')) return false;
  }
  return true;
}

}  // namespace

bool IsValidUtf8(const std::string& bytes) {
  Utf8Scan scan;
  scan.feed(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  return scan.valid();
}

bool IsPdnTagLine(const std::string& line) { return !line.empty() && line.front() == '[' && line.back() == ']'; }

std::vector<std::string> SplitGluedTags(const std::string& line) {
  if (line.empty() || line.front() != '[' || line.back() == ']') return {line};
  std::vector<std::string> parts;
  size_t pos = 0;
  while (pos < line.size() && line[pos] == '[') {
    const size_t open = line.find('"', pos);
    if (open == std::string::npos || !isTagWord(line, pos + 1, open)) break;
    size_t close = open + 1;
    while (close < line.size() && line[close] != '"') close += line[close] == '\\' ? 2 : 1;
    if (close >= line.size()) break;
    size_t end = close + 1;
    while (end < line.size() && isBlank(line[end])) ++end;
    if (end >= line.size() || line[end] != ']') break;
    parts.push_back(line.substr(pos, end + 1 - pos));
    pos = end + 1;
    while (pos < line.size() && isBlank(line[pos])) ++pos;
  }
  if (parts.empty()) return {line};
  if (pos < line.size()) parts.push_back(line.substr(pos));
  return parts;
}

std::vector<std::string> SplitTagAfterResult(const std::string& line) {
  if (line.empty() || line.front() == '[' || line.back() != ']') return {line};
  for (size_t pos = line.find('['); pos != std::string::npos; pos = line.find('[', pos + 1)) {
    const std::string tag = line.substr(pos);
    const std::vector<std::string> tags = SplitGluedTags(tag + " x");
    if (tags.size() != 2 || tags[0] != tag) continue;
    std::string before = line.substr(0, pos);
    trimInPlace(before);
    const size_t space = before.find_last_of(' ');
    const std::string last = space == std::string::npos ? before : before.substr(space + 1);
    if (IsResultText(last)) return {before, tag};
  }
  return {line};
}

TPdnFileReader::~TPdnFileReader() {
  if (file_) std::fclose(file_);
  if (iconv_) iconv_close(static_cast<iconv_t>(iconv_));
}

bool TPdnFileReader::Open(const std::string& path, std::string* error, const std::string& codePage) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    if (error) *error = path + ": " + std::strerror(errno);
    return false;
  }
  return Open(f, path, error, codePage);
}

bool TPdnFileReader::Open(std::FILE* file, const std::string& path, std::string* error, const std::string& codePage) {
  if (file_) std::fclose(file_);
  if (iconv_) iconv_close(static_cast<iconv_t>(iconv_));
  iconv_ = nullptr;
  file_ = file;
  buf_.resize(kChunkBytes);
  bufPos_ = bufLen_ = 0;
  fileSize_ = bytesRead_ = 0;
  codePage_ = codePage;
  encoding_ = Encoding::Unknown;
  struct stat st {};
  const int fd = fileno(file_);
  if (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) fileSize_ = static_cast<uint64_t>(st.st_size);
  if (std::ferror(file_)) {
    if (error) *error = path + ": read error";
    return false;
  }
  return true;
}

void TPdnFileReader::decideEncoding(const std::string& line, bool bom) {
  encoding_ = Encoding::EightBit;
  if (!bom) {
    // The line and what follows it, up to the look-ahead, must be UTF-8.
    std::memmove(buf_.data(), buf_.data() + bufPos_, bufLen_ - bufPos_);
    bufLen_ -= bufPos_;
    bufPos_ = 0;
    buf_.resize(std::max(buf_.size(), kEncodingLookahead));
    while (bufLen_ < buf_.size() && file_) {
      const size_t n = std::fread(buf_.data() + bufLen_, 1, buf_.size() - bufLen_, file_);
      if (n == 0) break;
      bufLen_ += n;
    }
    Utf8Scan scan;
    scan.feed(reinterpret_cast<const unsigned char*>(line.data()), line.size());
    scan.feed(reinterpret_cast<const unsigned char*>(buf_.data()), bufLen_);
    // A character cut at the end of the look-ahead does not count against it.
    if (!scan.validSoFar()) return;
  }
  encoding_ = Encoding::Utf8;
  if (!codePage_.empty()) {
    const iconv_t cd = iconv_open(codePage_.c_str(), "UTF-8");
    if (cd != reinterpret_cast<iconv_t>(-1)) iconv_ = cd;
  }
}

bool TPdnFileReader::readRawLine(std::string& line, bool& cut) {
  line.clear();
  cut = false;
  bool any = false;
  while (true) {
    if (bufPos_ == bufLen_) {
      bufLen_ = file_ ? std::fread(buf_.data(), 1, buf_.size(), file_) : 0;
      bufPos_ = 0;
      if (bufLen_ == 0) return any;
    }
    any = true;
    const char* start = buf_.data() + bufPos_;
    const void* nl = std::memchr(start, '\n', bufLen_ - bufPos_);
    const size_t take = nl ? static_cast<size_t>(static_cast<const char*>(nl) - start) : bufLen_ - bufPos_;
    const size_t room = kMaxPdnLineBytes - std::min(line.size(), kMaxPdnLineBytes);
    line.append(start, std::min(take, room));
    if (take > room) cut = true;
    bufPos_ += take + (nl ? 1 : 0);
    bytesRead_ += take + (nl ? 1 : 0);
    if (nl) return true;
  }
}

void TPdnFileReader::convertLine(std::string& line) {
  if (!iconv_ || !hasNonAscii(line) || !IsValidUtf8(line)) return;
  const iconv_t cd = static_cast<iconv_t>(iconv_);
  std::string out;
  out.reserve(line.size());
  char* in = line.data();
  size_t inLeft = line.size();
  char tmp[4096];
  while (inLeft > 0) {
    char* o = tmp;
    size_t oLeft = sizeof tmp;
    const size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
    out.append(tmp, static_cast<size_t>(o - tmp));
    if (r == static_cast<size_t>(-1) && errno != E2BIG) {
      // A character the code page lacks, or a sequence cut at the line cap.
      out += '?';
      const size_t skip = std::min(inLeft, utf8Length(static_cast<unsigned char>(*in)));
      in += skip;
      inLeft -= skip;
    }
  }
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  line = std::move(out);
}

std::optional<std::string> TPdnFileReader::nextLine() {
  if (!queued_.empty()) {
    std::string line = std::move(queued_.front());
    queued_.pop_front();
    return line;
  }
  std::string line;
  bool cut = false;
  if (!readRawLine(line, cut)) return std::nullopt;
  lineCut_ = lineCut_ || cut;
  if (firstLine_ && line.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    line.erase(0, 3);
    decideEncoding(line, true);
  }
  firstLine_ = false;
  if (encoding_ == Encoding::Unknown && hasNonAscii(line)) decideEncoding(line, false);
  convertLine(line);
  trimInPlace(line);
  return line;
}

bool TPdnFileReader::splitLeadingTags() {
  std::vector<std::string> parts = SplitGluedTags(*current_);
  if (parts.size() == 1) return false;
  queued_.insert(queued_.begin(), std::make_move_iterator(parts.begin() + 1), std::make_move_iterator(parts.end()));
  current_ = std::move(parts[0]);
  return true;
}

namespace {

int depthAfter(const std::string& text, int depth) {
  for (char ch : text) {
    if (ch == '{') ++depth;
    if (ch == '}' && depth > 0) --depth;
  }
  return depth;
}

// Appends one move-text line. Outside comments, a line starting with "%" is
// an escape line of other programs and is skipped, and ";" starts a comment
// that runs to the end of the line; `depth` carries the brace depth on.
void appendMoveLine(const std::string& line, int& depth, TPdnGameText& out) {
  if (depth == 0 && line.front() == '%') return;
  std::string text;
  for (size_t i = 0; i < line.size(); ++i) {
    const char ch = line[i];
    if (ch == '{') ++depth;
    if (ch == '}' && depth > 0) --depth;
    if (ch == ';' && depth == 0) {
      std::string rest = line.substr(i + 1);
      std::erase_if(rest, [](char c) { return c == '{' || c == '}'; });
      text += "{" + rest + "}";
      break;
    }
    text += ch;
  }
  if (out.moveText.size() + text.size() + 1 > kMaxPdnMoveTextBytes) {
    out.truncated = true;
    return;
  }
  out.moveText += text;
  out.moveText += ' ';
}

}  // namespace

bool TPdnFileReader::NextGame(TPdnGameText& out) {
  if (!started_) {
    current_ = nextLine();
    started_ = true;
  }
  // A block without tags and without move text (only skipped lines) is no game.
  do {
    out.tagLines.clear();
    out.moveText.clear();
    out.truncated = false;
    lineCut_ = false;
    while (current_ && current_->empty()) current_ = nextLine();
    if (!current_) return false;
    // a. The header: the tag lines (also tags glued to the text after them).
    size_t tagBytes = 0;
    while (current_ && (IsPdnTagLine(*current_) || splitLeadingTags())) {
      tagBytes += current_->size();
      if (out.tagLines.size() < kMaxPdnTagLines && tagBytes <= kMaxPdnTagBytes) {
        out.tagLines.push_back(std::move(*current_));
      } else {
        out.truncated = true;
      }
      current_ = nextLine();
    }
    // b. The move text, up to the next tag line; empty lines skipped. Outside
    // comments, tags at the start of a line or glued to a result begin the
    // next game.
    int depth = 0;
    while (current_ && !IsPdnTagLine(*current_)) {
      if (current_->empty()) {
        current_ = nextLine();
        continue;
      }
      if (depth == 0 && splitLeadingTags()) continue;
      std::vector<std::string> parts = SplitTagAfterResult(*current_);
      if (parts.size() == 2 && depthAfter(parts[0], depth) == 0) {
        appendMoveLine(parts[0], depth, out);
        current_ = std::move(parts[1]);
        continue;
      }
      appendMoveLine(*current_, depth, out);
      current_ = nextLine();
    }
    out.truncated = out.truncated || lineCut_;
  } while (out.tagLines.empty() && out.moveText.empty());
  return true;
}

bool ReadNextPdnGame(TPdnFileReader& file, TGame& game, TypeOfGame variant, TPdnReadResult* result,
                     TPdnGameText* text) {
  TPdnGameText local;
  TPdnGameText& block = text ? *text : local;
  if (!file.NextGame(block)) return false;
  // c. The game.
  TPdnReadResult r = ReadPdnGame(block.tagLines, block.moveText, game, variant);
  if (block.truncated) {
    game.Header.Flags |= kHdrDeleted;
    if (!r.error) r.stoppedAt = "(game cut at the size limit)";
    r.error = true;
  }
  if (result) *result = std::move(r);
  return true;
}

}  // namespace veltra
