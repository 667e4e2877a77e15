// The virtual printer's paper: a print stream rendered as a PDF with cairo,
// the text real text in a monospace face found through fontconfig.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/vprinter/interpreter.h"

namespace platform::vprinter {

struct RenderResult {
  bool Ok = false;  // false: no PDF (nothing on any page, no font, cairo failed)
  std::string Error;
  InterpretResult Layout;
};

// The whole stream as one PDF document in pdf; each print in it begins on
// a page of its own.
RenderResult RenderPrintStream(const uint8_t* bytes, size_t count, CommandSet set, std::string& pdf);

// The faces the pages are set in, or an empty text when fontconfig finds no
// monospace font at all.  Looked up once.
std::string FontFile(bool bold, bool italic);

// Writes pdf whole to a temporary file in path's folder and gives it the
// name path (replacing a file there) or, with keepOld, the first of path,
// stem-2.pdf, stem-3.pdf, ... that is free.  The name used, or empty when
// the folder cannot take it (nothing is left behind).
std::string WritePdfFile(const std::string& path, const std::string& pdf, bool keepOld);

}  // namespace platform::vprinter
