// File helpers of the application layer.
//
// Every file a user keeps (settings, language files) is written whole into a
// temporary file in the same folder and then renamed over the old one, so a
// crash leaves either the old or the new content. Readers of outside files
// take at most a fixed number of bytes. Paths written by the Windows version
// use "\"; both separators are accepted, and a lookup of a shipped file falls
// back to a match that ignores letter case.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veltra {

// Reads at most maxBytes of a file. False when it cannot be opened;
// *truncated tells whether the file was longer.
bool ReadFileBounded(const std::string& path, size_t maxBytes, std::string& out, bool* truncated = nullptr);

// Writes all of `content` to an open descriptor, going on after
// interrupted writes; false on an error.
bool WriteAllToFd(int fd, std::string_view content);

// Writes the whole content through a temporary file in the same folder and a
// rename. False (and the old file untouched) on any failure. The file keeps
// the old file's permissions (0644 for a new one), or takes `mode` when it
// is given; it is private to its owner until the rename.
bool WriteFileAtomic(const std::string& path, std::string_view content, int mode = -1);

// The path with every "\" turned into "/".
std::string NativePath(std::string_view path);

// The path itself when it exists; otherwise the existing path whose
// components match it without regard to ASCII letter case; nullopt when none.
std::optional<std::string> FindPathIgnoringCase(const std::string& path);

bool FileExists(const std::string& path);     // a regular file (or a link to one)
bool FolderExists(const std::string& path);

// Creates the folder and its parents; true when it exists afterwards.
bool MakeFolders(const std::string& path);

// Names of the entries of a folder (no "." and ".."), unsorted; empty when it
// cannot be read.
std::vector<std::string> ListFolder(const std::string& path);

// ASCII letters folded to lower case.
std::string LowerAscii(std::string_view text);
bool EqualsIgnoringCase(std::string_view a, std::string_view b);

}  // namespace veltra
