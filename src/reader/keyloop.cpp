// The key loop, the hints a click on the bars stands for, and the Quit
// question.

#include "console/keyboard.h"
#include "console/regions.h"
#include "console/schemes.h"
#include "console/screen.h"
#include "console/video.h"
#include "document/image.h"
#include "launcher/launcher.h"
#include "output/output.h"
#include "output/scope.h"
#include "platform/bios.h"
#include "platform/keycodes.h"
#include "platform/process.h"
#include "platform/settings.h"
#include "reader/reader.h"
#include "search/search.h"
#include "viewer/viewer.h"

namespace reader {
namespace {

using platform::kEnter;
using platform::kEsc;
using platform::kTab;

// A click on a key hint of the title or status row stands for that key:
// false off the hints.
bool ClickedHint(uint8_t& key, bool& extended) {
  uint8_t column, row;
  if (!console::MouseClickCell(column, row)) return false;
  return viewer::BarHintAt(column, row, console::Video->ScreenRows, key, extended);
}

void NextColourScheme() {
  if (!console::ColourScreen()) return;
  console::StepColourScheme();
  viewer::ShowStatusLine();
  viewer::RedrawTextWindow();
}

void QuitQuestion() {
  console::AskAtBottom(console::MakeAttr(7, 0), "  Quit? (Y/N) Y  ", 3);
  // Extended keys answer too: Alt-2 (scan code y) is a yes.
  static const uint8_t kAnswers[] = {kEnter, kEsc, 'N', 'Y'};
  const uint8_t key = console::WaitForAnswer({kAnswers, int(sizeof kAnswers)}, true);
  if (key == kEnter || key == 'Y') {
    viewer::PrepareChildScreen();
    platform::Halt(0);
  }
  console::HideCursor();
  viewer::ShowStatusLine();
}

void ExtendedCommand(uint8_t key) {
  switch (key) {
    // The key arrives upper-cased: Alt-F1..F10 act as Up..Down, Ctrl-PgDn
    // as 0x56, Ctrl-Left as Del and Ctrl-Right as Shift-F1.
    case platform::kUp: viewer::LineUp(); break;
    case platform::kDown: viewer::LineDown(); break;
    case platform::kPgUp: viewer::PageUp(); break;
    case platform::kPgDn: viewer::PageDown(); break;
    case platform::kHome:
    case platform::kCtrlPgUp: viewer::GoTop(); break;
    case platform::kEnd:
    case platform::AsciiUpper(platform::kCtrlPgDn): viewer::GoEnd(); break;
    case platform::kLeft: viewer::ScrollLeftOne(); break;
    case platform::kRight: viewer::ScrollRightOne(); break;
    case platform::AsciiUpper(platform::kCtrlLeft):
    case platform::kShiftTab: viewer::ScrollLeftStep(); break;
    case platform::AsciiUpper(platform::kCtrlRight): viewer::ScrollRightStep(); break;
    case platform::kAltC: NextColourScheme(); break;
    default: break;
  }
}

void PlainCommand(uint8_t key) {
  const document::DocumentHeader& h = document::Header();
  const uint8_t rights = h.OutputRights;
  switch (key) {
    case 'M':
      if (h.SectionCount >= 2) SectionMenu();
      break;
    case kEsc:
      if (h.SectionCount >= 2)
        SectionMenu();
      else
        QuitQuestion();
      break;
    case 'I': ShowInfoBox(); break;
    case 'F': search::FindText(false); break;
    case 'R':
      if (!search::Search->Text.Empty()) search::FindText(true);
      break;
    case 'T':
      if (rights == document::kOutputFile || rights == document::kOutputBoth) output::SendToFile();
      break;
    case 'P':
      if (rights == document::kOutputPrint || rights == document::kOutputBoth) output::PrintText();
      break;
    case 'X':
      if (platform::SecureMode())
        output::ShowErrorWaitEsc("Running programs is turned off");
      else
        launcher::SelectProgram();
      break;
    case ' ': viewer::LineDown(); break;
    case kTab: viewer::ScrollRightStep(); break;
    default: break;
  }
}

// The section whose first line the window starts at, 0 for none.
int SectionAtTop() {
  const viewer::ViewerState& v = *viewer::Viewer;
  const int n = document::Header().SectionCount;
  if (v.SelectedSection < 1 || v.SelectedSection > n || n > document::kMaxSections) return 0;
  const uint16_t start = document::SectionStart(v.SelectedSection);
  return v.TopLine == (start == 0 ? 1 : start) ? v.SelectedSection : 0;
}

// The host's place, if it asked for one: a section's first line or a top
// line, as far down as End goes.  False when none was asked.
bool GoToAskedPlace() {
  int section = 0, line = 0;
  if (!platform::TakeAskedPlace(section, line)) return false;
  viewer::ViewerState& v = *viewer::Viewer;
  const int n = document::Header().SectionCount;
  if (section >= 1 && section <= n && section <= document::kMaxSections) {
    v.SelectedSection = uint8_t(section);
    line = document::SectionStart(section);
  } else if (section != 0) {
    return true;
  }
  viewer::ShowFromLine(line);
  return true;
}

// The commands that jump (a section chosen, a search, Home and End), as
// against the moves of a line, a page or sideways.
bool Jumps(uint8_t key, bool extended) {
  if (extended)
    return key == platform::kHome || key == platform::kEnd || key == platform::kCtrlPgUp ||
           key == platform::AsciiUpper(platform::kCtrlPgDn);
  return key == 'M' || key == kEsc || key == 'F' || key == 'R';
}

}  // namespace

void KeyLoop() {
  console::KeyboardState& kb = *console::Keyboard;
  // Where the start left the window: a section chosen in the first menu is
  // a jump from the cover.
  platform::NotePlace(viewer::Viewer->TopLine, SectionAtTop(), viewer::Viewer->TopLine != 1);
  for (;;) {
    // The user changed the screen's height: set up again, same top line,
    // with the match the last command showed.
    if (viewer::TakeScreenChange()) search::ShowMatchAgain();
    // A place the host asked for (Back, Forward, an address), also one asked
    // while a question, the menu or a box had the keys: its key only wakes
    // the wait, and whoever reads it may drop it.
    if (GoToAskedPlace()) {
      viewer::ShowPosition();
      platform::NotePlace(viewer::Viewer->TopLine, SectionAtTop(), false);
    }
    uint8_t key = console::UpcaseKey(console::GetKey());
    if (kb.ExtendedKey && (key == console::kScreenChangeKey || key == console::kPlaceKey)) continue;
    const uint16_t topBefore = viewer::Viewer->TopLine;
    if (kb.ExtendedKey && key == console::kMouseClickKey) {
      bool extended = false;
      if (!ClickedHint(key, extended)) continue;
      kb.ExtendedKey = extended;
    }
    search::Search->ShownLine = 0;  // a command: what it shows is its own
    if (kb.ExtendedKey && key == platform::kF10) {
      kb.ExtendedKey = false;
      key = 'M';
    } else if (search::Search->RepeatOnEnter) {
      search::Search->RepeatOnEnter = !kb.ExtendedKey && key == kEnter;
      if (search::Search->RepeatOnEnter) key = 'R';
    }
    if (kb.ExtendedKey)
      ExtendedCommand(key);
    else
      PlainCommand(key);
    viewer::ShowPosition();
    platform::NotePlace(viewer::Viewer->TopLine, SectionAtTop(),
                        viewer::Viewer->TopLine != topBefore && Jumps(key, kb.ExtendedKey));
    if (!kb.ExtendedKey && key == 'Q') return;
  }
}

}  // namespace reader
