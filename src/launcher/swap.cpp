// The swap engine: writes the memory image to EMS or the swap file, gives
// the memory back while a child runs, and reads the image in again.
#include <cstring>
#include <new>

#include "launcher/launcher.h"
#include "platform/cp437.h"
#include "platform/dosfiles.h"
#include "platform/dosprocess.h"
#include "platform/ems.h"
#include "platform/process.h"

namespace launcher {

platform::ImageVar<SwapState> Swap;
platform::ImageVar<ExecState> Exec;
platform::ImageVar<RunState> Run;

namespace {

constexpr uint32_t kFileChunk = 32768;
constexpr uint32_t kEmsPage = platform::kEmsPageSize;
constexpr uint16_t kHeaderBytes = 256;  // the program header area before the block

// ExecWithSwap's variables.  They lie in the resident part, which stays
// while the image is away; the code below touches nothing else then.
struct ResidentVars {
  char EmsDeviceName[9];
  uint8_t MediumFlag;  // 1 EMS, 0 swap file
  int32_t ImageSize;
  uint16_t EmsHandle;
  uint16_t EmsPageFrame;
  uint16_t SwapFileHandle;
  uint16_t ProgramBase;
  uint16_t Result;
  int32_t BytesRemaining;
  uint8_t* ImageBase;  // where the image lies
  const uint8_t* ProgramPathText;
  int ProgramPathLength;
  const uint8_t* CommandLineText;
  int CommandLineLength;
  uint16_t SavedBlockSize;
  uint8_t CommandTail[128];
  // As long as a plain start takes: host folders run deeper than a DOS
  // path, and a program must not fail only because it is swapped for.
  char ProgramPath[256];
  uint8_t Fcb1[16];
  uint8_t Fcb2[16];
  platform::ExecParamBlock ParamBlock;
  // The reader's stack is not part of the image here, so the switch to a
  // private stack has nothing to do; the area is kept, unused.
  uint8_t PrivateStack[128];
};
static_assert(sizeof(ResidentVars) <= platform::kResidentSize);
static_assert(std::is_trivially_copyable_v<ResidentVars>);

ResidentVars& Resident() {
  return *std::launder(reinterpret_cast<ResidentVars*>(platform::ResidentArea()));
}

// The reader's end, by any way but the immediate ones: the kept handler
// goes back first (so the chain goes on with it), then the medium is freed.
void SwapExitHandler() {
  platform::SetExitHandler(Swap->SavedExitHandler);
  ReleaseSwap();
}

// Everything from here to the end of RestoreFromEms runs with the image away
// (or about to be): it uses the resident variables and the platform only.

// Takes the image's BytesRemaining bytes from its base in pieces of the given
// size: step(at, n, index) for each, n being the piece's size or what is
// left.  Stops at the first step that fails, BytesRemaining left as before it.
template <class Step>
bool CopyImage(ResidentVars& r, uint32_t piece, Step step) {
  uint8_t* at = r.ImageBase;
  for (uint16_t index = 0; r.BytesRemaining > 0; ++index) {
    uint32_t n = uint32_t(r.BytesRemaining) < piece ? uint32_t(r.BytesRemaining) : piece;
    if (!step(at, n, index)) return false;
    at += piece;
    r.BytesRemaining -= int32_t(n);
  }
  return true;
}

bool SaveToFile(ResidentVars& r) {
  platform::DosFiles& dos = platform::Dos();
  uint32_t pos = 0;
  if (dos.Seek(r.SwapFileHandle, 0, 0, pos) != 0) return false;
  // A DOS write takes at most 65,535 bytes; 32,768 fits.
  if (!CopyImage(r, kFileChunk, [&](uint8_t* at, uint32_t n, uint16_t) {
        uint16_t done = 0;
        return dos.Write(r.SwapFileHandle, at, uint16_t(n), done) == 0 && done >= n;
      }))
    return false;
  r.MediumFlag = 0;
  platform::DosHandle copy = 0;
  if (dos.Duplicate(r.SwapFileHandle, copy) == 0) dos.Close(copy);
  return true;
}

// Each 16 KB page of the image through physical page 0 of the frame, the
// mapping there kept and given back around it.
template <class Copy>
bool CopyThroughFrame(ResidentVars& r, Copy copy) {
  platform::Ems& ems = platform::EmsManager();
  ems.SavePageMap(r.EmsHandle);
  uint8_t* frame = ems.FrameMemory(r.EmsPageFrame);
  const bool done = CopyImage(r, kEmsPage, [&](uint8_t* at, uint32_t n, uint16_t page) {
    if (ems.Map(r.EmsHandle, 0, page) != 0 || frame == nullptr) return false;
    copy(at, frame, n);
    return true;
  });
  ems.RestorePageMap(r.EmsHandle);
  return done;
}

bool SaveToEms(ResidentVars& r) {
  if (!CopyThroughFrame(r, [](uint8_t* at, uint8_t* frame, uint32_t n) { std::memcpy(frame, at, n); }))
    return false;
  r.MediumFlag = 1;
  return true;
}

void RestoreFromFile(ResidentVars& r) {
  platform::DosFiles& dos = platform::Dos();
  uint32_t pos = 0;
  if (dos.Seek(r.SwapFileHandle, 0, 0, pos) != 0) platform::TerminateNow(platform::kExitSwapFileFailed);
  if (!CopyImage(r, kFileChunk, [&](uint8_t* at, uint32_t n, uint16_t) {
        uint16_t done = 0;
        return dos.Read(r.SwapFileHandle, at, uint16_t(n), done) == 0 && done >= n;
      }))
    platform::TerminateNow(platform::kExitSwapFileFailed);
}

void RestoreFromEms(ResidentVars& r) {
  if (!CopyThroughFrame(r, [](uint8_t* at, uint8_t* frame, uint32_t n) { std::memcpy(at, frame, n); }))
    platform::TerminateNow(platform::kExitEmsRestoreFailed);
}

}  // namespace

void InitSwapEngine() {
  Swap.Place();
  Exec.Place();
  Run.Place();
  Swap->UseEms = true;
  Exec->SwapDigit = 1;
  new (platform::ResidentArea()) ResidentVars{};
  std::memcpy(Resident().EmsDeviceName, "EMMXXXX0", 9);
  // Started again in the same process, the handler found is this one:
  // keeping it would make the chain call itself for ever.
  platform::ExitHandler found = platform::GetExitHandler();
  Swap->SavedExitHandler = found == SwapExitHandler ? nullptr : found;
  platform::SetExitHandler(SwapExitHandler);
}

void BindSwapHooks() {
  Swap->SwapHooks.ExecHook = ExecWithSwap;
  Swap->SwapHooks.PrepareHook = PrepareSwap;
  Swap->SwapHooks.ReleaseHook = ReleaseSwap;
  Swap->UseEms = true;
}

bool PrepareSwap(const uint8_t* top, TextRef swapFileName) {
  SwapState& s = *Swap;
  if (s.EmsInUse || s.DiskInUse) return false;
  s.BytesToSwap = int32_t(top - platform::ImageStart());
  if (s.BytesToSwap <= 0) return false;

  if (s.UseEms) {
    platform::Ems& ems = platform::EmsManager();
    if (ems.OpenDevice(TextRef(reinterpret_cast<const uint8_t*>(Resident().EmsDeviceName), 8))) {
      uint16_t pages = uint16_t((uint32_t(s.BytesToSwap) + kEmsPage - 1) / kEmsPage);
      uint16_t handle = 0;
      if (ems.Allocate(pages, handle) == 0) {
        s.EmsInUse = true;
        s.EmsHandle = handle;
        uint16_t frame = 0;
        if (ems.PageFrame(frame) == 0 && frame != 0) {
          s.EmsPageFrame = frame;
          return true;
        }
        // Pages without a frame are no use: give them back, try the disk.
        ems.Deallocate(handle);
        s.EmsInUse = false;
      }
    }
  }

  if (swapFileName.Len == 0) return false;
  s.SwapFileName.Assign(swapFileName.Data, size_t(swapFileName.Len));
  s.SwapFileName.Cut(79);
  s.SwapFileName.Append(uint8_t(0));
  platform::DosFiles& dos = platform::Dos();
  uint8_t drive;
  if (swapFileName.Len >= 2 && swapFileName.Data[1] == ':') {
    uint8_t letter = platform::AsciiUpper(swapFileName.Data[0]);
    drive = uint8_t(letter - 'A' + 1);
  } else {
    drive = uint8_t(dos.CurrentDrive() + 1);
  }
  s.DiskInUse = false;
  if (dos.FreeSpace(drive) > int64_t(s.BytesToSwap)) {
    platform::DosHandle handle = 0;
    TextRef name(s.SwapFileName.Data(), s.SwapFileName.Len() - 1);
    if (dos.CreateNew(name, platform::kAttrHidden | platform::kAttrSystem, handle) == 0) {
      s.SwapFileHandle = handle;
      s.DiskInUse = true;
    }
  }
  return s.DiskInUse;
}

uint16_t ExecWithSwap(TextRef programPath, TextRef commandLine) {
  ResidentVars& r = Resident();
  platform::DosProcess& proc = platform::Process();
  r.Result = 1;
  r.ProgramPathText = programPath.Data;
  r.ProgramPathLength = programPath.Len;
  r.CommandLineText = commandLine.Data;
  r.CommandLineLength = commandLine.Len;
  r.ImageSize = Swap->BytesToSwap;
  r.EmsHandle = Swap->EmsHandle;
  r.EmsPageFrame = Swap->EmsPageFrame;
  r.SwapFileHandle = Swap->SwapFileHandle;
  r.ProgramBase = proc.ProgramSegment();
  r.BytesRemaining = r.ImageSize;
  r.ImageBase = platform::ImageStart();
  r.ParamBlock.EnvironmentSegment = proc.EnvironmentSegment();
  bool ems = Swap->EmsInUse;
  bool disk = Swap->DiskInUse;
  // From here on, nothing of the image is read or written.

  if (ems) {
    if (!SaveToEms(r)) return r.Result;
  } else if (disk) {
    if (!SaveToFile(r)) return r.Result;
  } else {
    return r.Result;
  }

  int n = r.ProgramPathLength < 255 ? r.ProgramPathLength : 255;
  std::memcpy(r.ProgramPath, r.ProgramPathText, size_t(n));
  r.ProgramPath[n] = '\0';
  BuildCommandTail(TextRef(r.CommandLineText, r.CommandLineLength), r.CommandTail);

  r.SavedBlockSize = proc.BlockParagraphs(r.ProgramBase);
  uint16_t resident = uint16_t((kHeaderBytes + platform::kResidentSize + 15) / 16);
  uint16_t largest = 0;
  if (proc.ResizeBlock(r.ProgramBase, resident, largest) != 0) return r.Result;
  // The block now ends with the resident part: the host gets the image's
  // pages back for the time of the run.
  platform::ReleasePages(r.ImageBase, platform::BlockSize() - platform::kResidentSize);

  ParseControlBlocks(r.CommandTail, r.Fcb1, r.Fcb2);
  r.ParamBlock.CommandTail = r.CommandTail;
  r.ParamBlock.Fcb1 = r.Fcb1;
  r.ParamBlock.Fcb2 = r.Fcb2;
  r.Result = proc.Exec(TextRef(r.ProgramPath), r.ParamBlock);

  if (proc.ResizeBlock(r.ProgramBase, r.SavedBlockSize, largest) != 0)
    platform::TerminateNow(platform::kExitBlockRestoreFailed);

  r.BytesRemaining = r.ImageSize;
  if (r.MediumFlag == 0)
    RestoreFromFile(r);
  else
    RestoreFromEms(r);
  return r.Result;
}

void ReleaseSwap() {
  SwapState& s = *Swap;
  platform::DosFiles& dos = platform::Dos();
  if (s.EmsInUse) {
    platform::EmsManager().Deallocate(s.EmsHandle);
    s.EmsInUse = false;
  } else if (s.DiskInUse) {
    // Through the handle it was made with: whatever has been put under its
    // name meanwhile is not ours to change or delete.
    TextRef name(s.SwapFileName.Data(), s.SwapFileName.Len() - 1);
    dos.DeleteOpenFile(name, s.SwapFileHandle);
    s.DiskInUse = false;
  }
}

void BuildCommandTail(TextRef commandLine, uint8_t* tail) {
  int n = commandLine.Len < 126 ? commandLine.Len : 126;
  tail[0] = uint8_t(n);
  std::memcpy(tail + 1, commandLine.Data, size_t(n));
  tail[n + 1] = 13;
}

void ParseControlBlocks(const uint8_t* tail, uint8_t* fcb1, uint8_t* fcb2) {
  uint8_t status = 0;
  const uint8_t* next = platform::ParseFileName(tail + 1, 1, fcb1, status);
  platform::ParseFileName(next, 1, fcb2, status);
}

}  // namespace launcher
