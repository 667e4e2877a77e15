// The environment a started program gets: the reader's own, with PATH in DOS
// form (the host's folders as drive C: names them, or drives of their own).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/shortstring.h"

namespace platform {

class DosEnvironment {
 public:
  // The value of a variable (its name compared in capitals), empty when unset.
  ShortString<255> Value(TextRef name);
  // The size of the block: each "NAME=value" with its NUL, and a closing NUL.
  size_t Bytes();
  // Built again on next use.
  void Reset();

 private:
  void Build();

  std::vector<std::string> entries_;
  bool built_ = false;
};

}  // namespace platform
