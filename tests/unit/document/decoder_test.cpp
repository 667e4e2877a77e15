/*
 * Builds small document images in memory and checks how their stored lines decode into text. A
 * test fills an ImageBuilder, installs the built image and asks for lines by number, counted from
 * 1, then compares the text and the flags left in Decoder. The installed image and Decoder are
 * shared by all tests, so each one that decodes installs its own image first. The run tests call
 * ClassifyLine before ReadRun, because the flags it sets decide which fields a run has. The bounds
 * tests damage the header or the chunks and expect text that is cut or empty.
 */
#include "document/decoder.h"

#include <gtest/gtest.h>

#include "document/image.h"
#include "imagebuilder.h"

using namespace testimage;
using document::Decoder;
using document::LineText;

namespace {

// One stored line with its two decodings, which differ only when emphasis codes are present.
// Literal is compared for lines that are not pictures; in the picture rows its value has no
// effect.
struct TextCase {
  const char* Name;
  Bytes Stored;
  bool PhraseCoding;
  Bytes KeepAll;   // LineText(.., true)
  Bytes Dropped;   // LineText(.., false)
  bool Picture;
  bool Literal;
};

// Takes ints so that zero bytes and codes above 127 can be listed without casts. A plain C string
// would end at the first zero.
Bytes B(std::initializer_list<int> bytes) {
  Bytes s;
  for (int b : bytes) s += char(b);
  return s;
}

// A first byte of 27 starts a picture line of attribute, character and count; a first byte of 0
// starts one without attributes. Inside a run, two zeros and a selector form an escape: as a
// count, '1' gives 9 and '2' gives 10, while an unlisted selector such as '9' gives 0. One zero
// followed by something else is a plain 0, so 'A' with count 0 vanishes and "BB" remains.
// Characters below 32 show as blanks.
const TextCase kTextCases[] = {
    {"TabIsAlwaysEightBlanks", "A\tB", true, "A        B", "A        B", false, false},
    {"TabInsideText", "abc\td", true, "abc        d", "abc        d", false, false},
    {"EmphasisKeptOrDropped", B({6, 'x', 5}), true, B({6, 'x', 5}), "x", false, false},
    {"AllSixEmphasisCodes", B({3, 'a', 4, 5, 6, 'b', 16, 17}), true,
     B({3, 'a', 4, 5, 6, 'b', 16, 17}), "ab", false, false},
    {"LiteralKeepsHighBytes", B({1, 200, 'x'}), true, B({200, 'x'}), B({200, 'x'}), false, true},
    {"PlainExpandsPhrase", B({200}), true, "P73", "P73", false, false},
    {"Code127IsAPhrase", B({127, '.'}), true, "P0.", "P0.", false, false},
    {"Byte255IsNeverAPhrase", B({255, 254}), true, B({255}) + "P127", B({255}) + "P127", false,
     false},
    {"NoPhraseCodingByte1IsText", B({1, 'a', 200}), false, B({1, 'a', 200}), B({1, 'a', 200}),
     false, false},
    {"LiteralStillDropsEmphasis", B({1, 6, 'y', 5}), true, B({6, 'y', 5}), "y", false, true},
    {"PageMarkAndFormFeedStay", B({'a', '~', 12, 'b'}), true, B({'a', '~', 12, 'b'}),
     B({'a', '~', 12, 'b'}), false, false},
    {"PrefixesStay", "-C-[X:a]b", true, "-C-[X:a]b", "-C-[X:a]b", false, false},
    {"OtherControlBytesStay", B({2, 7, 26, 27}), true, B({2, 7, 26, 27}), B({2, 7, 26, 27}), false,
     false},
    {"EmptyLine", "", true, "", "", false, false},
    {"PictureWithAttributes", B({27, 0x1F, 'A', 3, 0x07, 1, 2}), true, "AAA  ", "AAA  ", true,
     false},
    {"PictureEscapedCharacterIsBlank", B({0, 0, 0, '3', 2}), true, "  ", "  ", true, false},
    {"PictureZeroThenNonZeroIsZero", B({0, 'A', 0, 'B', 2}), true, "BB", "BB", true, false},
    {"PictureSelectorNineIsZero", B({0, 'C', 0, 0, '9', 'D', 3}), true, "DDD", "DDD", true, false},
    {"PictureCountEscapes", B({0, 'E', 0, 0, '1', 'F', 0, 0, '2'}), true,
     Bytes(9, 'E') + Bytes(10, 'F'), Bytes(9, 'E') + Bytes(10, 'F'), true, false},
    {"PictureKeepsHighCharacters", B({0, 200, 2, 6, 1}), true, B({200, 200, ' '}),
     B({200, 200, ' '}), true, false},
    // A run the line's end cuts short gives nothing, and the next line is not read.
    {"PictureRunCutShort", B({27, 0x1F, 'A'}), true, "", "", true, false},
    {"PictureEscapeCutShort", B({0, 'A', 2, 0, 0}), true, "AA", "AA", true, false},
};

// GoogleTest finds this through the namespace of TextCase and prints the name of a failed case
// instead of its raw bytes.
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.Name; }

