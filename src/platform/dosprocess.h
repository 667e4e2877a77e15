// DOS processes: the environment, program start, memory blocks, file-name
// parsing into file control blocks and the interrupt-vector hand-back.
//
// Conventional memory is modelled: 640 KB of 16-byte paragraphs in a chain of
// blocks, the reader's own block (its program header, memory block and the
// 19,344 bytes of variables, stack and heap it asks for) and its environment
// among them.  A started program gets the largest free block for its run.
//
// A program start runs a host program without any shell: the DOS name is
// mapped to a host path through the DOS files service, the command tail is
// split on blanks into the child's arguments, and the reader waits for it.
//
// The services are one interface with a production implementation; tests
// install a double (usually derived from the production one) to inject faults.
#pragma once

#include <cstdint>

#include "platform/shortstring.h"

namespace platform {

// The program-start parameter block (function 4B00h).
struct ExecParamBlock {
  uint16_t EnvironmentSegment;
  const uint8_t* CommandTail;  // count byte, up to 126 characters, carriage return
  const uint8_t* Fcb1;
  const uint8_t* Fcb2;
};

constexpr uint16_t kConventionalTop = 0xA000;  // 640 KB

class DosProcess {
 public:
  virtual ~DosProcess() = default;

  // The value of an environment variable (its name compared in capitals),
  // empty when unset.  PATH is in DOS form.
  virtual ShortString<255> EnvironmentValue(TextRef name) = 0;
  virtual uint16_t EnvironmentSegment() = 0;

  // Load and execute: path is a DOS name.  Waits for the program; 0 or the
  // DOS error code (2 not found, 3 path not found, 5 access denied, 8 not
  // enough memory, 11 bad format).
  virtual uint16_t Exec(TextRef path, const ExecParamBlock& block) = 0;

  // Memory blocks, in paragraphs.  On failure (8) largest is the most the
  // block could have, or the largest free block.
  virtual uint16_t ProgramSegment() = 0;  // the reader's program header
  virtual uint16_t BlockParagraphs(uint16_t segment) = 0;  // 0 for no block
  virtual uint16_t ResizeBlock(uint16_t segment, uint16_t paragraphs, uint16_t& largest) = 0;
  virtual uint16_t AllocateBlock(uint16_t paragraphs, uint16_t& segment, uint16_t& largest) = 0;
  virtual uint16_t FreeBlock(uint16_t segment) = 0;

  // The "interrupt vectors": the terminal and the signal handlers the reader
  // took over are handed to the child, and taken over again afterwards.
  // SIGTERM or SIGHUP in between is passed on to the child and kept for
  // EndIfSignalled.
  virtual void HandBackVectors() = 0;
  virtual void TakeOverVectors() = 0;
};

// After a child's run, once the reader's memory is back and the swap medium
// given back: a SIGTERM or SIGHUP that came during the run ends the reader
// now, through the normal exit and then by that signal.
void EndIfSignalled();

// A back end without host processes (the browser) starts the programs linked
// into the reader instead: it gets the host path and the arguments (argv[0]
// the path) and returns 0 or a DOS error code.
using ProgramStarter = uint16_t (*)(const char* hostPath, int argc, char** argv);
void SetProgramStarter(ProgramStarter starter);

DosProcess& Process();
// Installs a double; null puts the production implementation back.
void SetDosProcess(DosProcess* process);
DosProcess& ProductionDosProcess();
// Tests: the modelled memory as at the reader's start.
void ResetConventionalMemory();

// Function 29h: parses a file name at text (ended by a control character
// such as the tail's carriage return) into a file control block of 16 bytes
// (drive, name and extension blank-padded, the rest zeroed).  Control bit 0
// skips leading separators.  Returns the position after the parsed name;
// status is 0, 1 when wildcards were seen, FFh for an invalid drive.
const uint8_t* ParseFileName(const uint8_t* text, uint8_t control, uint8_t* fcb,
                             uint8_t& status);

}  // namespace platform
