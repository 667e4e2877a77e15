// A child program for the launcher's tests: reports what it was given and
// what it sees of the program that started it, then ends.
//
//   PROBE_OUT   file to write the report to (one "key:value" a line)
//   PROBE_FILE  a host path whose existence and permission bits to report
//   PROBE_ADDR  an address (hex) in the parent: the resident size of the
//               parent's mapping that holds it
//   PROBE_EXIT  the exit code to end with
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

long ParentMappingRssKb(unsigned long addr) {
  std::ifstream smaps("/proc/" + std::to_string(getppid()) + "/smaps");
  std::string line;
  bool inside = false;
  while (std::getline(smaps, line)) {
    std::string first = line.substr(0, line.find(' '));
    if (!first.empty() && first.back() == ':') {
      if (inside && first == "Rss:") return std::stol(line.substr(4));
      continue;
    }
    // A mapping's header: "from-to perms offset dev inode path".
    size_t dash = first.find('-');
    if (dash == std::string::npos) continue;
    unsigned long from = std::stoul(first.substr(0, dash), nullptr, 16);
    unsigned long to = std::stoul(first.substr(dash + 1), nullptr, 16);
    inside = addr >= from && addr < to;
  }
  return -1;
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
  if (const char* a = std::getenv("PROBE_ADDR"))
    report << "rss:" << ParentMappingRssKb(std::strtoul(a, nullptr, 16)) << "\n";
  report.close();
  const char* code = std::getenv("PROBE_EXIT");
  return code ? std::atoi(code) : 0;
}
