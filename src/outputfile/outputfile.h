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
// never written through.  False with a message on failure.  Both writers
// below are an OutputFile opened, written whole and committed.
bool WriteReplacing(const std::string& path, const void* data, size_t size, mode_t mode, std::string& error);

// Writes data to path.  A regular file (or a new name) is written beside
// the target and renamed over it, so that a failed run leaves whatever was
// there; a symbolic link to a regular file has its target replaced that
// way, the link staying; a character device or FIFO the user named is
// written into (so that /dev/stdout works).  A link to nothing, a folder, a
// block device or a socket is refused.  False with a message on failure.
bool WriteOutput(const std::string& path, const void* data, size_t size, mode_t mode, std::string& error);

// The same rule for a file written as it is made: Open, Write as the data
// comes, then Commit, which gives the file its name, or Abort, which leaves
// nothing (so does the end of the object without a Commit).  The
// temporary file is NAME.XXXXXX beside the file it becomes.
//
// With keepOld nothing that is there is ever replaced: the file takes the
// first free name of path, STEM-2.EXT, STEM-3.EXT, ... (path's extension
// kept); a character device or FIFO is still written into.
class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile() { Abort(); }
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // False with a message when path cannot be written (nothing is made).
  bool Open(const std::string& path, mode_t mode, bool keepOld, std::string& error);
  // For a name the program owns in a folder it fills: whatever is there, a
  // file or a link, is replaced at the commit, never written through.
  bool OpenReplacing(const std::string& path, mode_t mode, std::string& error);
  // Buffered; false once any write has failed (Commit then says why).
  bool Write(const void* data, size_t size);
  // On the disk (fsync) before it has its name; name: the one it took.
  // False with a message, and nothing left behind, on failure.
  bool Commit(std::string& name, std::string& error);
  void Abort();

 private:
  void Start(const std::string& path);
  bool OpenTarget(mode_t mode, std::string& error);
  bool Flush();

  int fd_ = -1;
  bool into_ = false, keepOld_ = false;
  std::string path_, target_, temp_, buffer_;
  int errno_ = 0;
  int slot_ = -1;
};

// From now on SIGHUP, SIGINT, SIGQUIT and SIGTERM first remove the
// temporary file of every OutputFile not yet committed, then end the
// program as they would have.  A signal the program was started with
// ignored stays ignored.
void RemoveTemporariesOnSignals();

}  // namespace outputfile
