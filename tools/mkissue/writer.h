// Turning an Issue into the image file's bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model.h"

namespace mkissue {

// The stored bytes of a picture line, its kind byte first, without the
// ending 13.
std::string EncodePicture(const Line& line);

struct BuildOutput {
  std::vector<uint8_t> Image;       // kImageSize bytes when Errors is empty
  std::vector<Diagnostic> Errors;
  std::vector<std::string> Phrases; // the table chosen, code 127 first
};

// phrases: the table to use instead of choosing one (tests and benchmarks).
BuildOutput BuildImage(const Issue& issue, const std::vector<std::string>* phrases = nullptr);

// The stored bytes of a plain or literal line as BuildImage stores it.
std::string EncodeTextLine(const Line& line, bool phraseCoding, const class PhraseIndex& phrases, int margin);

}  // namespace mkissue
