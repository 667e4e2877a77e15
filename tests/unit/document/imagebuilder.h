// Small document images made in the test: lines given as their stored bytes.
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "document/decoder.h"
#include "document/image.h"
#include "platform/memory.h"

namespace testimage {

using Bytes = std::string;

// Phrase entry i (code 127 + i) is "<i>" padded to its length, e.g. code 200
// (entry 73) is "P73".
inline std::string PhraseFor(int i) { return "P" + std::to_string(i); }

struct ImageBuilder {
  std::vector<Bytes> Chunk1, Chunk2;  // lines without their 13
  bool PhraseCoding = true;

  // The image bytes; header fields can be changed afterwards through Header().
  std::vector<uint8_t> Build() const {
    std::vector<uint8_t> image(document::kImageSize, 0);
    auto h = std::make_unique<document::DocumentHeader>();
    h->ChunkCount = 2;
    h->LeftMargin = 8;
    h->Title = "Test issue";
    h->MenuStyle = 1;
    h->PhraseCoding = PhraseCoding ? 1 : 0;
    h->OutputRights = 3;
    unsigned line = 0;
    for (int k = 0; k < 2; ++k) {
      const auto& lines = k == 0 ? Chunk1 : Chunk2;
      size_t at = 0;
      uint8_t* chunk = image.data() + document::kHeaderSize + size_t(k) * document::kChunkSize;
      for (const Bytes& l : lines) {
        h->LineIndex[++line] = uint16_t(at);
        std::memcpy(chunk + at, l.data(), l.size());
        at += l.size();
        chunk[at++] = 13;
      }
      if (k == 0) h->ChunkLastLine[0] = uint16_t(line);
    }
    h->LineIndex[0] = uint16_t(line);
    h->ChunkLastLine[1] = uint16_t(line);
    std::memcpy(image.data(), h.get(), sizeof *h);
    uint8_t* table = image.data() + document::kHeaderSize + 2 * document::kChunkSize;
    for (int i = 0; i < 128; ++i) {
      std::string p = PhraseFor(i);
      table[7 * i] = uint8_t(p.size());
      std::memcpy(table + 7 * i + 1, p.data(), p.size());
    }
    return image;
  }
};

inline document::DocumentHeader& HeaderOf(std::vector<uint8_t>& image) {
  return *reinterpret_cast<document::DocumentHeader*>(image.data());
}
inline uint8_t* ChunkOf(std::vector<uint8_t>& image, int k) {
  return image.data() + document::kHeaderSize + size_t(k - 1) * document::kChunkSize;
}

// Makes image the program's current document, with fresh decoder variables.
inline void Install(const std::vector<uint8_t>& image) {
  platform::InitMemoryImage();
  document::InitDecoder();
  std::memcpy(document::ImageBytes(), image.data(), document::kImageSize);
  document::MakeImageCurrent();
}

inline std::vector<uint8_t> ReadFile(const char* path) {
  std::vector<uint8_t> bytes;
  if (std::FILE* f = std::fopen(path, "rb")) {
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
    std::fclose(f);
  }
  return bytes;
}

inline std::string Text(const platform::String255& s) { return std::string(s.View()); }

}  // namespace testimage
