// The virtual printer on any printer stream.  The first byte chooses the
// command set (its value modulo 3) and, from 128 up, a PDF too: the pages
// must come out well formed, with the text on the paper, and with a PDF go
// through prn2pdf's PDF writing whole: begun once, at the first page, and
// ended as a PDF ends; or, with 64 set as well, to an output that fails
// part of the way, which must end as a failed PDF.  (Making a PDF takes a thousand times as long as
// laying out the pages, so only half of the inputs do.)
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "vprinter/interpreter.h"
#include "vprinter/pdf.h"

using namespace vprinter;

namespace {

class Checker : public PageSink {
 public:
  bool Open = false;
  double Width = 0, Height = 0;
  int Pages = 0;

  void BeginPage(double w, double h) override {
    if (Open || !(w > 0 && h > 0 && h <= 14400)) std::abort();
    Open = true;
    Width = w;
    Height = h;
  }
  void Draw(const TextRun& r) override {
    if (!Open || r.Text.empty() || !std::isfinite(r.X) || !std::isfinite(r.Baseline) || r.X < 0 ||
        r.X + r.Advance * double(r.Text.size()) > Width + 0.5 || r.Baseline > Height + 2 * r.EmHeight)
      std::abort();
  }
  void EndPage() override {
    if (!Open) std::abort();
    Open = false;
    ++Pages;
  }
};

// Keeps the PDF's first and last bytes only, as a file would get them.
class Ends : public PdfOutput {
 public:
  int Begun = 0;
  size_t Size = 0, FailAfter = SIZE_MAX;
  std::string Head, Tail;

  bool Begin() override {
    ++Begun;
    return true;
  }
  bool Write(const void* data, size_t size) override {
    if (Begun != 1) std::abort();
    if (Size + size > FailAfter) return false;
    const char* p = static_cast<const char*>(data);
    if (Head.size() < 8) Head.append(p, std::min(size, 8 - Head.size()));
    Tail.append(p, size);
    if (Tail.size() > 8) Tail.erase(0, Tail.size() - 8);
    Size += size;
    return true;
  }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (FontFile(false, false).empty()) std::abort();  // looked up once, before any input
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const StreamLanguage set = data[0] % 3 == 0   ? kDetect
                             : data[0] % 3 == 1 ? StreamLanguage(PrinterLanguage::Epson)
                                                : StreamLanguage(PrinterLanguage::Hp);
  Checker pages;
  InterpretResult r = Interpret(data + 1, size - 1, set, pages);
  if (pages.Open || r.Pages != pages.Pages || r.Prints > r.Pages) std::abort();

  if (data[0] < 128) return 0;
  Ends pdf;
  if (data[0] & 64) pdf.FailAfter = size * 37 % 6000;
  RenderResult written = RenderPrintStream(data + 1, size - 1, set, pdf);
  if (written.Layout.Pages != r.Pages || pdf.Begun != (r.Pages > 0)) std::abort();
  if (written.Ok && (r.Pages == 0 || written.OutputFailed || pdf.Head.rfind("%PDF-", 0) != 0 ||
                     pdf.Tail.find("%%EOF") == std::string::npos))
    std::abort();
  if (!written.Ok && r.Pages > 0 && !written.OutputFailed) std::abort();
  return 0;
}