class LineTextCases : public testing::TestWithParam<TextCase> {};

TEST_P(LineTextCases, DecodesAsStored) {
  const TextCase& c = GetParam();
  ImageBuilder b;
  // With phrase coding on, a code from 127 to 254 stands for phrase code - 127, so 200 gives "P73"
  // and 254 gives "P127". With it off, 200 is ordinary text, and so is a leading 1.
  b.PhraseCoding = c.PhraseCoding;
  // The second line is there to be noticed: a decoder that ran past the end of the first would
  // bring a Z into the text.
  b.Chunk1 = {c.Stored, "ZZZZ"};
  Install(b.Build());
  EXPECT_EQ(Text(LineText(1, true)), c.KeepAll);
  EXPECT_EQ(Decoder->PictureLine, c.Picture);
  if (!c.Picture) {
    EXPECT_EQ(Decoder->LiteralLine, c.Literal);
  }
  EXPECT_EQ(Text(LineText(1, false)), c.Dropped);
}

// The case name becomes part of the test name, so each has to be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Lines, LineTextCases, testing::ValuesIn(kTextCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(LineText, CutsAt255Characters) {
  ImageBuilder b;
  // Each line reaches the limit in its own way: five of the tab's eight blanks fit after 250
  // characters, 200 phrases "P0" would make 400, the plain text has 300, and the second picture
  // run is cut to 55.
  b.Chunk1 = {Bytes(250, 'a') + "\t", Bytes(200, char(127)), Bytes(300, 'b'),
              B({0, 'c', 200, 'd', 200})};
  Install(b.Build());
  EXPECT_EQ(Text(LineText(1, true)), Bytes(250, 'a') + Bytes(5, ' '));
  EXPECT_EQ(LineText(2, true).Len(), 255);
  EXPECT_EQ(Text(LineText(3, true)), Bytes(255, 'b'));
  EXPECT_EQ(Text(LineText(4, true)), Bytes(200, 'c') + Bytes(55, 'd'));
}

TEST(LineText, BeyondLineCountIsEmptyAndKeepsTheFlags) {
  ImageBuilder b;
  b.Chunk1 = {B({27, 7, 'a', 1}), "x"};
  Install(b.Build());
  LineText(1, true);
  ASSERT_TRUE(Decoder->PictureLine);
  EXPECT_EQ(Text(LineText(3, true)), "");
  EXPECT_EQ(Text(LineText(65535, false)), "");
  EXPECT_TRUE(Decoder->PictureLine);
  EXPECT_TRUE(Decoder->RunsHaveAttr);
  EXPECT_EQ(Text(LineText(2, true)), "x");
  EXPECT_FALSE(Decoder->PictureLine);
}

TEST(LineText, ChunkBoundaryFollowsChunkLastLine) {
  ImageBuilder b;
  b.Chunk1 = {"one", "two"};
  b.Chunk2 = {"three", "four"};
  auto image = b.Build();
  ASSERT_EQ(HeaderOf(image).ChunkLastLine[0], 2);
  ASSERT_EQ(HeaderOf(image).LineIndex[3], 0);
  Install(image);
  EXPECT_EQ(Text(LineText(2, true)), "two");
  EXPECT_EQ(document::CurrentChunk(), document::ChunkBytes(1));
  EXPECT_EQ(Text(LineText(3, true)), "three");
  EXPECT_EQ(document::CurrentChunk(), document::ChunkBytes(2));
  EXPECT_EQ(Text(LineText(4, true)), "four");
}

