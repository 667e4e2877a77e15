#include "outputfile.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace outputfile {
namespace {

bool WriteAll(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t w = write(fd, p, size);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += w;
    size -= size_t(w);
  }
  return true;
}

bool WriteAtomic(const std::string& path, const void* data, size_t size, mode_t mode, std::string& error) {
  std::string temp = path + ".XXXXXX";
  int fd = mkstemp(temp.data());
  if (fd < 0) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  bool ok = WriteAll(fd, data, size);
  mode_t mask = umask(0);
  umask(mask);
  if (ok && fchmod(fd, mode & ~mask) != 0) ok = false;
  if (close(fd) != 0) ok = false;
  if (ok && rename(temp.c_str(), path.c_str()) != 0) ok = false;
  if (!ok) {
    error = path + ": " + std::strerror(errno);
    unlink(temp.c_str());
  }
  return ok;
}

bool WriteInto(const std::string& path, const void* data, size_t size, std::string& error) {
  int fd = open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  bool ok = WriteAll(fd, data, size);
  int saved = errno;
  if (close(fd) != 0 && ok) {
    ok = false;
    saved = errno;
  }
  if (!ok) error = path + ": " + std::strerror(saved);
  return ok;
}

}  // namespace

bool WriteReplacing(const std::string& path, const void* data, size_t size, mode_t mode, std::string& error) {
  return WriteAtomic(path, data, size, mode, error);
}

bool WriteOutput(const std::string& path, const void* data, size_t size, mode_t mode, std::string& error) {
  struct stat link, st;
  if (lstat(path.c_str(), &link) != 0) return WriteAtomic(path, data, size, mode, error);
  bool isLink = S_ISLNK(link.st_mode);
  if (isLink && stat(path.c_str(), &st) != 0) {
    error = path + ": a symbolic link to nothing (name the file itself)";
    return false;
  }
  if (!isLink) st = link;
  if (S_ISREG(st.st_mode)) {
    if (!isLink) return WriteAtomic(path, data, size, mode, error);
    char target[PATH_MAX];
    if (realpath(path.c_str(), target) == nullptr) {
      error = path + ": " + std::strerror(errno);
      return false;
    }
    return WriteAtomic(target, data, size, mode, error);
  }
  if (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode)) return WriteInto(path, data, size, error);
  if (S_ISDIR(st.st_mode)) error = path + ": a folder";
  else if (S_ISBLK(st.st_mode)) error = path + ": a disk device; nothing is written to disks";
  else error = path + ": neither a file, a character device nor a FIFO";
  return false;
}

}  // namespace outputfile
