// The one place that names the back ends: the build's own, chosen at start.
// A back end is a folder of its own (terminal/, web/) with a Backend; adding
// one is its folder and a line here.
#include "platform/backend.h"

#ifdef __EMSCRIPTEN__
#include "platform/web/web.h"
#else
#include "platform/terminal/terminal.h"
#endif

namespace platform {

std::unique_ptr<Backend> MakeBackend() {
#ifdef __EMSCRIPTEN__
  return web::MakeWebBackend();
#else
  return terminal::MakeTerminalBackend();
#endif
}

}  // namespace platform
