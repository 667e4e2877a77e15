#include "platform/vprinter/interpreter.h"

#include <algorithm>
#include <cmath>

namespace platform::vprinter {
namespace {

constexpr int64_t kInch = 1440;
constexpr double kTicksPerPoint = 20.0;
constexpr int64_t kLetterHeight = 11 * kInch;
constexpr int64_t kA4Height = 16838;  // 297 mm
constexpr double kLetterWidthPt = 612, kA4WidthPt = 595.276, kA4HeightPt = 841.89;
constexpr int64_t kMaxPage = 200 * kInch;  // the largest page a PDF may have
constexpr int64_t kMinPage = kInch / 2;
// Neither printer reaches the paper's left edge: column 0 is two columns
// of 10 per inch in.  A line may go on to the paper's right edge.
constexpr double kLeftEdge = kInch / 5;
constexpr double kNoMargin = 1e12;
constexpr int64_t kSixLpi = kInch / 6;
constexpr double kTenCpi = kInch / 10.0;
// A font's em for a pitch, as for the printers' own faces (10 per inch is
// 12 points); the baseline this far down the em from the line's top.
constexpr double kEmPerAdvance = 1 / 0.6, kBaselineInEm = 0.78;

bool Blank(uint8_t ch) { return ch == ' ' || ch == 0 || ch == 255; }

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

  CommandSet Set = CommandSet::Epson;  // the set the current print is read in

  int Pages() const { return pages_; }
  int Prints() const { return prints_; }
  const std::vector<Narrowing>& Measured() const { return measured_; }
  const std::vector<PrintKind>& Kinds() const { return kinds_; }

  void Defaults() {
    Flush();
    PageHeight = PageEnd = kLetterHeight;
    Top = 0;
    Spacing = kSixLpi;
    Advance = GlyphAdvance = kTenCpi;
    LeftMargin = kLeftEdge;
    RightMargin = kNoMargin;
    Bold = Italic = Underline = false;
    Wrap = false;
    X = LeftMargin;
    if (!pageBegun_) Y = Top;
  }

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

  void Print(uint8_t ch) {
    if (X + Advance > Right() + 0.5) {
      if (Wrap && X > LeftMargin + 0.5) {
        CarriageReturn();
        LineFeed();
      }
      if (X + Advance > Right() + 0.5) {  // cut off; also a cell wider than the line
        // Ink past the paper's edge, not a margin the stream set: the
        // print wants a narrower pitch.
        if (measuring_ && RightMargin >= PageWidth() && (!Blank(ch) || Underline)) {
          double need = (X + Advance - kLeftEdge) / (PaperWidth() - kLeftEdge);
          if (need > widest_) {
            widest_ = need;
            widestAdvance_ = Advance;
          }
        }
        printText_ = true;
        X += Advance;
        return;
      }
    }
    bool continues = !run_.Text.empty() && runY_ == Y && run_.Bold == Bold &&
                     run_.Italic == Italic && run_.Underline == Underline &&
                     run_.Advance == Advance && runGlyph_ == GlyphAdvance &&
                     std::fabs(runX_ + double(run_.Text.size()) * Advance - X) < 0.01;
    if (!continues) {
      Flush();
      if (Blank(ch) && !Underline) {
        X += Advance;
        return;
      }
      run_.Bold = Bold;
      run_.Italic = Italic;
      run_.Underline = Underline;
      run_.Advance = Advance;
      runGlyph_ = GlyphAdvance;
      runX_ = X;
      runY_ = Y;
    }
    run_.Text.push_back(char(ch));
    printText_ = true;
    X += Advance;
  }

