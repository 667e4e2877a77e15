// The swap engine against doubles of DOS and EMS: both media, every failure
// of saving and restoring, the block that will not shrink or grow back.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "fakes.h"
#include "launcher/launcher.h"
#include "platform/memory.h"
#include "platform/process.h"

namespace {

using launcher::Swap;
using platform::ProgramEnded;

constexpr const char* kSwapName = "C:\\rdswap1.$$$";

// Fills the image with known bytes so that a save or restore that loses or shifts some shows up
// when two snapshots are compared. The usual order is Prepare, Snapshot, ExecWithSwap, a second
// Snapshot, then ReleaseSwap.
class SwapEngine : public fakes::LauncherTest {
 protected:
  void Arrange() override {
    // Some heap in use, and a pattern through the document and the heap.
    uint8_t* heap = static_cast<uint8_t*>(platform::HeapAlloc(1234));
    uint32_t x = 12345;
    for (size_t i = 0; i < platform::kDocumentImageSize; ++i) {
      // Bits 16 to 23 are used because the low bits of such a generator repeat quickly; bit 0
      // merely alternates.
      x = x * 1103515245u + 12345u;
      platform::DocumentArea()[i] = uint8_t(x >> 16);
    }
    for (int i = 0; i < 1234; ++i) heap[i] = uint8_t(i * 7);
  }

  static size_t ImageBytes() { return size_t(platform::HeapTop() - platform::ImageStart()); }
  // Covers what is swapped, from the image start to the heap top. Two snapshots compare only if
  // nothing was allocated or freed between them, since that moves the top.
  static std::vector<uint8_t> Snapshot() {
    return std::vector<uint8_t>(platform::ImageStart(), platform::HeapTop());
  }
  // Asks Ems.Real(), so the count can be read even in rows that set Absent. With nothing held it
  // is 256.
  uint16_t FreeEmsPages() {
    uint16_t f = 0, t = 0;
    Ems.Real().PageCounts(f, t);
    return f;
  }
  bool Prepare() { return launcher::PrepareSwap(platform::HeapTop(), kSwapName); }
};

TEST_F(SwapEngine, EmsRoundTripGivesTheMemoryBackWhileTheChildRuns) {
  ASSERT_TRUE(Prepare());
  std::vector<uint8_t> before = Snapshot();
  EXPECT_TRUE(Swap->EmsInUse);
  EXPECT_FALSE(Dos.Has(kSwapName));  // no swap file with EMS
  EXPECT_EQ(Swap->BytesToSwap, int32_t(ImageBytes()));
  // EMS is handed out in pages of 16,384 bytes, rounded up: 16,385 bytes would take two.
  uint16_t pages = uint16_t((ImageBytes() + 16383) / 16384);
  EXPECT_EQ(FreeEmsPages(), 256 - pages);

  uint16_t psp = Proc.ProgramSegment();
  uint16_t fullBlock = Proc.BlockParagraphs(psp);
  bool sawReleased = false;
  // Runs between saving and restoring, the one moment when the shortened block and the emptied
  // pages can be seen.
  Proc.DuringChild = [&] {
    // The block ends with the resident part, and the image's pages are gone.
    EXPECT_EQ(Proc.BlockParagraphs(psp), (256 + platform::kResidentSize + 15) / 16);
    const uint8_t* doc = platform::DocumentArea();
    sawReleased = std::all_of(doc, doc + 65536, [](uint8_t b) { return b == 0; });
  };
  EXPECT_EQ(launcher::ExecWithSwap("C:\\BIN\\CHILD.EXE", "a b"), 0);
  EXPECT_TRUE(sawReleased);
  EXPECT_EQ(Proc.BlockParagraphs(psp), fullBlock);
  EXPECT_TRUE(Snapshot() == before);
  ASSERT_EQ(Proc.Tails.size(), 1u);
  EXPECT_EQ(Proc.Tails[0], "a b");

  launcher::ReleaseSwap();
  EXPECT_FALSE(Swap->EmsInUse);
  EXPECT_EQ(FreeEmsPages(), 256);
}

TEST_F(SwapEngine, FileRoundTripWritesTheImageInChunksAndDeletesTheFile) {
  Swap->UseEms = false;
  ASSERT_TRUE(Prepare());
  std::vector<uint8_t> before = Snapshot();
  EXPECT_TRUE(Swap->DiskInUse);
  const fakes::FakeEntry* file = Dos.Get(kSwapName);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->Attr, platform::kAttrHidden | platform::kAttrSystem);

