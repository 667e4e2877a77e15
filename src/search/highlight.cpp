#include "search/highlight.h"

#include <cstring>

#include "document/decoder.h"
#include "document/image.h"

namespace search {

namespace {

struct Walker {
  const uint8_t* chunk;
  uint8_t* columns;
  int text = 0;  // index of the next text character

  uint8_t At(uint16_t p) const {
    uint16_t offset = uint16_t(p - 1);
    return offset < document::kChunkSize ? chunk[offset] : 13;
  }
  // count text characters shown from column x on (none beyond 80).
  void Show(int count, int x) {
    for (int j = 0; j < count; ++j, ++text)
      if (text < 256 && x + j >= 1 && x + j <= 80) columns[text] = uint8_t(x + j);
  }
  void Hide(int count) { text += count; }
};

// The text characters and the display width of the plain item at p.
void PlainItem(uint8_t b, bool expand, int& chars, int& width) {
  if (b == 9) {
    chars = width = 8;
  } else if (expand && b >= 127 && b <= 254) {
    uint8_t len = document::Phrases().Entries[b - 127].Length;
    chars = width = len > 6 ? 6 : len;
  } else if (document::IsEmphasisCode(b)) {
    chars = width = 0;
  } else if (b == 126) {
    chars = 1, width = 0;
  } else {
    chars = width = 1;
  }
}

}  // namespace

void MatchColumns(uint16_t line, uint8_t offset, uint8_t columns[256]) {
  std::memset(columns, 0, 256);
  const document::DocumentHeader& h = document::Header();
  if (line == 0 || line > h.LineCount()) return;
  document::SelectChunk(line);
  Walker w{document::CurrentChunk(), columns};
  document::DecoderState& d = *document::Decoder;
  const int margin = h.LeftMargin;

  uint16_t p = uint16_t(h.LineIndex[line] + 1);
  bool literal = h.PhraseCoding != 0 && w.At(p) == 1;
  if (literal) ++p;
  const bool expand = h.PhraseCoding != 0 && !literal;
  document::ClassifyLine(p);
  const bool picture = d.PictureLine;

  int width;  // display columns so far
  if (picture) {
    ++p;
    width = 0;
  } else {
    if (w.At(p) == '-' && w.At(p + 1) == 'C' && w.At(p + 2) == '-') {
      p = uint16_t(p + 3);
      w.Hide(3);
    } else if (w.At(p) == '[' && w.At(p + 1) == 'X') {
      p = uint16_t(p + 2);
      w.Hide(2);
      // Up to and including the first "]": hidden, but its characters are
      // in the text.
      while (w.At(p) != 13) {
        uint8_t b = w.At(p++);
        int chars, unused;
        PlainItem(b, expand, chars, unused);
        w.Hide(chars);
        if (b == ']') break;
      }
    }
    width = margin;
  }

  int x;
  if (offset == 0) {
    x = picture ? 1 : margin + 1;
  } else {
    // Items left of the window; the one that crosses the edge shows its
    // part right of it: a run's copies, a tab's blanks, nothing of a phrase
    // or a character.
    int lastChars = 0, lastWidth = 0;
    uint8_t lastByte = 0;
    uint16_t q = p;
    while (w.At(q) != 13 && width <= offset) {
      if (picture) {
        document::ReadRun(q);
        lastChars = lastWidth = d.RunCount;
        if (d.RunBytes == 0) break;
      } else {
        lastByte = w.At(q++);
        PlainItem(lastByte, expand, lastChars, lastWidth);
      }
      width += lastWidth;
      if (width <= offset) w.Hide(lastChars);
    }
    if (width <= offset) return;  // the whole line lies left of the window
    p = q;
    x = width - offset + 1;
    int before = lastChars - (x - 1);  // characters of the crossing item left of the edge
    if (picture || lastByte == 9) {
      w.Hide(before);
      w.Show(x - 1, 1);
    } else {
      w.Hide(lastChars);
    }
  }

  // The items inside the window, as they are drawn.
  while (w.At(p) != 13) {
    if (picture) {
      document::ReadRun(p);
      if (d.RunBytes == 0) break;
      w.Show(d.RunCount, x);
      x += d.RunCount;
      continue;
    }
    uint8_t b = w.At(p);
    int chars, itemWidth;
    PlainItem(b, expand, chars, itemWidth);
    if (b == 9) {
      w.Show(8, x);
      x += 8;
    } else if (chars > 0 && itemWidth == chars && expand && b >= 127 && b <= 254) {
      if (x + chars - 1 <= 80) {
        w.Show(chars, x);
        x += chars;
      } else {
        w.Hide(chars);
      }
    } else if (itemWidth == 0) {
      w.Hide(chars);  // emphasis code (no character) or page mark
      if (b == 126 && x > 80) {
        ++p;
        break;
      }
    } else if (x <= 80) {
      w.Show(1, x);
      ++x;
    } else {
      ++p;
      break;
    }
    ++p;
  }
  // Column 80 holds the continuation mark and column 1 the scroll mark.
  if (!picture && x > 80 && w.At(p) != 13)
    for (int t = 0; t < 256; ++t)
      if (columns[t] == 80) columns[t] = 0;
  if (offset > 0)
    for (int t = 0; t < 256; ++t)
      if (columns[t] == 1) columns[t] = 0;
}

}  // namespace search
