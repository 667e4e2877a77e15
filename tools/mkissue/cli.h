// The mkissue command line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model.h"
#include "source.h"

namespace mkissue {

// Runs one mkissue command; returns the exit code (0, 1 on bad input, 2 on
// a usage error).
int RunCommand(int argc, char** argv);

struct CompileOptions {
  bool Strict = false;
  // Folders a marker's program is looked for in; none: not looked for.
  std::vector<std::string> ProgramFolders;
};

struct Compiled {
  std::vector<uint8_t> Image;
  std::vector<std::string> Errors;    // FILE:LINE:COLUMN: message
  std::vector<std::string> Warnings;  // FILE:LINE:COLUMN: warning: message
  // Both, in the order of the source's lines (an error before a warning of
  // its line); faults of no line come last.
  std::vector<std::string> Messages;
  int ErrorCount = 0;  // the faults, those beyond the listed ones too
  ParseResult Parsed;                 // what the source held, after wrapping
};

// Compiles a source file's text; false when it has errors.
bool Compile(const std::string& fileName, const std::string& source, const CompileOptions& options, Compiled& out);

// The same, with only the errors.
bool CompileSource(const std::string& fileName, const std::string& source, std::vector<uint8_t>& image,
                   std::vector<std::string>& messages);

// Checks a built image against the issue it was built from: every line's
// kind and decoded text, and the header.  Empty when they agree.
std::string VerifyImage(const Issue& issue, const std::vector<uint8_t>& image);

// Whether a program of this name (as a marker gives it) is in folder, the
// way the reader looks: without regard to case, as it stands or with .com
// or .exe added.
bool ProgramInFolder(const std::string& name, const std::string& folder);

extern const char kUsage[];
extern const char kHelp[];

}  // namespace mkissue
