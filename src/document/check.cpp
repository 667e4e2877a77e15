// The checks an image from outside must pass before the reader shows it.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "document/controls.h"
#include "document/image.h"

namespace document {
namespace {

struct Fault {
  char* Message;
  size_t Size;

  bool operator()(const char* format, ...) const __attribute__((format(printf, 2, 3))) {
    if (Size > 0) {
      va_list args;
      va_start(args, format);
      std::vsnprintf(Message, Size, format, args);
      va_end(args);
    }
    return false;
  }
};

// One run field within [q, end13); false when the line's end comes first.
bool SkipField(const uint8_t*& q, const uint8_t* end13) {
  if (q >= end13) return false;
  if (q[0] == 0 && q + 1 < end13 && q[1] == 0) {
    if (q + 2 >= end13) return false;
    q += 3;
  } else {
    q += 1;
  }
  return true;
}

uint8_t FieldValue(const uint8_t* q) {
  if (q[0] != 0 || q[1] != 0) return q[0];
  switch (q[2]) {
    case '1': return 9;
    case '2': return 10;
    case '3': return 13;
    case '4': return 26;
    case '5': return 27;
    default: return 0;
  }
}

// Checks one picture line's runs from the byte after its first; gives the
// decoded length.
bool CheckRuns(const uint8_t* q, const uint8_t* end13, bool haveAttr, long& length) {
  length = 0;
  while (q < end13) {
    if (haveAttr && !SkipField(q, end13)) return false;
    if (!SkipField(q, end13)) return false;
    const uint8_t* count = q;
    if (!SkipField(q, end13)) return false;
    length += FieldValue(count);
  }
  return true;
}

// Whether the decoded text of the stored bytes [q, end) begins "[X" with no
// "]" after it.  Decodes only as far as the first two characters unless
// they are the marker's.
bool DecodedMarkerUnclosed(const uint8_t* q, const uint8_t* end, bool expand, const PhraseTable& phrases) {
  long at = 0;  // decoded characters so far
  bool marker = true;
  for (const uint8_t* b = q; b < end; ++b) {
    const uint8_t c = *b;
    const uint8_t* chars = &c;
    int n = 1;
    static const uint8_t kTabBlanks[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    if (c == kTab) {
      chars = kTabBlanks;
      n = 8;
    } else if (expand && c >= kFirstPhraseCode && c <= kLastPhraseCode) {
      chars = phrases.Entries[c - kFirstPhraseCode].Chars;
      n = phrases.Entries[c - kFirstPhraseCode].Length;
    }
    for (int i = 0; i < n; ++i, ++at) {
      if (at == 0) marker = chars[i] == '[';
      else if (at == 1) marker = marker && chars[i] == 'X';
      else if (chars[i] == ']') return false;
      if (at == 1 && !marker) return false;
    }
  }
  return marker && at >= 2;
}

// The counts the header's arrays are read by, and the output rights.
bool CheckCounts(const DocumentHeader& h, const Fault& fault) {
  const unsigned lines = h.LineCount();
  if (lines < 1 || lines > kMaxLines)
    return fault("its line count %u is outside 1 to %d", lines, kMaxLines);
  const unsigned firstLast = h.ChunkLastLine[0];
  if (firstLast < 1 || firstLast > lines)
    return fault("the last line of chunk 1 (%u) is outside 1 to %u", firstLast, lines);

  if (h.HeadingCount > kMaxHeadings)
    return fault("its heading count %u is above %d", h.HeadingCount, kMaxHeadings);
  if (h.SectionCount > kMaxSections)
    return fault("its section count %u is above %d", h.SectionCount, kMaxSections);
  if (h.SectionStartCount != h.SectionCount)
    return fault("its section start count %u differs from its section count %u",
                 h.SectionStartCount, h.SectionCount);
  if (h.InfoLineCount > kMaxInfoLines)
    return fault("its info line count %u is above %d", h.InfoLineCount, kMaxInfoLines);
  if (h.OutputRights > kOutputBoth) return fault("its output rights %u are above 3", h.OutputRights);
  return true;
}

// The title, headings, section names and info lines within their sizes.
bool CheckTexts(const DocumentHeader& h, const Fault& fault) {
  if (h.Title.Length > h.Title.Max)
    return fault("its title is %u characters long (at most %d)", h.Title.Length, h.Title.Max);
  for (int i = 0; i < h.HeadingCount; ++i)
    if (h.Headings[i].Length > h.Headings[i].Max)
      return fault("heading %d is %u characters long (at most %d)", i + 1, h.Headings[i].Length,
                   h.Headings[i].Max);
  for (int i = 0; i < h.SectionCount; ++i)
    if (h.SectionNames[i].Length > h.SectionNames[i].Max)
      return fault("section name %d is %u characters long (at most %d)", i + 1,
                   h.SectionNames[i].Length, h.SectionNames[i].Max);
  for (int i = 0; i < h.InfoLineCount; ++i)
    if (h.InfoLines[i].Length > h.InfoLines[i].Max)
      return fault("info line %d is %u characters long (at most %d)", i + 1, h.InfoLines[i].Length,
                   h.InfoLines[i].Max);
  return true;
}

// Each section starts on a line of the issue, after the one before it.
bool CheckSectionStarts(const DocumentHeader& h, const Fault& fault) {
  const unsigned lines = h.LineCount();
  for (int i = 0; i < h.SectionStartCount; ++i) {
    unsigned start = h.SectionStart[i];
    if (start < 1 || start > lines)
      return fault("section %d starts at line %u, outside 1 to %u", i + 1, start, lines);
    if (i > 0 && start <= h.SectionStart[i - 1])
      return fault("section %d starts at line %u, not after section %d (line %u)", i + 1, start, i,
                   unsigned(h.SectionStart[i - 1]));
  }
  return true;
}

bool CheckPhrases(const PhraseTable& phrases, const Fault& fault) {
  for (int i = 0; i < 128; ++i)
    if (phrases.Entries[i].Length > 6)
      return fault("phrase %d (code %d) is %u characters long (at most 6)", i, i + kFirstPhraseCode,
                   phrases.Entries[i].Length);
  return true;
}

// What each stored byte adds to a line's decoded length beyond itself: a
// tab seven, a phrase code its length less one.
struct ExtraLengths {
  int Of[2][256] = {};  // [literal line][byte]

  ExtraLengths(bool coded, const PhraseTable& phrases) {
    for (int l = 0; l < 2; ++l) {
      Of[l][9] = 7;
      if (coded && l == 0)
        for (int c = kFirstPhraseCode; c <= kLastPhraseCode; ++c) Of[l][c] = phrases.Entries[c - kFirstPhraseCode].Length - 1;
    }
  }
};

// A picture line at start, in chunk k from offset on: ended inside its
// chunk, its runs complete, at most 255 characters decoded.
bool CheckPictureLine(unsigned line, int k, const uint8_t* start, size_t offset, const Fault& fault) {
  const uint8_t* end13 = static_cast<const uint8_t*>(std::memchr(start, 13, kChunkSize - offset));
  if (end13 == nullptr) return fault("line %u runs past the end of chunk %d", line, k);
  long length = 0;
  if (!CheckRuns(start + 1, end13, start[0] == kPictureAttrRuns, length))
    return fault("line %u has a picture run cut short by the line's end", line);
  if (length > 255)
    return fault("line %u decodes to %ld characters (at most 255)", line, length);
  return true;
}

// The image's phrase coding and phrases, for a text line's checks.
struct Coding {
  bool Coded;
  const PhraseTable& Phrases;
  const ExtraLengths& Extra;
};

// A text line at start, in chunk k (ending at chunkEnd): ended inside its
// chunk, at most 255 characters decoded, a program marker closed both as
// stored and as decoded.
bool CheckTextLine(unsigned line, int k, const uint8_t* start, const uint8_t* chunkEnd,
                   const Coding& coding, const Fault& fault) {
  const uint8_t* q = start;
  const bool literal = coding.Coded && *q == 1;
  if (literal) {
    ++q;
    if (q < chunkEnd && (*q == kPictureAttrRuns || *q == kPictureRuns))
      return fault("line %u is a literal line whose text begins with byte %u", line, *q);
  }
  const bool expand = coding.Coded && !literal;
  // One pass to the line's end, counting its decoded length.
  const int* more = coding.Extra.Of[expand ? 0 : 1];
  long length = 0;
  const uint8_t* b = q;
  while (b < chunkEnd && *b != kLineEnd) length += 1 + more[*b++];
  if (b == chunkEnd) return fault("line %u runs past the end of chunk %d", line, k);
  if (length > 255)
    return fault("line %u decodes to %ld characters (at most 255)", line, length);
  // The screen hides a marker up to its "]" by the stored bytes, the
  // launcher reads it from the decoded text: both must find the bracket.
  if (b - q >= 2 && q[0] == '[' && q[1] == 'X' && !std::memchr(q + 2, ']', size_t(b - q - 2)))
    return fault("line %u begins a program marker \"[X\" with no closing \"]\"", line);
  // Decoded, only a "[" or a phrase can begin "[X".
  if (length >= 2 && (q[0] == '[' || (expand && q[0] >= kFirstPhraseCode && q[0] <= kLastPhraseCode)) &&
      DecodedMarkerUnclosed(q, b, expand, coding.Phrases))
    return fault("line %u begins a program marker \"[X\" with no closing \"]\"", line);
  return true;
}

}  // namespace

bool CheckImage(const uint8_t* bytes, size_t size, char* message, size_t messageSize) {
  Fault fault{message, messageSize};
  if (messageSize > 0) message[0] = 0;
  if (size != kImageSize)
    return fault("it is %zu bytes long, not the %zu of an issue image", size, kImageSize);

  // The structures are packed: read in place, nothing copied.
  const DocumentHeader& h = *reinterpret_cast<const DocumentHeader*>(bytes);
  const PhraseTable& phrases =
      *reinterpret_cast<const PhraseTable*>(bytes + kHeaderSize + 2 * kChunkSize);
  const uint8_t* chunks[2] = {bytes + kHeaderSize, bytes + kHeaderSize + kChunkSize};

  if (!CheckCounts(h, fault) || !CheckTexts(h, fault) || !CheckSectionStarts(h, fault)) return false;
  const bool coded = h.PhraseCoding != 0;
  if (coded && !CheckPhrases(phrases, fault)) return false;

  const ExtraLengths extra(coded, phrases);
  const Coding coding{coded, phrases, extra};
  const unsigned lines = h.LineCount();
  const unsigned firstLast = h.ChunkLastLine[0];
  for (unsigned line = 1; line <= lines; ++line) {
    const int k = line <= firstLast ? 1 : 2;
    const uint8_t* chunk = chunks[k - 1];
    const size_t offset = h.LineIndex[line];
    if (offset >= kChunkSize) return fault("line %u starts outside chunk %d", line, k);
    const uint8_t* start = chunk + offset;
    const bool fit = start[0] == kPictureAttrRuns || start[0] == kPictureRuns
                         ? CheckPictureLine(line, k, start, offset, fault)
                         : CheckTextLine(line, k, start, chunk + kChunkSize, coding, fault);
    if (!fit) return false;
  }
  return true;
}

}  // namespace document
