// Tables: their rows and cells as the source gives them, laid out once
// the margin is known.
#include <algorithm>
#include <map>

#include "source_parser.h"
#include "text.h"

namespace mkissue::parsing {

// A row of a table: cells separated by "|" ("\\|" for one in a cell), with
// or without a "|" at either end; a row of dashes under the first row makes
// it the header.
void Parser::TableRowLine(std::string_view body, int firstColumn) {
  Chars c = Decode(body, firstColumn);
  size_t a = 0, b = c.Cp.size();
  while (a < b && (c.Cp[a] == ' ' || c.Cp[a] == '\t')) ++a;
  while (b > a && (c.Cp[b - 1] == ' ' || c.Cp[b - 1] == '\t')) --b;
  if (a == b) return;  // an empty line between rows
  if (c.Cp[a] == '|') ++a;
  // A closing "|" after a backslash belongs to the last cell and stays.
  if (b > a && c.Cp[b - 1] == '|' && !(b >= 2 && c.Cp[b - 2] == '\\')) --b;
  std::vector<std::pair<size_t, size_t>> spans;  // each cell's code points
  size_t start = a;
  // Runs to b itself, so that the end closes the last cell: "a|b" gives the spans 0 to 1 and 2 to
  // 3, and a lone "|" gives one empty cell. An escaped bar is only stepped over here; CellText
  // drops its backslash.
  for (size_t i = a; i <= b; ++i) {
    if (i < b && c.Cp[i] == '\\' && i + 1 < b && c.Cp[i + 1] == '|') {
      ++i;
      continue;
    }
    if (i == b || c.Cp[i] == '|') spans.push_back({start, i}), start = i + 1;
  }
  bool rule = true;
  for (size_t i = a; i < b; ++i) rule &= c.Cp[i] == '-' || c.Cp[i] == '|' || c.Cp[i] == ':' || c.Cp[i] == ' ';
  // The outer bars no longer count: "|---|" leaves three characters and is a rule, "|--|" leaves
  // two and is a row.
  if (rule && b - a >= 3) {
    if (table_.Rows.size() != 1 || table_.Style.Header) {
      Error(c.Column(a), "a rule of dashes belongs right under the table's first row, which it makes the header");
      table_.Faulty = true;
    }
    table_.Style.Header = true;
    return;
  }
  // The first row sets the number of cells. A longer row is refused, and a shorter one is filled
  // up with empty cells by the resize below.
  size_t columns = table_.Rows.empty() ? spans.size() : table_.Rows.front().Cells.size();
  if (spans.size() > columns) {
    size_t at = spans[columns].first;
    while (at + 1 < spans[columns].second && c.Cp[at] == ' ') ++at;
    Error(c.Column(at), "this row has " + std::to_string(spans.size()) + " cells; the table has " +
                                              std::to_string(columns) + ", as its first row (line " +
                                              std::to_string(table_.Rows.front().SourceLine) +
                                              ") has: cell " + std::to_string(columns + 1) + " begins here");
    table_.Faulty = true;
    return;
  }
  TableRow row;
  row.SourceLine = lineNo_;
  for (auto [from, to] : spans) {
    while (from < to && c.Cp[from] == ' ') ++from;
    while (to > from && c.Cp[to - 1] == ' ') --to;
    std::optional<std::string> text = CellText(c, from, to);
    // The row is still stored, with this cell empty, so that reading goes on and later faults are
    // found too; Faulty makes EndTable drop the table.
    if (!text) table_.Faulty = true;
    row.Cells.push_back(text.value_or(""));
  }
  row.Cells.resize(columns);
  table_.Rows.push_back(std::move(row));
}

// A cell's characters, with the emphasis, {{, {xHH} and \| of text lines.
std::optional<std::string> Parser::CellText(const Chars& c, size_t from, size_t to) {
  // These must stay the same bytes that TextMarkup puts for the same words.
  static const std::map<std::string, char> kMarkup = {{"b", 6},  {"/b", 5}, {"i", 16},
                                                      {"/i", 17}, {"u", 3}, {"/u", 4}};
  std::string out;
  bool ok = true;
  for (size_t i = from; i < to; ++i) {
    int32_t cp = c.Cp[i];
    if (cp < 0) {
      Error(c.Column(i), "not UTF-8");
      ok = false;
    } else if (cp == '\\' && i + 1 < to && c.Cp[i + 1] == '|') {
      out += '|';
      ++i;
    } else if (cp == '{' && i + 1 < to && c.Cp[i + 1] == '{') {
      out += '{';
      ++i;
    } else if (cp == '{') {
      // The search stops at the cell's end, so an unclosed "{" takes the rest of the cell and
      // gives one fault. A byte written as {xHH} is not held to ControlMeaning, as a plain
      // character is.
      size_t close = i + 1;
      std::string word;
      while (close < to && c.Cp[close] != '}') AppendUtf8(word, char32_t(c.Cp[close] < 0 ? 0xFFFD : c.Cp[close])), ++close;
      auto m = kMarkup.find(word);
      bool hex = word.size() == 3 && word[0] == 'x' && HexDigit(word[1]) >= 0 && HexDigit(word[2]) >= 0;
      int byte = hex ? HexDigit(word[1]) * 16 + HexDigit(word[2]) : -1;
      if (close < to && m != kMarkup.end()) out += m->second;
      else if (close < to && hex && byte != 13 && byte != 9) out += char(byte);
      else {
        Error(c.Column(i), "a table cell takes {b} {i} {u} and their ends, {{ and {xHH} (not 09 or 0D) as markup");
        ok = false;
      }
      i = close;
    } else if (cp == '\t') {
      out += ' ';
    } else if (cp == '~') {
      Error(c.Column(i), "a \"~\" cannot stand in a table cell: byte 126 is the page mark");
      ok = false;
    } else {
      std::string bytes;
      if (!Character(cp, c.Column(i), bytes)) ok = false;
      else if (bytes.size() == 1 && ControlMeaning(uint8_t(bytes[0]))) {
        Error(c.Column(i), GlyphUtf8(uint8_t(bytes[0])) + " is byte " + std::to_string(uint8_t(bytes[0])) + ", " +
                               ControlMeaning(uint8_t(bytes[0])) + ", and cannot stand as a character in a table cell");
        ok = false;
      } else out += bytes;
    }
  }
  if (!ok) return std::nullopt;
  return out;
}

// The mode ends first, so a faulty or empty table is closed as well. table_ is not cleared here:
// the next table has to start from a fresh one.
void Parser::EndTable() {
  mode_ = PictureMode::None;
  if (table_.Faulty) return;
  if (table_.Rows.empty()) {
    ErrorAt(pictureStart_, 1, "a table needs at least one row");
    return;
  }
  table_.Wrap = wrap_;
  table_.Line = pictureStart_;
  tables_.push_back(std::move(table_));
  int at = lineNo_;
  // An empty line holds the table's place until LayOutTable makes the real ones. It is added under
  // the line of @table, and lineNo_ is put back afterwards.
  lineNo_ = pictureStart_;
  AddLine(Line(), false);
  // Relies on AddLine having just appended this line's entry to extra_. The place counts from 1,
  // as 0 means no table.
  extra_.back().Table = int(tables_.size());
  lineNo_ = at;
}

// A table's lines, in the width the screen leaves beside the margin (or
// @wrap's, when narrower).
void Parser::LayOutTable(size_t index, std::vector<Line>& lines) {
  PendingTable& t = tables_[index];
  const int screen = 80 - issue_.Margin;
  // With a margin of 4 the screen leaves 76: kWrapScreen gives 76, kWrapOff 255, a width of 60
  // stays 60 and one of 300 becomes 255.
  t.Style.Width = t.Wrap == kWrapOff ? 255 : t.Wrap == kWrapScreen ? screen : std::min(t.Wrap, 255);
  std::string error;
  std::vector<TableLine> laid = LayTable(t.Rows, t.Style, error);
  // Reported at the line kept from @table, since lineNo_ does not follow the tables being laid
  // out.
  if (!error.empty()) ErrorAt(t.Line, 1, error);
  for (TableLine& tl : laid) {
    Line line;
    bool high = false;
    // The cast matters where char is signed: byte 0xB3 would be negative and miss the range. One
    // such byte makes the whole line Literal, but only with PhraseCoding on.
    for (char ch : tl.Text) high |= uint8_t(ch) >= 127 && uint8_t(ch) <= 254;
    line.Kind = issue_.PhraseCoding && high ? LineKind::Literal : LineKind::Plain;
    line.Text = std::move(tl.Text);
    line.SourceLine = tl.SourceLine;
    lines.push_back(std::move(line));
  }
}

}  // namespace mkissue::parsing
