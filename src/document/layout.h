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

// Where a walk over a line stands: P is the position of its next item.
struct Walk {
  const uint8_t* Chunk;
  unsigned P;
  int LeftMargin;
  bool Picture;
  bool Phrases;  // codes 127..254 are phrases (a phrase-coded, not literal line)
};

// Makes the chunk of line current and classifies the line (the decoder's
// LiteralLine and PictureLine): the walk stands at its first item.  Inline,
// as the rest of the walk: a call here costs the walk a tenth of its time.
inline Walk BeginLine(uint16_t line) {
  DecoderState& d = *Decoder;
  const DocumentHeader& h = Header();
  SelectChunk(line);
  Walk walk{CurrentChunk(), unsigned(h.LineIndex[line]) + 1, h.LeftMargin, false, false};
  d.LiteralLine = h.PhraseCoding != 0 && ByteAt(walk.Chunk, walk.P) == kLiteralMark;
  if (d.LiteralLine) ++walk.P;
  ClassifyLine(uint16_t(walk.P));
  walk.Picture = d.PictureLine;
  walk.Phrases = h.PhraseCoding != 0 && !d.LiteralLine;
  if (walk.Picture) ++walk.P;  // past the picture mark
  return walk;
}

inline uint8_t Next(const Walk& walk) { return ByteAt(walk.Chunk, walk.P); }

// Reads the picture run at the walk into the decoder's RunAttr, RunChar,
// RunCount.
inline void NextRun(Walk& walk) {
  uint16_t r = uint16_t(walk.P);
  ReadRun(r);
  walk.P = r;
}

// The hidden prefixes of a plain line: a centring mark, or a program marker
// up to and including its "]" (its characters are in the text).
template <class Sink>
void SkipPrefix(Walk& walk, Sink& sink) {
  const uint8_t* chunk = walk.Chunk;
  unsigned& p = walk.P;
  if (ByteAt(chunk, p) == '-' && ByteAt(chunk, p + 1) == 'C' && ByteAt(chunk, p + 2) == '-') {
    p += 3;
    sink.Hidden(3);
  } else if (ByteAt(chunk, p) == '[' && ByteAt(chunk, p + 1) == 'X') {
    p += 2;
    sink.Hidden(2);
    while (ByteAt(chunk, p) != kLineEnd) {
      const uint8_t b = ByteAt(chunk, p++);
      int chars, width;
      PlainItem(b, walk.Phrases, chars, width);
      sink.Hidden(chars);
      if (b == ']') break;
    }
  }
}

// Passes the items left of a window scrolled by offset columns (emphasis
// there has no effect), w being the columns before the walk.  False when the
// line ends before the window; else x is the column after the item that
// crosses the window's edge.
template <class Sink>
bool EnterWindow(Walk& walk, int w, int offset, Sink& sink, int& x) {
  const uint8_t* const chunk = walk.Chunk;
  int chars = 0;
  bool shows = false;
  while (ByteAt(chunk, walk.P) != kLineEnd && w <= offset) {
    int width;
    if (walk.Picture) {
      NextRun(walk);
      chars = width = Decoder->RunCount;
      shows = true;
    } else {
      const uint8_t b = ByteAt(chunk, walk.P++);
      PlainItem(b, walk.Phrases, chars, width);
      shows = b == kTab;
    }
    w += width;
    if (w <= offset) sink.Hidden(chars);
  }
  if (w <= offset) return false;
  x = w - offset + 1;
  sink.Edge(x, chars, shows);
  return true;
}

// The runs of a picture line from column x; returns the column after them.
template <class Sink>
int ShowRuns(Walk& walk, int x, Sink& sink) {
  const DecoderState& d = *Decoder;
  while (Next(walk) != kLineEnd) {
    NextRun(walk);
    sink.Run(x, d.RunCount);
    x += d.RunCount;
  }
  return x;
}

// The items of a plain line from column x, as far as column 80 (a phrase
// that would cross it is hidden); returns the column after them.  The
// position is kept in a local, which stays in a register: the sink's byte
// stores could alias the walk's.
template <class Sink>
int ShowItems(Walk& walk, int x, Sink& sink) {
  const uint8_t* const chunk = walk.Chunk;
  const bool phrases = walk.Phrases;
  unsigned p = walk.P;
  for (;;) {
    const uint8_t b = ByteAt(chunk, p);
    if (b == kLineEnd) break;
    if (IsEmphasisCode(b)) {
      sink.Emphasis(b);
    } else if (b == kTab) {
      sink.Tab(x);
      x += 8;
    } else if (IsPhrase(b, phrases)) {
      const int length = PhraseLength(b);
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
  walk.P = p;
  return x;
}

}  // namespace layout

// Walks line (1..LineCount, checked by the caller) as the window scrolled
// by offset columns shows it.
template <class Sink>
LineLayout WalkLine(uint16_t line, int offset, Sink& sink) {
  layout::Walk walk = layout::BeginLine(line);
  int w = 0;  // screen columns of the line so far
  if (!walk.Picture) {
    layout::SkipPrefix(walk, sink);
    w = walk.LeftMargin;
  }
  int x = w + 1;
  if (offset > 0 && !layout::EnterWindow(walk, w, offset, sink, x)) return {1, false, walk.Picture, false};
  sink.Start(walk.Picture);
  x = walk.Picture ? layout::ShowRuns(walk, x, sink) : layout::ShowItems(walk, x, sink);
  return {x, true, walk.Picture, x > 80 && layout::Next(walk) != kLineEnd};
}

}  // namespace document
