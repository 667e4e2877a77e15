// Reads a printer stream print by print, each in its command set, onto the
// page (page.cpp); the command sets' readers are interpreter_epson.cpp and
// interpreter_hp.cpp.
#include "vprinter/interpreter.h"

#include "vprinter/readers.h"

namespace vprinter {

namespace internal {

int Decides(const uint8_t* p, size_t n, size_t i) {
  if (i + 1 >= n) return 0;
  int c = p[i + 1], next = i + 2 < n ? p[i + 2] : -1;
  switch (c) {
    case '&':
      return next == 0 ? -1 : Lower(next) ? 1 : 0;
    case '(':
    case ')':
      if (next == 's' || Digit(next) || next == '+' || next == '-') return 1;
      return c == '(' && next >= 0 ? -1 : 0;
    case '*':
      if (Lower(next)) return 1;
      return next >= 0 && next <= 73 ? -1 : 0;
    case '%':
      return next == '-' ? 1 : 0;
    case 'E': case '9': case '=': case 'Y': case 'Z': case 'z':
      return 0;  // PCL's own two-byte commands, and ESC/P ones too
    default:
      return -1;
  }
}

}  // namespace internal

PrinterLanguage DetectLanguage(const uint8_t* bytes, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (bytes[i] != 27) continue;
    int d = internal::Decides(bytes, count, i);
    if (d != 0) return d > 0 ? PrinterLanguage::Hp : PrinterLanguage::Epson;
  }
  return PrinterLanguage::Epson;
}

namespace {

using internal::Layout;

InterpretResult Run(const uint8_t* bytes, size_t count, StreamLanguage set, Layout& layout) {
  InterpretResult result;
  const bool detect = !set;
  PrinterLanguage current = detect ? DetectLanguage(bytes, count) : *set;
  for (size_t i = 0; i < count;) {
    layout.Set = current;
    size_t stop = current == PrinterLanguage::Epson ? internal::ReadEpson(layout, bytes, count, detect, i)
                                               : internal::ReadHp(layout, bytes, count, detect, i);
    if (stop >= count) break;
    // A print in the other command set begins here.
    layout.EndPrint();
    current = current == PrinterLanguage::Epson ? PrinterLanguage::Hp : PrinterLanguage::Epson;
    i = stop;
  }
  layout.EndPrint();
  result.Pages = layout.Pages();
  result.Prints = layout.Prints();
  result.Kinds = layout.Kinds();
  return result;
}

}  // namespace

InterpretResult Interpret(const uint8_t* bytes, size_t count, StreamLanguage set, PageSink& sink) {
  // First the prints too wide for the paper, then the pages.
  internal::NoPages none;
  const std::vector<internal::Narrowing> asItIs;
  Layout measure(none, true, asItIs);
  Run(bytes, count, set, measure);
  Layout layout(sink, false, measure.Measured());
  return Run(bytes, count, set, layout);
}

}  // namespace vprinter
