#include "game/work_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <random>

namespace veltra {

int CreateNewFile(const std::string& path, mode_t mode) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

int CreateWorkFile(const std::string& path, mode_t mode) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return -1;
  return CreateNewFile(path, mode);
}

std::FILE* CreateWorkStream(const std::string& path) {
  const int fd = CreateWorkFile(path);
  if (fd < 0) return nullptr;
  std::FILE* f = ::fdopen(fd, "wb");
  if (!f) {
    const int saved = errno;
    ::close(fd);
    ::unlink(path.c_str());
    errno = saved;
  }
  return f;
}

std::FILE* CreateNumberedLog(const std::string& folder, const std::string& prefix, std::string& pathOut) {
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    pathOut = folder + prefix + std::to_string(random() % 100000) + ".txt";
    const int fd = CreateNewFile(pathOut);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return nullptr;
    }
    if (std::FILE* f = ::fdopen(fd, "wb")) return f;
    ::close(fd);
    return nullptr;
  }
  errno = EEXIST;
  return nullptr;
}

}  // namespace veltra
