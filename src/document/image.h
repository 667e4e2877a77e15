// The document image: header, two text chunks and the phrase table, laid out
// byte for byte as the image file is, inside the program's memory image.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/memory.h"
#include "platform/shortstring.h"

namespace document {

using platform::ShortString;

constexpr size_t kHeaderSize = 36960;
constexpr size_t kChunkSize = 64512;
constexpr size_t kPhraseTableSize = 896;
constexpr size_t kImageSize = kHeaderSize + 2 * kChunkSize + kPhraseTableSize;  // 166,880
// The memory image keeps room for exactly one.
static_assert(kImageSize == platform::kDocumentImageSize);
constexpr int kMaxLines = 16800;
constexpr int kMaxSections = 56;
constexpr int kSectionStartSlots = 140;
constexpr int kMaxInfoLines = 10;
constexpr int kMaxHeadings = 3;

// DocumentHeader::OutputRights: which of printing and writing to a file the
// reader offers.
enum OutputRight : uint8_t { kOutputNone = 0, kOutputPrint = 1, kOutputFile = 2, kOutputBoth = 3 };

#pragma pack(push, 1)
// Arrays are 0-based here; the system numbers sections, headings and info
// lines from 1, so entry i is at [i - 1].  LineIndex is the exception: entry
// 0 is LineCount and line n's offset is LineIndex[n].
struct DocumentHeader {
  uint8_t ChunkCount;
  uint8_t LeftMargin;
  uint8_t StoredScheme;
  ShortString<30> Title;
  uint8_t HeadingCount;
  ShortString<40> Headings[kMaxHeadings];
  uint8_t MenuStyle;
  uint8_t SectionCount;
  ShortString<40> SectionNames[kMaxSections];
  uint16_t ChunkLastLine[7];
  uint16_t LineIndex[kMaxLines + 1];
  uint8_t SectionStartCount;
  uint16_t SectionStart[kSectionStartSlots];
  uint8_t PhraseCoding;
  uint8_t InfoLineCount;
  ShortString<58> InfoLines[kMaxInfoLines];
  uint8_t OutputRights;
  uint8_t Reserved[14];

  uint16_t LineCount() const { return LineIndex[0]; }
};

struct Phrase {
  uint8_t Length;
  uint8_t Chars[6];
};

struct PhraseTable {
  Phrase Entries[128];  // for the codes 127..254
};
#pragma pack(pop)

static_assert(sizeof(DocumentHeader) == kHeaderSize);
static_assert(offsetof(DocumentHeader, Title) == 3);
static_assert(offsetof(DocumentHeader, HeadingCount) == 34);
static_assert(offsetof(DocumentHeader, MenuStyle) == 158);
static_assert(offsetof(DocumentHeader, SectionNames) == 160);
static_assert(offsetof(DocumentHeader, ChunkLastLine) == 2456);
static_assert(offsetof(DocumentHeader, LineIndex) == 2470);
static_assert(offsetof(DocumentHeader, SectionStartCount) == 36072);
static_assert(offsetof(DocumentHeader, SectionStart) == 36073);
static_assert(offsetof(DocumentHeader, PhraseCoding) == 36353);
static_assert(offsetof(DocumentHeader, InfoLines) == 36355);
static_assert(offsetof(DocumentHeader, OutputRights) == 36945);
static_assert(sizeof(PhraseTable) == kPhraseTableSize);

// The image in the program's memory (platform::DocumentArea()).
DocumentHeader& Header();
uint8_t* ChunkBytes(int k);  // k = 1 or 2, kChunkSize bytes each
PhraseTable& Phrases();

// The image as a whole, laid out as the image file.
uint8_t* ImageBytes();

// Places the image's own variables (the current chunk); part of the
// document's start-up, done by InitDecoder.
void InitImage();

// Makes the header and the first chunk current.
void MakeImageCurrent();

// Makes the chunk holding line current; returns line unchanged.
uint16_t SelectChunk(uint16_t line);
const uint8_t* CurrentChunk();

// Checks an image from outside (a file or a packed program) before it is
// used: its size, counts, text lengths, section starts, phrases and every
// line (inside its chunk, ended by a 13, picture runs complete, at most 255
// characters decoded, program markers closed).  True when the image is fit
// to show; otherwise false with a one-line description of the first fault in
// message (cut to messageSize - 1 characters, always ended by a 0).
bool CheckImage(const uint8_t* bytes, size_t size, char* message, size_t messageSize);

// Puts the issue into the image at start-up, before the screen is touched:
// the image named by READER_ISSUE, else one appended to the program file by
// `mkissue pack`, else the built-in one.  An image from outside that fails
// its checks ends the program: a one-line message on standard error naming
// the file and the fault, exit code 1.
void LoadIssue();

// A packed program is the reader's own file followed by the image file's
// bytes and this trailer.
#pragma pack(push, 1)
struct PackTrailer {
  char Magic[8];  // kPackMagic
  uint32_t ImageSize;  // kImageSize, little-endian
  uint32_t Reserved;   // 0
};
#pragma pack(pop)
static_assert(sizeof(PackTrailer) == 16);
constexpr char kPackMagic[8] = {'M', 'A', 'G', 'I', 'S', 'S', 'U', 'E'};

// 1-based convenience over the header's 0-based arrays.
inline uint16_t SectionStart(int i) { return Header().SectionStart[i - 1]; }
inline ShortString<40>& SectionName(int i) { return Header().SectionNames[i - 1]; }

}  // namespace document
