// The source format: UTF-8 text with @-directives, read into an Issue.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model.h"

namespace mkissue {

struct ParseOptions {
  bool Strict = false;  // a character's stand-in is an error, not a warning
  std::string Folder;   // where files a source names are found ("": the current folder)
};

// A program a marker line names, as the reader will look for it.
struct MarkerProgram {
  std::string Name;
  int Line = 0, Column = 0;
};

struct ParseResult {
  Issue Result;
  std::vector<Diagnostic> Errors;    // empty when the source is good
  std::vector<Diagnostic> Warnings;  // in source order
  std::vector<MarkerProgram> Programs;
  int WrappedLines = 0;  // source lines broken into rows
  int CutLines = 0;      // lines wider than the screen, left whole
  int UnlistedErrors = 0;  // faults beyond those in Errors (counted there by one line)
};

ParseResult ParseSource(std::string_view source, const ParseOptions& options = {});

}  // namespace mkissue
