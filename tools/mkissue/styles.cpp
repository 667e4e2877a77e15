/*
 * Builds one string that shows menu styles 1 to 50, two rows for each and 80 columns to a row. A
 * style's last digit picks its colours from the table, and its group of ten picks the shading of
 * its bars. Each row sets its own colours first and ends with a reset, so no colour leaks into the
 * next.
 */
#include "styles.h"

#include <cstdio>

#include "text.h"

namespace mkissue {
namespace {

struct Colours {
  int MenuFg, MenuBg, BarFg, BarBg;
};

// By the style's last digit (0 stands for 10).
constexpr Colours kColours[10] = {
    {15, 1, 0, 3}, {7, 0, 0, 3}, {7, 0, 0, 4}, {15, 4, 0, 3}, {15, 2, 2, 0},
    {2, 0, 0, 7},  {2, 0, 0, 2}, {15, 6, 0, 14}, {15, 9, 15, 0}, {15, 9, 0, 15},
};

// PC colour numbers in ANSI's order.
constexpr int kPcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The leading 0 clears earlier attributes. Colours 8 to 15 use the bright codes: foreground 14
// gives 90 + 3 = 93.
std::string Sgr(int fg, int bg) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "\x1b[0;%d;%dm", (fg < 8 ? 30 : 90) + kPcToAnsi[fg & 7],
                (bg < 8 ? 40 : 100) + kPcToAnsi[bg & 7]);
  return buf;
}

std::string Repeat(uint8_t glyph, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += GlyphUtf8(glyph);
  return out;
}

// The shaded bar beside the headings, left (20) or right (19).
std::string Bar(int style, bool left) {
  if (style <= 10)
    return left ? Repeat(176, 11) + Repeat(177, 5) + Repeat(178, 3) + Repeat(219, 1)
                : Repeat(219, 1) + Repeat(178, 3) + Repeat(177, 5) + Repeat(176, 10);
  uint8_t glyph = style <= 20 ? 176 : style <= 30 ? 177 : style <= 40 ? 178 : 219;
  return Repeat(glyph, left ? 20 : 19);
}

std::string Centred(const std::string& text, int width) {
  // The text must fit: a negative count would become a huge size_t. An odd blank goes to the
  // right, so 12 characters in 41 columns get 14 and 15.
  int left = (width - int(text.size())) / 2;
  return std::string(size_t(left), ' ') + text + std::string(size_t(width - left - int(text.size())), ' ');
}

}  // namespace

std::string MenuStyleSamples() {
  std::string out;
  for (int style = 1; style <= 50; ++style) {
    // Style 10 takes row 9; style 11 starts again at row 0.
    const Colours& c = kColours[style % 10 == 0 ? 9 : style % 10 - 1];
    std::string menu = Sgr(c.MenuFg, c.MenuBg), bar = Sgr(c.BarFg, c.BarBg);
    std::string label = "@menustyle " + std::to_string(style);
    out += menu + Bar(style, true) + Sgr(14, c.MenuBg) + Centred(label, 41) + menu + Bar(style, false) + "\x1b[0m\n";
    out += menu + Centred("Section name", 40) + bar + Centred("Selected section", 40) + "\x1b[0m\n";
  }
  return out;
}

}  // namespace mkissue
