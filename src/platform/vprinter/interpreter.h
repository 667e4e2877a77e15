// The virtual printer's interpreters: an Epson ESC/P or HP PCL byte stream
// laid out as pages of text runs, the way such a printer would put them on
// paper.  Knows nothing of PDF: a PageSink receives the pages.
//
// Positions are in 1/1440 inch (every pitch and line spacing the two
// command sets offer is a whole number of them), handed out in points.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform::vprinter {

enum class CommandSet { Detect, Epson, Hp };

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

struct InterpretResult {
  int Pages = 0;   // pages with something on them
  int Prints = 0;  // prints with something on them
  CommandSet FirstSet = CommandSet::Epson;
};

// The command set a stream is written in, from its escape sequences: the
// first one only PCL or only ESC/P has decides; Epson when none does.
CommandSet DetectCommandSet(const uint8_t* bytes, size_t count);

// Lays out the whole stream.  With Detect, each print is read in the set
// its own sequences show, so a capture holding Epson and HP prints comes
// out right.  Never fails: bytes it cannot make sense of are skipped.
InterpretResult Interpret(const uint8_t* bytes, size_t count, CommandSet set, PageSink& sink);

}  // namespace platform::vprinter
