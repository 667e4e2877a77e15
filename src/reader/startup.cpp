// Start-up and shutdown: the modules in their order, the hooks bound, the
// viewer's first screen.
#include "reader/reader.h"
#include "viewer/viewer.h"

#include "console/keyboard.h"
#include "console/regions.h"
#include "console/schemes.h"
#include "console/screen.h"
#include "console/video.h"
#include "document/decoder.h"
#include "document/image.h"
#include "launcher/launcher.h"
#include "output/output.h"
#include "platform/process.h"
#include "platform/settings.h"
#include "search/search.h"

namespace reader {

void InitModules() {
  console::InitConsoleOutput();
  output::InitPrinterChannel();
  console::InitVideo();
  console::InitRegions();
  console::InitKeyboard();
  // These are bound before InitViewer places the viewer's state, so neither may be run until that
  // has happened.
  console::BindStatusRowRedraw(viewer::ShowStatusLine);
  console::BindNewHeight(viewer::TakeScreenChange);
  InitViewer();
  launcher::InitSwapEngine();
  launcher::BindSwapHooks();
}

// A plain Q ends KeyLoop and comes back through RunViewer to the Halt here; the menu's Q and the
// Quit question restore the screen and halt on their own.
void RunReader() {
  InitModules();
  RunViewer();
  platform::Halt(0);
}

// Place comes first: StartViewer, PadSectionNames and the menu all reach their state through
// viewer::Viewer.
void InitViewer() {
  viewer::Viewer.Place();
  document::InitDecoder();
  search::InitSearch();
}

void RunViewer() {
  StartViewer();
  KeyLoop();
  viewer::PrepareChildScreen();
}

void StartViewer() {
  console::VideoState& video = *console::Video;
  console::SchemeState& scheme = *console::Scheme;
  viewer::ViewerState& v = *viewer::Viewer;
  document::DocumentHeader& h = document::Header();

  console::SetupScreen();
  search::Search->Global = true;
  document::MakeImageCurrent();
  console::ChooseStartScheme();
  // Saved before CurrentAttr is overwritten with the scheme's NormalAttr a few lines down.
  v.RestoreAttr = video.CurrentAttr;

  v.LineCount = h.LineCount();
  search::Search->Text.Clear();
  v.HorizontalOffset = 0;

  video.CurrentAttr = scheme.NormalAttr;
  if (console::ColourScreen()) {
    search::Search->FoundAttr = console::MakeAttr(0, 3);
    console::SetPromptAttr();
  } else {
    search::Search->FoundAttr = console::MakeAttr(0, 7);
    scheme.PromptAttr = console::MakeAttr(15, 0);
  }
  console::FillArea(1, 1, 80, video.ScreenRows, 7, 0, ' ');
  console::HideCursor();

  // Esc in the first menu leaves this line in place, and KeyLoop counts any other starting line as
  // a jump from the cover.
  v.TopLine = 1;
  v.SelectedSection = 1;
  v.MarginText = console::CharString(' ', h.LeftMargin);
  // Must run before SectionMenu, which lays out its columns from the width found here.
  PadSectionNames();

  // READER_LINE opens the text at that line, as a preview keeping its
  // place asks; a line past the end shows the last page, as End does.
  if (int line = platform::StartLine(); line > 0) {
    viewer::ShowFromLine(line);
  } else if (h.SectionCount >= 2) {
    // The menu draws the status line and the text itself as it closes, so this branch needs no
    // redraw.
    SectionMenu();
  } else {
    viewer::ShowStatusLine();
    viewer::RedrawTextWindow();
  }
}

// The first pass trims trailing blanks and finds the longest name, the second pads every name to
// it: lengths 4 and 7 after trimming give width 7 and three blanks on the shorter. The names are
// changed in place, which gives the menu's highlight bar one length and EntryAt one width to test.
void PadSectionNames() {
  document::DocumentHeader& h = document::Header();
  int count = h.SectionCount < document::kMaxSections ? h.SectionCount : document::kMaxSections;
  int width = 0;
  for (int i = 1; i <= count; ++i) {
    platform::ShortString<40>& name = document::SectionName(i);
    int len = name.Len();
    while (len > 0 && name[len - 1] == ' ') --len;
    name.Cut(len);
    if (len > width) width = len;
  }
  viewer::Viewer->SectionNameWidth = uint8_t(width);
  for (int i = 1; i <= count; ++i) {
    platform::ShortString<40>& name = document::SectionName(i);
    name.AppendRepeated(' ', width - name.Len());
  }
}

}  // namespace reader
