/*
 * Turns rows of cells into the finished lines of a framed table. Column widths are measured from
 * the widest cells and narrowed to the room the style leaves; wrapping, rules and padding then all
 * work from that one list, which is why the bars line up. Each line carries a row's source line: a
 * rule takes that of the row above it, the top rule that of the first row.
 */
#include "table.h"

#include <algorithm>
#include <cstdint>

#include "wrap.h"

namespace mkissue {
namespace {

// The frame's characters: left, middle, right and line for each kind of rule.
struct Rule {
  char Left, Cross, Right, Line;
};
struct Frame {
  Rule Top, Header, Between, Bottom;
  char Bar;
};
constexpr Frame kBox = {{'\xDA', '\xC2', '\xBF', '\xC4'},
                        {'\xC6', '\xD8', '\xB5', '\xCD'},
                        {'\xC3', '\xC5', '\xB4', '\xC4'},
                        {'\xC0', '\xC1', '\xD9', '\xC4'},
                        '\xB3'};
constexpr Frame kAscii = {{'+', '+', '+', '-'}, {'+', '+', '+', '='}, {'+', '+', '+', '-'}, {'+', '+', '+', '-'}, '|'};

// Columns within the room: the widest are narrowed first, to a common
// width that lets all fit.
std::vector<int> FitWidths(std::vector<int> widths, int room) {
  int sum = 0;
  for (int w : widths) sum += w;
  if (sum <= room) return widths;
  int cap = *std::max_element(widths.begin(), widths.end());
  auto total = [&](int c) {
    int t = 0;
    for (int w : widths) t += std::min(w, c);
    return t;
  };
  while (cap > 1 && total(cap) > room) --cap;
  // What the common width leaves over goes out one column each, from the left. It is less than the
  // number of narrowed columns, since a cap one higher did not fit. Widths 20, 20, 5 in a room of
  // 30: cap 12 totals 29, spare is 1, and the result is 13, 12, 5.
  int spare = room - total(cap);
  for (int& w : widths) {
    if (w <= cap) continue;
    w = cap + (spare > 0 ? 1 : 0);
    if (spare > 0) --spare;
  }
  return widths;
}

// A cell's rows of at most width columns: wrapped at blanks, and a word
// still too wide broken where the column ends.
std::vector<std::string> CellRows(const std::string& text, int width) {
  std::vector<std::string> rows;
  for (WrappedRow& row : WrapLine(text, width)) {
    std::string rest = std::move(row.Text);
    while (ScreenWidth(rest) > width) {
      size_t k = 0;
      // The cut is counted in screen width, not bytes, so a code of no width after the last column
      // that fits stays on this row.
      for (int used = 0; k < rest.size(); ++k) {
        used += ScreenWidth(std::string_view(rest).substr(k, 1));
        if (used > width) break;
      }
      rows.push_back(rest.substr(0, k));
      rest.erase(0, k);
    }
    rows.push_back(std::move(rest));
  }
  return rows;
}

std::string RuleLine(const Rule& r, const std::vector<int>& widths) {
  std::string s(1, r.Left);
  for (size_t j = 0; j < widths.size(); ++j) {
    // Two more than the width, for the blanks a text line puts on either side of the cell.
    s += std::string(size_t(widths[j]) + 2, r.Line);
    s += j + 1 < widths.size() ? r.Cross : r.Right;
  }
  return s;
}

}  // namespace

std::vector<TableLine> LayTable(const std::vector<TableRow>& rows, const TableStyle& style, std::string& error) {
  const Frame& f = style.Ascii ? kAscii : kBox;
  size_t columns = 0;
  for (const TableRow& r : rows) columns = std::max(columns, r.Cells.size());
  std::vector<int> widths(columns, 1);
  for (const TableRow& r : rows)
    for (size_t j = 0; j < r.Cells.size(); ++j) widths[j] = std::max(widths[j], ScreenWidth(r.Cells[j]));
  // A column costs a bar and two blanks, and one more bar closes the line: three columns in 72
  // leave 62 for text.
  const int room = style.Width - 3 * int(columns) - 1;
  if (room < int(columns)) {
    error = "a table of " + std::to_string(columns) + " columns needs at least " + std::to_string(4 * columns + 1) +
            " columns of the screen; it has " + std::to_string(style.Width);
    return {};
  }
  widths = FitWidths(widths, room);

  std::vector<std::vector<std::vector<std::string>>> cells;  // row, column, the cell's rows
  bool wrapped = false;
  for (const TableRow& r : rows) {
    cells.emplace_back();
    for (size_t j = 0; j < columns; ++j) {
      // A row with fewer cells than the widest is filled up with empty ones, so the drawing loop
      // can index every column.
      cells.back().push_back(CellRows(j < r.Cells.size() ? r.Cells[j] : std::string(), widths[j]));
      wrapped |= cells.back().back().size() > 1;
    }
  }
  std::vector<TableLine> out;
  const int first = rows.empty() ? 0 : rows.front().SourceLine;
  out.push_back({RuleLine(f.Top, widths), first});
  for (size_t i = 0; i < rows.size(); ++i) {
    size_t height = 1;
    for (auto& c : cells[i]) height = std::max(height, c.size());
    for (size_t k = 0; k < height; ++k) {
      std::string s(1, f.Bar);
      for (size_t j = 0; j < columns; ++j) {
        const std::string text = k < cells[i][j].size() ? cells[i][j][k] : std::string();
        // Needs text no wider than its column, which CellRows sees to: a negative difference would
        // become a huge size_t.
        s += ' ' + text + std::string(size_t(widths[j] - ScreenWidth(text)), ' ') + ' ' + f.Bar;
      }
      out.push_back({s, rows[i].SourceLine});
    }
    if (i + 1 == rows.size()) break;
    // The header's rule is drawn whether or not a cell wrapped; a table of one row has left the
    // loop before it.
    if (i == 0 && style.Header) out.push_back({RuleLine(f.Header, widths), rows[i].SourceLine});
    else if (wrapped) out.push_back({RuleLine(f.Between, widths), rows[i].SourceLine});
  }
  out.push_back({RuleLine(f.Bottom, widths), rows.empty() ? first : rows.back().SourceLine});
  return out;
}

}  // namespace mkissue
