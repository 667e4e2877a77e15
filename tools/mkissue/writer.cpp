/*
 * Turns an issue into the bytes of a fixed-size image. BuildImage settles the phrase table, has
 * every line encoded, spreads the results over two chunks and then copies header, chunks and table
 * to their places. The header is filled after the chunks because it records where each line
 * landed. When the lines do not fit, the work stops there with an error and no image.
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

// FillHeader stores 16-bit values in the machine's own order and BuildImage copies the struct's
// memory as it is, so the host's byte order becomes the file's.
static_assert(std::endian::native == std::endian::little, "the image's words are little-endian");

// One run field, stored so that the reader takes it back as value v; next
// is the first stored byte after it.
void PutField(std::string& reversed, uint8_t v, uint8_t& next) {
  char selector = 0;
  switch (v) {
    case 9: selector = '1'; break;
    case 10: selector = '2'; break;
    case 13: selector = '3'; break;
    case 26: selector = '4'; break;
    case 27: selector = '5'; break;
    // A 0 needs the long form only before another 0, since two zeros in a row open an escape.
    // Before a count of 5 it is stored as 0 5; before a count of 10, itself escaped as 0 0 '2', it
    // becomes 0 0 '0'.
    case 0: if (next == 0) selector = '0'; break;
    default: break;
  }
  if (selector) {
    // Pushed backwards: after the final reversal the selector stands behind its two zeros, so a 9
    // is stored as 0 0 '1'.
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
  // The byte behind the last field is the carriage return that StoredLines appends.
  uint8_t next = 13;
  for (auto it = line.Runs.rbegin(); it != line.Runs.rend(); ++it) {
    if (it->Count == 0) continue;
    // Count, character, attribute here means attribute, character, count in the stored line.
    PutField(reversed, it->Count, next);
    PutField(reversed, it->Char, next);
    if (withAttr) PutField(reversed, it->Attr, next);
  }
  reversed += char(withAttr ? 27 : 0);
  return std::string(reversed.rbegin(), reversed.rend());
}

std::string EncodeTextLine(const Line& line, bool phraseCoding, const PhraseIndex& phrases, int margin) {
  // A literal line skips phrase coding even when the issue uses it; the leading 1 marks it.
  if (line.Kind == LineKind::Literal) return "\x01" + line.Text;
  if (!phraseCoding) return line.Text;
  return EncodeOptimal(line.Text, phrases, margin);
}

namespace {

// The lines as they are stored, each ended by its carriage return.
std::vector<std::string> StoredLines(const Issue& issue, const PhraseIndex& index) {
  std::vector<std::string> stored;
  stored.reserve(issue.Lines.size());
  for (const Line& line : issue.Lines) {
    if (line.Kind == LineKind::Picture || line.Kind == LineKind::PictureNoAttr)
      stored.push_back(EncodePicture(line));
    else
      stored.push_back(EncodeTextLine(line, issue.PhraseCoding, index, issue.Margin));
    // Added before the lines are placed, so the ending counts towards the chunk's size.
    stored.back() += '\r';
  }
  return stored;
}

struct Chunks {
  std::vector<uint8_t> Bytes[2];
  std::vector<uint16_t> Offsets;  // each line's place in its chunk
  size_t LastOfFirst = 0;         // the number of lines in the first chunk
};

// The first chunk takes as many whole lines as fit, the second the rest.
// False, with the error in out, when they do not fit.
bool PlaceInChunks(const Issue& issue, const std::vector<std::string>& stored, Chunks& c, BuildOutput& out) {
  c.Offsets.assign(issue.Lines.size(), 0);
  // The chunk being filled. It only moves forward: a short line after the break does not go back
  // into room left in the first chunk.
  int k = 0;
  for (size_t n = 0; n < stored.size(); ++n) {
    if (c.Bytes[k].size() + stored[n].size() > document::kChunkSize) {
      if (k == 1) {
        size_t rest = 0;
        for (size_t m = n; m < stored.size(); ++m) rest += stored[m].size();
        out.Errors.push_back({issue.Lines[n].SourceLine, 1,
                              "the issue does not fit into the image: this line and the " +
                                  std::to_string(stored.size() - n - 1) + " after it take " +
                                  std::to_string(rest) + " bytes, and " +
                                  std::to_string(document::kChunkSize - c.Bytes[1].size()) + " are left"});
        return false;
      }
      k = 1;
      c.LastOfFirst = n;
    }
    c.Offsets[n] = uint16_t(c.Bytes[k].size());
    c.Bytes[k].insert(c.Bytes[k].end(), stored[n].begin(), stored[n].end());
  }
  // No break came, so the first chunk holds every line and the second stays empty.
  if (k == 0) c.LastOfFirst = stored.size();
  return true;
}

// The issue's lists must already be within the header's arrays and byte-sized counts.
void FillHeader(const Issue& issue, const Chunks& c, size_t lineCount, document::DocumentHeader& h) {
  std::memset(static_cast<void*>(&h), 0, sizeof h);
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
  // Running totals, not sizes per chunk: five lines with three in the first chunk give 3 and 5.
  // They tell which chunk an offset in LineIndex belongs to, as offsets start again at 0 in the
  // second.
  h.ChunkLastLine[0] = uint16_t(c.LastOfFirst);
  h.ChunkLastLine[1] = uint16_t(lineCount);
  h.LineIndex[0] = uint16_t(lineCount);
  // Entry 0 holds the line count, so each line's offset sits one place further on.
  for (size_t n = 0; n < lineCount; ++n) h.LineIndex[n + 1] = c.Offsets[n];
  h.PhraseCoding = issue.PhraseCoding ? 1 : 0;
  h.InfoLineCount = uint8_t(issue.InfoLines.size());
  for (size_t i = 0; i < issue.InfoLines.size(); ++i) PutText(h.InfoLines[i], issue.InfoLines[i]);
  h.OutputRights = uint8_t(issue.Output);
}

void FillPhraseTable(const std::vector<std::string>& phrases, document::PhraseTable& table) {
  std::memset(static_cast<void*>(&table), 0, sizeof table);
  for (size_t i = 0; i < phrases.size() && i < size_t(kPhraseCount); ++i) {
    table.Entries[i].Length = uint8_t(phrases[i].size());
    std::memcpy(table.Entries[i].Chars, phrases[i].data(), phrases[i].size());
  }
}

}  // namespace

BuildOutput BuildImage(const Issue& issue, const std::vector<std::string>* given) {
  BuildOutput out;
  if (issue.PhraseCoding) {
    if (given) {
      out.Phrases = *given;
    } else {
      std::vector<std::string_view> texts;
      // Only plain lines are phrase coded, so only they have a say in the choice.
      for (const Line& line : issue.Lines)
        if (line.Kind == LineKind::Plain) texts.push_back(line.Text);
      out.Phrases = ChoosePhrases(texts);
    }
  }
  // Without phrase coding the list is empty, and the table written below is all zeros.
  PhraseIndex index(out.Phrases);
  std::vector<std::string> stored = StoredLines(issue, index);
  Chunks chunks;
  if (!PlaceInChunks(issue, stored, chunks, out)) return out;

  auto header = std::make_unique<document::DocumentHeader>();
  FillHeader(issue, chunks, stored.size(), *header);
  document::PhraseTable table{};
  FillPhraseTable(out.Phrases, table);

  out.Image.assign(document::kImageSize, 0);
  uint8_t* p = out.Image.data();
  std::memcpy(p, header.get(), document::kHeaderSize);
  std::copy(chunks.Bytes[0].begin(), chunks.Bytes[0].end(), p + document::kHeaderSize);
  // The second chunk starts at a fixed place however full the first is; the unused bytes between
  // keep the 0 from the assign above.
  std::copy(chunks.Bytes[1].begin(), chunks.Bytes[1].end(), p + document::kHeaderSize + document::kChunkSize);
  std::memcpy(p + document::kHeaderSize + 2 * document::kChunkSize, &table, document::kPhraseTableSize);
  return out;
}

}  // namespace mkissue
