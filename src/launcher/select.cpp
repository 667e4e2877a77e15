// Program selection: the X key offers the programs named in the window.
#include "console/keyboard.h"
#include "console/regions.h"
#include "console/screen.h"
#include "console/video.h"
#include "document/decoder.h"
#include "launcher/launcher.h"
#include "launcher/markers.h"
#include "platform/keycodes.h"
#include "viewer/viewer.h"

namespace launcher {
namespace {

uint16_t WindowLastLine() {
  return uint16_t(viewer::Viewer->TopLine + console::Video->ScreenRows - 3);
}

}  // namespace

// Steps to the next or previous marker in the window, going round at the ends. The window must
// hold at least one marker, or the search never ends.
void MoveProgramHighlight(bool forward, uint16_t& highlighted) {
  uint16_t top = viewer::Viewer->TopLine;
  uint16_t last = WindowLastLine();
  // Drawing the old line again removes its highlight. On the first call the line lies above the
  // window, so nothing is redrawn.
  if (highlighted >= top && highlighted <= last)
    viewer::DrawTextLine(highlighted, uint8_t(highlighted - top + 2));
  do {
    if (forward)
      highlighted = highlighted >= last ? top : uint16_t(highlighted + 1);
    else
      highlighted = highlighted <= top ? last : uint16_t(highlighted - 1);
  } while (!IsMarkerLine(highlighted));
  uint8_t row = uint8_t(highlighted - top + 2);
  uint8_t attr = console::ColourScreen() ? console::MakeAttr(0, 3) : console::MakeAttr(0, 7);
  for (uint8_t column = 1; column <= 80; ++column) {
    // The characters are read back from the screen and written again, so only their colours
    // change.
    uint8_t ch = console::ScreenChar(column, row);
    console::FastWrite(column, row, attr, TextRef(&ch, 1));
  }
}

void SelectProgram() {
  uint16_t top = viewer::Viewer->TopLine;
  uint16_t last = WindowLastLine();
  uint8_t rows = console::Video->ScreenRows;
  uint8_t count = 0;
  uint16_t first = 0;
  // The counter is wider than a line number, so it can pass a last line of 65,535 and the loop
  // still ends.
  for (uint32_t line = top; line <= last; ++line) {
    if (IsMarkerLine(uint16_t(line))) {
      if (count == 0) first = uint16_t(line);
      ++count;
    }
  }

  bool chosen = false;
  uint16_t choice = 0;
  // A single marker is run at once, without a prompt.
  if (count == 1) {
    chosen = true;
    choice = first;
  } else if (count >= 2) {
    uint8_t attr =
        console::ColourScreen() ? console::MakeAttr(14, 4) : console::MakeAttr(0, 7);
    console::FastWrite(1, rows, attr,
                       " Select program to execute with arrow keys, Press Enter or X to "
                       "execute, or Esc ");
    // One line above the window, so that the first step forward tests the top line itself.
    uint16_t highlighted = uint16_t(top - 1);
    MoveProgramHighlight(true, highlighted);
    for (;;) {
      uint8_t key = console::UpcaseKey(console::GetKey());
      bool extended = console::Keyboard->ExtendedKey;
      if (key == platform::kEnter || key == platform::kEsc || key == 'X') {
        if (!extended && key != platform::kEsc) {
          chosen = true;
          choice = highlighted;
        }
        break;
      }
      // Arrow keys arrive as extended keys, so a plain character that shares their code moves
      // nothing.
      if (!extended) continue;
      if (key == platform::kUp || key == platform::kLeft) MoveProgramHighlight(false, highlighted);
      if (key == platform::kDown || key == platform::kRight) MoveProgramHighlight(true, highlighted);
    }
  }

  if (chosen) {
    // RunProgram needs its own copy, because it replaces the marker text with the program's name
    // in capitals.
    String255 text = document::LineText(choice, true);
    RunProgram(text);
  }
  // Reached after a cancelled choice or an empty window too, which clears the prompt and the
  // highlight.
  viewer::ShowStatusLine();
  viewer::RedrawTextWindow();
}

}  // namespace launcher
