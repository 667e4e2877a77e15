// The viewer's state, and the screen handed over to a child program or back
// to DOS.
#include "console/regions.h"
#include "console/screen.h"
#include "console/video.h"
#include "viewer/viewer.h"

namespace viewer {

platform::ImageVar<ViewerState> Viewer;

void PrepareChildScreen() {
  console::EnableBlink(console::Video->AdapterKind);
  console::ShowCursor();
  console::Video->CurrentAttr = Viewer->RestoreAttr;
  console::ClearScreen();
}

}  // namespace viewer