  void CarriageReturn() { X = LeftMargin; }
  void Backspace() { X = std::max(LeftMargin, X - Advance); }
  // To the next of the tab stops (columns from the left margin) past here.
  void Tab(const uint8_t* stops, int count) {
    double col = (X - LeftMargin) / std::max(Advance, 1.0);
    for (int i = 0; i < count; ++i) {
      if (stops[i] > col + 0.01) {
        X = LeftMargin + stops[i] * Advance;
        return;
      }
    }
  }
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
  void EndPrint() {
    EndPage();
    if (printInk_) {
      ++prints_;
      PrintKind kind{Set, pitch_, 1};
      if (!kinds_.empty() && kinds_.back().Set == kind.Set && kinds_.back().NarrowedTo == kind.NarrowedTo)
        ++kinds_.back().Count;
      else
        kinds_.push_back(kind);
    }
    if (measuring_ && widest_ > 1) {
      // 12 per inch for 10 when that fits, else the command set's condensed pitch.
      Narrowing n;
      n.Print = printNumber_;
      n.Factor = widest_ <= 1.2 ? 10.0 / 12 : Set == CommandSet::Hp ? 0.6 : 7.0 / 12;
      n.Pitch = int(std::lround(kInch / (widestAdvance_ * n.Factor)));
      measured_.push_back(n);
    }
    if (printInk_ || printText_) ++printNumber_;
    printInk_ = printText_ = false;
    StartPrint();
  }

 private:
  bool IsA4() const { return std::llabs(PageHeight - kA4Height) <= kInch / 10; }

  // The narrowing of the print that begins, if the first pass asked for one.
  void StartPrint() {
    factor_ = 1;
    pitch_ = 0;
    widest_ = 0;
    while (next_ < narrowings_.size() && narrowings_[next_].Print < printNumber_) ++next_;
    if (next_ < narrowings_.size() && narrowings_[next_].Print == printNumber_) {
      factor_ = narrowings_[next_].Factor;
      pitch_ = narrowings_[next_].Pitch;
    }
  }

  void Flush() {
    if (run_.Text.empty()) return;
    if (!run_.Underline) {
      size_t end = run_.Text.find_last_not_of(std::string(" \0\xFF", 3));
      run_.Text.erase(end == std::string::npos ? 0 : end + 1);
    }
    if (!run_.Text.empty()) {
      if (!pageBegun_) {
        double h = double(PageHeight) / kTicksPerPoint;
        if (PageHeight == kLetterHeight) h = 792;
        if (IsA4()) h = kA4HeightPt;
        sink_.BeginPage(PaperWidth() / kTicksPerPoint, h);
        pageBegun_ = true;
        printInk_ = true;
      }
      double em = runGlyph_ * kEmPerAdvance;
      run_.X = (kLeftEdge + (runX_ - kLeftEdge) * factor_) / kTicksPerPoint;
      run_.Baseline = (double(runY_) + em * kBaselineInEm) / kTicksPerPoint;
      run_.EmHeight = em / kTicksPerPoint;
      double advance = run_.Advance;
      run_.Advance = advance * factor_ / kTicksPerPoint;
      sink_.Draw(run_);
      run_.Advance = advance;
    }
    run_.Text.clear();
  }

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

bool Lower(int c) { return c >= 96 && c <= 126; }
bool Digit(int c) { return c >= '0' && c <= '9'; }

// +1: only PCL has this sequence; -1: only ESC/P; 0: both or neither.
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

// ---------------------------------------------------------------- ESC/P

class Epson {
 public:
  Epson(Layout& l, const uint8_t* p, size_t n, bool detect)
      : L(l), p_(p), n_(n), detect_(detect) {
    Reset();
  }

  // Reads from i to the end, or to where an HP print begins (detect).
  size_t Run(size_t i) {
    while (i < n_) {
      uint8_t c = p_[i];
      if (c == 27) {
        if (detect_ && Decides(p_, n_, i) > 0) return i;
        i = Escape(i);
        continue;
      }
      ++i;
      switch (c) {
        case 13: L.CarriageReturn(); break;
        case 10: case 11:  // ESC/P's line feed returns the carriage too
          L.CarriageReturn();
          L.LineFeed();
          EndLine();
          break;
        case 12:
          L.EndPage();
          EndLine();
          break;
        case 8: L.Backspace(); break;
        case 9: L.Tab(tabs_, tabCount_); break;
        case 14: lineWide_ = true; Apply(); break;
        case 20: lineWide_ = false; Apply(); break;
        case 15: condensed_ = true; Apply(); break;
        case 18: condensed_ = false; Apply(); break;
        default:
          if (c >= 32 && c != 127) L.Print(c);
          break;
      }
    }
    return n_;
  }

