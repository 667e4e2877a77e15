// The browser back end: what the terminal's start does, for a page.
#include <emscripten.h>

#include <cstdio>
#include <string>

#include "platform/bios.h"
#include "platform/process.h"
#include "platform/settings.h"
#include "platform/web/web.h"

namespace platform::web {
namespace {

void ShutdownPage() {
  if (Display* d = CurrentDisplay()) d->Shutdown();
}

class WebBackend final : public Backend {
 public:
  void StartDisplay() override {
    // The same settings as in a terminal; a page has no height of its own to
    // choose the rows by, so 25 unless asked.
    std::string problem = platform::SettingsProblem(Setting);
    // A setting in the address that the reader does not take: said as in a
    // terminal, on standard error, which the page shows when the reader ends.
    if (!problem.empty()) {
      std::fprintf(stderr, "reader: %s\n", problem.c_str());
      std::fflush(stderr);
      TerminateNow(1);
    }
    Adapter adapter = platform::AdapterSetting(Setting("READER_ADAPTER")).value_or(Adapter::Vga);
    int rows = platform::ChooseRows(Setting("READER_ROWS"), 0, adapter);
    std::unique_ptr<Display> display = MakePageDisplay(vga_);
    SetShutdownHook(ShutdownPage);
    StartDownloads();
    StartLinkedPrograms();
    ResetVideo(adapter, rows);
    InstallDisplay(std::move(display));
  }
  // Before the page's display is there linedemo's VGA shows nothing.
  VgaHost& Vga() override { return vga_ ? *vga_ : NullVgaHost(); }
  PdfPrinter& Printer() override { return PagePrinter(); }

 private:
  VgaHost* vga_ = nullptr;  // the page's display, once started
};

}  // namespace

std::unique_ptr<Backend> MakeWebBackend() { return std::make_unique<WebBackend>(); }

}  // namespace platform::web
