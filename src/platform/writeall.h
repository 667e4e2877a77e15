// write() until every byte is out or the write fails, retried when a signal
// interrupts it; safe in a signal handler.  Header-only, so that programs
// that link nothing of the platform (mkissue, prn2pdf) share it too.
#pragma once

#include <errno.h>
#include <unistd.h>

#include <cstddef>

namespace platform {

inline bool WriteAll(int fd, const void* bytes, size_t count) {
  const char* data = static_cast<const char*>(bytes);
  while (count > 0) {
    ssize_t n = write(fd, data, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    count -= size_t(n);
  }
  return true;
}

}  // namespace platform
