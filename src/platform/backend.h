// The back end: what the PC stand-in runs on.  One object gives the display
// (screen memory shown, keys brought in), the VGA's host (where linedemo's
// frame and console go) and the host's end of the PDF printer.  Each back end
// implements it once, in its own folder; MakeBackend, the one chooser,
// names them all.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace platform {

class VgaHost;

// LPT1's virtual printer for a ".pdf" destination: the host's end of it.
class PdfPrinter {
 public:
  virtual ~PdfPrinter() = default;
  // The printer takes a print for path now (the printer's status byte).
  virtual bool Ready(const std::string& path) = 0;
  // The print is over, its bytes gathered by the printer's channel: it goes
  // out beside path, titled title (UTF-8; none when empty).  False when the
  // printer did not take it; true when it did.  Never called for a print
  // of no bytes.
  virtual bool EndPrint(const std::string& bytes, const std::string& path, const std::string& title) = 0;
};

class Backend {
 public:
  virtual ~Backend() = default;
  // The program's start of the text screen: checks the settings (a value it
  // does not take ends the program with one line and exit code 1), installs
  // the back end's Display (display.h) and resets the video hardware from
  // the settings.
  virtual void StartDisplay() = 0;
  // Where the VGA stand-in (vga.h) shows mode 13h and the console.
  virtual VgaHost& Vga() = 0;
  virtual PdfPrinter& Printer() = 0;
};

// The back end in use.  Until one is installed it is one without a screen:
// StartDisplay ends the program, the VGA's host shows and reads nothing, the
// PDF printer is never ready.
Backend& CurrentBackend();
// Makes backend the current one (the program's start; tests); null goes
// back to the one without a screen.
void InstallBackend(std::unique_ptr<Backend> backend);

// The back end this build runs on (backends.cpp).
std::unique_ptr<Backend> MakeBackend();

}  // namespace platform
