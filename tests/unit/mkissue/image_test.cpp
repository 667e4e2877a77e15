// The image as the reader finds it: picture fields, chunk filling, header
// fields, and a source that comes back from an image unchanged.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "cli.h"
#include "document/image.h"
#include "imagefile.h"
#include "source.h"
#include "writer.h"

namespace mkissue {
namespace {

// Binary mode keeps each byte as it is. A file that cannot be opened gives an empty string and no
// error, which is why a caller may want to check for that.
std::string ReadText(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// ASSERT_TRUE cannot stand in a function that returns a value, so a failed compile is recorded
// with its first message and the caller goes on with whatever the image holds.
std::vector<uint8_t> Compile(const std::string& source) {
  std::vector<uint8_t> image;
  std::vector<std::string> messages;
  EXPECT_TRUE(CompileSource("t.txt", source, image, messages)) << (messages.empty() ? "" : messages[0]);
  return image;
}

// The header is read in place at the start of the image. The reference points into the vector, so
// the vector must outlive it and must not be resized; do not pass a temporary and keep the result.
const document::DocumentHeader& HeaderOf(const std::vector<uint8_t>& image) {
  return *reinterpret_cast<const document::DocumentHeader*>(image.data());
}

// Gives a line as stored, with any marker byte but without the closing 13. Lines count from 1, and
// one beyond the last line of the first chunk is looked for in the second, so this serves images
// of at most two chunks. strchr also stops at a zero byte, so the line must hold none before its
// 13.
std::string Stored(const std::vector<uint8_t>& image, int line) {
  const document::DocumentHeader& h = HeaderOf(image);
  const uint8_t* chunk = image.data() + document::kHeaderSize + (line <= h.ChunkLastLine[0] ? 0 : document::kChunkSize);
  const char* start = reinterpret_cast<const char*>(chunk + h.LineIndex[line]);
  return std::string(start, strchr(start, 13) - start);
}

// A picture with attributes starts with 1B and stores attribute, character and count for each run;
// one without starts with 0 and leaves out the attribute. The values 9, 10, 13, 26 and 27 become
// two zeros and a digit from 1 to 5. A 0 stays a single byte unless another zero byte follows, as
// in run {0, 0, 5}: the attribute becomes 0 0 '0', while the character before count 5 stays plain.
TEST(Pictures, FieldsThatCannotStandAloneAreEscaped) {
  // The expected bytes hold zeros, so each string is given its length. The literals are split
  // before a digit or letter that would otherwise be read as part of the escape before it.
  struct Case {
    const char* Name;
    LineKind Kind;
    std::vector<mkissue::Run> Runs;
    std::string Bytes;
  } cases[] = {
      {"value 13 only as escape", LineKind::Picture, {{0x1F, 'A', 3}, {0x07, 13, 13}},
       std::string("\x1b\x1f" "A\x03\x07\0\0" "3\0\0" "3", 11)},
      {"9, 10, 26, 27", LineKind::Picture, {{9, 10, 26}, {27, 'x', 1}},
       std::string("\x1b\0\0" "1\0\0" "2\0\0" "4\0\0" "5x\x01", 15)},
      {"0 before a 0 byte", LineKind::Picture, {{0, 0, 5}}, std::string("\x1b\0\0" "0\0\x05", 6)},
      {"0 before an escape", LineKind::Picture, {{0x07, 0, 9}}, std::string("\x1b\x07\0\0" "0\0\0" "1", 8)},
      {"0 before a non-zero byte", LineKind::Picture, {{0x07, 'y', 2}, {0, 'z', 1}}, std::string("\x1b\x07y\x02\0z\x01", 7)},
      {"no attributes", LineKind::PictureNoAttr, {{0, 0, 1}, {0, 'a', 27}},
       std::string("\0\0\x01" "a\0\0" "5", 7)},
      {"empty", LineKind::PictureNoAttr, {}, std::string("\0", 1)},
  };
  for (const Case& c : cases) {
    Line line;
    line.Kind = c.Kind;
    line.Runs = c.Runs;
    EXPECT_EQ(EncodePicture(line), c.Bytes) << c.Name;
  }
}

TEST(Pictures, EqualNeighbourRunsAreMerged) {
  ParseResult r = ParseSource("@picture cells\n07:a*100 07:a*100 07:b 17:b 17:b\n07:a*200 07:a*55\n@end\n");
  ASSERT_TRUE(r.Errors.empty());
  const std::vector<mkissue::Run>& runs = r.Result.Lines.at(0).Runs;
  ASSERT_EQ(runs.size(), 3u);
  // The two runs of 100 join into one of 200. The b's stay in two runs, because one has attribute
  // 07 and the other two have 17.
  EXPECT_EQ(runs[0].Count, 200);
  EXPECT_EQ(runs[1].Count, 1);
  EXPECT_EQ(runs[2].Count, 2);
  EXPECT_EQ(runs[2].Attr, 0x17);
  ASSERT_EQ(r.Result.Lines.at(1).Runs.size(), 1u);
  // 200 + 55 = 255 is the largest count one byte holds, so the merged run just fits.
  EXPECT_EQ(r.Result.Lines.at(1).Runs[0].Count, 255);
}

TEST(Pictures, AnsiColoursBecomeAttributes) {
  ParseResult r = ParseSource(
      "@picture ansi\n"
      "a\\e[1;31mb\x1b[44mc\\e[5;22md\\e[0me\\e[32m\n"  // carries into the next line
      "x\\e[93;104mf\\e[39mg\\e[49;25mh\n"
      "@end\n@picture ansi\ni\n@end\n");
  ASSERT_TRUE(r.Errors.empty()) << r.Errors[0].Message;
  auto attrs = [&](int n) {
    std::vector<int> out;
    for (const mkissue::Run& run : r.Result.Lines.at(size_t(n)).Runs) out.push_back(run.Attr);
    return out;
  };
  EXPECT_EQ(attrs(0), (std::vector<int>{0x07, 0x0C, 0x1C, 0x94, 0x07}));
  EXPECT_EQ(attrs(1), (std::vector<int>{0x02, 0x9E, 0x97, 0x07}));
  EXPECT_EQ(attrs(2), (std::vector<int>{0x07}));  // a new block starts from the default
}

TEST(Chunks, FirstChunkTakesAsManyWholeLinesAsFit) {
  // Each line is literal: 1 + 250 + 13 = 252 bytes, and 256 of them fill a
  // chunk exactly.
  std::string line = "\xE2\x95\x90" + std::string(249, '=');
  // The 257th line is tried in two lengths to show that a full first chunk takes no part of it,
  // whatever it holds.
  for (int extra : {0, 1}) {
    std::string source;
    for (int i = 0; i < 256; ++i) source += line + "\n";
    source += std::string(extra, 'x') + "short\n";
    std::vector<uint8_t> image = Compile(source);
    ASSERT_EQ(image.size(), document::kImageSize);
    const document::DocumentHeader& h = HeaderOf(image);
    EXPECT_EQ(h.LineCount(), 257);
    EXPECT_EQ(h.ChunkLastLine[0], 256);
    EXPECT_EQ(h.ChunkLastLine[1], 257);
    for (int k = 2; k < 7; ++k) EXPECT_EQ(h.ChunkLastLine[k], 0);
    EXPECT_EQ(h.LineIndex[256], 255 * 252);
    EXPECT_EQ(h.LineIndex[257], 0);
    EXPECT_EQ(image[document::kHeaderSize + document::kChunkSize - 1], 13);
    EXPECT_EQ(Stored(image, 256).size(), 251u);
    ImageContents back;
    std::string error;
    ASSERT_TRUE(ReadImage(image, back, error)) << error;
    EXPECT_EQ(back.Lines[256].Chunk, 2);
    EXPECT_EQ(DecodedText(back.Lines[256]), std::string(extra, 'x') + "short");
  }
  // One line fewer: all in the first chunk.
  std::string source;
  for (int i = 0; i < 255; ++i) source += line + "\n";
  // The dashes alone would be stored as plain text; {literal} forces the marker byte, so this line
  // takes 252 bytes too and the chunk is again exactly full.
  source += "{literal}" + std::string(250, '-') + "\n";
  std::vector<uint8_t> image = Compile(source);
  EXPECT_EQ(HeaderOf(image).ChunkLastLine[0], 256);
  // With nothing left for a second chunk its entry repeats the last line, 256, and is not 0 as for
  // the later chunks above.
  EXPECT_EQ(HeaderOf(image).ChunkLastLine[1], 256);
}

// Fields are read at fixed byte offsets and not through the header type, so a change to that type
// that moves a field fails here even if writer and reader still agree.
TEST(Header, FieldsLandWhereTheReaderLooks) {
  std::vector<uint8_t> image = Compile(
      "@title T\n@heading H1\n@heading H2\n@menustyle 12\n@scheme 5\n@margin 3\n@info I1\n@info\n"
      "@output print\n@phrases off\nfirst\n@section S1\nsecond\n@section S2\nthird\n");
  const uint8_t* b = image.data();
  EXPECT_EQ(b[0], 2);
  EXPECT_EQ(b[1], 3);
  EXPECT_EQ(b[2], 5);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + 3), 2), std::string("\x01T"));
  // The count of headings, with the texts after it: the first at 35, the second 41 bytes on at 76,
  // each with its length in the first byte.
  EXPECT_EQ(b[34], 2);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + 76), 3), "\x02H2");
  EXPECT_EQ(b[158], 12);
  EXPECT_EQ(b[159], 2);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + 201), 3), "\x02S2");
  EXPECT_EQ(b[2456], 3);  // ChunkLastLine[1]
  EXPECT_EQ(b[2458], 3);  // ChunkLastLine[2]
  EXPECT_EQ(b[2470], 3);  // LineCount
  EXPECT_EQ(b[36072], 2);
  EXPECT_EQ(b[36073], 2);  // SectionStart[1]
  EXPECT_EQ(b[36075], 3);
  EXPECT_EQ(b[36353], 0);  // PhraseCoding
  EXPECT_EQ(b[36354], 2);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + 36355), 3), "\x02I1");
  EXPECT_EQ(b[36414], 0);  // the empty info line
  EXPECT_EQ(b[36945], 1);
  // Without phrase coding, a first byte 1 and high bytes are plain.
  std::vector<uint8_t> off = Compile("@phrases off\n{x01}\xE2\x95\x90\n");
  EXPECT_EQ(Stored(off, 1), "\x01\xCD");
}

