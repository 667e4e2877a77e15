/*
 * Keeps the one back end in use and supplies a substitute that shows and reads nothing while none
 * is installed. CurrentBackend makes the substitute on the first call that finds none, so callers
 * get a reference and need no null test.
 */
#include "platform/backend.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "platform/vgahost.h"

namespace platform {
namespace {

// No screen at all: what a program that never chose a back end runs on.
class NoVga final : public VgaHost {
 public:
  void ModeSet(uint8_t) override {}
  void ShowFrame(const uint8_t*) override {}
  bool ShowsFrames() const override { return false; }
  void Sleep(unsigned) override {}
  void ClearText() override {}
  void TextCursor(int, int) override {}
  void TextOut(std::string_view) override {}
  bool ReadLine(char* buffer, int size) override {
    // The caller finds an empty string even though the read fails; a buffer of no size is not
    // touched.
    if (size > 0) buffer[0] = '\0';
    return false;
  }
};

class NoPdf final : public PdfPrinter {
 public:
  bool Ready(const std::string&) override { return false; }
  bool EndPrint(const std::string&, const std::string&, const std::string&) override { return true; }
};

class NoBackend final : public Backend {
 public:
  void StartDisplay() override {
    std::fputs("no display back end\n", stderr);
    std::exit(1);
  }
  VgaHost& Vga() override { return NullVgaHost(); }
  PdfPrinter& Printer() override { return printer_; }

 private:
  NoPdf printer_;
};

std::unique_ptr<Backend> Installed;

}  // namespace

VgaHost& NullVgaHost() {
  static NoVga host;
  return host;
}

Backend& CurrentBackend() {
  if (!Installed) Installed = std::make_unique<NoBackend>();
  return *Installed;
}

// The old back end is destroyed here, so a reference taken from CurrentBackend earlier must not be
// used afterwards.
void InstallBackend(std::unique_ptr<Backend> backend) { Installed = std::move(backend); }

}  // namespace platform
