/*
 * Checks how a PC attribute byte becomes the colours and flags of a terminal cell, for terminals
 * with many colours, with eight, and for the monochrome adapter.
 */
#include "platform/terminal/colours.h"

#include <gtest/gtest.h>

using platform::terminal::AnsiColour;
using platform::terminal::CellLook;
using platform::terminal::LookOf;

// The two orders swap the red and blue bits and keep green and brightness: 11 is 1011 in binary
// and becomes 1110, which is 14.
TEST(Colours, PcColourToAnsiIndex) {
  const int expected[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int n = 0; n < 16; ++n) EXPECT_EQ(AnsiColour(n), expected[n]) << n;
}

// The top bit of the attribute is either blink or a bright background. 9F without blink has
// background 9, ANSI 12; with blink it has background 1, ANSI 4, and the blink flag.
TEST(Colours, SixteenColourTerminal) {
  struct Case {
    int attr;
    bool blink;
    CellLook look;
  } cases[] = {
      {0x1F, false, {15, 4}},              // white on blue
      {0x07, false, {7, 0}},
      {0x4E, false, {11, 1}},              // yellow on red
      {0x80, false, {0, 8}},               // black on dark grey
      {0x9F, false, {15, 12}},             // white on light blue
      {0xF0, false, {0, 15}},
      {0x9F, true, {15, 4, false, true}},  // blinking white on blue
      {0x0C, true, {9, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(LookOf(uint8_t(c.attr), c.blink, 256, false), c.look) << std::hex << c.attr;
}

// A bright foreground becomes its dark colour plus bold, but a bright background just loses its
// brightness, so 80 ends as black on black.
TEST(Colours, EightColourTerminalUsesBoldAndDarkBackgrounds) {
  struct Case {
    int attr;
    bool blink;
    CellLook look;
  } cases[] = {
      {0x1F, false, {7, 4, true}},
      {0x17, false, {7, 4, false}},
      {0x9E, false, {3, 4, true}},         // yellow on light blue: bold brown on blue
      {0x80, false, {0, 0, false}},
      {0xCE, true, {3, 1, true, true}},
  };
  for (const Case& c : cases) EXPECT_EQ(LookOf(uint8_t(c.attr), c.blink, 8, false), c.look) << std::hex << c.attr;
}

TEST(Colours, MonochromeAdapter) {
  EXPECT_EQ(LookOf(0x07, true, 256, true), (CellLook{7, 0}));
  EXPECT_EQ(LookOf(0x0F, true, 256, true), (CellLook{15, 0}));
  EXPECT_EQ(LookOf(0x01, true, 256, true), (CellLook{7, 0, false, false, true}));
  EXPECT_EQ(LookOf(0x70, true, 256, true), (CellLook{0, 7}));
  EXPECT_EQ(LookOf(0x00, true, 256, true), (CellLook{0, 0}));
  EXPECT_EQ(LookOf(0x08, true, 256, true), (CellLook{0, 0}));
  // Foreground 0 on a background other than 0 and 7 is ordinary text.
  EXPECT_EQ(LookOf(0x30, true, 256, true), (CellLook{7, 0}));
  EXPECT_EQ(LookOf(0x87, true, 256, true), (CellLook{7, 0, false, true}));
}
