/*
 * Points the environment variable READER_ISSUE at image files written to a temporary folder, or
 * leaves it unset, and looks at what LoadIssue takes as the current document. The fixture makes
 * the program's ends throw, so a refusal comes back as an exception whose exit code and error
 * output can be compared.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include "document/image.h"
#include "imagebuilder.h"
#include "platform/process.h"

extern "C" const uint8_t BuiltinIssueImage[];

using namespace testimage;

namespace {

class LoadIssueTest : public testing::Test {
 protected:
  // The fresh memory image is what lets a line count of 0 prove, after a refusal, that nothing was
  // loaded.
  void SetUp() override {
    platform::SetEndsThrow(true);
    platform::InitMemoryImage();
    document::InitDecoder();
    dir_ = testing::TempDir();
  }
  void TearDown() override {
    unsetenv("READER_ISSUE");
    platform::SetEndsThrow(false);
  }
  std::string Write(const char* name, const std::vector<uint8_t>& bytes) {
    std::string path = dir_ + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return path;
  }
  // The exit code and the message of a refused image.
  std::pair<int, std::string> Refused() {
    testing::internal::CaptureStderr();
    // -1 stays when LoadIssue returns, and an end that is not immediate gives its code negated, so
    // the 1 expected below stands for an immediate end with code 1.
    int code = -1;
    try {
      document::LoadIssue();
    } catch (const platform::ProgramEnded& e) {
      code = e.Immediate ? e.Code : -e.Code;
    }
    return {code, testing::internal::GetCapturedStderr()};
  }
  std::string dir_;
};

std::vector<uint8_t> Valid() {
  ImageBuilder b;
  b.Chunk1 = {"hello"};
  return b.Build();
}

TEST_F(LoadIssueTest, LoadsTheNamedFile) {
  auto image = Valid();
  setenv("READER_ISSUE", Write("good.img", image).c_str(), 1);
  document::LoadIssue();
  EXPECT_EQ(std::memcmp(document::ImageBytes(), image.data(), image.size()), 0);
  // Reading a line through the decoder shows that the image is ready for use, not just copied.
  EXPECT_EQ(Text(document::LineText(1, true)), "hello");
}

TEST_F(LoadIssueTest, RefusesABadFileWithOneLineAndExitCode1) {
  auto image = Valid();
  std::string truncated = Write("short.img", std::vector<uint8_t>(image.begin(), image.begin() + 1000));
  setenv("READER_ISSUE", truncated.c_str(), 1);
  EXPECT_EQ(Refused(), std::make_pair(1, "reader: " + truncated +
                                             ": it is 1000 bytes long, not the 166880 of an issue image\n"));

  image.push_back(0);
  std::string longer = Write("long.img", image);
  setenv("READER_ISSUE", longer.c_str(), 1);
  EXPECT_EQ(Refused().second, "reader: " + longer + ": it is 166881 bytes long, not the 166880 of an issue image\n");

  // Back to the right size, so that the check gets past it and reaches the lines; chunk 1 then has
  // no 13 anywhere.
  image.pop_back();
  std::memset(ChunkOf(image, 1), 'a', document::kChunkSize);
  std::string endless = Write("endless.img", image);
  setenv("READER_ISSUE", endless.c_str(), 1);
  EXPECT_EQ(Refused(), std::make_pair(1, "reader: " + endless + ": line 1 runs past the end of chunk 1\n"));
  // Nothing of a refused image is taken.
  EXPECT_EQ(document::Header().LineCount(), 0);

  setenv("READER_ISSUE", (dir_ + "missing.img").c_str(), 1);
  auto [code, message] = Refused();
  EXPECT_EQ(code, 1);
  // Only the start is compared; the text inside the brackets is left open.
  EXPECT_EQ(message.rfind("reader: " + dir_ + "missing.img: cannot open it (", 0), 0u) << message;
}

TEST_F(LoadIssueTest, WithoutSettingTakesTheBuiltInImage) {
  unsetenv("READER_ISSUE");
  document::LoadIssue();
  EXPECT_EQ(std::memcmp(document::ImageBytes(), BuiltinIssueImage, document::kImageSize), 0);
  // The reader takes its own issue as valid; the build must keep it so.
  char message[200];
  EXPECT_TRUE(document::CheckImage(BuiltinIssueImage, document::kImageSize, message, sizeof message))
      << message;
}

}  // namespace
