#include "search/highlight.h"

#include <cstring>

#include "document/image.h"
#include "document/layout.h"

namespace search {

namespace {

// Records the column of each text character shown.
struct ColumnSink {
  uint8_t* columns;
  int text = 0;  // index of the next text character

  // count text characters shown from column x on (none beyond 80).
  void Show(int count, int x) {
    for (int j = 0; j < count; ++j, ++text)
      if (text < 256 && x + j >= 1 && x + j <= 80) columns[text] = uint8_t(x + j);
  }
  void Hidden(int count) { text += count; }
  void Edge(int x, int chars, bool shows) {
    if (shows) {
      Hidden(chars - (x - 1));
      Show(x - 1, 1);
    } else {
      Hidden(chars);
    }
  }
  void Start(bool) {}
  void Run(int x, int count) { Show(count, x); }
  void Tab(int x) { Show(8, x); }
  void Phrase(int x, uint8_t, int length) { Show(length, x); }
  void Emphasis(uint8_t) {}
  void Char(int x, uint8_t) { Show(1, x); }
};

}  // namespace

void MatchColumns(uint16_t line, uint8_t offset, uint8_t columns[256]) {
  std::memset(columns, 0, 256);
  const document::DocumentHeader& h = document::Header();
  if (line == 0 || line > h.LineCount()) return;
  ColumnSink sink{columns};
  const document::LineLayout laid = document::WalkLine(line, offset, sink);
  if (!laid.Visible) return;
  // Column 80 holds the continuation mark and column 1 the scroll mark.
  if (laid.More)
    for (int t = 0; t < 256; ++t)
      if (columns[t] == 80) columns[t] = 0;
  if (offset > 0)
    for (int t = 0; t < 256; ++t)
      if (columns[t] == 1) columns[t] = 0;
}

}  // namespace search
