#include "document/decoder.h"

#include <cstring>

#include "document/controls.h"
#include "document/image.h"

namespace document {

platform::ImageVar<DecoderState> Decoder;

namespace {

struct ByteSet {
  uint64_t Words[4];
  constexpr unsigned Bit(uint8_t b) const { return unsigned(Words[b >> 6] >> (b & 63)) & 1; }
  constexpr bool Has(uint8_t b) const { return Bit(b) != 0; }
};

constexpr ByteSet MakeSet(bool phrases, bool emphasis, bool stops) {
  ByteSet s{};
  auto add = [&s](int b) { s.Words[b >> 6] |= uint64_t(1) << (b & 63); };
  if (phrases)
    for (int b = kFirstPhraseCode; b <= kLastPhraseCode; ++b) add(b);
  if (emphasis)
    for (int b : {kUnderlineOn, kUnderlineOff, kBoldOff, kBoldOn, kItalicOn, kItalicOff}) add(b);
  if (stops) {
    add(kLineEnd);
    add(kTab);
  }
  return s;
}

constexpr ByteSet EmphasisSet = MakeSet(false, true, false);
constexpr ByteSet PhraseSet = MakeSet(true, false, false);
constexpr ByteSet LineStops = MakeSet(false, false, true);  // line end and tab
constexpr ByteSet NoBytes{};

const uint8_t* NormalAttrSource = nullptr;

// A position outside the chunk reads as a line end, so that no image, however
// damaged, makes the decoder read past its chunk.
inline uint8_t ByteAt(const uint8_t* chunk, uint16_t p) {
  uint16_t offset = uint16_t(p - 1);
  return offset < kChunkSize ? chunk[offset] : kLineEnd;
}

// One run field at q.  False when a 13 stands where the field (or its
// selector) should be: the run is cut short by the line's end, and q is left
// on that 13.
inline bool ReadField(const uint8_t* chunk, uint16_t& q, uint8_t& value) {
  uint8_t b = ByteAt(chunk, q);
  if (b == kLineEnd) return false;
  if (b == 0 && ByteAt(chunk, q + 1) == 0) {
    uint8_t s = ByteAt(chunk, q + 2);
    if (s == kLineEnd) {
      q = uint16_t(q + 2);
      return false;
    }
    switch (s) {
      case '1': value = 9; break;
      case '2': value = 10; break;
      case '3': value = 13; break;
      case '4': value = 26; break;
      case '5': value = 27; break;
      default: value = 0; break;
    }
    q = uint16_t(q + 3);
    return true;
  }
  value = b;
  q = uint16_t(q + 1);
  return true;
}

}  // namespace

void InitDecoder() {
  InitImage();
  Decoder.Place();
}

void BindNormalAttr(const uint8_t* normalAttr) { NormalAttrSource = normalAttr; }

uint8_t NormalRunAttr() { return NormalAttrSource ? *NormalAttrSource : 0x07; }

bool IsEmphasisCode(uint8_t b) { return EmphasisSet.Has(b); }

bool IsPhraseCode(uint8_t b) { return Header().PhraseCoding != 0 && PhraseSet.Has(b); }

uint8_t BlankControl(uint8_t ch) { return ch < 32 ? ' ' : ch; }

void ClassifyLine(uint16_t p) {
  DecoderState& d = *Decoder;
  uint8_t b = ByteAt(CurrentChunk(), p);
  d.RunsHaveAttr = b == kPictureAttrRuns;
  d.RunsNoAttr = b == kPictureRuns;
  d.PictureLine = d.RunsHaveAttr || d.RunsNoAttr;
}

void ReadRun(uint16_t& p) {
  DecoderState& d = *Decoder;
  const uint8_t* chunk = CurrentChunk();
  d.RunBytes = 0;
  if (ByteAt(chunk, p) == kLineEnd) return;
  uint16_t q = p;
  bool whole = true;
  if (d.RunsHaveAttr)
    whole = ReadField(chunk, q, d.RunAttr);
  else
    d.RunAttr = NormalRunAttr();
  whole = whole && ReadField(chunk, q, d.RunChar) && ReadField(chunk, q, d.RunCount);
  // A run cut short by the line's end draws nothing and leaves p on the 13.
  if (!whole) d.RunCount = 0;
  d.RunBytes = uint8_t(q - p);
  p = q;
}

namespace {

// A picture line's text from position p on: its runs' characters, controls
// as blanks, cut at 255.  Gives its length.
unsigned PictureText(const uint8_t* chunk, uint16_t p, uint8_t* out) {
  const DecoderState& d = *Decoder;
  unsigned n = 0;
  while (ByteAt(chunk, p) != kLineEnd && n < 255) {
    ReadRun(p);
    unsigned count = d.RunCount;
    if (count > 255 - n) count = 255 - n;
    std::memset(out + n, BlankControl(d.RunChar), count);
    n += count;
  }
  return n;
}

// How a text line's bytes decode: which are phrase codes (none in a literal
// line or an image without phrases), which are dropped (the emphasis codes,
// unless all are kept), and the phrases.
struct TextCoding {
  const ByteSet& PhraseCodes;
  const ByteSet& Dropped;
  const Phrase* Phrases;
};

// Decodes from q while a whole phrase entry fits after the n characters of
// out; gives the new n, with ended set when the line's end was read.
//
// Every byte takes the same steps, so that mixed characters and phrases cost
// no mispredicted branches: the entry its code would select is copied, then
// the byte itself put over it unless it is a phrase code.  A tab's eight
// blanks are the widest item.
inline unsigned DecodeWhileRoom(const uint8_t*& q, const uint8_t* end, const TextCoding& coding,
                                uint8_t* out, bool& ended) {
  unsigned n = 0;
  while (q < end && n <= 255 - 8) {
    uint8_t b = *q++;
    if (LineStops.Has(b)) {
      if (b == kLineEnd) {
        ended = true;
        return n;
      }
      std::memset(out + n, ' ', 8);
      n += 8;
      continue;
    }
    const Phrase& phrase = coding.Phrases[(b + 1) & 127];  // entry b - 127 for a code
    std::memcpy(out + n, phrase.Chars, sizeof phrase.Chars);
    // Arithmetic rather than conditions, which the compiler would branch on.
    const unsigned isPhrase = coding.PhraseCodes.Bit(b);
    const unsigned keep = 1 - coding.Dropped.Bit(b);
    const unsigned length = phrase.Length < 6 ? phrase.Length : 6;
    const uint8_t mask = uint8_t(0 - isPhrase);
    out[n] = uint8_t((phrase.Chars[0] & mask) | (b & ~mask));
    n += isPhrase * length + (1 - isPhrase) * keep;
  }
  return n;
}

// The last few characters of a full line, each cut at 255; gives the length.
inline unsigned DecodeLast(const uint8_t* q, const uint8_t* end, const TextCoding& coding, uint8_t* out,
                           unsigned n) {
  while (q < end && n < 255) {
    uint8_t b = *q++;
    if (b == kLineEnd) break;
    if (b == kTab) {
      unsigned count = 255 - n < 8 ? 255 - n : 8;
      std::memset(out + n, ' ', count);
      n += count;
    } else if (coding.PhraseCodes.Has(b)) {
      const Phrase& phrase = coding.Phrases[b - kFirstPhraseCode];
      unsigned count = phrase.Length < 6 ? phrase.Length : 6;
      if (count > 255 - n) count = 255 - n;
      std::memcpy(out + n, phrase.Chars, count);
      n += count;
    } else if (!coding.Dropped.Has(b)) {
      out[n++] = b;
    }
  }
  return n;
}

}  // namespace

platform::String255 LineText(uint16_t line, bool keepAll) {
  platform::String255 text;
  uint8_t* const base = ImageBytes();
  const DocumentHeader& h = *reinterpret_cast<const DocumentHeader*>(base);
  // Line 0 is never asked for; an unchecked header may claim more lines than
  // the index holds.
  if (line == 0 || line > h.LineCount() || line > kMaxLines) return text;

  SelectChunk(line);
  const uint8_t* chunk = base + kHeaderSize + (line <= h.ChunkLastLine[0] ? 0 : kChunkSize);
  DecoderState& d = *Decoder;
  uint16_t p = uint16_t(h.LineIndex[line] + 1);
  const uint8_t first = ByteAt(chunk, p);
  d.RunsHaveAttr = first == kPictureAttrRuns;
  d.RunsNoAttr = first == kPictureRuns;
  d.PictureLine = d.RunsHaveAttr || d.RunsNoAttr;
  if (d.PictureLine) {
    text.Length = uint8_t(PictureText(chunk, uint16_t(p + 1), text.Chars));
    return text;
  }

  d.LiteralLine = h.PhraseCoding != 0 && first == kLiteralMark;
  if (d.LiteralLine) p = uint16_t(p + 1);
  uint16_t offset = uint16_t(p - 1);
  if (offset >= kChunkSize) return text;

  const bool expand = h.PhraseCoding != 0 && !d.LiteralLine;
  const TextCoding coding{expand ? PhraseSet : NoBytes, keepAll ? NoBytes : EmphasisSet,
                          reinterpret_cast<const Phrase*>(base + kHeaderSize + 2 * kChunkSize)};
  const uint8_t* q = chunk + offset;
  const uint8_t* const end = chunk + kChunkSize;
  bool ended = false;
  unsigned n = DecodeWhileRoom(q, end, coding, text.Chars, ended);
  if (!ended) n = DecodeLast(q, end, coding, text.Chars, n);
  text.Length = uint8_t(n);
  return text;
}

}  // namespace document
