// The reader's own decoder and image check, run over an image mkissue made
// or was given, so that what the tool says is what the reader will show.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "imagefile.h"

namespace mkissue {

// The image's checks in the reader; empty when it passes, else the fault.
std::string ReaderCheck(const std::vector<uint8_t>& image);

// Every line's text as the reader's decoder gives it (keep-all), with the
// kind it finds.  Empty when the image fails the reader's check.
struct ReaderLine {
  std::string Text;
  LineKind Kind;
};
std::vector<ReaderLine> ReaderLines(const std::vector<uint8_t>& image);

// Compares mkissue's reading of the image with the reader's; empty when
// every line agrees, else the first line that does not.
std::string CompareWithReader(const std::vector<uint8_t>& image, const ImageContents& contents);

}  // namespace mkissue
