// Wrapping: text lines wider than the screen broken into rows, each held
// to a stored line's limit; and the warnings for what the reader will cut.
#include <algorithm>

#include "source_parser.h"
#include "wrap.h"

namespace mkissue::parsing {

void Parser::WrapLines() {
  const int screen = 80 - issue_.Margin;
  std::vector<Line> lines;
  std::vector<int> newIndex(issue_.Lines.size() + 1);
  lines.reserve(issue_.Lines.size());
  for (size_t n = 0; n < issue_.Lines.size(); ++n) {
    Line& line = issue_.Lines[n];
    const LineExtra& extra = extra_[n];
    newIndex[n] = int(lines.size());
    if (extra.Table) {
      LayOutTable(size_t(extra.Table - 1), lines);
      continue;
    }
    bool text = line.Kind == LineKind::Plain || line.Kind == LineKind::Literal;
    lineNo_ = line.SourceLine;
    const int width = extra.Wrap == kWrapScreen ? screen : extra.Wrap == kWrapOff ? 255 : extra.Wrap;
    const int columns = text ? ScreenWidth(line.Text) : 0;
    if (!text || extra.ForceLiteral || line.Text.compare(0, 2, "[X") == 0 || HasDrawing(line.Text) ||
        (columns <= screen && columns <= width)) {
      if (text) TooLong(line, extra.Columns, {line.Text, 0});
      lines.push_back(std::move(line));
      continue;
    }
    std::vector<WrappedRow> rows =
        extra.Wrap == kWrapOff ? std::vector<WrappedRow>{{line.Text, 0}} : WrapLine(line.Text, width);
    if (rows.size() > 1) ++out_.WrappedLines;
    for (WrappedRow& row : rows) {
      if (TooLong(line, extra.Columns, row)) continue;
      if (ScreenWidth(row.Text) > screen) WarnCut(line, extra.Columns, row, screen, extra.Wrap == kWrapOff);
      Line piece;
      piece.Text = std::move(row.Text);
      bool high = false;
      for (char ch : piece.Text) high |= uint8_t(ch) >= 127 && uint8_t(ch) <= 254;
      // Literal as the row would be as a line of its own, so that its
      // unpacked source builds the same bytes.
      piece.Kind = issue_.PhraseCoding && (high || piece.Text[0] == 1) ? LineKind::Literal : LineKind::Plain;
      piece.SourceLine = line.SourceLine;
      lines.push_back(std::move(piece));
    }
  }
  newIndex[issue_.Lines.size()] = int(lines.size());
  for (Section& section : issue_.Sections) section.FirstLine = newIndex[size_t(section.FirstLine - 1)] + 1;
  issue_.Lines = std::move(lines);
}

// The limit of a stored line, held to each row of a wrapped one: true, with
// the fault reported, when the row passes it.
bool Parser::TooLong(const Line& line, const std::vector<int>& columns, const WrappedRow& row) {
  int n = DecodedLength(row.Text);
  if (n <= 255) return false;
  int decoded = 0;
  size_t k = row.From;
  while (k + 1 < line.Text.size() && (decoded += line.Text[k] == '\t' ? 8 : 1) <= 255) ++k;
  Error(k < columns.size() ? columns[k] : 1,
        std::string(row.From || row.Text.size() != line.Text.size() ? "a row of this line" : "line") +
            " decodes to " + std::to_string(n) + " characters; at most 255 (the 256th comes from this column)");
  return true;
}

// A row wider than the screen, at the column where it passes the edge.
void Parser::WarnCut(const Line& line, const std::vector<int>& columns, const WrappedRow& row, int screen,
                     bool wrapOff) {
  ++out_.CutLines;
  int used = 0;
  size_t k = row.From;
  if (k == 0 && line.Text.compare(0, 3, "-C-") == 0) k = 3;
  for (; k < line.Text.size(); ++k) {
    uint8_t b = uint8_t(line.Text[k]);
    used += b == 9 ? 8 : (b == 3 || b == 4 || b == 5 || b == 6 || b == 16 || b == 17 || b == 126) ? 0 : 1;
    if (used > screen) break;
  }
  Warn(k < columns.size() ? columns[k] : 1,
       "the line is " + std::to_string(ScreenWidth(row.Text)) + " columns wide; the screen shows " +
           std::to_string(screen) + " beside the margin and cuts it here" +
           (wrapOff ? " (@wrap off)" : " (no blank to wrap it at)"));
}

// The reader pads every section name to the longest one; the menu cuts
// them to 22 when it needs three columns, two columns leave 38 inside the
// frame, and the title row shows "§-" and the name centred in columns
// 23-64, over the end of a long title.
void Parser::WarnWhereNamesAreCut() {
  const int count = int(issue_.Sections.size());
  auto trimmed = [](const std::string& s) { return int(s.find_last_not_of(' ') + 1); };
  auto menuRoom = [&] { return count >= 33 ? 22 : count >= 17 ? 38 : 40; };
  const int title = trimmed(issue_.Title);
  // The widest name whose "§-" and name start after the title's last character.
  int titleRoom = 40;
  while (titleRoom > 0 && 23 + (titleRoom + 2 >= 42 ? 0 : (40 - titleRoom) / 2) <= title) --titleRoom;
  for (const Section& s : issue_.Sections) {
    const int length = trimmed(s.Name);
    const int shown = std::min(length, count >= 33 ? 22 : 40);
    lineNo_ = s.SourceLine;
    if (length > menuRoom()) {
      std::string n = std::to_string(length);
      if (count >= 33)
        Warn(s.SourceColumn, "the section name has " + n + " characters; the menu of " + std::to_string(count) +
                                 " sections in three columns cuts it to 22, on the title row too");
      else
        Warn(s.SourceColumn, "the section name has " + n + " characters; the menu of " + std::to_string(count) +
                                 " sections in two columns has room for 38 inside its frame, and a longer name "
                                 "is drawn over the frame");
    }
    if (shown > titleRoom)
      Warn(s.SourceColumn, "the section name has " + std::to_string(shown) + " characters" +
                               (shown < length ? " as the menu leaves it" : "") + "; beside the title of " +
                               std::to_string(title) + " characters the title row has room for " +
                               std::to_string(titleRoom) + ", and a longer name is written over the end of the title");
  }
}

}  // namespace mkissue::parsing
