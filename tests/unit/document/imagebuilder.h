// Small document images made in the test, by chunk: lines given as their
// stored bytes, laid out by the common test image builder.
#pragma once

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "document/decoder.h"
#include "document/image.h"
#include "platform/memory.h"
#include "test_issue.h"

namespace testimage {

using Bytes = std::string;

// Phrase entry i (code 127 + i) is "<i>" padded to its length, e.g. code 200
// (entry 73) is "P73".
inline std::string PhraseFor(int i) { return std::string("P").append(std::to_string(i)); }

struct ImageBuilder {
  std::vector<Bytes> Chunk1, Chunk2;  // lines without their 13
  bool PhraseCoding = true;

  // The image bytes; header fields can be changed afterwards through Header().
  // Every phrase code has its entry.
  std::vector<uint8_t> Build() const {
    if (Chunk1.empty() && !Chunk2.empty()) throw std::logic_error("the first chunk holds no line");
    viewertest::TestIssue t;
    t.Lines = Chunk1;
    t.Lines.insert(t.Lines.end(), Chunk2.begin(), Chunk2.end());
    t.FirstChunkLastLine = uint16_t(Chunk1.size());
    t.Title = "Test issue";
    t.PhraseCoding = PhraseCoding ? 1 : 0;
    for (int i = 0; i < 128; ++i) t.Phrases.emplace_back(uint8_t(127 + i), PhraseFor(i));
    std::vector<uint8_t> image(document::kImageSize);
    t.WriteTo(image.data());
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