  std::string during;
  // Copied while the child runs, when the saving is complete and the restore has not begun.
  Proc.DuringChild = [&] { during = Dos.Get(kSwapName)->Data; };
  EXPECT_EQ(launcher::ExecWithSwap("C:\\BIN\\CHILD.EXE", ""), 0);
  EXPECT_TRUE(Snapshot() == before);
  // The file holds the raw image, written in 32,768-byte chunks.
  ASSERT_EQ(during.size(), before.size());
  EXPECT_EQ(0, std::memcmp(during.data(), before.data(), before.size()));
  for (size_t i = 0; i + 1 < Dos.WriteSizes.size(); ++i) EXPECT_EQ(Dos.WriteSizes[i], 32768);
  // The last write carries the remainder: 70,000 bytes would go out as 32,768, 32,768 and 4,464.
  // The check relies on an image size that is not a multiple of the chunk.
  EXPECT_EQ(Dos.WriteSizes.back(), before.size() % 32768);

  launcher::ReleaseSwap();
  EXPECT_FALSE(Swap->DiskInUse);
  EXPECT_FALSE(Dos.Has(kSwapName));
  EXPECT_EQ(Dos.OpenHandles(), 0u);
}

// The built-in issue is used in place, mapped from the program file: the
// engine gives back and restores those pages too, with what was written
// over them.
struct alignas(4096) MappedIssue {
  // Whole pages on a page boundary, because MapProgramData refuses an unaligned source.
  uint8_t Bytes[3 * 4096];
};
constexpr MappedIssue MakeMappedIssue() {
  MappedIssue m{};
  for (size_t i = 0; i < sizeof m.Bytes; ++i) m.Bytes[i] = uint8_t(i * 13 + 1);
  return m;
}
// Filled at compile time, so the bytes stand in the program file and can be mapped from it. Data
// filled at run time would have nothing there to map.
constinit const MappedIssue kMappedIssue = MakeMappedIssue();

TEST_F(SwapEngine, RoundTripKeepsADocumentMappedFromTheProgram) {
  for (bool ems : {true, false}) {
    ASSERT_TRUE(platform::MapProgramData(platform::DocumentArea(), kMappedIssue.Bytes, sizeof kMappedIssue.Bytes));
    // The built-in byte is 14, the low byte of 4097 * 13 + 1 = 53262; inverted it becomes 241. The
    // restore has to bring back 241, not 14.
    platform::DocumentArea()[4097] ^= 0xFF;  // written over the mapped page
    Swap->UseEms = ems;
    ASSERT_TRUE(Prepare());
    std::vector<uint8_t> before = Snapshot();
    bool gone = false;
    // A released page of a mapping shows the program's bytes again instead of zeros, so the return
    // of the built-in value proves the release.
    Proc.DuringChild = [&] { gone = platform::DocumentArea()[4097] == kMappedIssue.Bytes[4097]; };
    EXPECT_EQ(launcher::ExecWithSwap("C:\\BIN\\CHILD.EXE", ""), 0);
    EXPECT_TRUE(gone) << ems;  // the pages were given back while the child ran
    EXPECT_TRUE(Snapshot() == before) << ems;
    EXPECT_EQ(platform::DocumentArea()[4097], uint8_t(kMappedIssue.Bytes[4097] ^ 0xFF));
    launcher::ReleaseSwap();
  }
}

// DOS keeps the tail in 128 bytes: a count, the text and a closing carriage return, which leaves
// 126 for the text.
TEST_F(SwapEngine, CommandTailIsCutTo126) {
  std::string longLine(200, 'x');
  ASSERT_TRUE(Prepare());
  launcher::ExecWithSwap("C:\\CHILD", fakes::Ref(longLine));
  ASSERT_EQ(Proc.Tails.size(), 1u);
  EXPECT_EQ(Proc.Tails[0], std::string(126, 'x'));
  launcher::ReleaseSwap();
}

