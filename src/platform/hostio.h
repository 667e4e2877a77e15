// Host calls that more than one of the stand-in's services make.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/writeall.h"

namespace platform {

// write() with SIGPIPE held back and taken away, retried when a signal
// interrupts it: a pipe or FIFO whose reader has gone is a failed write, not
// the end of the program.
ssize_t WriteQuietly(int fd, const void* bytes, size_t count);


// The folders of a PATH-style list, in order, empty ones kept.
std::vector<std::string> SearchPathFolders(const std::string& list);

// Where execvp would find the program (a name with a slash as it is, else
// along PATH), or empty.
std::string FindProgram(const std::string& name);

}  // namespace platform
