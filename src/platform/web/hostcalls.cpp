// Host calls the browser's C library lacks.  They fail as a host without
// them would, and the platform's callers already take that path: no extended
// attributes (the DOS attributes that need them are not kept), no memory
// objects (expanded memory copies its pages instead), no program file (its
// data is copied, not mapped), no processes (a printer command cannot
// start), no preallocation.
#include <errno.h>
#include <fcntl.h>
#include <link.h>
#include <spawn.h>
#include <sys/types.h>

extern "C" {

ssize_t getxattr(const char*, const char*, void*, size_t) { return errno = ENOTSUP, -1; }
int setxattr(const char*, const char*, const void*, size_t, int) { return errno = ENOTSUP, -1; }
int removexattr(const char*, const char*) { return errno = ENOTSUP, -1; }
int fremovexattr(int, const char*) { return errno = ENOTSUP, -1; }
// No program file to map data from: the image is copied instead.
int dl_iterate_phdr(int (*)(struct dl_phdr_info*, size_t, void*), void*) { return 0; }
int memfd_create(const char*, unsigned) { return errno = ENOSYS, -1; }
int fallocate(int, int, off_t, off_t) { return errno = EOPNOTSUPP, -1; }
int posix_spawnp(pid_t*, const char*, const posix_spawn_file_actions_t*, const posix_spawnattr_t*,
                 char* const[], char* const[]) {
  return ENOSYS;
}

}  // extern "C"
