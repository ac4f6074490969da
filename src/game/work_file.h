// Work files: the temporary files a command writes beside its target and
// renames over it when complete, and new files such as run logs.
//
// A work file has a fixed name that a later run recognises: what an
// interrupted run left under that name is removed before the file is made
// again. Every such file is created exclusively and never through a
// symbolic link, so a link planted under that name cannot make the program
// truncate or overwrite the file it points to.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <string>

namespace veltra {

// Creates `path` for writing, removing first whatever is there under that
// name (a leftover file or a link, never the file a link points to).
// Returns the descriptor, or -1 with errno set.
int CreateWorkFile(const std::string& path, mode_t mode = 0644);

// The same as a stdio stream opened "wb"; nullptr with errno set.
std::FILE* CreateWorkStream(const std::string& path);

// Creates `path` only if nothing is there (not even a dangling link).
// Returns the descriptor, or -1 with errno set (EEXIST when taken).
int CreateNewFile(const std::string& path, mode_t mode = 0644);

// A new log file "<folder><prefix><number>.txt" with a number not yet in
// use, opened for writing; nullptr when none could be made. `pathOut`
// receives its name.
std::FILE* CreateNumberedLog(const std::string& folder, const std::string& prefix, std::string& pathOut);

}  // namespace veltra