 private:
  void Reset() {
    L.Defaults();
    pitch_ = 10;
    condensed_ = wide_ = lineWide_ = emphasized_ = doubleStrike_ = italic_ = underline_ = false;
    tabCount_ = 32;
    for (int i = 0; i < 32; ++i) tabs_[i] = uint8_t(8 * (i + 1) > 255 ? 255 : 8 * (i + 1));
    Apply();
  }
  void EndLine() {
    if (lineWide_) {
      lineWide_ = false;
      Apply();
    }
  }
  double BaseAdvance() const { return pitch_ == 12 ? kInch / 12.0 : pitch_ == 15 ? kInch / 15.0 : kTenCpi; }
  void Apply() {
    double base = BaseAdvance();
    double cell = base;
    if (condensed_ && pitch_ != 15) cell = pitch_ == 12 ? kInch / 20.0 : kInch / (120.0 / 7);
    if (wide_ || lineWide_) cell *= 2;
    L.Advance = cell;
    L.GlyphAdvance = base;
    L.Bold = emphasized_ || doubleStrike_;
    L.Italic = italic_;
    L.Underline = underline_;
  }
  // Setup at the head of a print belongs to it; after something is on the
  // paper, a reset or a page length begins the next print.
  void Separate() {
    if (L.PrintHasInk()) L.EndPrint();
  }
  static bool On(int v) { return v == 1 || v == '1'; }
  static bool Off(int v) { return v == 0 || v == '0'; }

  // The command at i (ESC); returns where the next one begins.
  size_t Escape(size_t i) {
    if (i + 1 >= n_) return n_;
    const uint8_t c = p_[i + 1];
    const size_t a = i + 2;  // its first parameter
    switch (c) {
      case '@':
        Separate();
        Reset();
        return a;
      case 'E': case 'F': case 'G': case 'H': case '4': case '5': case '-': case 'W': case '!':
      case 'P': case 'M': case 'g': case 15: case 14:
        return Style(c, a);
      case 'C': case '0': case '1': case '2': case '3': case 'A': case '+': case 'J': case 'j':
      case 'l': case 'Q': case '$': case '\\':
        return Movement(c, a);
      case 'D': case 'B': case 'b':
        return TabStops(c, a);
      case '*': case 'K': case 'L': case 'Y': case 'Z': case '^': case '(': case '&': case '.':
        return Graphics(c, a);
      default:
        return Unkept(c, a);
    }
  }

  // The parameters from a: whether k of them are there, and the k-th.
  bool Has(size_t a, size_t k) const { return a + k <= n_; }
  int Arg(size_t a, size_t k) const { return int(p_[a + k]); }
  // Where k bytes from `from` end, the end of the stream at the most.
  size_t Skip(size_t from, size_t k) const { return from + std::min(k, n_ - std::min(from, n_)); }
  // A command of one parameter, given to set.
  template <typename Set>
  size_t One(size_t a, Set set) {
    if (!Has(a, 1)) return n_;
    set(Arg(a, 0));
    return a + 1;
  }

  // The print's style: weight, slant, underline, width and pitch.
  size_t Style(uint8_t c, size_t a) {
    switch (c) {
      case 'E': emphasized_ = true; break;
      case 'F': emphasized_ = false; break;
      case 'G': doubleStrike_ = true; break;
      case 'H': doubleStrike_ = false; break;
      case '4': italic_ = true; break;
      case '5': italic_ = false; break;
      case '-':
        return One(a, [&](int v) {
          if (On(v) || v == 2 || v == '2') underline_ = true;
          if (Off(v)) underline_ = false;
          Apply();
        });
      case 'W':
        return One(a, [&](int v) {
          if (On(v)) wide_ = true;
          if (Off(v)) wide_ = false;
          Apply();
        });
      case '!':
        return One(a, [&](int v) {
          pitch_ = v & 1 ? 12 : 10;
          condensed_ = v & 4;
          emphasized_ = v & 8;
          doubleStrike_ = v & 16;
          wide_ = v & 32;
          italic_ = v & 64;
          underline_ = v & 128;
          Apply();
        });
      case 'P': pitch_ = 10; break;
      case 'M': pitch_ = 12; break;
      case 'g': pitch_ = 15; break;
      case 15: condensed_ = true; break;
      case 14: lineWide_ = true; break;
    }
    Apply();
    return a;
  }

