// The image check on any bytes, then, for an image it lets through, what
// the reader does with every line: its texts, the text window drawing it at
// several offsets, and the columns the search marks a match in.  An input
// shorter than an image is also tried padded with zeros to the full size,
// so that small inputs reach the line walks too.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "console/regions.h"
#include "console/schemes.h"
#include "console/screen.h"
#include "console/video.h"
#include "document/decoder.h"
#include "document/image.h"
#include "platform/display.h"
#include "platform/memory.h"
#include "platform/process.h"
#include "reader/reader.h"
#include "search/highlight.h"
#include "viewer/viewer.h"

namespace {

constexpr uint8_t kRow = 2;
constexpr uint8_t kOffsets[] = {0, 1, 7, 8, 9, 72, 80, 81, 200, 255};

void StartOnce() {
  static bool started = false;
  if (started) return;
  started = true;
  static char name[] = "reader";
  static char* argv[] = {name, nullptr};
  platform::StartProgram(1, argv);
  platform::InitMemoryImage();
  platform::StartHeadlessVideo(platform::Adapter::Vga, 25);
  reader::InitModules();
  console::SetupScreen();
  console::ApplyColourScheme(0);
  console::Video->CurrentAttr = console::Scheme->NormalAttr;
}

void ShowEveryLine() {
  document::MakeImageCurrent();
  const document::DocumentHeader& h = document::Header();
  viewer::ViewerState& v = *viewer::Viewer;
  v.TopLine = 1;
  v.LineCount = h.LineCount();
  v.MarginText.Clear();
  v.MarginText.AppendRepeated(' ', h.LeftMargin);
  for (uint16_t line = 1; line <= v.LineCount; ++line) {
    platform::String255 all = document::LineText(line, true);
    platform::String255 plain = document::LineText(line, false);
    if (plain.Len() > all.Len()) std::abort();
    for (uint8_t offset : kOffsets) {
      v.HorizontalOffset = offset;
      viewer::DrawTextLine(line, kRow);
      uint8_t columns[256];
      std::memset(columns, 0xEE, sizeof columns);
      search::MatchColumns(line, offset, columns);
      for (int t = 0; t < 256; ++t)
        if (columns[t] > 80) std::abort();  // outside the window, or never written
    }
  }
}

void Try(const uint8_t* bytes, size_t size) {
  char message[128];
  if (!document::CheckImage(bytes, size, message, sizeof message)) {
    if (message[0] == 0 || std::strlen(message) >= sizeof message) std::abort();
    return;
  }
  std::memcpy(platform::DocumentArea(), bytes, document::kImageSize);
  ShowEveryLine();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StartOnce();
  Try(data, size);
  if (size < document::kImageSize) {
    static std::vector<uint8_t> padded(document::kImageSize);
    std::memset(padded.data(), 0, padded.size());
    std::memcpy(padded.data(), data, size);
    Try(padded.data(), padded.size());
  }
  return 0;
}