// In an image with phrase coding, byte 1 at the start of a line marks it as literal. A line needs
// the marker if it holds high bytes, begins with a byte 1 of its own, or asks for it with
// {literal}.
TEST(Header, LiteralLinesInAPhraseCodedImage) {
  std::vector<uint8_t> image = Compile("\xE2\x95\x90 box\n{x01}smile\n{literal}plain\nplain\n");
  EXPECT_EQ(HeaderOf(image).PhraseCoding, 1);
  EXPECT_EQ(Stored(image, 1), "\x01\xCD box");
  EXPECT_EQ(Stored(image, 2), "\x01\x01smile");  // the marker, then byte 1 as a character
  EXPECT_EQ(Stored(image, 3), "\x01plain");
  ImageContents back;
  std::string error;
  ASSERT_TRUE(ReadImage(image, back, error));
  EXPECT_EQ(back.Lines[1].Kind, LineKind::Literal);
  EXPECT_EQ(DecodedText(back.Lines[1]), "\x01smile");
  EXPECT_EQ(back.Lines[3].Kind, LineKind::Plain);
}

TEST(RoundTrip, UnpackedSourceBuildsTheSameIssue) {
  std::string source = ReadText(std::string(MAG_FIXTURE_DIR) + "/sample_issue.txt");
  ASSERT_FALSE(source.empty());
  std::vector<uint8_t> first = Compile(source);
  ImageContents a;
  std::string error;
  ASSERT_TRUE(ReadImage(first, a, error)) << error;
  std::string unpacked = UnpackSource(a);
  std::vector<uint8_t> second = Compile(unpacked);
  ImageContents b;
  ASSERT_TRUE(ReadImage(second, b, error)) << error;

  // Every kind of line the fixture promises is there.
  int kinds[4] = {0, 0, 0, 0};
  // The kinds serve as indexes, so the array must have a place for each value of LineKind.
  for (const StoredLine& line : a.Lines) ++kinds[int(line.Kind)];
  for (int k : kinds) EXPECT_GT(k, 0);
  EXPECT_GE(a.Header->SectionCount, 2);

  // The header is compared in two parts around the line index, and the lines one by one, so that a
  // difference is reported near its cause; the comparison of whole images further down covers the
  // rest.
  EXPECT_EQ(std::memcmp(a.Header.get(), b.Header.get(), offsetof(document::DocumentHeader, LineIndex)), 0);
  EXPECT_EQ(std::memcmp(&a.Header->SectionStartCount, &b.Header->SectionStartCount,
                        document::kHeaderSize - offsetof(document::DocumentHeader, SectionStartCount)),
            0);
  ASSERT_EQ(a.Lines.size(), b.Lines.size());
  for (size_t n = 0; n < a.Lines.size(); ++n) {
    EXPECT_EQ(a.Lines[n].Kind, b.Lines[n].Kind) << n + 1;
    EXPECT_EQ(DecodedText(a.Lines[n]), DecodedText(b.Lines[n])) << n + 1;
    EXPECT_EQ(a.Lines[n].Text, b.Lines[n].Text) << n + 1;  // tabs stay tabs
  }
  EXPECT_EQ(first, second);
  // Unpacking the second image must give the same text again, so repeated unpacking and building
  // does not let a source drift.
  EXPECT_EQ(UnpackSource(b), unpacked);
}

}  // namespace
}  // namespace mkissue

