// The one rule for a file a program of the project writes at a name the
// user gave: never a half-written file, never a device or link replaced.
#pragma once

#include <cstddef>
#include <string>
#include <sys/types.h>

namespace outputfile {

// Writes data at a name in a folder the program fills with names of its
// own (a site, a packed issue's folder): written beside it and renamed over
// the name, so that whatever stood there, a file or a link, is replaced and
// never written through.  False with a message on failure.
bool WriteReplacing(const std::string& path, const void* data, size_t size, mode_t mode, std::string& error);

// Writes data to path.  A regular file (or a new name) is written beside
// the target and renamed over it, so that a failed run leaves whatever was
// there; a symbolic link to a regular file has its target replaced that
// way, the link staying; a character device or FIFO the user named is
// written into (so that /dev/stdout works).  A link to nothing, a folder, a
// block device or a socket is refused.  False with a message on failure.
bool WriteOutput(const std::string& path, const void* data, size_t size, mode_t mode, std::string& error);


}  // namespace outputfile
