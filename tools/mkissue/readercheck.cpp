/*
 * Runs the reader's decoder over an image and compares its lines with the tool's own reading.
 * ReaderLines copies the image into the platform's document area and makes it current, which is
 * shared state: each call that passes the check replaces the document that was there.
 */
#include "readercheck.h"

#include <cstring>

#include "document/decoder.h"
#include "document/image.h"
#include "platform/memory.h"

namespace mkissue {

std::string ReaderCheck(const std::vector<uint8_t>& image) {
  char message[256];
  if (document::CheckImage(image.data(), image.size(), message, sizeof message)) return "";
  return message;
}

std::vector<ReaderLine> ReaderLines(const std::vector<uint8_t>& image) {
  std::vector<ReaderLine> out;
  if (!ReaderCheck(image).empty()) return out;
  platform::InitMemoryImage();
  document::InitDecoder();
  std::memcpy(platform::DocumentArea(), image.data(), document::kImageSize);
  document::MakeImageCurrent();
  const document::DecoderState& d = *document::Decoder;
  int count = document::Header().LineCount();
  out.reserve(size_t(count));
  for (int n = 1; n <= count; ++n) {
    // Decoding comes before the flags are read, because they describe the line just decoded.
    platform::String255 text = document::LineText(uint16_t(n), true);
    LineKind kind = d.RunsHaveAttr  ? LineKind::Picture
                    : d.RunsNoAttr  ? LineKind::PictureNoAttr
                    : d.LiteralLine ? LineKind::Literal
                                    : LineKind::Plain;
    out.push_back({std::string(text.View()), kind});
  }
  return out;
}

std::string CompareWithReader(const std::vector<uint8_t>& image, const ImageContents& contents) {
  // Checked first, since a refused image gives no lines and would be reported as a wrong line
  // count.
  std::string fault = ReaderCheck(image);
  if (!fault.empty()) return fault;
  std::vector<ReaderLine> lines = ReaderLines(image);
  if (lines.size() != contents.Lines.size()) return "the line count";
  for (size_t n = 0; n < lines.size(); ++n)
    if (lines[n].Kind != contents.Lines[n].Kind || lines[n].Text != DecodedText(contents.Lines[n]))
      return "line " + std::to_string(n + 1) + " decodes differently in the reader";
  return "";
}

}  // namespace mkissue
