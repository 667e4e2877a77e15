#include "platform/cp437.h"
#include "platform/terminal/glyphs.h"

#include <gtest/gtest.h>

#include <string>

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
  for (int a = 1; a < 255; ++a)
    for (int b = a + 1; b < 255; ++b)
      if (a != 0x20 && b != 0x20) {
        ASSERT_NE(ScreenGlyph(uint8_t(a)), ScreenGlyph(uint8_t(b))) << a << " " << b;
      }
}

TEST(Glyphs, Utf8Encoding) {
  char buf[4];
  EXPECT_EQ(std::string(buf, EncodeUtf8(U'A', buf)), "A");
  EXPECT_EQ(std::string(buf, EncodeUtf8(U'Ç', buf)), "\xC3\x87");
  EXPECT_EQ(std::string(buf, EncodeUtf8(U'╔', buf)), "\xE2\x95\x94");
  EXPECT_EQ(std::string(buf, EncodeUtf8(U'\U0001F600', buf)), "\xF0\x9F\x98\x80");
}
