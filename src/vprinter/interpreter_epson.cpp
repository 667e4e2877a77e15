#include "vprinter/readers.h"

#include <algorithm>
#include <cmath>

namespace vprinter::internal {
namespace {

// The commands the reader's printing sends, from the sequences it sends.
constexpr uint8_t Sent(PrinterCode code) { return CommandByte(PrinterLanguage::Epson, code); }
constexpr uint8_t kBoldOn = Sent(PrinterCode::BoldOn), kBoldOff = Sent(PrinterCode::BoldOff);
constexpr uint8_t kItalicOn = Sent(PrinterCode::ItalicOn), kItalicOff = Sent(PrinterCode::ItalicOff);
constexpr uint8_t kUnderline = Sent(PrinterCode::UnderlineOn);
constexpr uint8_t kPageLength = Sent(PrinterCode::PageLength);
static_assert(Sent(PrinterCode::UnderlineOff) == kUnderline, "one command, its value says on or off");

// The Epson ESC/P reader.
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
      case kBoldOn: case kBoldOff: case 'G': case 'H': case kItalicOn: case kItalicOff: case kUnderline:
      case 'W': case '!': case 'P': case 'M': case 'g': case 15: case 14:
        return Style(c, a);
      case kPageLength: case '0': case '1': case '2': case '3': case 'A': case '+': case 'J': case 'j':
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
      case kBoldOn: emphasized_ = true; break;
      case kBoldOff: emphasized_ = false; break;
      case 'G': doubleStrike_ = true; break;
      case 'H': doubleStrike_ = false; break;
      case kItalicOn: italic_ = true; break;
      case kItalicOff: italic_ = false; break;
      case kUnderline:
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
      case kPageLength:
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

}  // namespace

size_t ReadEpson(Layout& layout, const uint8_t* p, size_t n, bool detect, size_t i) {
  return Epson(layout, p, n, detect).Run(i);
}

}  // namespace vprinter::internal
