/*
 * Measures text lines that carry one-byte emphasis codes and splits the wide ones. WrapLine first
 * asks ScreenWidth whether a split is needed, then scans once per row: it counts columns,
 * remembers the last blank where a break may fall, and cuts there. EmphasisStyle numbers the
 * styles, and those numbers index kOn and kOff, so the three must stay in step. The list of open
 * styles is carried from row to row.
 */
#include "wrap.h"

#include <algorithm>
#include <cstdint>

namespace mkissue {
namespace {

int ByteWidth(uint8_t b) {
  switch (b) {
    case 9: return 8;
    case 3: case 4: case 5: case 6: case 16: case 17: case 126: return 0;
    default: return 1;
  }
}


// Indexed by the result of EmphasisStyle: style 1 is switched on by 16 and off by 17.
constexpr char kOn[3] = {6, 16, 3};
constexpr char kOff[3] = {5, 17, 4};

bool ScreenOnly(std::string_view text) { return text.substr(0, 3) == "-C-"; }

}  // namespace

// For -1 the flag is left untouched, so a caller must test the result before reading it.
int EmphasisStyle(uint8_t b, bool& on) {
  switch (b) {
    case 6: on = true; return 0;
    case 5: on = false; return 0;
    case 16: on = true; return 1;
    case 17: on = false; return 1;
    case 3: on = true; return 2;
    case 4: on = false; return 2;
    default: return -1;
  }
}

int ScreenWidth(std::string_view text) {
  if (ScreenOnly(text)) text.remove_prefix(3);
  int w = 0;
  for (char c : text) w += ByteWidth(uint8_t(c));
  return w;
}

std::vector<WrappedRow> WrapLine(const std::string& text, int width) {
  std::vector<WrappedRow> rows;
  if (width < 1 || ScreenWidth(text) <= width) {
    rows.push_back({text, 0});
    return rows;
  }
  const std::string prefix = ScreenOnly(text) ? "-C-" : "";
  const size_t bodyStart = prefix.size();
  size_t indentEnd = bodyStart;
  int indentWidth = 0;
  while (indentEnd < text.size() && (text[indentEnd] == ' ' || text[indentEnd] == '\t'))
    indentWidth += ByteWidth(uint8_t(text[indentEnd++]));
  // An indentation of half the row or more would leave too little room.
  const std::string indent = indentWidth * 2 < width ? text.substr(bodyStart, indentEnd - bodyStart) : "";
  // At width 40 an indentation of 19 columns is repeated on later rows; one of 20 is dropped
  // there, though the first row keeps it.
  const int contWidth = indentWidth * 2 < width ? indentWidth : 0;

  std::vector<int> open;  // styles on, in the order they were switched on
  // Works on a copy of the styles. Switching on a style already on, or off one not on, changes
  // nothing.
  auto openAfter = [&](std::vector<int> styles, size_t from, size_t to) {
    for (size_t k = from; k < to; ++k) {
      bool on;
      int style = EmphasisStyle(uint8_t(text[k]), on);
      if (style < 0) continue;
      auto it = std::find(styles.begin(), styles.end(), style);
      if (on && it == styles.end()) styles.push_back(style);
      if (!on && it != styles.end()) styles.erase(it);
    }
    return styles;
  };
  auto rowStart = [&](bool first) {
    std::string row = first ? text.substr(0, bodyStart) : prefix + indent;
    for (int s : open) row += kOn[s];
    return row;
  };
  // A row may not begin with what the reader takes for a picture line
  // (byte 0 or 27) or a program marker ("[X"): no break before one, unless
  // the screen-only mark or an indentation comes first on the row.
  auto breakAllowed = [&](size_t i) {
    if (!prefix.empty() || !indent.empty()) return true;
    while (i < text.size() && text[i] == ' ') ++i;
    return i >= text.size() || (text[i] != 0 && text[i] != 27 && text.compare(i, 2, "[X") != 0);
  };
  size_t pos = bodyStart;
  bool first = true;
  while (true) {
    int used = first ? 0 : contWidth;
    size_t lastBreak = std::string::npos, overflow = std::string::npos;
    for (size_t i = pos; i < text.size(); ++i) {
      uint8_t b = uint8_t(text[i]);
      // The blank itself need not fit: at width 5, "hello world" has used 5 columns when it
      // reaches the blank, so the first row is "hello".
      if (b == ' ' && i >= indentEnd && i > pos && used <= width && breakAllowed(i)) lastBreak = i;
      used += ByteWidth(b);
      if (used > width && overflow == std::string::npos) {
        overflow = i;
        if (lastBreak != std::string::npos) break;
      }
    }
    // A word too wide for any row stands alone on one.
    size_t brk = std::string::npos;
    if (overflow != std::string::npos && lastBreak != std::string::npos) brk = lastBreak;
    else if (overflow != std::string::npos)
      for (brk = text.find(' ', std::max(overflow, indentEnd)); brk != std::string::npos && !breakAllowed(brk);)
        brk = text.find(' ', text.find_first_not_of(' ', brk));
    // Either the rest fits or no allowed blank is left, so the rest goes out without added off
    // codes.
    if (brk == std::string::npos) {
      rows.push_back({rowStart(first) + text.substr(pos), pos});
      return rows;
    }
    size_t end = brk;
    while (end > pos && text[end - 1] == ' ') --end;
    std::vector<int> openAtBreak = openAfter(open, pos, brk);
    std::string row = rowStart(first) + text.substr(pos, end - pos);
    for (auto it = openAtBreak.rbegin(); it != openAtBreak.rend(); ++it) row += kOff[*it];
    rows.push_back({row, pos});
    open = openAtBreak;
    pos = brk;
    while (pos < text.size() && text[pos] == ' ') ++pos;
    first = false;
    // Blanks that end the line give no row of their own.
    if (pos >= text.size()) return rows;
  }
}

}  // namespace mkissue