TEST(SelectChunk, ComparesUnsigned) {
  ImageBuilder b;
  b.Chunk1 = {"x"};
  Install(b.Build());
  document::Header().ChunkLastLine[0] = 40000;
  EXPECT_EQ(document::SelectChunk(100), 100);
  EXPECT_EQ(document::CurrentChunk(), document::ChunkBytes(1));
  EXPECT_EQ(document::SelectChunk(40001), 40001);
  EXPECT_EQ(document::CurrentChunk(), document::ChunkBytes(2));
  // Making the image current also returns to the first chunk, whichever was selected last.
  document::MakeImageCurrent();
  EXPECT_EQ(document::CurrentChunk(), document::ChunkBytes(1));
}

TEST(ReadRun, ReadsFieldsAndEscapes) {
  ImageBuilder b;
  b.Chunk1 = {B({27, 0, 0, '1', 0, 0, '5', 0, 0, '4', 0x1F, 'x', 0, 0, 0, '3'})};
  Install(b.Build());
  document::ClassifyLine(1);
  ASSERT_TRUE(Decoder->RunsHaveAttr);
  ASSERT_FALSE(Decoder->RunsNoAttr);
  // Positions count from 1, and position 1 holds the marker 27, so the first run starts at 2. Its
  // three fields are escapes of three bytes each, which gives RunBytes 9 and moves p to 11.
  uint16_t p = 2;
  document::ReadRun(p);
  EXPECT_EQ(Decoder->RunAttr, 9);
  EXPECT_EQ(Decoder->RunChar, 27);
  EXPECT_EQ(Decoder->RunCount, 26);
  EXPECT_EQ(Decoder->RunBytes, 9);
  EXPECT_EQ(p, 11);
  document::ReadRun(p);  // 0x1F, 'x', and 0, 0, 0: an escape whose selector gives 0
  EXPECT_EQ(Decoder->RunAttr, 0x1F);
  EXPECT_EQ(Decoder->RunChar, 'x');
  EXPECT_EQ(Decoder->RunCount, 0);
  EXPECT_EQ(Decoder->RunBytes, 5);
  EXPECT_EQ(p, 16);
  document::ReadRun(p);  // the attribute "3", then the line's end: cut short
  EXPECT_EQ(Decoder->RunCount, 0);
  EXPECT_EQ(p, 17);
  document::ReadRun(p);  // at the 13: nothing read
  EXPECT_EQ(Decoder->RunBytes, 0);
  EXPECT_EQ(p, 17);
}

TEST(ReadRun, AttributeLessRunsTakeTheBoundNormalAttr) {
  ImageBuilder b;
  b.Chunk1 = {B({0, 'a', 2})};
  Install(b.Build());
  document::BindNormalAttr(nullptr);
  EXPECT_EQ(document::NormalRunAttr(), 0x07);
  uint8_t normal = 0x1E;
  // The decoder keeps the address and not the value, which is why the change to 0x4F below is seen
  // without binding again.
  document::BindNormalAttr(&normal);
  document::ClassifyLine(1);
  EXPECT_TRUE(Decoder->RunsNoAttr);
  uint16_t p = 2;
  document::ReadRun(p);
  EXPECT_EQ(Decoder->RunAttr, 0x1E);
  EXPECT_EQ(Decoder->RunBytes, 2);
  normal = 0x4F;  // a scheme change shows at the next read
  // ReadRun moves p past the run, so it is set back to read the same run once more.
  p = 2;
  document::ReadRun(p);
  EXPECT_EQ(Decoder->RunAttr, 0x4F);
  // The bound variable is local to this test, so the binding has to be released before it goes out
  // of scope.
  document::BindNormalAttr(nullptr);
}

TEST(Sets, EmphasisPhraseAndBlankControl) {
  ImageBuilder b;
  b.Chunk1 = {"x"};
  Install(b.Build());
  for (int v = 0; v < 256; ++v) {
    uint8_t c = uint8_t(v);
    bool emphasis = v == 3 || v == 4 || v == 5 || v == 6 || v == 16 || v == 17;
    EXPECT_EQ(document::IsEmphasisCode(c), emphasis) << v;
    EXPECT_EQ(document::IsPhraseCode(c), v >= 127 && v <= 254) << v;
    EXPECT_EQ(document::BlankControl(c), v < 32 ? ' ' : c) << v;
  }
  // The phrase test also depends on the header of the installed image: without phrase coding no
  // code counts as a phrase.
  document::Header().PhraseCoding = 0;
  EXPECT_FALSE(document::IsPhraseCode(127));
  EXPECT_FALSE(document::IsPhraseCode(200));
}