namespace mkissue {
namespace {

// This image is read from a file and was not compiled here, so its lines may be stored in other
// bytes than Compile chooses. Only kinds, decoded texts and header fields are compared, not the
// images as a whole.
TEST(RoundTrip, TheLargestImageComesBackFromItsSource) {
  std::string data = ReadText(MAG_MAX_IMAGE);
  std::vector<uint8_t> image(data.begin(), data.end());
  ImageContents a, b;
  std::string error;
  ASSERT_TRUE(ReadImage(image, a, error)) << error;
  std::vector<uint8_t> rebuilt = Compile(UnpackSource(a));
  ASSERT_TRUE(ReadImage(rebuilt, b, error)) << error;
  ASSERT_EQ(a.Lines.size(), b.Lines.size());
  for (size_t n = 0; n < a.Lines.size(); ++n) {
    ASSERT_EQ(a.Lines[n].Kind, b.Lines[n].Kind) << n + 1;
    ASSERT_EQ(DecodedText(a.Lines[n]), DecodedText(b.Lines[n])) << n + 1;
  }
  // The comparison ends before the chunk table and takes up again after the line index, since both
  // depend on how many bytes each line takes.
  EXPECT_EQ(std::memcmp(a.Header.get(), b.Header.get(), offsetof(document::DocumentHeader, ChunkLastLine)), 0);
  EXPECT_EQ(std::memcmp(&a.Header->SectionStartCount, &b.Header->SectionStartCount,
                        document::kHeaderSize - offsetof(document::DocumentHeader, SectionStartCount)),
            0);
}

}  // namespace
}  // namespace mkissue