  // The page length, line spacing, margins and moves of the print head.
  size_t Movement(uint8_t c, size_t a) {
    switch (c) {
      case 'C':
        if (!Has(a, 1)) return n_;
        if (Arg(a, 0) == 0) {  // in inches
          if (!Has(a, 2)) return n_;
          if (Arg(a, 1) > 0) {
            Separate();
            L.SetPageLength(Arg(a, 1) * kInch);
          }
          return a + 2;
        }
        Separate();
        L.SetPageLength(Arg(a, 0) * L.Spacing);
        return a + 1;
      case '0': L.SetSpacing(kInch / 8); return a;
      case '1': L.SetSpacing(kInch * 7 / 72); return a;
      case '2': L.SetSpacing(kSixLpi); return a;
      case '3': return One(a, [&](int v) { L.SetSpacing(v * kInch / 180); });
      case 'A': return One(a, [&](int v) { L.SetSpacing(v * kInch / 60); });
      case '+': return One(a, [&](int v) { L.SetSpacing(v * kInch / 360); });
      case 'J': return One(a, [&](int v) { L.MoveDown(v * kInch / 180); });
      case 'j': return One(a, [&](int v) { L.MoveTo(L.X, L.Y - v * kInch / 180); });
      case 'l': return One(a, [&](int v) { L.SetLeftMargin(kLeftEdge + v * BaseAdvance()); });
      case 'Q': return One(a, [&](int v) { L.SetRightMargin(kLeftEdge + v * BaseAdvance()); });
      case '$':  // absolute position in 1/60 inch
        if (!Has(a, 2)) return n_;
        L.MoveTo(L.LeftMargin + (Arg(a, 0) + 256 * Arg(a, 1)) * (kInch / 60.0), L.Y);
        return a + 2;
      default: {  // ESC \, relative position in 1/120 inch
        if (!Has(a, 2)) return n_;
        int v = int16_t(uint16_t(Arg(a, 0) + 256 * Arg(a, 1)));
        L.MoveTo(std::max(L.LeftMargin, L.X + v * (kInch / 120.0)), L.Y);
        return a + 2;
      }
    }
  }

  // Horizontal tab stops (kept) and vertical ones (not).
  size_t TabStops(uint8_t c, size_t a) {
    if (c == 'D') {  // up to 32, ending at NUL
      size_t j = a;
      tabCount_ = 0;
      while (j < n_ && p_[j] != 0 && tabCount_ < 32) tabs_[tabCount_++] = p_[j++];
      return j < n_ && p_[j] == 0 ? j + 1 : j;
    }
    size_t j = c == 'b' ? a + 1 : a;
    for (int k = 0; j < n_ && p_[j] != 0 && k < 16; ++k) ++j;
    return j < n_ && p_[j] == 0 ? j + 1 : std::min(j, n_);
  }

  // Images, user-defined characters and extended commands: their data is
  // passed over.
  size_t Graphics(uint8_t c, size_t a) {
    switch (c) {
      case '*': {  // bit image: mode, dot count, 1, 3 or 6 bytes a dot
        if (!Has(a, 3)) return n_;
        int m = Arg(a, 0);
        size_t dots = size_t(Arg(a, 1)) + 256 * size_t(Arg(a, 2));
        size_t per = m >= 71 ? 6 : m >= 32 ? 3 : 1;
        return Skip(a + 3, dots * per);
      }
      case 'K': case 'L': case 'Y': case 'Z':
        if (!Has(a, 2)) return n_;
        return Skip(a + 2, size_t(Arg(a, 0)) + 256 * size_t(Arg(a, 1)));
      case '^':
        if (!Has(a, 3)) return n_;
        return Skip(a + 3, 2 * (size_t(Arg(a, 1)) + 256 * size_t(Arg(a, 2))));
      case '(':  // extended commands carry their own length
        if (!Has(a, 3)) return n_;
        return Skip(a + 3, size_t(Arg(a, 1)) + 256 * size_t(Arg(a, 2)));
      case '&': {  // user-defined characters: NUL, first, last, then each one
        if (!Has(a, 3)) return n_;
        size_t j = a + 3;
        for (int ch = Arg(a, 1); ch <= Arg(a, 2) && j < n_; ++ch) {
          if (j + 3 > n_) return n_;
          j = Skip(j + 3, 3 * size_t(p_[j + 1]));
        }
        return j;
      }
      default:
        return Raster(a);
    }
  }

