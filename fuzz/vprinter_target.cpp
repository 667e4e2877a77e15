// The virtual printer's interpreters on any printer stream.  The first byte
// chooses the command set; the pages must come out well formed, with the
// text on the paper.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/vprinter/interpreter.h"

using namespace platform::vprinter;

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const CommandSet set = data[0] % 3 == 0 ? CommandSet::Detect
                         : data[0] % 3 == 1 ? CommandSet::Epson
                                            : CommandSet::Hp;
  Checker pages;
  InterpretResult r = Interpret(data + 1, size - 1, set, pages);
  if (pages.Open || r.Pages != pages.Pages || r.Prints > r.Pages) std::abort();
  return 0;
}
