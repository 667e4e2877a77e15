// Showing a source in the reader without writing an image first.
#pragma once

#include <string>
#include <vector>

namespace mkissue {

struct ViewOptions {
  std::string Source;
  std::string Reader;  // the reader program to run
  bool Watch = false;  // build and show again whenever the source is saved
  bool Strict = false, Werror = false;
  std::vector<std::string> ProgramFolders;
};

// Builds the source and runs the reader on it; returns the exit code.
int ViewSource(const ViewOptions& options);

}  // namespace mkissue
