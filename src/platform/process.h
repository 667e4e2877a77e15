// The run time's program frame: settings, exit handlers and the ways a
// program ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// The program's start: keeps the command line for ParamCount/ParamStr and
// reads the settings.  Call first in main.
void StartProgram(int argc, char** argv);

int ParamCount();                    // arguments after the program name
std::string_view ParamStr(int i);    // 1-based; 0 is the program's path

// An environment setting, or empty when unset.
std::string_view Setting(const char* name);
// The folder the running program lies in (no trailing slash).
std::string_view ProgramFolder();

// The running program's own file: a name for it in messages (ParamStr(0),
// or the host's name for it when that is empty), and size bytes of it that
// end endOffset bytes before its end.  False when it cannot be opened, is
// too short or cannot be read.
std::string OwnProgramFileName();
bool ReadOwnProgramFile(void* out, size_t size, size_t endOffset);

// The run time's exit procedure: one handler, which a module replaces after
// keeping the one it found, and calls at its own end (a chain).
using ExitHandler = void (*)();
ExitHandler GetExitHandler();
void SetExitHandler(ExitHandler handler);

// Exit codes the program ends with besides the ones it chooses.
constexpr int kExitHeapFull = 203;            // the heap cannot give what was asked
constexpr int kExitEmsRestoreFailed = 253;    // the image could not come back from EMS
constexpr int kExitSwapFileFailed = 254;      // ... or from the swap file
constexpr int kExitBlockRestoreFailed = 255;  // the program's block could not grow back
constexpr int kExitCtrlBreak = 255;           // Ctrl+Break, through the normal exit

// Ends the program through the normal exit: the exit handler chain, then the
// terminal given back, then the exit code.  Under the test display it throws
// ProgramEnded instead of ending the process.
[[noreturn]] void Halt(int code);

// Ends the program as Halt does, then by the signal (so that whoever waits
// for it sees that signal); under the test display it throws ProgramEnded
// with 128 + the signal's number.
[[noreturn]] void HaltBySignal(int number);

// Ends the program at once, without the exit handlers (DOS terminate).  The
// terminal is still given back.
[[noreturn]] void TerminateNow(int code);

// Called by Halt and TerminateNow before the process ends; the display back
// end registers its shutdown here.
using ShutdownHook = void (*)();
void SetShutdownHook(ShutdownHook hook);

// Thrown by Halt/TerminateNow while a test drives the program in-process.
struct ProgramEnded {
  int Code;
  bool Immediate;  // TerminateNow rather than Halt
};
void SetEndsThrow(bool throwInstead);  // tests: end by throwing ProgramEnded

}  // namespace platform
