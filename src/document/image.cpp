/*
 * Gives typed views straight into the platform's document area, so changes made through them
 * change the image itself. InitImage must run before the current chunk is used, and SelectChunk
 * before CurrentChunk is read for a line.
 */
#include "document/image.h"

#include "platform/memory.h"

namespace document {
namespace {

struct ImageState {
  uint8_t CurrentChunk;  // 1 or 2
};
platform::ImageVar<ImageState> Image;

constexpr size_t kChunk1Offset = kHeaderSize;
constexpr size_t kPhraseOffset = kHeaderSize + 2 * kChunkSize;

}  // namespace

DocumentHeader& Header() {
  return *reinterpret_cast<DocumentHeader*>(platform::DocumentArea());
}

uint8_t* ChunkBytes(int k) {
  return platform::DocumentArea() + kChunk1Offset + (k == 2 ? kChunkSize : 0);
}

PhraseTable& Phrases() {
  return *reinterpret_cast<PhraseTable*>(platform::DocumentArea() + kPhraseOffset);
}

uint8_t* ImageBytes() { return platform::DocumentArea(); }

void InitImage() {
  Image.Place();
  Image->CurrentChunk = 1;
}

void MakeImageCurrent() { Image->CurrentChunk = 1; }

uint16_t SelectChunk(uint16_t line) {
  Image->CurrentChunk = line <= Header().ChunkLastLine[0] ? 1 : 2;
  return line;
}

const uint8_t* CurrentChunk() { return ChunkBytes(Image->CurrentChunk); }

}  // namespace document
