// Tables: rows of cells laid out in the widths of their columns and drawn
// with box-drawing characters (or + - | in ASCII).
#pragma once

#include <string>
#include <vector>

namespace mkissue {

struct TableRow {
  std::vector<std::string> Cells;  // code page 437 text, emphasis codes allowed
  int SourceLine = 0;
};

struct TableLine {
  std::string Text;
  int SourceLine = 0;
};

struct TableStyle {
  bool Ascii = false;   // + - | = instead of box-drawing characters
  bool Header = false;  // the first row is a header, under a double rule
  int Width = 72;       // the columns the table may take
};

// The lines of the table; empty with error set when even one column each
// does not fit.  Cells wider than their column are wrapped at blanks (a
// word wider than the column is broken), and then every row is ruled off.
std::vector<TableLine> LayTable(const std::vector<TableRow>& rows, const TableStyle& style, std::string& error);

}  // namespace mkissue
