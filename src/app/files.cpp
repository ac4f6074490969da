/*
 * Small POSIX file helpers: whole writes to a descriptor, size-bounded reads, replacing a file
 * through a temporary and rename, path and folder tests, and finding a path whose components
 * differ only in letter case.
 */
#include "app/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace veltra {
namespace {

// Folder part of a path: "a" gives ".", "/a" gives "/", "x/y/z" gives "x/y".
std::string folderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

// Keeps writing after partial writes and retries calls interrupted by a signal; any other error
// returns false, possibly after part of the content was written.
bool WriteAllToFd(int fd, std::string_view content) {
  size_t done = 0;
  while (done < content.size()) {
    const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// False only when the file cannot be opened; a read error just ends the data early. truncated is
// set only when maxBytes were read and another byte follows.
bool ReadFileBounded(const std::string& path, size_t maxBytes, std::string& out, bool* truncated) {
  out.clear();
  if (truncated) *truncated = false;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  char buffer[65536];
  while (out.size() < maxBytes) {
    const size_t want = std::min(sizeof buffer, maxBytes - out.size());
    const size_t got = std::fread(buffer, 1, want, f);
    out.append(buffer, got);
    if (got < want) break;
  }
  if (truncated && out.size() >= maxBytes) *truncated = std::fgetc(f) != EOF;
  std::fclose(f);
  return true;
}

bool WriteFileAtomic(const std::string& path, std::string_view content, int mode) {
  // The temporary lies beside the target so that rename replaces it within one file system.
  std::string temp = path + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return false;
  bool ok = WriteAllToFd(fd, content) && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  // mkstemp creates the file private to the user: give it the old file's
  // mode, or the usual one for a new file.
  struct stat old;
  // A mode below 0 keeps the old file's permission bits, or 0644 when there is no old file.
  const mode_t kept = ::stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
  if (ok) ok = ::chmod(temp.c_str(), mode >= 0 ? static_cast<mode_t>(mode) : kept) == 0;
  if (ok) ok = std::rename(temp.c_str(), path.c_str()) == 0;
  // On any failure the temporary is removed and an existing file at path stays as it was.
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  // Syncing the folder records the rename itself; a failure here is ignored, as the file is
  // already in place.
  const int dir = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

std::string NativePath(std::string_view path) {
  std::string out(path);
  for (char& c : out) {
    if (c == '\\') c = '/';
  }
  return out;
}

bool FileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool FolderExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool MakeFolders(const std::string& path) {
  if (path.empty()) return false;
  if (FolderExists(path)) return true;
  // The search starts before the last character, so a trailing slash is skipped. Parents are made
  // first with their result ignored; the final check also accepts a folder that already exists.
  const size_t slash = path.find_last_of('/', path.size() > 1 ? path.size() - 2 : 0);
  if (slash != std::string::npos && slash > 0) MakeFolders(path.substr(0, slash));
  return ::mkdir(path.c_str(), 0755) == 0 || FolderExists(path);
}

std::vector<std::string> ListFolder(const std::string& path) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(path.c_str());
  if (!dir) return names;
  while (const dirent* e = ::readdir(dir)) {
    const std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    names.emplace_back(name);
  }
  ::closedir(dir);
  return names;
}

std::string LowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && LowerAscii(a) == LowerAscii(b);
}

// Tries the path as given first; otherwise it rebuilds it component by component, taking the exact
// name when it exists and else the first listed name that matches ignoring ASCII case. Empty
// components are dropped, and one unmatched component gives nullopt.
std::optional<std::string> FindPathIgnoringCase(const std::string& path) {
  struct stat st;
  if (path.empty()) return std::nullopt;
  if (::stat(path.c_str(), &st) == 0) return path;
  std::string found = path[0] == '/' ? "/" : "";
  size_t pos = path[0] == '/' ? 1 : 0;
  while (pos <= path.size()) {
    size_t end = path.find('/', pos);
    if (end == std::string::npos) end = path.size();
    const std::string part = path.substr(pos, end - pos);
    pos = end + 1;
    if (part.empty()) continue;
    const std::string base = found.empty() ? "." : found;
    const std::string direct = found + part;
    std::string next;
    if (::stat(direct.c_str(), &st) == 0) {
      next = direct;
    } else {
      for (const std::string& name : ListFolder(base)) {
        if (EqualsIgnoringCase(name, part)) {
          next = found + name;
          break;
        }
      }
      if (next.empty()) return std::nullopt;
    }
    found = next;
    if (pos <= path.size()) found += '/';
  }
  // A trailing slash is kept only when the path asked for ended in one.
  if (!found.empty() && found.back() == '/' && path.back() != '/') found.pop_back();
  return found;
}

}  // namespace veltra
