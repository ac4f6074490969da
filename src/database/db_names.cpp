#include "database/db_names.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <iconv.h>
#include <locale.h>
#include <unistd.h>
#include <wctype.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "game/work_file.h"

namespace veltra {

namespace {

// Unicode code point of one byte of the code page, or 0 when unmapped.
uint32_t toUnicode(iconv_t cd, uint8_t byte) {
  char in[1] = {static_cast<char>(byte)};
  unsigned char out[4] = {};
  char* ip = in;
  char* op = reinterpret_cast<char*>(out);
  size_t il = 1, ol = 4;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1) || ol != 0) return 0;
  return out[0] | (out[1] << 8) | (out[2] << 16) | (static_cast<uint32_t>(out[3]) << 24);
}

// The byte of the code page for a code point, or -1.
int fromUnicode(iconv_t cd, uint32_t cp) {
  unsigned char in[4] = {static_cast<unsigned char>(cp), static_cast<unsigned char>(cp >> 8),
                         static_cast<unsigned char>(cp >> 16), static_cast<unsigned char>(cp >> 24)};
  char out[4] = {};
  char* ip = reinterpret_cast<char*>(in);
  char* op = out;
  size_t il = 4, ol = 4;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1) || ol != 3) return -1;
  return static_cast<uint8_t>(out[0]);
}

std::array<uint8_t, 256> buildUpper(const std::string& codePage) {
  std::array<uint8_t, 256> t{};
  for (int b = 0; b < 256; ++b) t[b] = static_cast<uint8_t>(b >= 'a' && b <= 'z' ? b - 32 : b);
  iconv_t to = iconv_open("UTF-32LE", codePage.c_str());
  iconv_t from = iconv_open(codePage.c_str(), "UTF-32LE");
  locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  if (to != reinterpret_cast<iconv_t>(-1) && from != reinterpret_cast<iconv_t>(-1) && loc) {
    for (int b = 128; b < 256; ++b) {
      const uint32_t cp = toUnicode(to, static_cast<uint8_t>(b));
      if (cp == 0) continue;
      const uint32_t up = static_cast<uint32_t>(towupper_l(static_cast<wint_t>(cp), loc));
      if (up == cp) continue;
      const int back = fromUnicode(from, up);
      if (back >= 0) t[b] = static_cast<uint8_t>(back);
    }
  }
  if (loc) freelocale(loc);
  if (to != reinterpret_cast<iconv_t>(-1)) iconv_close(to);
  if (from != reinterpret_cast<iconv_t>(-1)) iconv_close(from);
  return t;
}

TNameTable* tableOf(const TNameTables& t, char tag) {
  switch (tag) {
    case kTagPlayer: return t.players;
    case kTagTournament: return t.tournaments;
    case kTagSite: return t.sites;
    default: return nullptr;
  }
}

// Takes one complete line (CR already removed) into its table.
void takeLine(const std::string& line, const TNameTables& tables, TNamesFileInfo& info) {
  if (line.empty()) return;
  TNameTable* table = tableOf(tables, line[0]);
  if (!table) return;
  if (static_cast<size_t>(table->Count()) >= kMaxNameEntries) {
    info.tooMany = true;
    return;
  }
  table->Add(line.substr(1));
}

