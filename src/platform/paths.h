// Host path names taken apart, as the printer, the web files and mkissue
// need them.
#pragma once

#include <string>

namespace platform {

// The folder a path names its file in: "." when it has none, "/" for a file
// at the root.
inline std::string Folder(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The last name of a path.  Trailing slashes are not part of it, so a folder
// given as "out/" is "out", as the shell's own tools take it.
inline std::string BaseName(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  size_t slash = p.rfind('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

}  // namespace platform