TEST_F(SwapEngine, ChoosingTheMedium) {
  struct Case {
    const char* what;
    bool absent, refuse, noFrame, useEms;
    int64_t free;  // relative to BytesToSwap
    bool expectOk, expectEms, expectFile;
  } cases[] = {
      {"EMS there", false, false, false, true, 1, true, true, false},
      {"EMS absent", true, false, false, true, 1, true, false, true},
      {"EMS refuses", false, true, false, true, 1, true, false, true},
      {"EMS without a frame", false, false, true, true, 1, true, false, true},
      {"UseEms off", false, false, false, false, 1, true, false, true},
      {"free space equal", true, false, false, true, 0, false, false, false},
      {"free space short", true, false, false, true, -1, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Ems.Absent = c.absent;
    Ems.RefuseAllocate = c.refuse;
    Ems.NoFrame = c.noFrame;
    Swap->UseEms = c.useEms;
    // Index 2 is drive C:, the drive of kSwapName. The free space must exceed the image size: one
    // byte more is enough, an exact fit is refused.
    Dos.Drives[2].Free = int64_t(ImageBytes()) + c.free;
    EXPECT_EQ(Prepare(), c.expectOk);
    EXPECT_EQ(Swap->EmsInUse, c.expectEms);
    EXPECT_EQ(Dos.Has(kSwapName), c.expectFile);
    // Also called after a refused Prepare, so it has to cope with nothing being held. It must run
    // in each row, since a medium still held would make the next Prepare fail.
    launcher::ReleaseSwap();
    EXPECT_EQ(FreeEmsPages(), 256);  // pages without a frame were given back too
    EXPECT_FALSE(Dos.Has(kSwapName));
  }
}

TEST_F(SwapEngine, PrepareRefusals) {
  // Leaves the file as the only medium, so that the name and the drive decide the result.
  Ems.Absent = true;
  // Nothing to swap, no name, a name that cannot be created.
  EXPECT_FALSE(launcher::PrepareSwap(platform::ImageStart(), kSwapName));
  EXPECT_FALSE(launcher::PrepareSwap(platform::HeapTop(), ""));
  // A file already standing under the swap name makes Prepare fail; it is not taken over.
  Dos.AddFile(kSwapName);
  EXPECT_FALSE(Prepare());
  Dos.Entries.clear();
  // A name without a drive uses the current drive's free space.
  Dos.Drives[3].Exists = true;
  Dos.Drives[3].Free = 0;
  Dos.Current = 3;
  EXPECT_FALSE(launcher::PrepareSwap(platform::HeapTop(), "rdswap1.$$$"));
  // The same call as before with only the current drive changed, which ties the refusal to the
  // full drive.
  Dos.Current = 2;
  EXPECT_TRUE(launcher::PrepareSwap(platform::HeapTop(), "rdswap1.$$$"));
  launcher::ReleaseSwap();
}

TEST_F(SwapEngine, AHeldMediumIsKept) {
  ASSERT_TRUE(Prepare());
  uint16_t handle = Swap->EmsHandle;
  uint16_t freeAfterFirst = FreeEmsPages();
  // A second Prepare must refuse before it allocates: a new handle would replace the first, whose
  // pages could then no longer be freed.
  EXPECT_FALSE(Prepare());
  EXPECT_TRUE(Swap->EmsInUse);
  EXPECT_EQ(Swap->EmsHandle, handle);
  EXPECT_EQ(FreeEmsPages(), freeAfterFirst);
  launcher::ReleaseSwap();
}

// Failures before the start: result 1, nothing ran, the image untouched.
TEST_F(SwapEngine, FailuresWhileSavingGiveResultOne) {
  struct Case {
    const char* what;
    bool ems;
    int seek, write, shortWrite, map;
    bool refuseShrink;
  } cases[] = {
      {"seek", false, 1, 0, 0, 0, false},
      {"write", false, 0, 3, 0, 0, false},
      {"short write", false, 0, 0, 2, 0, false},
      {"EMS mapping", true, 0, 0, 0, 4, false},
      {"block will not shrink (file)", false, 0, 0, 0, 0, true},
      {"block will not shrink (EMS)", true, 0, 0, 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Proc.Log.clear();
    Swap->UseEms = c.ems;
    // The doubles count calls over their whole life, so an offset is added to the present count:
    // with 5 writes done, the third from now is number 8. Zero switches the fault off, which also
    // clears the one from the row before.
    Dos.FailSeekAt = c.seek ? Dos.Seeks + c.seek : 0;
    Dos.FailWriteAt = c.write ? Dos.Writes + c.write : 0;
    Dos.ShortWriteAt = c.shortWrite ? Dos.Writes + c.shortWrite : 0;
    Ems.FailMapAt = c.map ? Ems.Maps + c.map : 0;
    Proc.RefuseShrink = c.refuseShrink;
    uint16_t psp = Proc.ProgramSegment();
    uint16_t block = Proc.BlockParagraphs(psp);
    ASSERT_TRUE(Prepare());
    std::vector<uint8_t> before = Snapshot();
    EXPECT_EQ(launcher::ExecWithSwap("C:\\CHILD", ""), 1);
    EXPECT_FALSE(Proc.Ran());
    EXPECT_TRUE(Snapshot() == before);
    // A run given up before the start must leave the block at full size, whether shrinking was
    // refused or never reached.
    EXPECT_EQ(Proc.BlockParagraphs(psp), block);
    launcher::ReleaseSwap();
    EXPECT_FALSE(Dos.Has(kSwapName));
    EXPECT_EQ(FreeEmsPages(), 256);
  }
}

// The start fails only after the image was saved and its pages given back, so the restore must run
// all the same. The error code of the start, 11, is passed on as the result.
TEST_F(SwapEngine, AFailedStartStillReadsTheImageBack) {
  Proc.ExecAnswer = 11;
  ASSERT_TRUE(Prepare());
  std::vector<uint8_t> before = Snapshot();
  EXPECT_EQ(launcher::ExecWithSwap("C:\\CHILD", ""), 11);
  EXPECT_TRUE(Snapshot() == before);
  launcher::ReleaseSwap();
}

// Failures after the child: the reader ends at once, the medium still held.
TEST_F(SwapEngine, FailuresWhileRestoringEndTheReaderAtOnce) {
  // The exit code names the step that failed: 255 when the block cannot grow back, 254 for the
  // swap file, 253 for EMS.
  struct Case {
    const char* what;
    bool ems;
    int seek, read, shortRead, map;
    bool stayResident;
    int code;
  } cases[] = {
      {"child stays resident", false, 0, 0, 0, 0, true, 255},
      {"seek", false, 2, 0, 0, 0, false, 254},
      {"read", false, 0, 2, 0, 0, false, 254},
      {"short read", false, 0, 0, 3, 0, false, 254},
      {"EMS mapping", true, 0, 0, 0, 20, false, 253},
  };
  // Static, so that the lambda given to SetExitHandler can set it without a capture.
  static bool handlerRan;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each row ends in the middle of a restore, with the medium held and the image incomplete, so
    // the fixture is taken down and built anew.
    TearDown();
    Dos = fakes::FakeDos();
    Proc.Log.clear();
    Ems.Maps = 0;
    SetUp();
    handlerRan = false;
    Swap->UseEms = c.ems;
    // Counted from a fresh FakeDos, unlike the offsets of the saving test. The first seek belongs
    // to saving and the second to restoring, hence 2 in the table.
    Dos.FailSeekAt = c.seek;
    Dos.FailReadAt = c.read;
    Dos.ShortReadAt = c.shortRead;
    Ems.FailMapAt = c.map ? Ems.Maps + c.map : 0;
    uint16_t tsr = 0;
    Proc.DuringChild = [&] {
      if (!c.stayResident) return;
      uint16_t largest = 0;
      // Stands for a child that stays in memory: its block is still allocated when the child
      // returns and keeps the reader's block from growing back.
      ASSERT_EQ(Proc.AllocateBlock(100, tsr, largest), 0);
    };
    ASSERT_TRUE(Prepare());
    ASSERT_GT(ImageBytes(), 10u * 16384);  // the failing map is one of the restore's
    platform::SetExitHandler([] { handlerRan = true; });
    try {
      launcher::ExecWithSwap("C:\\CHILD", "");
      ADD_FAILURE() << "the reader went on";
    } catch (const ProgramEnded& e) {
      EXPECT_EQ(e.Code, c.code);
      // Immediate means that the exit handlers are passed over. That is why the medium is still
      // held below and handlerRan stays false.
      EXPECT_TRUE(e.Immediate);
    }
    EXPECT_TRUE(Proc.Ran());
    EXPECT_TRUE(c.ems ? FreeEmsPages() < 256 : Dos.Has(kSwapName));
    EXPECT_FALSE(handlerRan);
  }
}

TEST_F(SwapEngine, ExitHandlerReleasesAndChainsOn) {
  static int earlierCalls;
  earlierCalls = 0;
  platform::SetExitHandler(nullptr);
  platform::SetExitHandler([] { ++earlierCalls; });
  // Has to follow the SetExitHandler calls, because the engine chains to the handler it finds
  // installed at this point.
  launcher::InitSwapEngine();
  launcher::BindSwapHooks();
  Swap->UseEms = false;
  ASSERT_TRUE(Prepare());
  try {
    platform::Halt(0);
  } catch (const ProgramEnded& e) {
    EXPECT_EQ(e.Code, 0);
    EXPECT_FALSE(e.Immediate);
  }
  EXPECT_EQ(earlierCalls, 1);
  EXPECT_FALSE(Dos.Has(kSwapName));
  EXPECT_FALSE(Swap->DiskInUse);
}

TEST_F(SwapEngine, StartedTwiceTheChainStillEnds) {
  // If the engine stored its own handler as the next in the chain, Halt would call it over and
  // over and never reach ProgramEnded.
  launcher::InitSwapEngine();  // finds its own handler installed
  launcher::InitSwapEngine();
  EXPECT_THROW(platform::Halt(0), ProgramEnded);
}

// The hooks are plain function pointers, so comparing addresses shows which functions a call
// through them reaches. UseEms is on unless a test turns it off.
TEST_F(SwapEngine, HooksAreBound) {
  EXPECT_EQ(Swap->SwapHooks.ExecHook, &launcher::ExecWithSwap);
  EXPECT_EQ(Swap->SwapHooks.PrepareHook, &launcher::PrepareSwap);
  EXPECT_EQ(Swap->SwapHooks.ReleaseHook, &launcher::ReleaseSwap);
  EXPECT_TRUE(Swap->UseEms);
}

}  // namespace
