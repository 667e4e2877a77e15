// Breaking a text line that is wider than the screen into rows, as a
// typist would: at the last blank that fits, the indentation kept.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mkissue {

// The style an emphasis code switches (0 bold, 1 italic, 2 underline) and
// whether it switches it on; -1 for any other byte.
int EmphasisStyle(uint8_t b, bool& on);

// The columns a text line's bytes take on the screen: a tab eight, an
// emphasis code and the page mark none, any other byte one.  A leading
// "-C-" is not shown and takes none.
int ScreenWidth(std::string_view text);

struct WrappedRow {
  std::string Text;
  size_t From = 0;  // offset in the line where the row's own words begin
};

// The rows of text at most width columns wide each (a word wider than that
// stands alone on a row).  Emphasis on at a break is switched off at the
// row's end and on again at the next row's start; a screen-only line's
// rows are all screen-only.  A line that fits is one row, unchanged.
std::vector<WrappedRow> WrapLine(const std::string& text, int width);

}  // namespace mkissue
