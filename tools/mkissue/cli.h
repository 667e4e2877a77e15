// The mkissue command line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model.h"

namespace mkissue {

// Runs one mkissue command; returns the exit code (0, 1 on bad input, 2 on
// a usage error).
int RunCommand(int argc, char** argv);

// Compiles a source file's text; on errors fills messages (FILE:LINE:COLUMN:
// message) and returns false.
bool CompileSource(const std::string& fileName, const std::string& source, std::vector<uint8_t>& image,
                   std::vector<std::string>& messages);

// Checks a built image against the issue it was built from: every line's
// kind and decoded text, and the header.  Empty when they agree.
std::string VerifyImage(const Issue& issue, const std::vector<uint8_t>& image);

// A copy of the reader program's bytes carrying image: any issue the
// program already carries is replaced.
std::vector<uint8_t> PackProgram(const std::vector<uint8_t>& reader, const std::vector<uint8_t>& image);

extern const char kUsage[];
extern const char kHelp[];

}  // namespace mkissue
