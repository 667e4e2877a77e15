// The virtual printer's paper: a print stream rendered as a PDF with cairo,
// the text real text in a monospace face found through fontconfig.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "vprinter/interpreter.h"

namespace vprinter {

// Where the PDF goes as it is made.
class PdfOutput {
 public:
  virtual ~PdfOutput() = default;
  // The first page is finished and about to be written: the destination is
  // made ready.  False: no PDF (RenderResult.OutputFailed).
  virtual bool Begin() { return true; }
  // False: the rest is not written (RenderResult.OutputFailed).
  virtual bool Write(const void* data, size_t size) = 0;
};

struct RenderResult {
  bool Ok = false;  // false: no PDF (nothing on any page, no font, cairo failed)
  bool OutputFailed = false;  // the output said no; it knows why
  std::string Error;
  InterpretResult Layout;
};

// The whole stream as one PDF document, each print in it beginning on a
// page of its own.  Each page goes to out as soon as it is finished, so
// that only the page being made is held; out is begun at the first page,
// and never for a stream with nothing on its pages.  The document's title
// is title (UTF-8; none when empty), its creator and producer the project.
RenderResult RenderPrintStream(const uint8_t* bytes, size_t count, StreamLanguage set, PdfOutput& out,
                               const std::string& title = "");
// The same into memory: pdf holds the document when Ok.
RenderResult RenderPrintStream(const uint8_t* bytes, size_t count, StreamLanguage set, std::string& pdf,
                               const std::string& title = "");

// The faces the pages are set in, or an empty text when fontconfig finds no
// monospace font at all.  Looked up once.
std::string FontFile(bool bold, bool italic);

}  // namespace vprinter
