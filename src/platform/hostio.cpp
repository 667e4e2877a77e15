/*
 * Offers a write that survives a closed pipe, and a program lookup that walks the folders split
 * from PATH.
 */
#include "platform/hostio.h"

#include <errno.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>

namespace platform {

ssize_t WriteQuietly(int fd, const void* bytes, size_t count) {
  sigset_t pipeSig, old;
  sigemptyset(&pipeSig);
  sigaddset(&pipeSig, SIGPIPE);
  // Blocked in this thread, SIGPIPE stays pending instead of ending the program.
  pthread_sigmask(SIG_BLOCK, &pipeSig, &old);
  ssize_t n;
  do n = write(fd, bytes, count);
  while (n < 0 && errno == EINTR);
  int err = errno;
  if (n < 0 && err == EPIPE) {
    struct timespec zero = {0, 0};
    // The pending signal must go before the old mask returns; the zero timeout avoids waiting.
    while (sigtimedwait(&pipeSig, nullptr, &zero) == SIGPIPE) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  errno = err;
  return n;
}

std::vector<std::string> SearchPathFolders(const std::string& list) {
  std::vector<std::string> folders;
  size_t from = 0;
  // Running up to the size itself keeps a trailing empty entry: "a::b:" gives a, empty, b, empty.
  while (from <= list.size()) {
    size_t colon = list.find(':', from);
    if (colon == std::string::npos) colon = list.size();
    folders.push_back(list.substr(from, colon - from));
    from = colon + 1;
  }
  return folders;
}

std::string FindProgram(const std::string& name) {
  if (name.empty()) return {};
  if (name.find('/') != std::string::npos) return access(name.c_str(), X_OK) == 0 ? name : "";
  const char* env = std::getenv("PATH");
  for (const std::string& dir : SearchPathFolders(env ? env : "/usr/local/bin:/usr/bin:/bin")) {
    std::string full = (dir.empty() ? "." : dir) + "/" + name;
    struct stat st;
    // Folders can pass the X_OK test too, hence the regular-file check.
    if (stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(full.c_str(), X_OK) == 0)
      return full;
  }
  return {};
}

}  // namespace platform
