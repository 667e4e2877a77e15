// The page the printer interpreters lay a stream out on, shared by the
// ESC/P and PCL readers: positions in twentieths of a point (1440 an inch),
// runs of text handed to a PageSink as they are finished.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "vprinter/interpreter.h"

namespace vprinter::internal {

inline constexpr int64_t kInch = 1440;
inline constexpr double kTicksPerPoint = 20.0;
inline constexpr int64_t kLetterHeight = 11 * kInch;
inline constexpr int64_t kA4Height = 16838;  // 297 mm
inline constexpr double kLetterWidthPt = 612, kA4WidthPt = 595.276, kA4HeightPt = 841.89;
inline constexpr int64_t kMaxPage = 200 * kInch;  // the largest page a PDF may have
inline constexpr int64_t kMinPage = kInch / 2;
// Neither printer reaches the paper's left edge: column 0 is two columns
// of 10 per inch in.  A line may go on to the paper's right edge.
inline constexpr double kLeftEdge = kInch / 5;
inline constexpr double kNoMargin = 1e12;
inline constexpr int64_t kSixLpi = kInch / 6;
inline constexpr double kTenCpi = kInch / 10.0;
// A font's em for a pitch, as for the printers' own faces (10 per inch is
// 12 points); the baseline this far down the em from the line's top.
inline constexpr double kEmPerAdvance = 1 / 0.6, kBaselineInEm = 0.78;

// A print laid out narrower than the stream asks: its cells are Factor
// times as wide on paper, its widest line then at Pitch per inch.
struct Narrowing {
  int Print = 0;  // counted from 0, every print with text (on the paper or not)
  double Factor = 1;
  int Pitch = 0;
};

// The page as the print head sees it, shared by both command sets.
//
// A print is narrowed by laying it out on a paper as much wider as its
// cells are narrower, and mapping what is drawn onto the real paper: the
// stream's own positions, margins and tab stops stay in its own units.  A
// first pass (Measuring) finds the prints with text past the paper's edge.
class Layout {
 public:
  Layout(PageSink& sink, bool measuring, const std::vector<Narrowing>& narrowings)
      : sink_(sink), measuring_(measuring), narrowings_(narrowings) {
    StartPrint();
  }

  int64_t PageHeight = kLetterHeight;
  int64_t PageEnd = kLetterHeight;  // a line feed that reaches it ends the page
  int64_t Top = 0;                  // where a page's first line goes
  int64_t Spacing = kSixLpi;
  double Advance = kTenCpi;       // the character cell's width
  double GlyphAdvance = kTenCpi;  // the pitch the glyphs' height follows
  double LeftMargin = kLeftEdge, RightMargin = kNoMargin;  // the paper's edge
  bool Bold = false, Italic = false, Underline = false;
  // Text past the right margin is cut off, as on a laser printer, so that
  // every page of the stream stays one page; true: it goes on below.
  bool Wrap = false;
  double X = kLeftEdge;
  int64_t Y = 0;

  PrinterLanguage Set = PrinterLanguage::Epson;  // the set the current print is read in

  int Pages() const { return pages_; }
  int Prints() const { return prints_; }
  const std::vector<Narrowing>& Measured() const { return measured_; }
  const std::vector<PrintKind>& Kinds() const { return kinds_; }

  void Defaults();

  double PaperWidth() const { return (IsA4() ? kA4WidthPt : kLetterWidthPt) * kTicksPerPoint; }
  // The paper in the stream's units: wider when the print is narrowed.
  double PageWidth() const { return kLeftEdge + (PaperWidth() - kLeftEdge) / factor_; }
  // Margins never leave the paper.
  void SetLeftMargin(double x) {
    LeftMargin = std::clamp(x, kLeftEdge, std::max(kLeftEdge, Right() - Advance));
    if (X < LeftMargin) X = LeftMargin;
  }
  void SetRightMargin(double x) {
    RightMargin = std::clamp(x, LeftMargin + Advance, std::max(LeftMargin + Advance, PageWidth()));
  }
  double Right() const { return std::min(RightMargin, PageWidth());
  }

  // A new page length; the current line becomes the top of the page.
  void SetPageLength(int64_t height) {
    Flush();
    PageHeight = PageEnd = std::clamp(height, kMinPage, kMaxPage);
    Top = 0;
    if (!pageBegun_) Y = Top;
  }
  void SetSpacing(int64_t spacing) { Spacing = std::clamp<int64_t>(spacing, 0, kMaxPage); }

  void Print(uint8_t ch);

  void CarriageReturn() { X = LeftMargin; }
  void Backspace() { X = std::max(LeftMargin, X - Advance); }
  // To the next of the tab stops (columns from the left margin) past here.
  void Tab(const uint8_t* stops, int count);
  void LineFeed() { MoveDown(Spacing); }
  void MoveDown(int64_t d) {
    Flush();
    Y += d;
    if (Y >= PageEnd) EndPage();
  }
  void MoveTo(double x, int64_t y) {
    Flush();
    X = std::clamp(x, 0.0, PageWidth());
    Y = std::clamp<int64_t>(y, 0, PageHeight);
  }
  // The page goes out when something is on it; the next begins at the top.
  void EndPage() {
    Flush();
    if (pageBegun_) {
      sink_.EndPage();
      ++pages_;
      pageBegun_ = false;
    }
    X = LeftMargin;
    Y = Top;
  }
  // Text printed so far in this print, on the paper or past its edge (so
  // that where prints begin is the same however they are narrowed).
  bool PrintHasInk() {
    Flush();
    return printInk_ || printText_;
  }
  void EndPrint();

 private:
  bool IsA4() const { return std::llabs(PageHeight - kA4Height) <= kInch / 10; }

  // The narrowing of the print that begins, if the first pass asked for one.
  void StartPrint();

  void Flush();

  PageSink& sink_;
  TextRun run_;  // in ticks until it is drawn
  double runX_ = 0, runGlyph_ = 0;
  int64_t runY_ = 0;
  bool pageBegun_ = false, printInk_ = false, printText_ = false;
  int pages_ = 0, prints_ = 0;
  const bool measuring_;
  const std::vector<Narrowing>& narrowings_;
  size_t next_ = 0;
  int printNumber_ = 0;
  double factor_ = 1;
  int pitch_ = 0;
  double widest_ = 0, widestAdvance_ = kTenCpi;
  std::vector<Narrowing> measured_;
  std::vector<PrintKind> kinds_;
};

class NoPages : public PageSink {
 public:
  void BeginPage(double, double) override {}
  void Draw(const TextRun&) override {}
  void EndPage() override {}
};

}  // namespace vprinter::internal
