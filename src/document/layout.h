// How the text window lays out a stored line: one walk over its items, for
// drawing it and for finding where its text characters are shown.  The walk
// is a template over a sink so that the drawing path makes no indirect
// calls.
//
// A sink has these operations, called in the order of the line's items
// ("chars" counts characters of the line's text without emphasis codes,
// columns run from 1 to 80 and beyond):
//   Hidden(chars)                  characters that take no column here
//   Edge(x, chars, shows)          the item that crosses the window's left
//                                  edge, x being the column after it; shows:
//                                  its part right of the edge is shown (a
//                                  run's copies, a tab's blanks)
//   Start(picture)                 before the items inside the window
//   Run(x, count)                  a picture run (the decoder's RunAttr,
//                                  RunChar, RunCount) from column x
//   Tab(x)                         eight blanks from column x
//   Phrase(x, code, length)        a phrase that fits the window
//   Emphasis(code)                 an emphasis code
//   Char(x, b)                     a character in a column up to 80
#pragma once

#include <cstdint>

#include "document/controls.h"
#include "document/decoder.h"
#include "document/image.h"

namespace document {

struct LineLayout {
  int X;          // the column after the last item shown (1 when none is)
  bool Visible;   // some of the line lies inside the window
  bool Picture;
  bool More;      // a plain line goes on beyond column 80
};

namespace layout {

// A position past the chunk reads as a line end: no image, however damaged,
// makes the walk read outside its chunk.
inline uint8_t ByteAt(const uint8_t* chunk, unsigned p) {
  unsigned offset = p - 1;
  return offset < kChunkSize ? chunk[offset] : kLineEnd;
}

inline int PhraseLength(uint8_t code) {
  const Phrase& phrase = Phrases().Entries[code - kFirstPhraseCode];
  return phrase.Length < kMaxPhraseLength ? phrase.Length : kMaxPhraseLength;
}

inline bool IsPhrase(uint8_t b, bool phrases) {
  return phrases && b >= kFirstPhraseCode && b <= kLastPhraseCode;
}

// The text characters and the screen width of a plain line's item.
inline void PlainItem(uint8_t b, bool phrases, int& chars, int& width) {
  if (b == kTab) {
    chars = width = 8;
  } else if (IsPhrase(b, phrases)) {
    chars = width = PhraseLength(b);
  } else if (IsEmphasisCode(b)) {
    chars = width = 0;
  } else if (b == kPageMark) {
    chars = 1, width = 0;
  } else {
    chars = width = 1;
  }
}

}  // namespace layout

// Walks line (1..LineCount, checked by the caller) as the window scrolled
// by offset columns shows it.
template <class Sink>
LineLayout WalkLine(uint16_t line, int offset, Sink& sink) {
  using layout::ByteAt;
  DecoderState& d = *Decoder;
  const DocumentHeader& h = Header();
  SelectChunk(line);
  const uint8_t* chunk = CurrentChunk();
  unsigned p = unsigned(h.LineIndex[line]) + 1;
  d.LiteralLine = h.PhraseCoding != 0 && ByteAt(chunk, p) == kLiteralMark;
  if (d.LiteralLine) ++p;
  ClassifyLine(uint16_t(p));
  const bool picture = d.PictureLine;
  const bool phrases = h.PhraseCoding != 0 && !d.LiteralLine;
  auto nextRun = [&] {
    uint16_t r = uint16_t(p);
    ReadRun(r);
    p = r;
  };

  int w;  // screen columns of the line so far
  if (picture) {
    ++p;
    w = 0;
  } else {
    // The hidden prefixes: a centring mark, or a program marker up to and
    // including its "]" (its characters are in the text).
    if (ByteAt(chunk, p) == '-' && ByteAt(chunk, p + 1) == 'C' && ByteAt(chunk, p + 2) == '-') {
      p += 3;
      sink.Hidden(3);
    } else if (ByteAt(chunk, p) == '[' && ByteAt(chunk, p + 1) == 'X') {
      p += 2;
      sink.Hidden(2);
      while (ByteAt(chunk, p) != kLineEnd) {
        const uint8_t b = ByteAt(chunk, p++);
        int chars, width;
        layout::PlainItem(b, phrases, chars, width);
        sink.Hidden(chars);
        if (b == ']') break;
      }
    }
    w = h.LeftMargin;
  }

  int x;
  if (offset == 0) {
    x = picture ? 1 : h.LeftMargin + 1;
  } else {
    // Items left of the window; emphasis there has no effect.
    int chars = 0;
    bool shows = false;
    while (ByteAt(chunk, p) != kLineEnd && w <= offset) {
      int width;
      if (picture) {
        nextRun();
        chars = width = d.RunCount;
        shows = true;
      } else {
        const uint8_t b = ByteAt(chunk, p++);
        layout::PlainItem(b, phrases, chars, width);
        shows = b == kTab;
      }
      w += width;
      if (w <= offset) sink.Hidden(chars);
    }
    if (w <= offset) return {1, false, picture, false};
    x = w - offset + 1;
    sink.Edge(x, chars, shows);
  }

  sink.Start(picture);
  for (;;) {
    const uint8_t b = ByteAt(chunk, p);
    if (b == kLineEnd) break;
    if (picture) {
      nextRun();
      sink.Run(x, d.RunCount);
      x += d.RunCount;
      continue;
    }
    if (IsEmphasisCode(b)) {
      sink.Emphasis(b);
    } else if (b == kTab) {
      sink.Tab(x);
      x += 8;
    } else if (layout::IsPhrase(b, phrases)) {
      const int length = layout::PhraseLength(b);
      if (x + length - 1 <= 80) {
        sink.Phrase(x, b, length);
        x += length;
      } else {
        sink.Hidden(length);
      }
    } else if (b == kPageMark) {
      sink.Hidden(1);
      if (x > 80) {
        ++p;
        break;
      }
    } else {
      if (x > 80) {
        ++p;
        break;
      }
      sink.Char(x, b);
      ++x;
    }
    ++p;
  }
  return {x, true, picture, x > 80 && ByteAt(chunk, p) != kLineEnd};
}

}  // namespace document
