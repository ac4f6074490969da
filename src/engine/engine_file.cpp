#include "engine/engine_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "game/work_file.h"

namespace veltra {

std::array<TEngineParams, kVariantCount + 1> VariantEngines;

namespace {

std::string_view trimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Tokens separated by runs of blanks.
std::vector<std::string_view> splitTokens(std::string_view s) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    size_t j = i;
    while (j < s.size() && s[j] != ' ' && s[j] != '\t') ++j;
    if (j > i) out.push_back(s.substr(i, j - i));
    i = j;
  }
  return out;
}

bool parseDecimal(std::string_view t, int64_t lo, int64_t hi, int64_t& v) {
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  if (t.empty() || t.front() == '+') return false;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  return ec == std::errc() && end == t.data() + t.size() && v >= lo && v <= hi;
}

bool parseHex(std::string_view t, uint64_t& v) {
  if (t.empty()) return false;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v, 16);
  return ec == std::errc() && end == t.data() + t.size();
}

// The file name without folder and extension.
std::string baseName(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return name;
}

// One line after the name line: a parameter line or a pattern.
bool parseRecord(std::string_view line, TEvalFuncNew& ef, int& paramLines, std::string& what) {
  if (line.front() == '.') {
    const auto tokens = splitTokens(line.substr(1));
    if (tokens.size() != kStages) {
      what = "a parameter line needs 4 numbers, found " + std::to_string(tokens.size());
      return false;
    }
    int64_t v[kStages];
    for (int s = 0; s < kStages; ++s) {
      if (!parseDecimal(tokens[s], INT16_MIN, INT16_MAX, v[s])) {
        what = "bad parameter value \"" + std::string(tokens[s].substr(0, 40)) + "\"";
        return false;
      }
    }
    if (paramLines < kEvalParams) {
      for (int s = 0; s < kStages; ++s) ef.Param[s][paramLines] = static_cast<int16_t>(v[s]);
    }
    ++paramLines;
    return true;
  }
  const auto tokens = splitTokens(line);
  if (tokens.size() != 3 + kStages) {
    what = "a pattern needs 3 sets and 4 values, found " + std::to_string(tokens.size()) + " tokens";
    return false;
  }
  TPattern p;
  uint64_t* sets[3] = {&p.B.w, &p.B.b, &p.B.k};
  for (int i = 0; i < 3; ++i) {
    if (!parseHex(tokens[i], *sets[i])) {
      what = "bad hexadecimal set \"" + std::string(tokens[i].substr(0, 40)) + "\"";
      return false;
    }
  }
  for (int s = 0; s < kStages; ++s) {
    int64_t v = 0;
    if (!parseDecimal(tokens[3 + s], INT32_MIN, INT32_MAX, v)) {
      what = "bad pattern value \"" + std::string(tokens[3 + s].substr(0, 40)) + "\"";
      return false;
    }
    p.value[s] = static_cast<int32_t>(v);
  }
  if (ef.Patt.size() >= kMaxEnginePatterns) {
    what = "more than " + std::to_string(kMaxEnginePatterns) + " patterns";
    return false;
  }
  ef.Patt.push_back(p);
  return true;
}

}  // namespace

bool ParseEngineText(std::string_view text, const std::string& fileName, TEvalFuncNew& ef, std::string* error,
                     std::string* warning) {
  auto fail = [&](size_t lineNo, const std::string& what) {
    if (error) *error = fileName + ": line " + std::to_string(lineNo) + ": " + what;
    return false;
  };
  TEvalFuncNew next;
  int paramLines = 0;
  size_t lineNo = 0;
  for (size_t pos = 0; pos < text.size() || lineNo == 0;) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    ++lineNo;
    if (line.size() > kMaxEngineLineBytes) return fail(lineNo, "line longer than " + std::to_string(kMaxEngineLineBytes) + " bytes");
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (lineNo == 1) {
      next.Name = std::string(trimBlanks(line));
      continue;
    }
    line = trimBlanks(line.substr(0, line.find(';')));
    if (line.empty()) continue;
    std::string what;
    if (!parseRecord(line, next, paramLines, what)) return fail(lineNo, what);
  }
  // Without a parameter line every value would be 0: an empty file, or one
  // that is not an engine file at all, is no parameter set to play with.
  if (paramLines == 0) {
    if (error) *error = fileName + ": no parameter lines (lines starting with \".\"): not an engine file";
    return false;
  }
  for (int s = 0; s < kStages; ++s) {
    if (next.Param[s][0] <= 0) {
      if (error) {
        *error = fileName + ": the man value (parameter 0) is " + std::to_string(next.Param[s][0]) + " in stage " +
                 std::to_string(s) + ": no position can be evaluated with it";
      }
      return false;
    }
  }
  if (warning) {
    warning->clear();
    if (paramLines < kEvalParams) {
      *warning = fileName + ": " + std::to_string(paramLines) + " of the " + std::to_string(kEvalParams) +
                 " parameter lines; parameters " + std::to_string(paramLines) +
                 (paramLines + 1 < kEvalParams ? "-" + std::to_string(kEvalParams - 1) : std::string()) + " are 0";
    }
  }
  if (next.Name.empty()) next.Name = baseName(fileName);
  next.Size = static_cast<int32_t>(next.Patt.size());
  CompileEvalFunc(next);
  ef = std::move(next);
  return true;
}

