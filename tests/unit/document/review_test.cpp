// Lines near the 255-character limit of a decoded text.
#include <gtest/gtest.h>

#include "imagebuilder.h"

namespace {

using testimage::Bytes;
using testimage::ImageBuilder;

std::string Text(const platform::String255& s) { return std::string(s.View()); }

// A tab whose eight blanks cross character 255 is cut there like one that
// starts later, and writes nothing beyond the text.
TEST(LineTextLimit, ATabAcrossCharacter255IsCut) {
  ImageBuilder b;
  b.Chunk1 = {Bytes(248, 'a') + "\t", Bytes(249, 'a') + "\t", Bytes(249, 'a') + "\tx", Bytes(247, 'a') + "\t"};
  testimage::Install(b.Build());
  for (uint16_t line : {1, 2, 3})
    for (bool keepAll : {true, false})
      EXPECT_EQ(Text(document::LineText(line, keepAll)), Bytes(line == 1 ? 248 : 249, 'a') + Bytes(line == 1 ? 7 : 6, ' '))
          << line;
  EXPECT_EQ(Text(document::LineText(4, true)), Bytes(247, 'a') + Bytes(8, ' '));
}

}  // namespace
