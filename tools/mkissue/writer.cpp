/*
 * Builds the image in memory: the phrases are settled first, because the text lines are coded with
 * them, then each line is encoded and ended with 13, and the results are packed into two chunks.
 * Only then can the header be filled, as it records where each line landed. The parts go to fixed
 * places: header, first chunk, second chunk, phrase table. When the lines do not fit, BuildImage
 * returns early with an error and an empty Image.
 */
#include "writer.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>

#include "document/image.h"
#include "phrases.h"

namespace mkissue {
namespace {

// The header and the phrase table are copied into the image as they lie in memory, so the host's
// byte order becomes the file's.
static_assert(std::endian::native == std::endian::little, "the image's words are little-endian");

// One run field, stored so that the reader takes it back as value v; next
// is the first stored byte after it.
void PutField(std::string& reversed, uint8_t v, uint8_t& next) {
  // An escaped value reads 0, 0, selector in the finished line. A plain 0 is therefore escaped
  // only when another 0 follows it. For example, a 0 before a 13 becomes 0 0 '0' 0 0 '3', because
  // the escaped 13 itself begins with 0.
  char selector = 0;
  switch (v) {
    case 9: selector = '1'; break;
    case 10: selector = '2'; break;
    case 13: selector = '3'; break;
    case 26: selector = '4'; break;
    case 27: selector = '5'; break;
    case 0: if (next == 0) selector = '0'; break;
    default: break;
  }
  if (selector) {
    reversed += selector;
    reversed += '\0';
    reversed += '\0';
    next = 0;
  } else {
    reversed += char(v);
    next = v;
  }
}

template <int N>
void PutText(platform::ShortString<N>& field, const std::string& text) {
  field.Assign(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

}  // namespace

std::string EncodePicture(const Line& line) {
  bool withAttr = line.Kind == LineKind::Picture;
  // Built from the end, since a 0 field depends on what follows it.
  std::string reversed;
  // The ending 13 that BuildImage appends is what follows the last field, so a final 0 can be
  // stored plainly.
  uint8_t next = 13;
  for (auto it = line.Runs.rbegin(); it != line.Runs.rend(); ++it) {
    if (it->Count == 0) continue;
    // Count goes in first because the string is reversed later: a run of 5 'A' with attribute 7 is
    // stored as 7 65 5.
    PutField(reversed, it->Count, next);
    PutField(reversed, it->Char, next);
    if (withAttr) PutField(reversed, it->Attr, next);
  }
  reversed += char(withAttr ? 27 : 0);
  return std::string(reversed.rbegin(), reversed.rend());
}

std::string EncodeTextLine(const Line& line, bool phraseCoding, const PhraseIndex& phrases, int margin) {
  if (line.Kind == LineKind::Literal) return "\x01" + line.Text;
  if (!phraseCoding) return line.Text;
  return EncodeOptimal(line.Text, phrases, margin);
}

BuildOutput BuildImage(const Issue& issue, const std::vector<std::string>* given) {
  BuildOutput out;
  if (issue.PhraseCoding) {
    if (given) {
      out.Phrases = *given;
    } else {
      // Literal and picture lines are never phrase coded, so they have no say in the choice.
      std::vector<std::string_view> texts;
      for (const Line& line : issue.Lines)
        if (line.Kind == LineKind::Plain) texts.push_back(line.Text);
      out.Phrases = ChoosePhrases(texts);
    }
  }
  PhraseIndex index(out.Phrases);

  std::vector<std::string> stored;
  stored.reserve(issue.Lines.size());
  for (const Line& line : issue.Lines) {
    if (line.Kind == LineKind::Picture || line.Kind == LineKind::PictureNoAttr)
      stored.push_back(EncodePicture(line));
    else
      stored.push_back(EncodeTextLine(line, issue.PhraseCoding, index, issue.Margin));
    stored.back() += '\r';
  }

  // The first chunk takes as many whole lines as fit, the second the rest.
  std::vector<uint8_t> chunk[2];
  std::vector<uint16_t> offsets(issue.Lines.size());
  size_t lastOfFirst = 0;
  int k = 0;
  for (size_t n = 0; n < stored.size(); ++n) {
    if (chunk[k].size() + stored[n].size() > document::kChunkSize) {
      if (k == 1) {
        size_t rest = 0;
        for (size_t m = n; m < stored.size(); ++m) rest += stored[m].size();
        out.Errors.push_back({issue.Lines[n].SourceLine, 1,
                              "the issue does not fit into the image: this line and the " +
                                  std::to_string(stored.size() - n - 1) + " after it take " +
                                  std::to_string(rest) + " bytes, and " +
                                  std::to_string(document::kChunkSize - chunk[1].size()) + " are left"});
        return out;
      }
      k = 1;
      lastOfFirst = n;
    }
    offsets[n] = uint16_t(chunk[k].size());
    chunk[k].insert(chunk[k].end(), stored[n].begin(), stored[n].end());
  }
  // Everything fitted into the first chunk: both ChunkLastLine entries then hold the line count
  // and the second chunk stays empty.
  if (k == 0) lastOfFirst = stored.size();

  auto header = std::make_unique<document::DocumentHeader>();
  std::memset(static_cast<void*>(header.get()), 0, sizeof *header);
  document::DocumentHeader& h = *header;
  h.ChunkCount = 2;
  h.LeftMargin = uint8_t(issue.Margin);
  h.StoredScheme = uint8_t(issue.Scheme);
  PutText(h.Title, issue.Title);
  h.HeadingCount = uint8_t(issue.Headings.size());
  for (size_t i = 0; i < issue.Headings.size(); ++i) PutText(h.Headings[i], issue.Headings[i]);
  h.MenuStyle = uint8_t(issue.MenuStyle);
  h.SectionCount = uint8_t(issue.Sections.size());
  h.SectionStartCount = h.SectionCount;
  for (size_t i = 0; i < issue.Sections.size(); ++i) {
    PutText(h.SectionNames[i], issue.Sections[i].Name);
    h.SectionStart[i] = uint16_t(issue.Sections[i].FirstLine);
  }
  h.ChunkLastLine[0] = uint16_t(lastOfFirst);
  h.ChunkLastLine[1] = uint16_t(stored.size());
  h.LineIndex[0] = uint16_t(stored.size());
  // Slot 0 holds the line count, so lines are numbered from 1. An offset counts from the start of
  // the line's own chunk.
  for (size_t n = 0; n < stored.size(); ++n) h.LineIndex[n + 1] = offsets[n];
  h.PhraseCoding = issue.PhraseCoding ? 1 : 0;
  h.InfoLineCount = uint8_t(issue.InfoLines.size());
  for (size_t i = 0; i < issue.InfoLines.size(); ++i) PutText(h.InfoLines[i], issue.InfoLines[i]);
  h.OutputRights = uint8_t(issue.Output);

  document::PhraseTable table{};
  std::memset(static_cast<void*>(&table), 0, sizeof table);
  // Entries without a phrase keep length 0; with phrase coding off that is the whole table.
  for (size_t i = 0; i < out.Phrases.size() && i < size_t(kPhraseCount); ++i) {
    table.Entries[i].Length = uint8_t(out.Phrases[i].size());
    std::memcpy(table.Entries[i].Chars, out.Phrases[i].data(), out.Phrases[i].size());
  }

  out.Image.assign(document::kImageSize, 0);
  uint8_t* p = out.Image.data();
  std::memcpy(p, header.get(), document::kHeaderSize);
  std::copy(chunk[0].begin(), chunk[0].end(), p + document::kHeaderSize);
  // The second chunk's place does not depend on how full the first one is; the gap stays zero.
  std::copy(chunk[1].begin(), chunk[1].end(), p + document::kHeaderSize + document::kChunkSize);
  std::memcpy(p + document::kHeaderSize + 2 * document::kChunkSize, &table, document::kPhraseTableSize);
  return out;
}

}  // namespace mkissue
