// Programs linked into the reader itself, for a back end that cannot start
// host programs (the browser): a program started under one of these names
// runs its entry in the reader's own process.
#pragma once

namespace platform {

using LinkedMain = int (*)();
// Returns true, so that a program can register itself at start-up.
bool LinkProgram(const char* name, LinkedMain entry);

}  // namespace platform
