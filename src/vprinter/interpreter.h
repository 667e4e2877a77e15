// The virtual printer's interpreters: an Epson ESC/P or HP PCL byte stream
// laid out as pages of text runs, the way such a printer would put them on
// paper.  Knows nothing of PDF: a PageSink receives the pages.
//
// Positions are in 1/1440 inch (every pitch and line spacing the two
// command sets offer is a whole number of them), handed out in points.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/printercodes.h"

namespace vprinter {

using platform::PrinterLanguage;
// The language a stream is read in: the one given, or each print's own.
using StreamLanguage = std::optional<PrinterLanguage>;
inline constexpr StreamLanguage kDetect{};

// Consecutive characters of one line in one face and pitch.
struct TextRun {
  double X = 0, Baseline = 0;  // points from the paper's top left corner
  double Advance = 0;          // points per character
  double EmHeight = 0;         // the font's height in points
  bool Bold = false, Italic = false, Underline = false;
  std::string Text;            // code page 437 bytes
};

class PageSink {
 public:
  virtual ~PageSink() = default;
  // A page with something on it begins: its size in points.
  virtual void BeginPage(double width, double height) = 0;
  virtual void Draw(const TextRun& run) = 0;
  virtual void EndPage() = 0;
};

// Prints in a row alike: their command set, and the pitch their widest line
// was narrowed to (0: none was wider than the paper, the print is as the
// stream has it).
struct PrintKind {
  PrinterLanguage Set = PrinterLanguage::Epson;
  int NarrowedTo = 0;  // characters per inch, 12 or 17 for a 10 cpi print
  int Count = 0;
  bool operator==(const PrintKind&) const = default;
};

struct InterpretResult {
  int Pages = 0;   // pages with something on them
  int Prints = 0;  // prints with something on them
  std::vector<PrintKind> Kinds;  // the prints in order, those alike in a row as one
};

// The command set a stream is written in, from its escape sequences: the
// first one only PCL or only ESC/P has decides; Epson when none does.
PrinterLanguage DetectLanguage(const uint8_t* bytes, size_t count);

// Lays out the whole stream.  With kDetect, each print is read in the set
// its own sequences show, so a capture holding Epson and HP prints comes
// out right.  A print with text past the paper's right edge is laid out
// whole at the narrower pitch its widest line fits (12 characters per inch
// for 10, else 17, as a printer's condensed mode would; one pitch for the
// whole print, so that its columns stay aligned); text past a right margin
// the stream set is cut off there.  Never fails: bytes it cannot make sense
// of are skipped.
InterpretResult Interpret(const uint8_t* bytes, size_t count, StreamLanguage set, PageSink& sink);

}  // namespace vprinter