// Damaged images: the decoder stays inside the line's chunk and its text.
TEST(Bounds, LineWithoutEndStopsAtTheChunkEnd) {
  ImageBuilder b;
  b.Chunk1 = {"x"};
  b.Chunk2 = {"SECRET"};
  auto image = b.Build();
  uint8_t* c1 = ChunkOf(image, 1);
  // Overwriting the whole chunk removes every line end, so only the chunk's own end can stop the
  // decoder. Reading on would add bytes of the second chunk, which holds "SECRET".
  std::memset(c1, 'q', document::kChunkSize);
  std::memcpy(c1 + document::kChunkSize - 3, "end", 3);
  HeaderOf(image).LineIndex[1] = uint16_t(document::kChunkSize - 3);
  Install(image);
  EXPECT_EQ(Text(LineText(1, true)), "end");
  // A picture line whose escape straddles the chunk end.
  std::memcpy(document::ChunkBytes(1) + document::kChunkSize - 4, "\0A\3\0", 4);
  // The last four bytes are the marker, 'A', count 3 and a single zero. That zero would need bytes
  // from the next chunk to form a run, so it adds nothing to "AAA".
  document::Header().LineIndex[1] = uint16_t(document::kChunkSize - 4);
  EXPECT_EQ(Text(LineText(1, true)), "AAA");
}

TEST(Bounds, OffsetsOutsideTheChunkGiveEmptyText) {
  ImageBuilder b;
  b.Chunk1 = {"x"};
  b.Chunk2 = {"SECRET"};
  auto image = b.Build();
  HeaderOf(image).LineIndex[1] = 65535;  // position 0 after the +1
  Install(image);
  EXPECT_EQ(Text(LineText(1, true)), "");
  // The offsets are zero-based, so kChunkSize is the first one outside the chunk, and kChunkSize -
  // 1 below is the last one inside.
  document::Header().LineIndex[1] = uint16_t(document::kChunkSize);
  EXPECT_EQ(Text(LineText(1, true)), "");
  document::Header().LineIndex[1] = uint16_t(document::kChunkSize - 1);
  document::ChunkBytes(1)[document::kChunkSize - 1] = 1;  // a literal marker as the last byte
  EXPECT_EQ(Text(LineText(1, true)), "");
  EXPECT_TRUE(Decoder->LiteralLine);
}

TEST(Bounds, OversizedPhraseAndHugeLineCount) {
  ImageBuilder b;
  b.Chunk1 = {B({127, 127})};
  auto image = b.Build();
  image[document::kHeaderSize + 2 * document::kChunkSize] = 200;  // entry 0 claims 200 chars
  HeaderOf(image).LineIndex[0] = 60000;
  Install(image);
  // The two codes give six characters each, whatever length the entry claims.
  EXPECT_EQ(LineText(1, true).Len(), 12);
  EXPECT_EQ(Text(LineText(30000, true)), "");  // beyond the index itself
}

}  // namespace

// Lines near the 255-character limit of a decoded text.
namespace {

using testimage::Bytes;
using testimage::ImageBuilder;

// Copies the characters, so the comparison does not depend on how long the decoded text lives.
std::string Text(const platform::String255& s) { return std::string(s.View()); }

// A tab whose eight blanks cross character 255 is cut there like one that
// starts later, and writes nothing beyond the text.
TEST(LineTextLimit, ATabAcrossCharacter255IsCut) {
  ImageBuilder b;
  // After 248 characters seven of the eight blanks fit, after 249 six do, and the x behind the
  // third tab finds no room. After 247 the whole tab fits, ending exactly at 255.
  b.Chunk1 = {Bytes(248, 'a') + "\t", Bytes(249, 'a') + "\t", Bytes(249, 'a') + "\tx", Bytes(247, 'a') + "\t"};
  testimage::Install(b.Build());
  for (uint16_t line : {1, 2, 3})
    for (bool keepAll : {true, false})
      EXPECT_EQ(Text(document::LineText(line, keepAll)), Bytes(line == 1 ? 248 : 249, 'a') + Bytes(line == 1 ? 7 : 6, ' '))
          << line;
  EXPECT_EQ(Text(document::LineText(4, true)), Bytes(247, 'a') + Bytes(8, ' '));
}

}  // namespace
