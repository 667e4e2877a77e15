// Running the programs the text names, and swapping the reader out meanwhile.
#pragma once

#include <cstdint>

#include "platform/memory.h"
#include "platform/shortstring.h"

namespace launcher {

using platform::ShortString;
using platform::String255;
using platform::String80;
using platform::TextRef;

// ---- The swap engine ----

struct SwapHooksTable {
  uint16_t (*ExecHook)(TextRef programPath, TextRef commandLine);  // ExecWithSwap
  bool (*PrepareHook)(const uint8_t* top, TextRef swapFileName);   // PrepareSwap
  void (*ReleaseHook)();                                           // ReleaseSwap
};

struct SwapState {
  bool UseEms;
  int32_t BytesToSwap;
  bool EmsInUse;
  bool DiskInUse;
  uint16_t EmsHandle;
  uint16_t EmsPageFrame;
  uint16_t SwapFileHandle;
  ShortString<80> SwapFileName;  // with a NUL at the end, for the platform
  void (*SavedExitHandler)();
  SwapHooksTable SwapHooks;
};
extern platform::ImageVar<SwapState> Swap;

// The swap engine's start-up: places the launcher's variables, keeps the
// exit handler it finds and installs its own, which puts the kept one back
// and releases a medium still held.
void InitSwapEngine();
// Binds the three swap hooks and sets UseEms; start-up does it once the
// swap engine is initialised.
void BindSwapHooks();

bool PrepareSwap(const uint8_t* top, TextRef swapFileName);
uint16_t ExecWithSwap(TextRef programPath, TextRef commandLine);
void ReleaseSwap();

// Builds a command tail (count byte, at most 126 characters, carriage
// return) and parses the two file control blocks from it.
void BuildCommandTail(TextRef commandLine, uint8_t* tail);
void ParseControlBlocks(const uint8_t* tail, uint8_t* fcb1, uint8_t* fcb2);

// ---- The swapping executor ----

struct ExecState {
  uint16_t ExecResult;
  uint8_t SwapDigit;  // the digit of "rdswap1.$$$", kept from run to run
  ShortString<16> SwapFileName;
};
extern platform::ImageVar<ExecState> Exec;

void ExecSwapped(TextRef programName, TextRef parameters, bool noSwap);
void ExecPlain(TextRef programPath, TextRef commandLine);
bool IsFixedDisk();
bool IsStaleSwapFile(uint32_t packedDateTime);  // date << 16 | time
// The pieces of ExecSwapped, for its tests.
String255 SearchPath(TextRef name, TextRef directories);
String255 FullPath(TextRef name);
String80 CurrentDirectoryText();
bool ChangeDriveAndDirectory(TextRef path);
String80 ChooseSwapDirectory();
void ChooseSwapFileName(TextRef swapDirectory);

// ---- Running a program ----

struct RunState {
  bool NoPause;
  bool NoSwap;
};
extern platform::ImageVar<RunState> Run;

void ParseMarker(String255& markerText, String80& parameters);
void RunProgram(String255& markerText);

// ---- Program selection ----

// The X key.
void SelectProgram();
void MoveProgramHighlight(bool forward, uint16_t& highlighted);

}  // namespace launcher
