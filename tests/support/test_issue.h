// The one builder of small document images for tests: lines are given as
// their raw stored bytes (without the ending 13), everything else as plain
// fields.  `viewertest::TestIssue` lays out a whole image (for the programs
// run in a terminal); `fixture::Doc` is its short form for the in-process
// tests, loaded straight into the program's memory.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "document/decoder.h"
#include "document/image.h"
#include "platform/memory.h"

namespace viewertest {

// The text of line n of a numbered issue: "L001".
inline std::string LineLabel(int n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "L%03d", n);
  return buf;
}

struct TestIssue {
  std::vector<std::string> Lines;
  uint16_t FirstChunkLastLine = 0;  // 0: every line in the first chunk
  uint8_t LeftMargin = 8;
  uint8_t StoredScheme = 0;
  std::string Title = "Test Issue";
  std::vector<std::string> Headings;
  uint8_t MenuStyle = 1;
  std::vector<std::pair<std::string, uint16_t>> Sections;  // name, first line
  uint8_t PhraseCoding = 1;
  std::vector<std::pair<uint8_t, std::string>> Phrases;  // code, phrase
  std::vector<std::string> InfoLines;
  uint8_t OutputRights = document::kOutputBoth;

  // "L001", "L002", ... as plain lines.
  static TestIssue Numbered(int count) {
    TestIssue t;
    for (int i = 1; i <= count; ++i) t.Lines.push_back(LineLabel(i));
    return t;
  }

  template <int N>
  static void Put(platform::ShortString<N>& s, const std::string& text) {
    s.Assign(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  }

  // Writes the image into the memory image (after InitMemoryImage).
  void Install() const { WriteTo(platform::DocumentArea()); }

  // Lays the image out in kImageSize bytes, as an image file holds it.
  void WriteTo(uint8_t* image) const {
    std::memset(image, 0, document::kImageSize);
    document::DocumentHeader& h = *reinterpret_cast<document::DocumentHeader*>(image);
    h.ChunkCount = 2;
    h.LeftMargin = LeftMargin;
    h.StoredScheme = StoredScheme;
    Put(h.Title, Title);
    h.HeadingCount = uint8_t(Headings.size());
    for (size_t k = 0; k < Headings.size(); ++k) Put(h.Headings[k], Headings[k]);
    h.MenuStyle = MenuStyle;
    h.SectionCount = uint8_t(Sections.size());
    h.SectionStartCount = uint8_t(Sections.size());
    for (size_t i = 0; i < Sections.size(); ++i) {
      Put(h.SectionNames[i], Sections[i].first);
      h.SectionStart[i] = Sections[i].second;
    }
    h.PhraseCoding = PhraseCoding;
    h.InfoLineCount = uint8_t(InfoLines.size());
    for (size_t k = 0; k < InfoLines.size(); ++k) Put(h.InfoLines[k], InfoLines[k]);
    h.OutputRights = OutputRights;

    const uint16_t count = uint16_t(Lines.size());
    const uint16_t split = FirstChunkLastLine ? FirstChunkLastLine : count;
    h.ChunkLastLine[0] = split;
    h.ChunkLastLine[1] = count;
    h.LineIndex[0] = count;
    size_t offset = 0;
    int chunk = 1;
    for (uint16_t n = 1; n <= count; ++n) {
      if (n == split + 1) {
        chunk = 2;
        offset = 0;
      }
      const std::string& line = Lines[n - 1];
      if (offset + line.size() + 1 > document::kChunkSize) throw std::length_error("chunk full");
      h.LineIndex[n] = uint16_t(offset);
      uint8_t* bytes = image + document::kHeaderSize + (chunk - 1) * document::kChunkSize;
      std::memcpy(bytes + offset, line.data(), line.size());
      bytes[offset + line.size()] = 13;
      offset += line.size() + 1;
    }
    document::PhraseTable& table = *reinterpret_cast<document::PhraseTable*>(
        image + document::kHeaderSize + 2 * document::kChunkSize);
    for (const auto& [code, phrase] : Phrases) {
      document::Phrase& e = table.Entries[code - 127];
      e.Length = uint8_t(phrase.size());
      std::memcpy(e.Chars, phrase.data(), phrase.size());
    }
  }
};

}  // namespace viewertest

namespace fixture {

struct Doc {
  std::vector<std::string> Lines;
  std::vector<uint16_t> Sections;  // first lines, ascending
  uint8_t LeftMargin = 8;
  uint8_t PhraseCoding = 0;
  uint8_t OutputRights = document::kOutputBoth;
  std::vector<std::string> Phrases;  // for codes 127, 128, ...
};

// The full image for a Doc: sections named "Section 1", ...; lines fill the
// first chunk while they fit, the rest go to the second.
inline viewertest::TestIssue AsTestIssue(const Doc& doc) {
  viewertest::TestIssue t;
  t.Lines = doc.Lines;
  t.Title = "Test issue";
  t.LeftMargin = doc.LeftMargin;
  t.PhraseCoding = doc.PhraseCoding;
  t.OutputRights = doc.OutputRights;
  t.MenuStyle = 0;
  for (size_t i = 0; i < doc.Sections.size(); ++i)
    t.Sections.emplace_back("Section " + std::to_string(i + 1), doc.Sections[i]);
  for (size_t i = 0; i < doc.Phrases.size() && i < 128; ++i)
    t.Phrases.emplace_back(uint8_t(127 + i), doc.Phrases[i]);
  size_t offset = 0;
  for (size_t n = 0; n < doc.Lines.size(); ++n) {
    offset += doc.Lines[n].size() + 1;
    if (offset > document::kChunkSize) {
      t.FirstChunkLastLine = uint16_t(n);
      break;
    }
  }
  return t;
}

// Fresh memory image with the document in it; the decoder placed.
inline void Load(const Doc& doc) {
  platform::InitMemoryImage();
  document::InitDecoder();
  AsTestIssue(doc).Install();
  document::MakeImageCurrent();
}

inline Doc Numbered(int count, std::initializer_list<uint16_t> sections = {}) {
  Doc d;
  for (int i = 1; i <= count; ++i) d.Lines.push_back("Line " + std::to_string(i));
  d.Sections = sections;
  return d;
}

}  // namespace fixture
