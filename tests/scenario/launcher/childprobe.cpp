// A child program for the launcher's tests: reports what it was given and
// what it sees of the program that started it, then ends.
//
//   PROBE_OUT   file to write the report to (one "key:value" a line)
//   PROBE_FILE  a host path whose existence and permission bits to report
//   PROBE_ADDR  an address (hex) in the parent and PROBE_LEN a length: how
//               many of the parent's pages in that range are resident
//   PROBE_EXIT  the exit code to end with
//   PROBE_SWAP_FOR  a path: PROBE_FILE is replaced (while the parent waits)
//               by a symlink to it, or with PROBE_SWAP_HOW=file by a hard
//               link to it, so that the name leads to that file instead
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// The present bit of each page, from the parent's page map (readable by
// its owner; the frame numbers are hidden, the flags are not).
long ResidentPages(pid_t pid, unsigned long addr, unsigned long length) {
  int fd = open(("/proc/" + std::to_string(pid) + "/pagemap").c_str(), O_RDONLY);
  if (fd < 0) return -1;
  long present = 0;
  unsigned long page = static_cast<unsigned long>(sysconf(_SC_PAGESIZE));
  for (unsigned long at = addr; at < addr + length; at += page) {
    uint64_t entry = 0;
    if (pread(fd, &entry, sizeof entry, off_t(at / page * sizeof entry)) != sizeof entry) {
      present = -1;
      break;
    }
    if (entry >> 63) ++present;
  }
  close(fd);
  return present;
}

}  // namespace

int main(int argc, char** argv) {
  const char* out = std::getenv("PROBE_OUT");
  if (!out) return 99;
  std::ofstream report(out, std::ios::app);
  report << "argc:" << argc - 1 << "\n";
  for (int i = 1; i < argc; ++i) report << "arg:" << argv[i] << "\n";
  if (const char* f = std::getenv("PROBE_FILE")) {
    struct stat st;
    bool there = lstat(f, &st) == 0;
    report << "file:" << (there ? 1 : 0) << "\n";
    if (there) report << "mode:" << std::oct << (st.st_mode & 0777) << std::dec << "\n";
  }
  if (const char* target = std::getenv("PROBE_SWAP_FOR")) {
    const char* f = std::getenv("PROBE_FILE");
    const char* how = std::getenv("PROBE_SWAP_HOW");
    bool hard = how && std::string(how) == "file";
    if (f && unlink(f) == 0)
      report << "swapped:" << ((hard ? link(target, f) : symlink(target, f)) == 0 ? 1 : 0) << "\n";
  }
  const char* addr = std::getenv("PROBE_ADDR");
  const char* len = std::getenv("PROBE_LEN");
  if (addr && len)
    report << "pages:"
           << ResidentPages(getppid(), std::strtoul(addr, nullptr, 16), std::strtoul(len, nullptr, 10))
           << "\n";
  report.close();
  const char* code = std::getenv("PROBE_EXIT");
  return code ? std::atoi(code) : 0;
}
