// The production DOS process services: the environment, the memory blocks
// and the vectors each kept by its part, and a program's start among them.
#include "platform/dosprocess.h"

#include <string>

#include "platform/doserrors.h"
#include "platform/dosenvironment.h"
#include "platform/dosexec.h"
#include "platform/dosfiles.h"
#include "platform/dosmemory.h"
#include "platform/dosvectors.h"

namespace platform {
namespace {

class ProductionProcess : public DosProcess {
 public:
  ShortString<255> EnvironmentValue(TextRef name) override { return environment_.Value(name); }

  uint16_t EnvironmentSegment() override { return Arena().EnvironmentSegment(); }

  uint16_t Exec(TextRef path, const ExecParamBlock& block) override {
    std::string dosName(path.View());
    size_t nul = dosName.find('\0');
    if (nul != std::string::npos) dosName.resize(nul);
    if (dosName.empty()) return kFileNotFound;
    std::string host = Dos().HostPath(TextRef(dosName));
    if (host.empty()) return kPathNotFound;  // no such drive
    if (uint16_t error = CheckProgramPath(host)) return error;

    // The child gets the largest free block for its run.
    MemoryArena& arena = Arena();
    uint16_t largest = arena.LargestFree();
    if (largest == 0) return kNotEnoughMemory;
    uint16_t childSeg = 0, unused = 0;
    arena.Allocate(largest, childSeg, unused);

    std::vector<std::string> args = ProgramArguments(host, block.CommandTail);
    uint16_t result = RunProgram(host, args);
    if (arena.OwnerOf(childSeg) == MemoryArena::kChildOwner) arena.Free(childSeg);
    return result;
  }

  uint16_t ProgramSegment() override { return Arena().ProgramSegment(); }

  uint16_t BlockParagraphs(uint16_t segment) override { return Arena().Paragraphs(segment); }

  uint16_t ResizeBlock(uint16_t segment, uint16_t paragraphs, uint16_t& largest) override {
    return Arena().Resize(segment, paragraphs, largest);
  }

  uint16_t AllocateBlock(uint16_t paragraphs, uint16_t& segment, uint16_t& largest) override {
    return Arena().Allocate(paragraphs, segment, largest);
  }

  uint16_t FreeBlock(uint16_t segment) override { return Arena().Free(segment); }

  void HandBackVectors() override { vectors_.HandBack(); }
  void TakeOverVectors() override { vectors_.TakeOver(); }

  void Reset() {
    arena_.Clear();
    environment_.Reset();
  }

 private:
  // Laid out on first use, the environment's block sized for the
  // environment the reader hands on.
  MemoryArena& Arena() {
    if (!arena_.Laid()) arena_.Lay(environment_.Bytes());
    return arena_;
  }

  DosEnvironment environment_;
  MemoryArena arena_;
  VectorHandover vectors_;
};

ProductionProcess& Production() {
  static ProductionProcess p;
  return p;
}

DosProcess* Current = nullptr;

}  // namespace

DosProcess& Process() { return Current ? *Current : Production(); }
void SetDosProcess(DosProcess* process) { Current = process; }
DosProcess& ProductionDosProcess() { return Production(); }
void ResetConventionalMemory() { Production().Reset(); }

}  // namespace platform