EngineReadStatus ReadEngine(const std::string& path, TEvalFuncNew& ef, std::string* error, std::string* warning) {
  std::string text;
  bool missing = false;
  if (!ReadWholeFile(path, kMaxEngineFileBytes, text, error, &missing)) {
    return missing ? EngineReadStatus::Missing : EngineReadStatus::Bad;
  }
  return ParseEngineText(text, path, ef, error, warning) ? EngineReadStatus::Read : EngineReadStatus::Bad;
}

std::string EngineText(const TEvalFuncNew& ef) {
  std::string out;
  for (char ch : ef.Name) out += (ch == '\r' || ch == '\n') ? ' ' : ch;
  out += "\r\n";
  char buf[160];
  const size_t size = std::min(ef.Patt.size(), static_cast<size_t>(std::max(ef.Size, 0)));
  for (size_t i = 0; i < size; ++i) {
    const TPattern& p = ef.Patt[i];
    std::snprintf(buf, sizeof buf, "%016" PRIX64 " %016" PRIX64 " %016" PRIX64 " %d %d %d %d \r\n", p.B.w, p.B.b,
                  p.B.k, p.value[0], p.value[1], p.value[2], p.value[3]);
    out += buf;
  }
  for (int i = 0; i < kEvalParams; ++i) {
    std::snprintf(buf, sizeof buf, ".%d %d %d %d ; %d.%s\r\n", ef.Param[0][i], ef.Param[1][i], ef.Param[2][i],
                  ef.Param[3][i], i, EvalParamName(i));
    out += buf;
  }
  return out;
}

bool WriteEngine(const std::string& path, const TEvalFuncNew& ef, std::string* error) {
  return WriteFileReplacing(path, EngineText(ef), error);
}

std::string EngineFolder(const std::string& programFolder, TypeOfGame t) {
  return programFolder + "EvalFunc/" + std::string(VariantName(t)) + "/";
}

std::string EnginePath(const std::string& programFolder, TypeOfGame t, std::string& engineName) {
  const std::string folder = EngineFolder(programFolder, t);
  std::error_code ec;
  if (engineName.empty() || !std::filesystem::is_regular_file(folder + engineName, ec)) {
    engineName = std::string(VariantName(t)) + ".eng";
  }
  return folder + engineName;
}

bool ReadWholeFile(const std::string& path, size_t maxBytes, std::string& out, std::string* error, bool* missing) {
  if (missing) *missing = false;
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (status.type() == std::filesystem::file_type::not_found) {
    if (missing) *missing = true;
    return false;
  }
  if (status.type() != std::filesystem::file_type::regular) {
    if (error) *error = path + ": not a readable file";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = path + ": cannot open: " + std::strerror(errno);
    return false;
  }
  // Read in pieces: the size on disk may change, and only maxBytes + 1 are ever held.
  out.clear();
  char buf[65536];
  while (in && out.size() <= maxBytes) {
    in.read(buf, static_cast<std::streamsize>(std::min(sizeof buf, maxBytes + 1 - out.size())));
    out.append(buf, static_cast<size_t>(in.gcount()));
  }
  if (out.size() > maxBytes) {
    if (error) *error = path + ": file larger than " + std::to_string(maxBytes) + " bytes";
    out.clear();
    return false;
  }
  if (in.bad()) {
    if (error) *error = path + ": read error";
    return false;
  }
  return true;
}

TReplacingFile::TReplacingFile(std::string path) : path_(std::move(path)) {
  temp_ = path_ + ".tmp";
  fd_ = CreateWorkFile(temp_);
  if (fd_ < 0) error_ = path_ + ": cannot create: " + std::strerror(errno);
}

TReplacingFile::~TReplacingFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!temp_.empty()) ::unlink(temp_.c_str());
}

bool TReplacingFile::write(std::string_view bytes) {
  if (fd_ < 0) return false;
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error_ = path_ + ": write failed: " + std::strerror(n < 0 ? errno : ENOSPC);
      ::close(fd_);
      fd_ = -1;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

bool TReplacingFile::commit(std::string* error) {
  auto fail = [&](const char* what) {
    if (error_.empty()) error_ = path_ + ": " + what + ": " + std::strerror(errno);
    if (error) *error = error_;
    return false;
  };
  if (fd_ < 0) return fail("write failed");
  const bool synced = ::fsync(fd_) == 0;
  const bool closed = ::close(fd_) == 0;
  fd_ = -1;
  if (!synced || !closed) return fail("write failed");
  if (::rename(temp_.c_str(), path_.c_str()) != 0) return fail("cannot replace");
  temp_.clear();
  return true;
}

bool WriteFileReplacing(const std::string& path, std::string_view bytes, std::string* error) {
  TReplacingFile file(path);
  file.write(bytes);
  return file.commit(error);
}

}  // namespace veltra
