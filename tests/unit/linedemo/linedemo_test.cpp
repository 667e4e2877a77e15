/*
 * Checks the line drawing demo from two sides: its functions are called directly, and the built
 * program is run through a shell with its answer piped in. Each pass of that run leaves a PNG,
 * which is compared pixel by pixel with a frame rebuilt here from the same random sequence. The
 * generator state and the frame buffer outlive a call, so the tests that use them reset them
 * first.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "linedemo/linedemo.h"
#include "platform/timer.h"
#include "platform/vga.h"
#include "tmux.h"

namespace {

using namespace linedemo;

TEST(LineDemoAnswer, ConvertsAsTheDialogueReadsIt) {
  struct Case {
    const char* text;
    int32_t value;
  } cases[] = {
      {"0", 0},          {"", 0},          {"-5", -5},
      {"abc", 0},        {"  +25", 25},    {"100abc", 100},
      {"\t 7", 7},       {"+-3", 0},       {"25000", 25000},
      // Signed 32-bit arithmetic: past 2^31 the value wraps.
      {"2147483647", 2147483647},          {"2147483648", -2147483647 - 1},
      {"4294967297", 1},
  };
  // Leading blanks and one sign are accepted, then digits up to the first other character; without
  // digits the value is 0. Overflow keeps the low 32 bits, so 4294967297, which is 2^32 + 1, gives
  // 1.
  for (const Case& c : cases) EXPECT_EQ(ConvertAnswer(c.text), c.value) << '"' << c.text << '"';
}

TEST(LineDemoRandom, FollowsTheRunTimeGenerator) {
  // state = state * 22695477 + 1 from 1, bits 16..30 of each new state:
  // 1 * 22695477 + 1 = 22695478, and 22695478 >> 16 = 346, and so on.
  ResetRandom();
  const int expected[] = {346, 130, 10982, 1090, 11656, 7117, 17595, 6415};
  for (int v : expected) EXPECT_EQ(NextRandom(), v);
}

TEST(LineDemoTime, SecondsAndMidnight) {
  // A second has 91 / 5 = 18.2 ticks, and 9 is added first to round to the nearest second: 9 ticks
  // give 18 * 5 / 91 = 0.
  EXPECT_EQ(TicksToSeconds(0), 0);
  EXPECT_EQ(TicksToSeconds(9), 0);
  EXPECT_EQ(TicksToSeconds(10), 1);    // 19 * 5 / 91
  EXPECT_EQ(TicksToSeconds(182), 10);  // 191 * 5 / 91 = 10.49
  EXPECT_EQ(TicksToSeconds(-100), -5); // -91 * 5 / 91, toward zero
  EXPECT_EQ(TicksToSeconds(-10), 0);   // -1 * 5 / 91
  EXPECT_EQ(TicksBetween(100, 250), 150);
  // A BIOS day has 1573040 ticks: 40 are left before midnight and 50 follow.
  EXPECT_EQ(TicksBetween(1573000, 50), 90);  // across midnight

  platform::SetTimeOfDay(0);
  EXPECT_EQ(platform::BiosTicks(), 0u);
  platform::SetTimeOfDay(3600);
  EXPECT_EQ(platform::BiosTicks(), 65543u);  // 3600 * 1193182 / 65536 = 65543.1
  platform::SetTimeOfDay(86399.999);
  // The formula alone would give 1573042, beyond the day's 1573040 ticks, so the count stops at
  // the last valid tick.
  EXPECT_EQ(platform::BiosTicks(), 1573039u);
  platform::SetTimeOfDay(-1);
}

TEST(LineDemoLines, SlowAndFastDrawTheSamePixels) {
  struct Case {
    double first, last, row;
  } cases[] = {{26, 130, 182}, {0, 319, 0}, {319, 319, 199}, {5, 5, 100}, {200, 10, 3}};
  std::vector<uint8_t> slow(platform::kVgaBytes), fast(platform::kVgaBytes);
  for (const Case& c : cases) {
    uint8_t* fb = platform::VgaFrameBuffer();
    std::memset(fb, 0, platform::kVgaBytes);
    SlowHLine(c.first, c.last, c.row, 77);
    // Both functions draw into the same frame buffer, so the first result is copied out before the
    // buffer is cleared for the second.
    std::memcpy(slow.data(), fb, slow.size());
    std::memset(fb, 0, platform::kVgaBytes);
    FastHLine(c.first, c.last, c.row, 77);
    std::memcpy(fast.data(), fb, fast.size());
    EXPECT_EQ(slow, fast);
    int drawn = 0;
    for (int x = 0; x < 320; ++x) {
      // With the ends reversed, as in {200, 10}, no x qualifies and the row must stay empty.
      bool on = x >= c.first && x <= c.last;
      EXPECT_EQ(slow[int(c.row) * 320 + x], on ? 77 : 0) << x;
      drawn += on;
    }
    // Counts the colour over the whole screen, which catches pixels drawn outside the row.
    EXPECT_EQ(std::count(slow.begin(), slow.end(), 77), drawn);
  }
}

TEST(LineDemoLines, SwapEndsExchanges) {
  double a = 300, b = 4;
  SwapEnds(a, b);
  EXPECT_EQ(a, 4);
  EXPECT_EQ(b, 300);
}

TEST(LineDemoPalette, DefaultColours) {
  const platform::Rgb* p = platform::DefaultVgaPalette();
  // Components run from 0 to 63, the 6-bit range of the VGA palette registers.
  auto is = [](platform::Rgb c, int r, int g, int b) { return c.R == r && c.G == g && c.B == b; };
  EXPECT_TRUE(is(p[1], 0, 0, 42));      // blue
  EXPECT_TRUE(is(p[6], 42, 21, 0));     // brown
  EXPECT_TRUE(is(p[15], 63, 63, 63));
  EXPECT_TRUE(is(p[31], 63, 63, 63));   // the grey ramp ends in white
  EXPECT_TRUE(is(p[32], 0, 0, 63));     // the colour circle starts at blue
  EXPECT_TRUE(is(p[40], 63, 0, 0));     // ... passes red
  EXPECT_TRUE(is(p[48], 0, 63, 0));     // ... and green
  EXPECT_TRUE(is(p[104], 0, 0, 28));    // the darker circles
  EXPECT_TRUE(is(p[176], 0, 0, 16));
  EXPECT_TRUE(is(p[248], 0, 0, 0));
}

// Reads an indexed PNG of 320 x 200 into palette indices.
bool ReadPng(const std::string& path, std::vector<uint8_t>& pixels) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports a fatal error by jumping back to this point, so the clean-up for a damaged file
  // has to stand here.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_read_info(png, info);
  bool ok = png_get_image_width(png, info) == 320 && png_get_image_height(png, info) == 200 &&
            png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE &&
            png_get_bit_depth(png, info) == 8;
  pixels.assign(64000, 0);
  // Rows are read only once the format is confirmed, because each is written into 320 bytes and a
  // wider image would run past them.
  if (ok)
    for (int y = 0; y < 200; ++y) png_read_row(png, pixels.data() + y * 320, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return ok;
}

TEST(LineDemoProgram, SnapshotsHoldTheSequencesLines) {
  std::string dir = testsupport::RunCapture("mktemp -d");
  // Drops the newline that mktemp prints, which would otherwise split the command below.
  dir.pop_back();
  std::string out = testsupport::RunCapture("printf '100\\n' | LINEDEMO_SNAPSHOT=" + dir + " " +
                                            testsupport::BinPath("linedemo") + "; echo rc=$?");
  EXPECT_NE(out.find("Times for 100 lines:"), std::string::npos) << out;
  EXPECT_NE(out.find("rc=0"), std::string::npos);

  // The expected frames, from the generator's rule: four values a line,
  // first column % 320, last % 320, row % 200, colour % 256, ends ordered.
  uint32_t state = 1;
  auto next = [&] {
    state = state * 22695477u + 1u;
    return int((state >> 16) & 0x7FFF);
  };
  // The state is not reset between the passes: at four values a line, the first takes values 1 to
  // 400 and the second 401 to 800.
  for (int pass = 1; pass <= 2; ++pass) {
    std::vector<int> expected(64000, 0);
    for (int i = 0; i < 100; ++i) {
      // The declarators are evaluated from left to right, which keeps the order of the draws. The
      // first line takes 346, 130, 10982 and 1090: columns 26 to 130, row 182, colour 66.
      int a = next() % 320, b = next() % 320, row = next() % 200, colour = next() % 256;
      if (a > b) std::swap(a, b);
      // Later lines overwrite earlier ones, so the drawing order matters.
      for (int x = a; x <= b; ++x) expected[row * 320 + x] = colour;
    }
    std::vector<uint8_t> got;
    ASSERT_TRUE(ReadPng(dir + "/pass" + std::to_string(pass) + ".png", got)) << pass;
    int mismatches = 0, label = 0;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x) {
        int want = expected[y * 320 + x], have = got[y * 320 + x];
        // The label "Slow"/"Fast" at text column 18, row 13 (8 x 8 cells)
        // lies under the lines where no line covers it.
        bool inLabel = y >= 96 && y < 104 && x >= 136 && x < 184;
        // Where the expected frame is 0, black and white are both accepted, so the letter shapes
        // need not be known here.
        if (inLabel && want == 0 && (have == 0 || have == 15)) {
          label += have == 15;
          continue;
        }
        mismatches += want != have;
      }
    EXPECT_EQ(mismatches, 0) << "pass " << pass;
    // Without this count a frame with no label at all would pass.
    EXPECT_GT(label, 20) << "the label shows in pass " << pass;
  }
  testsupport::RunCapture("rm -rf " + dir);
}

TEST(LineDemoProgram, InvalidAnswerEndsWithOne) {
  // "abc" and the empty answer convert to 0, so they are turned down like "0" and "-20".
  for (const char* answer : {"abc", "0", "-20", ""}) {
    std::string out = testsupport::RunCapture("printf '" + std::string(answer) + "\\n' | " +
                                              testsupport::BinPath("linedemo") + "; echo \"|rc=$?\"");
    // Piped input is not echoed, so the message follows the prompt on the same line.
    EXPECT_NE(out.find("Enter number of lines to draw: That's not a valid number!|rc=1"),
              std::string::npos)
        << answer << ": " << out;
  }
}

}  // namespace
