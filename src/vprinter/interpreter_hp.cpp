#include "vprinter/readers.h"

#include <algorithm>
#include <cmath>

namespace vprinter::internal {
namespace {

// Whether ESC c and the group letter are those of a sequence the reader's
// printing sends.
constexpr bool GroupOf(uint8_t c, uint8_t group, PrinterCode code) {
  return c == CommandByte(PrinterLanguage::Hp, code) && group == PclGroup(code);
}

// Where an Epson print begins: its reset, or the page length the reader's
// printing opens a print with.
constexpr uint8_t kEpsonPageLength = CommandByte(PrinterLanguage::Epson, PrinterCode::PageLength);

// The HP PCL reader.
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
        if (detect_ && i + 1 < n_ && (p_[i + 1] == '@' || p_[i + 1] == kEpsonPageLength)) return i;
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
    if (GroupOf(c, group, PrinterCode::PageLength)) {  // the page format
      PageFormat(t, v, any);
    } else if (c == '&' && group == 'k') {
      if (t == 'H' && v >= 0) L.Advance = L.GlyphAdvance = std::min(v, 120.0) * 12;
      if (t == 'S') {
        double pitch = v == 2 ? 16.67 : v == 4 ? 12 : 10;
        L.Advance = L.GlyphAdvance = kInch / pitch;
      }
      if (t == 'G' && v >= 0 && v <= 3) termination_ = int(v);
    } else if (GroupOf(c, group, PrinterCode::UnderlineOn)) {
      if (t == PclLetter(PrinterCode::UnderlineOn)) L.Underline = true;
      if (t == PclLetter(PrinterCode::UnderlineOff)) L.Underline = false;
    } else if (c == '&' && group == 'a') {
      Position(t, v, sign);
    } else if (c == '&' && group == 's' && t == 'C') {
      L.Wrap = v == 0;
    } else if (c == '*' && group == 'p') {
      if (t == 'X') L.MoveTo(From(kLeftEdge, L.X, sign, std::clamp(v, -1e6, 1e6) * 4.8), L.Y);
      if (t == 'Y')
        L.MoveTo(L.X, int64_t(From(double(L.Top), double(L.Y), sign, std::clamp(v, -1e7, 1e7) * 4.8)));
    } else if (GroupOf(c, group, PrinterCode::BoldOn)) {  // the font: weight, slant, pitch
      if (t == PclLetter(PrinterCode::BoldOn)) L.Bold = v > 0;
      if (t == PclLetter(PrinterCode::ItalicOn)) L.Italic = (int(std::clamp(v, -1e6, 1e6)) & 3) == 1;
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
      case PclLetter(PrinterCode::PageLength):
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

size_t ReadHp(Layout& layout, const uint8_t* p, size_t n, bool detect, size_t i) {
  return Hp(layout, p, n, detect).Run(i);
}

}  // namespace vprinter::internal
