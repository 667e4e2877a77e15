// Starting a program and waiting for it, without any shell: the host path
// checked, the command tail split on blanks into the child's arguments.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// 0 when host names a file that can be started, else the DOS error code:
// 2 not found, 3 path not found, 5 access denied (a folder, say).
uint16_t CheckProgramPath(const std::string& host);

// The child's arguments: the host path, then the words of the command tail
// (a count byte, up to 126 characters, a carriage return), none when null.
std::vector<std::string> ProgramArguments(const std::string& host, const uint8_t* tail);

// Starts the program (through the program starter where one is set) and
// waits for it: 0 or a DOS error code.
uint16_t RunProgram(const std::string& host, std::vector<std::string>& args);

}  // namespace platform
