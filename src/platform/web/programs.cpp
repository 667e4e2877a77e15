// Programs linked into the module stand in for the programs a page cannot
// start.  Each has a file of its name in the reader's folder, so that it is
// found through PATH as a program on the disk is; starting that file runs
// the linked entry.  Any other program is not there: the page has no others.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/doserrors.h"
#include "platform/dosprocess.h"
#include "platform/linked.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/web/web.h"
#include "platform/strings.h"

namespace platform {
namespace {

struct Linked {
  std::string Name;
  LinkedMain Entry;
};

std::vector<Linked>& Programs() {
  static std::vector<Linked> programs;
  return programs;
}

uint16_t StartLinked(const char* hostPath, int, char**) {
  std::string name = platform::AsciiLower(platform::BaseName(hostPath));
  for (const Linked& p : Programs())
    if (p.Name == name || p.Name + ".exe" == name || p.Name + ".com" == name) {
      p.Entry();
      return 0;
    }
  return kBadFormat;  // a file, but no program the page can run
}

}  // namespace

bool LinkProgram(const char* name, LinkedMain entry) {
  Programs().push_back({platform::AsciiLower(name), entry});
  return true;
}

namespace web {

void StartLinkedPrograms() {
  SetProgramStarter(StartLinked);
  std::string folder(ProgramFolder());
  for (const Linked& p : Programs()) {
    std::string path = folder + "/" + p.Name;
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
      std::fputs("linked into the reader\n", f);
      std::fclose(f);
    }
  }
}

}  // namespace web
}  // namespace platform
