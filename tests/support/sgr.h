// The colours and renditions tmux's `capture-pane -e` reports, read back
// from its SGR sequences.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

struct Pen {
  int Fg = -1, Bg = -1;  // -1: the terminal's default
  bool Bold = false, Blink = false, Reverse = false, Underline = false;
};

// Applies one SGR sequence, given as the text between "ESC [" and "m".
inline void ApplySgr(const std::string& body, Pen& pen) {
  std::vector<int> p;
  for (size_t at = 0;;) {
    size_t semi = body.find(';', at);
    std::string num = body.substr(at, semi == std::string::npos ? std::string::npos : semi - at);
    p.push_back(num.empty() ? 0 : std::stoi(num));
    if (semi == std::string::npos) break;
    at = semi + 1;
  }
  for (size_t k = 0; k < p.size(); ++k) {
    int v = p[k];
    if (v == 0) pen = Pen();
    else if (v == 1) pen.Bold = true;
    else if (v == 4) pen.Underline = true;
    else if (v == 5) pen.Blink = true;
    else if (v == 7) pen.Reverse = true;
    else if (v == 22) pen.Bold = false;
    else if (v == 24) pen.Underline = false;
    else if (v == 25) pen.Blink = false;
    else if (v == 27) pen.Reverse = false;
    else if (v >= 30 && v <= 37) pen.Fg = v - 30;
    else if (v >= 90 && v <= 97) pen.Fg = v - 90 + 8;
    else if (v == 39) pen.Fg = -1;
    else if (v >= 40 && v <= 47) pen.Bg = v - 40;
    else if (v >= 100 && v <= 107) pen.Bg = v - 100 + 8;
    else if (v == 49) pen.Bg = -1;
    else if ((v == 38 || v == 48) && k + 2 < p.size() && p[k + 1] == 5) {
      (v == 38 ? pen.Fg : pen.Bg) = p[k + 2];
      k += 2;
    }
  }
}

// A cell of a captured row: its glyph (UTF-8) and the pen it was drawn in.
struct Cell : Pen {
  std::string Glyph;
};

// One row of `capture-pane -e` as cells.  tmux gives a change of pen once,
// so pen carries over from the row before and is left as the row ends.
inline std::vector<Cell> CellsOfRow(const std::string& line, Pen& pen) {
  std::vector<Cell> cells;
  for (size_t i = 0; i < line.size();) {
    if (line[i] == '\x1b' && i + 1 < line.size() && line[i + 1] == '[') {
      size_t end = line.find_first_of("ABCDEFGHJKmsu", i + 2);
      if (end == std::string::npos) break;
      if (line[end] == 'm') ApplySgr(line.substr(i + 2, end - i - 2), pen);
      i = end + 1;
      continue;
    }
    unsigned char c = static_cast<unsigned char>(line[i]);
    size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    Cell cell;
    static_cast<Pen&>(cell) = pen;
    cell.Glyph = line.substr(i, len);
    cells.push_back(cell);
    i += len;
  }
  return cells;
}

}  // namespace testsupport