bool writeAll(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

const std::array<uint8_t, 256>& UpperCaseTable(const std::string& codePage) {
  static std::mutex lock;
  static std::map<std::string, std::unique_ptr<std::array<uint8_t, 256>>> cache;
  std::lock_guard<std::mutex> guard(lock);
  auto& slot = cache[codePage];
  if (!slot) slot = std::make_unique<std::array<uint8_t, 256>>(buildUpper(codePage));
  return *slot;
}

std::string TNameTable::key(std::string_view text) const {
  std::string k(text);
  if (upper_) {
    for (char& c : k) c = static_cast<char>((*upper_)[static_cast<uint8_t>(c)]);
  } else {
    for (char& c : k) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
  }
  return k;
}

int32_t TNameTable::Find(std::string_view text) const {
  for (; hashed_ < list_.size(); ++hashed_) hash_.emplace(key(list_[hashed_]), static_cast<int32_t>(hashed_));
  const auto it = hash_.find(key(text));
  return it == hash_.end() ? -1 : it->second;
}

int32_t TNameTable::Add(std::string text) {
  list_.push_back(std::move(text));
  return static_cast<int32_t>(list_.size()) - 1;
}

void TNameTable::Set(int32_t i, std::string text) {
  if (i < 0 || i >= Count()) return;
  list_[static_cast<size_t>(i)] = std::move(text);
  hash_.clear();
  hashed_ = 0;
}

void TNameTable::DropLast(size_t n) {
  list_.resize(list_.size() - std::min(n, list_.size()));
  hash_.clear();
  hashed_ = 0;
}

void TNameTable::Clear() {
  list_.clear();
  hash_.clear();
  hashed_ = 0;
}

void TNameTable::SetCodePage(const std::string& codePage) {
  upper_ = &UpperCaseTable(codePage);
  hash_.clear();
  hashed_ = 0;
}

std::string StorableName(std::string_view name) {
  std::string s(name.substr(0, std::min(name.size(), kMaxNameBytes)));
  for (char& c : s) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return s;
}

TNamesFileInfo ReadNamesFile(const std::string& path, const TNameTables& tables) {
  TNamesFileInfo info;
  tables.players->Clear();
  tables.tournaments->Clear();
  tables.sites->Clear();
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return info;
  struct stat st {};
  if (::fstat(::fileno(f), &st) == 0) info.inode = static_cast<uint64_t>(st.st_ino);
  std::string line;
  bool cut = false;  // the current line passed the cap: drop its rest
  char buf[1 << 16];
  size_t n;
  int last = -1;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
    info.size += n;
    last = static_cast<uint8_t>(buf[n - 1]);
    for (size_t i = 0; i < n; ++i) {
      const char c = buf[i];
      if (c == '\n') {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        takeLine(line, tables, info);
        line.clear();
        cut = false;
      } else if (!cut) {
        line.push_back(c);
        // One tag byte, the text, and room for a CR before the LF.
        if (line.size() > kMaxNameBytes + 2) {
          line.resize(kMaxNameBytes + 1);
          cut = true;
        }
      }
    }
  }
  info.ok = !std::ferror(f);
  std::fclose(f);
  if (!line.empty() || (last >= 0 && last != '\n')) {
    info.endsInsideLine = last >= 0 && last != '\n';
    if (!line.empty() && line.back() == '\r') line.pop_back();
    takeLine(line, tables, info);
  }
  return info;
}

void AppendNameLine(std::string& out, char tag, const std::string& text) {
  out.push_back(tag);
  out += text;
  out += "\r\n";
}

bool WriteNamesFile(const std::string& path, const TNameTables& tables, std::string& error,
                    TNamesFileInfo* written, bool flushToDisk) {
  const std::string temp = path + ".tmp";
  const int fd = CreateWorkFile(temp);
  if (fd < 0) {
    error = "cannot write " + temp + ": " + std::strerror(errno);
    return false;
  }
  bool ok = true;
  uint64_t total = 0;
  std::string chunk;
  const std::pair<char, const TNameTable*> order[] = {
      {kTagPlayer, tables.players}, {kTagTournament, tables.tournaments}, {kTagSite, tables.sites}};
  for (const auto& [tag, table] : order) {
    for (const std::string& name : table->Entries()) {
      AppendNameLine(chunk, tag, name);
      if (chunk.size() >= (1 << 16)) {
        total += chunk.size();
        ok = ok && writeAll(fd, chunk);
        chunk.clear();
      }
    }
  }
  total += chunk.size();
  ok = ok && writeAll(fd, chunk);
  struct stat st {};
  if (written && ::fstat(fd, &st) == 0) {
    written->inode = static_cast<uint64_t>(st.st_ino);
    written->size = total;
    written->ok = true;
  }
  const int err = ok ? 0 : errno;
  ok = ok && (!flushToDisk || ::fsync(fd) == 0);
  ::close(fd);
  if (ok && std::rename(temp.c_str(), path.c_str()) != 0) ok = false;
  if (!ok) {
    error = "cannot write " + path + ": " + std::strerror(err ? err : errno);
    ::unlink(temp.c_str());
  }
  return ok;
}

}  // namespace veltra