  // ESC .: raster graphics, plain or run-length coded.
  size_t Raster(size_t a) {
    if (!Has(a, 6)) return n_;
    size_t bytes = ((size_t(Arg(a, 4)) + 256 * size_t(Arg(a, 5))) * size_t(Arg(a, 3)) + 7) / 8;
    size_t j = a + 6;
    if (Arg(a, 0) == 0) return Skip(j, bytes);
    if (Arg(a, 0) != 1) return j;
    for (size_t got = 0; got < bytes && j < n_;) {
      int count = p_[j++];
      if (count < 128) {
        j = Skip(j, size_t(count) + 1);
        got += size_t(count) + 1;
      } else {
        j = Skip(j, 1);
        got += size_t(257 - count);
      }
    }
    return j;
  }

  // The commands that change nothing kept here: only their parameters are
  // passed over.
  size_t Unkept(uint8_t c, size_t a) {
    switch (c) {
      case ':': case 'X':
        return Skip(a, 3);
      case '?': case 'c': case 'e': case 'f':
        return Skip(a, 2);
      case 'U': case 'x': case 'k': case 't': case 'R': case 'a': case 'p': case ' ':
      case 'S': case 'w': case 'q': case 'r': case 'i': case 's': case 25: case 'm':
      case 'I': case '%': case 'N': case '/': case 'h': case 'V':
        return Skip(a, 1);
      default:  // no parameters
        return a;
    }
  }

  Layout& L;
  const uint8_t* p_;
  size_t n_;
  bool detect_;
  int pitch_ = 10;
  bool condensed_ = false, wide_ = false, lineWide_ = false;
  bool emphasized_ = false, doubleStrike_ = false, italic_ = false, underline_ = false;
  uint8_t tabs_[32] = {};
  int tabCount_ = 0;
};

// ------------------------------------------------------------------ PCL

class Hp {
 public:
  Hp(Layout& l, const uint8_t* p, size_t n, bool detect) : L(l), p_(p), n_(n), detect_(detect) {
    Reset();
  }

  // Reads from i to the end, or to where an Epson print begins (detect).
  size_t Run(size_t i) {
    while (i < n_) {
      uint8_t c = p_[i];
      if (c == 27) {
        if (detect_ && i + 1 < n_ && (p_[i + 1] == '@' || p_[i + 1] == 'C')) return i;
        i = Escape(i);
        continue;
      }
      ++i;
      switch (c) {
        case 13:
          L.CarriageReturn();
          if (termination_ & 1) L.LineFeed();
          break;
        case 10:
          if (termination_ & 2) L.CarriageReturn();
          L.LineFeed();
          break;
        case 12: {
          double x = L.X;
          L.EndPage();
          if (!(termination_ & 2)) L.MoveTo(x, L.Y);
          break;
        }
        case 8: L.Backspace(); break;
        case 9: L.Tab(kTabs, 32); break;
        default:
          if (c >= 32 && c != 127) L.Print(c);
          break;
      }
    }
    return n_;
  }

 private:
  static constexpr uint8_t kTabs[32] = {8,   16,  24,  32,  40,  48,  56,  64,  72,  80,  88,
                                        96,  104, 112, 120, 128, 136, 144, 152, 160, 168, 176,
                                        184, 192, 200, 208, 216, 224, 232, 240, 248, 255};

  void Reset() {
    L.Defaults();
    termination_ = 0;
  }

