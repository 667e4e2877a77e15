// The reader's entry point.
#include <cstdio>
#include <string_view>

#include "document/image.h"
#include "platform/backend.h"
#include "platform/memory.h"
#include "platform/process.h"
#include "reader/reader.h"

namespace {

const char kUsage[] =
    "usage: reader [SCHEME]\n"
    "       reader --help | --version\n"
    "\n"
    "Shows the magazine's issue full-screen in the terminal.  SCHEME is a colour\n"
    "scheme, 0 to 18 (default: the issue's own).  Settings are read from the\n"
    "environment: READER_ISSUE, READER_ROWS, READER_ADAPTER, READER_PRINTER,\n"
    "READER_MOUSE, READER_EMS, READER_DRIVE_C, READER_LINE (the line to open\n"
    "at, instead of the section menu), READER_SECURE (1: X runs no program, T\n"
    "writes only into the current folder).  A TERM the terminfo database lacks\n"
    "is drawn with a built-in description of its family (xterm-256color,\n"
    "screen-256color, linux or vt100); only dumb, an empty and a missing TERM\n"
    "are refused.  The keys, the settings and the exit codes are described in\n"
    "the manual: man reader\n";

// --help and --version are answered before anything else, the screen
// included; every other argument is the scheme's.
bool AnsweredInformation() {
  if (platform::ParamCount() != 1) return false;
  std::string_view arg = platform::ParamStr(1);
  if (arg == "--help")
    std::fputs(kUsage, stdout);
  else if (arg == "--version")
    std::fputs("reader " MAG_VERSION "\n", stdout);
  else
    return false;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  platform::StartProgram(argc, argv);
  if (AnsweredInformation()) return std::fflush(stdout) == 0 ? 0 : 1;
  platform::InitMemoryImage();
  // The issue is checked before the terminal is taken, so that a bad image
  // is reported on a normal screen.
  document::LoadIssue();
  platform::InstallBackend(platform::MakeBackend());
  platform::CurrentBackend().StartDisplay();
  reader::RunReader();
}
