// The reader program as a file: where it keeps its issue, and a copy
// without what it does not need to run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mkissue {

// The name of the section that holds the reader's issue: allocated, so
// that it is part of the running program and is kept by strip.
constexpr const char* kIssueSection = ".magissue";

bool IsProgram(const std::vector<uint8_t>& bytes);

struct FilePlace {
  size_t Offset = 0, Size = 0;
};

// Where the issue's bytes are in the program file: its issue section, or an
// image appended with a trailer by older versions.  Empty when it has none.
std::optional<FilePlace> FindIssue(const std::vector<uint8_t>& program, bool* appended = nullptr);

// The program with image as its issue; false with a message when the
// program has no issue section to hold it.
bool PutIssue(std::vector<uint8_t>& program, const std::vector<uint8_t>& image, std::string& error);

// The program without its symbols and debugging information: every
// section that is not loaded is left out.  Unchanged when its layout is not
// the usual one (loaded segments first, the rest after).
std::vector<uint8_t> StripProgram(const std::vector<uint8_t>& program);

}  // namespace mkissue
