/*
 * Checks the step from PC screen bytes to Unicode and the step between Unicode and UTF-8.
 * ScreenGlyph is compared with chosen symbols and then with itself for duplicates. EncodeUtf8 and
 * DecodeUtf8 are tested apart, each against fixed bytes, so an error shared by both cannot cancel
 * out.
 */
#include "platform/cp437.h"
#include "platform/terminal/glyphs.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

using platform::EncodeUtf8;
using platform::terminal::ScreenGlyph;

TEST(Glyphs, PcSymbolsForControlCodesAndHighHalf) {
  struct Case {
    int ch;
    char32_t glyph;
  } cases[] = {
      {0x00, U' '},    {0x01, U'☺'},  {0x02, U'☻'}, {0x03, U'♥'}, {0x07, U'•'},  {0x0D, U'♪'},
      {0x10, U'►'},    {0x1B, U'←'},  {0x1F, U'▼'}, {0x20, U' '}, {0x41, U'A'},  {0x7E, U'~'},
      {0x7F, U'⌂'},    {0x80, U'Ç'},  {0x9B, U'¢'}, {0xB0, U'░'}, {0xB3, U'│'},  {0xC9, U'╔'},
      {0xCD, U'═'},    {0xDB, U'█'},  {0xDF, U'▀'}, {0xE0, U'α'}, {0xE1, U'ß'},  {0xE3, U'π'},
      {0xEC, U'∞'},    {0xF1, U'±'},  {0xFB, U'√'}, {0xFD, U'²'}, {0xFE, U'■'},  {0xFF, U' '},
  };
  for (const Case& c : cases) EXPECT_EQ(ScreenGlyph(uint8_t(c.ch)), c.glyph) << "byte " << c.ch;
}

TEST(Glyphs, EveryByteHasOneDistinctGlyphExceptTheBlanks) {
  // Bytes 0, 20h and FFh all show a space, so the loops run from 1 to 254 and skip 20h.
  for (int a = 1; a < 255; ++a)
    for (int b = a + 1; b < 255; ++b)
      if (a != 0x20 && b != 0x20) {
        ASSERT_NE(ScreenGlyph(uint8_t(a)), ScreenGlyph(uint8_t(b))) << a << " " << b;
      }
}

TEST(Glyphs, Utf8Encoding) {
  // Four bytes hold the longest UTF-8 character. The returned length bounds each string, so no
  // terminating zero is needed.
  char buf[4];
  EXPECT_EQ(std::string(buf, EncodeUtf8(U'A', buf)), "A");
  EXPECT_EQ(std::string(buf, EncodeUtf8(U'Ç', buf)), "\xC3\x87");
  EXPECT_EQ(std::string(buf, EncodeUtf8(U'╔', buf)), "\xE2\x95\x94");
  EXPECT_EQ(std::string(buf, EncodeUtf8(U'\U0001F600', buf)), "\xF0\x9F\x98\x80");
}

TEST(Glyphs, Utf8Decoding) {
  struct Case {
    std::string_view bytes;
    int32_t cp;      // -1: malformed
    size_t advance;  // how far the position moves
  };
  // A malformed sequence moves the position by one byte only, whatever its length, so the bytes
  // after it are looked at again. The overlong E0 81 81 would otherwise decode to 41h, an 'A', and
  // F4 90 80 80 to 110000h.
  const Case cases[] = {
      {"A", 'A', 1},
      {"\xC3\x87x", 0xC7, 2},
      {"\xE2\x95\x94", 0x2554, 3},
      {"\xF0\x9F\x98\x80", 0x1F600, 4},
      {"\xC3", -1, 1},                 // cut short
      {"\xE2\x95" "A", -1, 1},          // bad continuation byte
      {"\x87", -1, 1},                 // continuation byte first
      {"\xC0\x81", -1, 1},             // overlong two bytes
      {"\xE0\x81\x81", -1, 1},         // overlong three bytes
      {"\xED\xA0\x80", -1, 1},         // surrogate
      {"\xF4\x90\x80\x80", -1, 1},     // beyond U+10FFFF
      {"\xF5\x80\x80\x80", -1, 1},     // no lead byte
  };
  for (const Case& c : cases) {
    size_t at = 0;
    EXPECT_EQ(platform::DecodeUtf8(c.bytes, at), c.cp) << testing::PrintToString(c.bytes);
    EXPECT_EQ(at, c.advance) << testing::PrintToString(c.bytes);
  }
}