  // The command at i (ESC); returns where the next one begins.
  size_t Escape(size_t i) {
    if (i + 1 >= n_) return n_;
    const uint8_t c = p_[i + 1];
    if (c >= 48 && c <= 126) {  // two bytes
      if (c == 'E') {
        if (L.PrintHasInk()) L.EndPrint();
        Reset();
      } else if (c == '9') {
        L.SetLeftMargin(0);
        L.RightMargin = kNoMargin;
      } else if (c == '=') {
        L.MoveDown(L.Spacing / 2);
      }
      return i + 2;
    }
    if (c < 33 || c > 47) return i + 1;  // a lone ESC; what follows is ordinary
    // ESC, a group character, a group letter maybe, then values each ended
    // by a letter: lower case goes on with the next, upper case ends it.
    size_t j = i + 2;
    uint8_t group = 0;
    if (j < n_ && Lower(p_[j])) group = p_[j++];
    for (;;) {
      bool sign = false, negative = false, any = false;
      double v = 0;
      if (j < n_ && (p_[j] == '+' || p_[j] == '-')) {
        sign = true;
        negative = p_[j++] == '-';
      }
      for (; j < n_ && Digit(p_[j]); ++j, any = true)
        if (v < 1e9) v = v * 10 + (p_[j] - '0');
      if (j < n_ && p_[j] == '.') {
        double f = 0.1;
        for (++j; j < n_ && Digit(p_[j]); ++j, f /= 10, any = true) v += (p_[j] - '0') * f;
      }
      if (j >= n_) return n_;
      uint8_t t = p_[j];
      bool more = Lower(t);
      if (!more && (t < 64 || t > 94)) return j;  // not a command after all
      j = Execute(c, group, more ? uint8_t(t - 32) : t, negative ? -v : v, sign, any, j + 1);
      if (!more || j >= n_) return j;
    }
  }

  // One parameter; `at` is the byte after its letter, where data would be.
  size_t Execute(uint8_t c, uint8_t group, uint8_t t, double v, bool sign, bool any, size_t at) {
    size_t data = size_t(std::clamp(v, 0.0, double(n_ - at)));
    if (t == 'W') return at + data;  // fonts, rasters, patterns: binary data
    if (c == '&' && group == 'p' && t == 'X') {  // text printed as it is
      for (size_t k = 0; k < data; ++k) L.Print(p_[at + k]);
      return at + data;
    }
    if (c == '%' && t == 'B') {  // a graphics language follows: to the next escape
      while (at < n_ && p_[at] != 27) ++at;
      return at;
    }
    if (c == '&' && group == 'l') {
      PageFormat(t, v, any);
    } else if (c == '&' && group == 'k') {
      if (t == 'H' && v >= 0) L.Advance = L.GlyphAdvance = std::min(v, 120.0) * 12;
      if (t == 'S') {
        double pitch = v == 2 ? 16.67 : v == 4 ? 12 : 10;
        L.Advance = L.GlyphAdvance = kInch / pitch;
      }
      if (t == 'G' && v >= 0 && v <= 3) termination_ = int(v);
    } else if (c == '&' && group == 'd') {
      if (t == 'D') L.Underline = true;
      if (t == '@') L.Underline = false;
    } else if (c == '&' && group == 'a') {
      Position(t, v, sign);
    } else if (c == '&' && group == 's' && t == 'C') {
      L.Wrap = v == 0;
    } else if (c == '*' && group == 'p') {
      if (t == 'X') L.MoveTo(From(kLeftEdge, L.X, sign, std::clamp(v, -1e6, 1e6) * 4.8), L.Y);
      if (t == 'Y')
        L.MoveTo(L.X, int64_t(From(double(L.Top), double(L.Y), sign, std::clamp(v, -1e7, 1e7) * 4.8)));
    } else if (c == '(' && group == 's') {
      if (t == 'B') L.Bold = v > 0;
      if (t == 'S') L.Italic = (int(std::clamp(v, -1e6, 1e6)) & 3) == 1;
      if (t == 'H' && v > 0) L.Advance = L.GlyphAdvance = kInch / std::clamp(v, 1.0, 1000.0);
    }
    return at;
  }

  // A place from the origin, or from here when the value has a sign.
  static double From(double origin, double here, bool sign, double d) { return (sign ? here : origin) + d; }

