// Placeholder until the launcher lands.
#include "launcher/launcher.h"

namespace launcher {
void InitSwapEngine() {}
void BindSwapHooks() {}
void SelectProgram() {}
}  // namespace launcher
