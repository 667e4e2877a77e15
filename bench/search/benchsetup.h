// The reader's modules on the headless display with the largest issue the
// format holds, for timing the commands.
#pragma once

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "console/keyboard.h"
#include "console/regions.h"
#include "console/schemes.h"
#include "console/screen.h"
#include "console/video.h"
#include "document/decoder.h"
#include "document/image.h"
#include "output/output.h"
#include "platform/display.h"
#include "platform/memory.h"
#include "platform/process.h"
#include "search/search.h"
#include "reader/reader.h"
#include "viewer/viewer.h"

namespace benchsetup {

inline void StartWithMaxImage() {
  platform::InitMemoryImage();
  std::ifstream in(MAG_MAX_IMAGE, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
  if (bytes.size() != document::kImageSize) {
    std::fprintf(stderr, "cannot read %s\n", MAG_MAX_IMAGE);
    std::exit(1);
  }
  std::memcpy(document::ImageBytes(), bytes.data(), bytes.size());
  static char name[] = "reader";
  static char* argv[] = {name, nullptr};
  platform::StartProgram(1, argv);
  platform::StartHeadlessVideo(platform::Adapter::Vga, 25);
  reader::InitModules();
  document::MakeImageCurrent();
  console::SetupScreen();
  console::ApplyColourScheme(0);
  console::SetPromptAttr();
  viewer::ViewerState& v = *viewer::Viewer;
  v.TopLine = 1;
  v.LineCount = document::Header().LineCount();
  v.MarginText = console::CharString(' ', document::Header().LeftMargin);
  search::Search->FoundAttr = 0x30;
}

// Runs a command to its end; the script must hold every key it asks for.
template <class F>
void Drive(F f) {
  try {
    f();
  } catch (const platform::ScriptEnded&) {
    std::fprintf(stderr, "the command asked for more keys than were queued\n");
    std::exit(1);
  }
}

}  // namespace benchsetup