  // ESC &l: page length, line spacing, top margin, text length, a page eject.
  void PageFormat(uint8_t t, double v, bool any) {
    const double lines = double(L.Spacing);
    switch (t) {
      case 'P':
        if (v >= 1) {
          if (L.PrintHasInk()) L.EndPrint();
          L.SetPageLength(int64_t(std::min(v, 1e5) * lines));
        }
        break;
      case 'D':
        if (v > 0) L.SetSpacing(int64_t(std::lround(kInch / v)));
        break;
      case 'C':
        if (v >= 0) L.SetSpacing(int64_t(std::lround(std::min(v, 1e7) * 30)));
        break;
      case 'E':
        if (v >= 0) {
          L.Top = std::clamp<int64_t>(int64_t(std::min(v, 1e5) * lines), 0,
                                      std::max<int64_t>(0, L.PageHeight - L.Spacing));
          L.PageEnd = L.PageHeight;
          if (!L.PrintHasInk() || L.Y < L.Top) L.MoveTo(L.X, L.Top);
        }
        break;
      case 'F':
        if (v >= 1) {
          int64_t end = L.Top + int64_t(std::min(v, 1e5) * lines);
          if (end > L.Top) L.PageEnd = std::min(end, L.PageHeight);
        }
        break;
      case 'H':
        if (any && v == 0) L.EndPage();
        break;
    }
  }

  // ESC &a: margins and the cursor in columns, rows, decipoints.
  void Position(uint8_t t, double v, bool sign) {
    const double cols = L.Advance, lines = double(L.Spacing);
    switch (t) {
      case 'L': L.SetLeftMargin(kLeftEdge + std::clamp(v, 0.0, 1e4) * cols); break;
      case 'M': L.SetRightMargin(kLeftEdge + (std::clamp(v, 0.0, 1e4) + 1) * cols); break;
      case 'C': L.MoveTo(From(kLeftEdge, L.X, sign, std::clamp(v, -1e4, 1e4) * cols), L.Y); break;
      case 'R':
        L.MoveTo(L.X, int64_t(From(double(L.Top), double(L.Y), sign, std::clamp(v, -1e5, 1e5) * lines)));
        break;
      case 'H': L.MoveTo(From(kLeftEdge, L.X, sign, std::clamp(v, -1e6, 1e6) * 2), L.Y); break;
      case 'V':
        L.MoveTo(L.X, int64_t(From(double(L.Top), double(L.Y), sign, std::clamp(v, -1e7, 1e7) * 2)));
        break;
    }
  }

  Layout& L;
  const uint8_t* p_;
  size_t n_;
  bool detect_;
  int termination_ = 0;
};

}  // namespace

CommandSet DetectCommandSet(const uint8_t* bytes, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (bytes[i] != 27) continue;
    int d = Decides(bytes, count, i);
    if (d != 0) return d > 0 ? CommandSet::Hp : CommandSet::Epson;
  }
  return CommandSet::Epson;
}

namespace {

InterpretResult Run(const uint8_t* bytes, size_t count, CommandSet set, Layout& layout) {
  InterpretResult result;
  const bool detect = set == CommandSet::Detect;
  CommandSet current = detect ? DetectCommandSet(bytes, count) : set;
  result.FirstSet = current;
  for (size_t i = 0; i < count;) {
    layout.Set = current;
    size_t stop = current == CommandSet::Epson ? Epson(layout, bytes, count, detect).Run(i)
                                               : Hp(layout, bytes, count, detect).Run(i);
    if (stop >= count) break;
    // A print in the other command set begins here.
    layout.EndPrint();
    current = current == CommandSet::Epson ? CommandSet::Hp : CommandSet::Epson;
    i = stop;
  }
  layout.EndPrint();
  result.Pages = layout.Pages();
  result.Prints = layout.Prints();
  result.Kinds = layout.Kinds();
  return result;
}

}  // namespace

InterpretResult Interpret(const uint8_t* bytes, size_t count, CommandSet set, PageSink& sink) {
  // First the prints too wide for the paper, then the pages.
  NoPages none;
  const std::vector<Narrowing> asItIs;
  Layout measure(none, true, asItIs);
  Run(bytes, count, set, measure);
  Layout layout(sink, false, measure.Measured());
  return Run(bytes, count, set, layout);
}

}  // namespace platform::vprinter
