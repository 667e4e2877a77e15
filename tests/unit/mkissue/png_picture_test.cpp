// Pictures made from PNG images: half blocks in the PC's 16 colours.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <cstdio>
#include <string>
#include <vector>

#include "cli.h"
#include "pngpicture.h"
#include "tool_fixture.h"

namespace mkissue {
namespace {

// Runs as "AA:byte*count" for the comparisons.
std::string Cells(const std::vector<Run>& runs) {
  std::string s;
  char buf[24];
  for (const Run& r : runs) {
    std::snprintf(buf, sizeof buf, "%s%02X:%d*%d", s.empty() ? "" : " ", r.Attr, r.Char, r.Count);
    s += buf;
  }
  return s;
}
std::vector<std::string> Cells(const std::vector<std::vector<Run>>& lines) {
  std::vector<std::string> out;
  for (const auto& l : lines) out.push_back(Cells(l));
  return out;
}

const std::string kFixture = std::string(MAG_FIXTURE_DIR) + "/picture_2x4.png";

Compiled Build(const std::string& source) {
  Compiled out;
  Compile("t.txt", source, CompileOptions(), out);
  return out;
}

// picture_2x4.png, two pixels across:
//   white  blue      exact colours 15 and 1
//   red    blue      exact colours 4 and 1
//   grey   grey      0x80 each
//   grey   grey
// Row pair 1: white over red is an upper half block, white on red (4F);
// blue over blue a blank on blue (10).  Row pair 2, dithered by hand: 128
// goes to 170 (7, error -42); its right neighbour gets 128 - 42 * 7/16 =
// 109.6, nearer 85 (8, error +24.6); below left, 128 - 42 * 5/16 + 24.6 *
// 3/16 = 119.5 goes to 8 (error +34.5); below right, 128 - 42/16 + 24.6 *
// 5/16 + 34.5 * 7/16 = 148.2 may be 8 or a dark colour, since 8 is above
// it: 7.  So grey 7 over 8 (a lower half block, 8 on 7) and 8 over 7 (an
// upper one, 8 on 7).
TEST(PngPicture, AFixtureImageGivesTheCellsComputedByHand) {
  Compiled out = Build("@picture " + kFixture + "\n");
  ASSERT_TRUE(out.Errors.empty()) << out.Errors[0];
  const std::vector<Line>& lines = out.Parsed.Result.Lines;
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].Kind, LineKind::Picture);
  EXPECT_EQ(Cells(lines[0].Runs), "4F:223*1 10:32*1");
  EXPECT_EQ(Cells(lines[1].Runs), "78:220*1 78:223*1");
}

TEST(PngPicture, CellsScalingAndTheBrightColourOfACell) {
  auto image = [](int w, int h, std::vector<uint8_t> pixel) {
    std::vector<uint8_t> rgb(size_t(w * h) * pixel.size());
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = pixel[i % pixel.size()];
    return rgb;
  };
  // Four white pixels across drawn two cells wide: the pixels are averaged,
  // the rows scaled alike (4 x 4 to 2 x 2), one full block each.
  EXPECT_EQ(Cells(HalfBlockPicture(image(4, 4, {255, 255, 255}), 4, 4, 2)), std::vector<std::string>{"0F:219*2"});
  // An odd last row has black below it; a dark colour alone is a blank.
  EXPECT_EQ(Cells(HalfBlockPicture(image(1, 1, {255, 255, 255}), 1, 1, 1)), std::vector<std::string>{"0F:223*1"});
  EXPECT_EQ(Cells(HalfBlockPicture(image(1, 2, {0, 170, 0}), 1, 2, 1)), std::vector<std::string>{"20:32*1"});
  // Bright white over bright yellow: a cell holds one bright colour, and of
  // white and the dark ones light grey is nearest yellow (85² each way).
  std::vector<uint8_t> rgb = {255, 255, 255, 255, 255, 85};
  EXPECT_EQ(Cells(HalfBlockPicture(rgb, 1, 2, 1)), std::vector<std::string>{"7F:223*1"});
}

TEST(PngPicture, FaultsOfTheDirective) {
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("pngpicture_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "text.png") << "not an image\n";
  struct Case {
    std::string Source, Message;
  } cases[] = {
      {"@picture " + kFixture + " width=81\n", "t.txt:1:" + std::to_string(17 + kFixture.size()) +
                                                   ": the picture's width must be a number from 1 to 80"},
      {"@picture " + kFixture + " width=0\n", "the picture's width must be a number from 1 to 80"},
      {"@picture /no/such/file.png\n", "t.txt:1:10: /no/such/file.png: No such file or directory"},
      {"@picture " + (dir / "text.png").string() + "\n", "not a PNG image that can be read"},
  };
  for (const Case& c : cases) {
    Compiled out = Build(c.Source);
    ASSERT_EQ(out.Errors.size(), 1u) << c.Source;
    EXPECT_NE(out.Errors[0].find(c.Message), std::string::npos) << out.Errors[0];
  }
  std::filesystem::remove_all(dir);
}

class PngPictureTool : public mkissuetest::ToolTest {};

// The file is found beside the source; unpack gives the picture back as
// cells, which build the same image.
TEST_F(PngPictureTool, UnpackGivesCellsThatRebuildTheImage) {
  std::filesystem::copy_file(kFixture, Path("logo.png"));
  Write("t.txt", "Above.\n@picture logo.png width=2\nBelow.\n");
  ASSERT_EQ(RunTool("build " + Path("t.txt") + " -o " + Path("a.img"), false).Code, 0);
  ASSERT_EQ(RunTool("unpack " + Path("a.img") + " -o " + Path("back.txt"), false).Code, 0);
  std::string back = ReadFile(Path("back.txt"));
  EXPECT_NE(back.find("@picture cells\n4F:\u2580 10:#20\n78:\u2584 78:\u2580\n@end\n"), std::string::npos) << back;
  ASSERT_EQ(RunTool("build " + Path("back.txt") + " -o " + Path("b.img"), false).Code, 0);
  EXPECT_EQ(ReadFile(Path("a.img")), ReadFile(Path("b.img")));
}

}  // namespace
}  // namespace mkissue
