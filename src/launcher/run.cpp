// Running a chosen program: its marker parsed, the screen handed over and
// taken back, every failure reported.
#include "console/keyboard.h"
#include "console/regions.h"
#include "console/screen.h"
#include "console/video.h"
#include "launcher/launcher.h"
#include "launcher/markers.h"
#include "platform/doserrors.h"
#include "viewer/viewer.h"

namespace launcher {

void ParseMarker(String255& markerText, String80& parameters) {
  RunState& run = *Run;
  parameters.Clear();
  // A malformed marker (no ":", no closing "]", an empty command) names no
  // program: the run then reports an empty name as not found.
  launcher::MarkerParts parts;
  bool wellFormed = ScanMarker(markerText, parts);
  run.NoPause = parts.NoPause;
  run.NoSwap = parts.NoSwap;
  String255 command;
  if (wellFormed) command.Assign(markerText.Data() + parts.CommandStart - 1, parts.CommandLength);
  markerText = command;
  int blank = markerText.Pos(" ");
  if (blank > 0) {
    int from = blank + 1;
    while (from <= markerText.Len() && markerText.At(from) == ' ') ++from;
    if (from <= markerText.Len())
      parameters.Assign(markerText.Data() + from - 1, size_t(markerText.Len() - from + 1));
    markerText.Cut(blank - 1);
  }
  markerText = console::UpcaseText(markerText);
}

namespace {

// A key or a click; a change of the screen's height is taken by the viewer
// afterwards.
void WaitAnyKey() {
  while (console::GetKey() == console::kScreenChangeKey && console::Keyboard->ExtendedKey) {
  }
}

}  // namespace

void RunProgram(String255& markerText) {
  using namespace console;
  uint8_t savedRows = Video->ScreenRows;
  String80 parameters;
  ParseMarker(markerText, parameters);
  viewer::PrepareChildScreen();
  String255 line("Executing ");
  line.Append(markerText);
  ConsoleWrite(line);
  ConsoleWrite("\r\n");

  ExecSwapped(markerText, parameters, Run->NoSwap);
  uint16_t result = Exec->ExecResult;

  if (result != 0) {
    SetupScreen();
    FillArea(1, 1, 80, Video->ScreenRows, 7, 0, ' ');
    if (result == platform::kFileNotFound) {
      String255 text(markerText);
      text.Append(" not found.  ");
      text.Append("Press any key.");
      MessageCentred(1, 80, 10, 14, 0, text);
    } else if (result == platform::kNotEnoughMemory) {
      MessageCentred(1, 80, 10, 14, 0, "Not enough memory to run program.");
      MessageCentred(1, 80, 11, 14, 0, "Consider increasing the availability of");
      MessageCentred(1, 80, 12, 14, 0, "either EMS memory or disk space on current drive.");
      MessageCentred(1, 80, 13, 14, 0, "Press any key.");
    } else {
      String255 text("Cannot execute ");
      text.Append(markerText);
      text.Append("   ");
      text.Append("Press any key.");
      MessageCentred(1, 80, 10, 14, 0, text);
    }
    WaitAnyKey();
  } else {
    HideCursor();
    if (!Run->NoPause) {
      uint8_t childRows = ReadScreenRows();
      WriteCentred(1, 80, uint8_t(childRows - 1), MakeAttr(14, 0),
                   "Press any key to return to text viewer");
      WaitAnyKey();
    }
    SetupScreen();
    viewer::ShowStatusLine();
  }

  // The child left fewer rows than the 8x8 font gave the reader: back to it.
  if (Video->ScreenRows < savedRows && (savedRows == 43 || savedRows == 50)) {
    SetTextMode(CurrentVideoMode(), true);
    Video->ScreenRows = ReadScreenRows();
    DetectAdapterKind();
    HideCursor();
    viewer::ShowStatusLine();
  }
}

}  // namespace launcher
