// A small document image built in memory for tests: lines given as their
// stored bytes (without the ending 13), sections by first line.
#pragma once

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "document/decoder.h"
#include "document/image.h"
#include "platform/memory.h"

namespace fixture {

struct Doc {
  std::vector<std::string> Lines;
  std::vector<uint16_t> Sections;  // first lines, ascending
  uint8_t LeftMargin = 8;
  uint8_t PhraseCoding = 0;
  uint8_t OutputRights = 3;
  std::vector<std::string> Phrases;  // for codes 127, 128, ...
};

// Fresh memory image with the document in it; the decoder placed.  Lines
// fill the first chunk while they fit, the rest go to the second.
inline void Load(const Doc& doc) {
  platform::InitMemoryImage();
  document::InitDecoder();
  document::DocumentHeader& h = document::Header();
  h.ChunkCount = 2;
  h.LeftMargin = doc.LeftMargin;
  h.Title = "Test issue";
  h.PhraseCoding = doc.PhraseCoding;
  h.OutputRights = doc.OutputRights;
  h.SectionCount = uint8_t(doc.Sections.size());
  h.SectionStartCount = uint8_t(doc.Sections.size());
  for (size_t i = 0; i < doc.Sections.size(); ++i) {
    h.SectionStart[i] = doc.Sections[i];
    h.SectionNames[i] = ("Section " + std::to_string(i + 1)).c_str();
  }
  h.LineIndex[0] = uint16_t(doc.Lines.size());
  int chunk = 1;
  size_t offset = 0;
  h.ChunkLastLine[0] = uint16_t(doc.Lines.size());
  for (size_t n = 0; n < doc.Lines.size(); ++n) {
    const std::string& line = doc.Lines[n];
    if (chunk == 1 && offset + line.size() + 1 > document::kChunkSize) {
      chunk = 2, offset = 0;
      h.ChunkLastLine[0] = uint16_t(n);
    }
    uint8_t* bytes = document::ChunkBytes(chunk);
    std::memcpy(bytes + offset, line.data(), line.size());
    h.LineIndex[n + 1] = uint16_t(offset);
    offset += line.size();
    bytes[offset++] = 13;
  }
  h.ChunkLastLine[1] = uint16_t(doc.Lines.size());
  for (size_t i = 0; i < doc.Phrases.size() && i < 128; ++i) {
    document::Phrase& p = document::Phrases().Entries[i];
    p.Length = uint8_t(doc.Phrases[i].size());
    std::memcpy(p.Chars, doc.Phrases[i].data(), p.Length);
  }
  document::MakeImageCurrent();
}

inline Doc Numbered(int count, std::initializer_list<uint16_t> sections = {}) {
  Doc d;
  for (int i = 1; i <= count; ++i) d.Lines.push_back("Line " + std::to_string(i));
  d.Sections = sections;
  return d;
}

}  // namespace fixture
