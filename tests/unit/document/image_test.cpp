/*
 * Builds one small valid image, changes a few of its bytes per case and compares what CheckImage
 * reports with the expected text. ImageBuilder lays out the lines, HeaderOf and ChunkOf reach into
 * the same bytes afterwards, and Check turns the result into a string, "ok" for an accepted image.
 * The rows of kCorruptions each run on a fresh image, so no change carries over to the next. The
 * last test instead reads a ready-made image from disk, installs it as the current document and
 * counts its kinds of line.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "document/image.h"
#include "imagebuilder.h"

using namespace testimage;
using document::CheckImage;
using document::DocumentHeader;

namespace {

// Built byte by byte because these lines hold zeros: a Bytes made from a plain literal would end
// at the first 0.
Bytes B(std::initializer_list<int> bytes) {
  Bytes s;
  for (int b : bytes) s += char(b);
  return s;
}

// Three lines in chunk 1, two in chunk 2, two sections, a heading, an info
// line: every count in use.
std::vector<uint8_t> ValidImage() {
  ImageBuilder b;
  b.Chunk1 = {"Title \x06line\x05", B({27, 0x1F, 'A', 3, 0, 0, '3', 0, 0, '3', 2}), ""};
  b.Chunk2 = {"[X -P:demo]Run it", B({1, 0xC4, 0xC4})};
  auto image = b.Build();
  DocumentHeader& h = HeaderOf(image);
  h.HeadingCount = 1;
  h.Headings[0] = "Heading";
  h.SectionCount = h.SectionStartCount = 2;
  h.SectionNames[0] = "One";
  h.SectionNames[1] = "Two";
  h.SectionStart[0] = 1;
  h.SectionStart[1] = 4;
  h.InfoLineCount = 1;
  h.InfoLines[0] = "Info";
  return image;
}

// The size is passed apart from the vector so that a test can claim fewer bytes than there are.
// Each call also tests two rules: the message ends inside its buffer, and it is empty exactly when
// the image is accepted.
std::string Check(const std::vector<uint8_t>& image, size_t size) {
  char message[200];
  // The filler exposes a message that was never written: an accepted image would leave 'x' instead
  // of an empty string.
  std::memset(message, 'x', sizeof message);
  bool ok = CheckImage(image.data(), size, message, sizeof message);
  EXPECT_LT(std::strlen(message), sizeof message);
  EXPECT_EQ(ok, message[0] == 0) << message;
  return ok ? "ok" : message;
}
std::string Check(const std::vector<uint8_t>& image) { return Check(image, image.size()); }

// Overwrites bytes in place and leaves LineIndex alone, so offset must be where the wanted line
// starts, and a longer text runs over the lines after it. stored brings its own 13 unless the old
// one is to stay: B({1, 27}) at 18 leaves 1, 27, 0xC4, 13.
void SetLine(std::vector<uint8_t>& image, int k, uint16_t offset, const Bytes& stored) {
  std::copy(stored.begin(), stored.end(), ChunkOf(image, k) + offset);
}

struct Corruption {
  const char* Name;
  std::function<void(std::vector<uint8_t>&)> Apply;
  const char* Message;  // expected part of the message, or "ok"
};

// The width cases sit at the limit of 255 characters: picture runs of 200 and 55 pass, 200 and 56
// make 256 and fail, and 32 tabs of 8 blanks with an x make 257.
const Corruption kCorruptions[] = {
    {"Valid", [](auto&) {}, "ok"},
    {"AnyStoredSchemeAndMenuStyle",
     [](auto& i) {
       HeaderOf(i).StoredScheme = 200;
       HeaderOf(i).MenuStyle = 0;
     },
     "ok"},
    {"MenuStyleAbove50", [](auto& i) { HeaderOf(i).MenuStyle = 99; }, "ok"},
    {"AllLinesInTheFirstChunk",
     [](auto& i) {
       HeaderOf(i).ChunkLastLine[0] = 5;
       HeaderOf(i).LineIndex[4] = 0;   // line 1 again
       HeaderOf(i).LineIndex[5] = 25;  // the empty line 3
     },
     "ok"},
    {"UnusedSlotsAreNotRead",
     [](auto& i) {
       HeaderOf(i).Headings[2].Length = 250;
       HeaderOf(i).SectionNames[5].Length = 250;
       HeaderOf(i).SectionStart[9] = 0;
       HeaderOf(i).LineIndex[6] = 65535;
     },
     "ok"},
    {"NoLines", [](auto& i) { HeaderOf(i).LineIndex[0] = 0; }, "line count 0 is outside 1 to 16800"},
    {"TooManyLines", [](auto& i) { HeaderOf(i).LineIndex[0] = 16801; }, "line count 16801"},
    {"ChunkLastLineZero", [](auto& i) { HeaderOf(i).ChunkLastLine[0] = 0; },
     "last line of chunk 1 (0) is outside 1 to 5"},
    {"ChunkLastLineAboveCount", [](auto& i) { HeaderOf(i).ChunkLastLine[0] = 6; },
     "last line of chunk 1 (6)"},
    {"FourHeadings", [](auto& i) { HeaderOf(i).HeadingCount = 4; }, "heading count 4 is above 3"},
    {"57Sections", [](auto& i) { HeaderOf(i).SectionCount = HeaderOf(i).SectionStartCount = 57; },
     "section count 57 is above 56"},
    {"StartCountDiffers", [](auto& i) { HeaderOf(i).SectionStartCount = 1; },
     "section start count 1 differs from its section count 2"},
    {"ElevenInfoLines", [](auto& i) { HeaderOf(i).InfoLineCount = 11; }, "info line count 11"},
    {"OutputRights4", [](auto& i) { HeaderOf(i).OutputRights = 4; }, "output rights 4"},
    {"LongTitle", [](auto& i) { HeaderOf(i).Title.Length = 31; }, "title is 31 characters"},
    {"LongHeading", [](auto& i) { HeaderOf(i).Headings[0].Length = 41; }, "heading 1 is 41"},
    {"LongSectionName", [](auto& i) { HeaderOf(i).SectionNames[1].Length = 41; },
     "section name 2 is 41"},
    {"LongInfoLine", [](auto& i) { HeaderOf(i).InfoLines[0].Length = 59; }, "info line 1 is 59"},
    {"SectionStartZero", [](auto& i) { HeaderOf(i).SectionStart[0] = 0; },
     "section 1 starts at line 0, outside 1 to 5"},
    {"SectionStartPastEnd", [](auto& i) { HeaderOf(i).SectionStart[1] = 6; },
     "section 2 starts at line 6"},
    {"SectionStartsEqual", [](auto& i) { HeaderOf(i).SectionStart[1] = 1; },
     "section 2 starts at line 1, not after section 1"},
    {"LongPhrase",
     [](auto& i) { i[document::kHeaderSize + 2 * document::kChunkSize + 7 * 5] = 7; },
     "phrase 5 (code 132) is 7 characters"},
    {"LongPhraseUnusedWithoutCoding",
     [](auto& i) {
       i[document::kHeaderSize + 2 * document::kChunkSize] = 7;
       HeaderOf(i).PhraseCoding = 0;
     },
     "ok"},
    {"LineStartsOutsideChunk", [](auto& i) { HeaderOf(i).LineIndex[4] = 64512; },
     "line 4 starts outside chunk 2"},
    {"LineRunsPastChunk",
     [](auto& i) {
       // 64000 + 512 is 64512, the chunk's size, so no 13 follows before the chunk ends.
       std::memset(ChunkOf(i, 1) + 64000, 'a', 512);
       HeaderOf(i).LineIndex[2] = 64000;
     },
     "line 2 runs past the end of chunk 1"},
    {"LineEndsOnLastByte",
     [](auto& i) {
       std::memset(ChunkOf(i, 1) + 64400, 'a', 111);
       ChunkOf(i, 1)[64511] = 13;
       HeaderOf(i).LineIndex[2] = 64400;
     },
     "ok"},
    {"PictureRunCutShort", [](auto& i) { SetLine(i, 1, 0, B({27, 0x1F, 'A', 13})); },
     "line 1 has a picture run cut short"},
    {"PictureEscapeCutShort", [](auto& i) { SetLine(i, 1, 0, B({0, 'A', 0, 0, 13})); },
     "line 1 has a picture run cut short"},
    {"PictureTooWide", [](auto& i) { SetLine(i, 1, 0, B({0, 'A', 200, 'B', 56, 13})); },
     "line 1 decodes to 256 characters"},
    {"PictureExactly255", [](auto& i) { SetLine(i, 1, 0, B({0, 'A', 200, 'B', 55, 13})); }, "ok"},
    {"TabsTooLong", [](auto& i) { SetLine(i, 1, 0, Bytes(32, '\t') + "x\r"); },
     "line 1 decodes to 257 characters"},
    {"PhrasesTooLong",  // 86 phrases of 3 characters
     [](auto& i) { SetLine(i, 2, 0, Bytes(86, char(127 + 10)) + "\r"); },
     "decodes to 258 characters"},
    {"LiteralBeginningWith27", [](auto& i) { SetLine(i, 2, 18, B({1, 27})); },
     "line 5 is a literal line whose text begins with byte 27"},
    {"MarkerWithoutBracket", [](auto& i) { SetLine(i, 2, 0, "[X -P:demo Run it\r"); },
     "line 4 begins a program marker \"[X\" with no closing \"]\""},
    {"LiteralMarkerWithoutBracket", [](auto& i) { SetLine(i, 2, 18, B({1, '[', 'X', 13})); },
     "line 5 begins a program marker"},
    {"MarkerFromAPhrase",  // entry 0 becomes "[X": the decoded text is a marker
     [](auto& i) {
       // An entry is a length byte and then its characters. Code 127 is entry 0, so the line
       // decodes to "[Xa".
       std::memcpy(i.data() + document::kHeaderSize + 2 * document::kChunkSize, "\2[X", 3);
       SetLine(i, 1, 0, B({127, 'a', 13}));
     },
     "line 1 begins a program marker"},
    {"MarkerClosedInsideItsPhrase",  // entry 0 becomes "[X]": marker and bracket in one code
     [](auto& i) {
       std::memcpy(i.data() + document::kHeaderSize + 2 * document::kChunkSize, "\3[X]", 4);
       SetLine(i, 1, 0, B({127, 'a', 13}));
     },
     "ok"},
    {"MarkerBracketOnlyFromAPhrase",  // stored "[X" + entry 0 = "]": the stored bytes lack it
     [](auto& i) {
       // The line decodes to "[X]" and is refused all the same, unlike the case above, where one
       // code brings both marker and bracket.
       std::memcpy(i.data() + document::kHeaderSize + 2 * document::kChunkSize, "\1]", 2);
       SetLine(i, 1, 0, B({'[', 'X', 127, 13}));
     },
     "line 1 begins a program marker"},
    {"LowercaseMarkerNeedsNoBracket", [](auto& i) { SetLine(i, 2, 0, "[x -P:demo Run it\r"); },
     "ok"},
};

// GoogleTest finds this through the namespace of Corruption; without it a failure would print the
// struct's raw bytes.
void PrintTo(const Corruption& c, std::ostream* os) { *os << c.Name; }

class CheckImageCases : public testing::TestWithParam<Corruption> {};

TEST_P(CheckImageCases, FindsTheFault) {
  auto image = ValidImage();
  GetParam().Apply(image);
  EXPECT_NE(Check(image).find(GetParam().Message), std::string::npos)
      << "got: " << Check(image);
}

INSTANTIATE_TEST_SUITE_P(Images, CheckImageCases, testing::ValuesIn(kCorruptions),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(CheckImage, Size) {
  auto image = ValidImage();
  EXPECT_EQ(Check(image, image.size() - 1), "it is 166879 bytes long, not the 166880 of an issue image");
  EXPECT_EQ(Check(image, 0), "it is 0 bytes long, not the 166880 of an issue image");
  image.push_back(0);
  EXPECT_NE(Check(image).find("166881 bytes"), std::string::npos);
}

TEST(CheckImage, CutsTheMessageToItsBuffer) {
  auto image = ValidImage();
  HeaderOf(image).LineIndex[0] = 0;
  // Eight bytes leave room for seven characters and the ending null, hence "its lin".
  char small[8];
  EXPECT_FALSE(CheckImage(image.data(), image.size(), small, sizeof small));
  EXPECT_STREQ(small, "its lin");
  EXPECT_FALSE(CheckImage(image.data(), image.size(), nullptr, 0));
}

TEST(MaxImage, IsFullAndHoldsEveryKindOfLine) {
  auto image = ReadFile(MAG_MAX_IMAGE);
  // ReadFile returns no bytes for a file it cannot open, so this stops the test before Install
  // copies a whole image from the vector.
  ASSERT_EQ(image.size(), document::kImageSize);
  EXPECT_EQ(Check(image), "ok");
  Install(image);
  const DocumentHeader& h = document::Header();
  EXPECT_EQ(h.LineCount(), 16800);
  EXPECT_EQ(h.SectionCount, 56);
  EXPECT_EQ(h.InfoLineCount, 10);
  EXPECT_EQ(h.HeadingCount, 3);
  // Both chunks within a few hundred bytes of full.
  for (int k = 1; k <= 2; ++k) {
    // The highest line of each chunk is taken as the one stored last; the position of its 13, plus
    // one, gives the bytes in use. A 13 at 64310 gives 64311, above the 64212 required.
    uint16_t last = k == 1 ? h.ChunkLastLine[0] : h.LineCount();
    const uint8_t* c = document::ChunkBytes(k);
    size_t end = size_t(static_cast<const uint8_t*>(std::memchr(c + h.LineIndex[last], 13,
                                                                document::kChunkSize)) - c) + 1;
    EXPECT_GT(end, document::kChunkSize - 300) << "chunk " << k;
  }
  int picture = 0, plainPicture = 0, literal = 0, marker = 0, screenOnly = 0, tab = 0,
      emphasis = 0, pageMark = 0, formFeed = 0, phrase = 0, escape = 0, empty = 0;
  for (int line = 1; line <= h.LineCount(); ++line) {
    // LineIndex holds offsets within a chunk, so the line's chunk must be selected before
    // CurrentChunk is read.
    document::SelectChunk(uint16_t(line));
    const uint8_t* s = document::CurrentChunk() + h.LineIndex[line];
    const uint8_t* e = static_cast<const uint8_t*>(std::memchr(s, 13, 400));
    Bytes stored(s, e);
    if (stored.empty()) ++empty;
    // Pictures are counted apart and go no further, since their bytes can be run counts: a run of
    // 3 would pass for the emphasis byte 3.
    if (s[0] == 27 || s[0] == 0) {
      (s[0] == 27 ? picture : plainPicture)++;
      // The length is given because the literal alone would end at its first null and so match
      // everywhere.
      if (stored.find(Bytes("\0\0", 2)) != Bytes::npos) ++escape;
      continue;
    }
    if (s[0] == 1) ++literal;
    if (stored.rfind("[X", 0) == 0) ++marker;
    if (stored.rfind("-C-", 0) == 0) ++screenOnly;
    if (stored.find('\t') != Bytes::npos) ++tab;
    if (stored.find_first_of("\x03\x06\x10") != Bytes::npos) ++emphasis;
    if (stored.find('~') != Bytes::npos) ++pageMark;
    if (stored.find('\x0C') != Bytes::npos) ++formFeed;
    // Counts codes, not lines, and skips literal lines, whose high bytes are not phrase codes.
    // uint8_t matters where char is signed: a code such as 200 would compare as negative.
    if (s[0] != 1)
      for (uint8_t b : stored) phrase += b >= 127 && b <= 254;
  }
  for (int n : {picture, plainPicture, literal, marker, screenOnly, tab, emphasis, pageMark,
                formFeed, escape})
    EXPECT_GE(n, 20);
  EXPECT_GT(phrase, 20000);
  EXPECT_GT(empty, 1000);
}

}  // namespace
