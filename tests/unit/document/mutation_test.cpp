// Damaged images, made by changing random bytes of valid ones: the check never
// fails to answer, and the decoder, run over every line without the check,
// never reads outside the line's chunk.  Under AddressSanitizer the chunk the
// line is not in (and the phrase table, when the image does not use it) is
// poisoned while the line is decoded.
#include <gtest/gtest.h>

#include <random>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define POISON(p, n) ((void)(p), (void)(n))
#define UNPOISON(p, n) ((void)(p), (void)(n))
#endif

#include "document/decoder.h"
#include "document/image.h"
#include "imagebuilder.h"

using namespace testimage;

namespace {

std::vector<uint8_t> SmallImage() {
  ImageBuilder b;
  b.Chunk1 = {"Plain \x06text\x05 with\ta tab", Bytes("\x1b\x1f" "A\x03\x00\x00" "3\x02\x04", 9),
              Bytes("\x00" "B\x05\x00\x00" "1\x00\x00" "3", 9), "\x01\xc4\xc4\xb3", "[X:demo]Run",
              "-C-hidden", Bytes(1, char(200)) + "~\x0c"};
  b.Chunk2 = {"second chunk", Bytes(40, char(130)), ""};
  return b.Build();
}

// Decodes every line the header claims (up to the index's size) with both
// flags; the texts stay within 255 characters.
void DecodeAll() {
  const document::DocumentHeader& h = document::Header();
  const bool tableUsed = h.PhraseCoding != 0;
  uint8_t* c1 = document::ChunkBytes(1);
  uint8_t* c2 = document::ChunkBytes(2);
  uint8_t* table = reinterpret_cast<uint8_t*>(&document::Phrases());
  if (!tableUsed) POISON(table, document::kPhraseTableSize);
  unsigned lines = std::min<unsigned>(h.LineCount(), document::kMaxLines);
  for (unsigned line = 1; line <= lines + 1; ++line) {
    bool first = line <= h.ChunkLastLine[0];
    POISON(first ? c2 : c1, document::kChunkSize);
    platform::String255 a = document::LineText(uint16_t(line), true);
    platform::String255 b = document::LineText(uint16_t(line), false);
    UNPOISON(first ? c2 : c1, document::kChunkSize);
    ASSERT_LE(b.Len(), a.Len());
  }
  UNPOISON(table, document::kPhraseTableSize);
}

void Mutate(const std::vector<uint8_t>& valid, int iterations, uint32_t seed) {
  std::mt19937 rnd(seed);
  std::vector<uint8_t> image;
  int accepted = 0;
  for (int i = 0; i < iterations; ++i) {
    image = valid;
    int changes = 1 + int(rnd() % 8);
    for (int c = 0; c < changes; ++c) {
      // Aim most changes at the header, where one byte moves whole lines.
      size_t limit = rnd() % 2 ? document::kHeaderSize : image.size();
      size_t at = rnd() % limit;
      switch (rnd() % 4) {
        case 0: image[at] ^= uint8_t(1u << (rnd() % 8)); break;
        case 1: image[at] = uint8_t(rnd()); break;
        case 2: image[at] = uint8_t(rnd() % 2 ? 13 : 0); break;
        case 3: image[at] = 0xFF; break;
      }
    }
    char message[200];
    if (document::CheckImage(image.data(), image.size(), message, sizeof message)) ++accepted;
    ASSERT_LT(std::strlen(message), sizeof message);
    std::memcpy(document::ImageBytes(), image.data(), image.size());
    DecodeAll();
    if (testing::Test::HasFatalFailure()) return;
  }
  // Some changes fall on bytes that do not matter.
  EXPECT_GT(accepted, 0);
  EXPECT_LT(accepted, iterations);
}

TEST(Mutation, SmallImage) {
  auto valid = SmallImage();
  char message[200];
  ASSERT_TRUE(document::CheckImage(valid.data(), valid.size(), message, sizeof message)) << message;
  Install(valid);
  Mutate(valid, 4000, 12345);
}

TEST(Mutation, MaxImage) {
  auto valid = ReadFile(MAG_MAX_IMAGE);
  ASSERT_EQ(valid.size(), document::kImageSize);
  Install(valid);
  Mutate(valid, 300, 777);
}

TEST(Mutation, TruncatedAndWrongSizes) {
  auto valid = SmallImage();
  char message[200];
  for (size_t size : {size_t(0), size_t(1), size_t(2470), document::kHeaderSize,
                      document::kImageSize - 1})
    EXPECT_FALSE(document::CheckImage(valid.data(), size, message, sizeof message)) << size;
}

}  // namespace
