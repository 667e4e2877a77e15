#include "platform/memory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "platform/process.h"

#include <unistd.h>

using namespace platform;

namespace {

struct Vars {
  uint16_t A;
  uint8_t Bytes[100];
};

TEST(MemoryImage, PlacesAreInsideTheImageAndZeroed) {
  InitMemoryImage();
  ASSERT_EQ(reinterpret_cast<uintptr_t>(ImageStart()) % kPageSize, 0u);
  EXPECT_EQ(ImageStart(), ResidentArea() + kResidentSize);
  EXPECT_EQ(DocumentArea(), ImageStart());
  std::memset(DocumentArea(), 0xAA, kDocumentImageSize);

  ImageVar<Vars> v;
  EXPECT_FALSE(v.Placed());
  v.Place();
  ImageVar<uint64_t> w;
  w.Place();
  uint8_t* p = reinterpret_cast<uint8_t*>(v.Get());
  EXPECT_GE(p, DocumentArea() + kDocumentImageSize);  // not over the document
  EXPECT_LT(reinterpret_cast<uint8_t*>(w.Get()) + sizeof(uint64_t), HeapBase() + 1);
  EXPECT_GE(reinterpret_cast<uint8_t*>(w.Get()), p + sizeof(Vars));
  EXPECT_EQ(reinterpret_cast<uintptr_t>(w.Get()) % alignof(uint64_t), 0u);
  EXPECT_EQ(v->A, 0);
  EXPECT_EQ(*w, 0u);
  EXPECT_EQ(DocumentArea()[kDocumentImageSize - 1], 0xAA);
  EXPECT_LE(HeapBase() + kHeapSize, ResidentArea() + BlockSize());

  // Made again, the block is zeroed at the same place.
  v->A = 7;
  uint8_t* before = ImageStart();
  InitMemoryImage();
  EXPECT_EQ(ImageStart(), before);
  EXPECT_EQ(DocumentArea()[0], 0);
  EXPECT_EQ(HeapInUse(), 0u);
}

TEST(MemoryImage, ArenaOverflowEnds) {
  InitMemoryImage();
  SetEndsThrow(true);
  PlaceInImage(kModuleArenaSize - 10, 1);
  try {
    PlaceInImage(11, 1);
    ADD_FAILURE() << "placed past the arena";
  } catch (const ProgramEnded& e) {
    EXPECT_EQ(e.Code, 203);
  }
  SetEndsThrow(false);
}

TEST(Heap, AllocatesUpwardAndFreesInnermostFirst) {
  InitMemoryImage();
  uint8_t* a = static_cast<uint8_t*>(HeapAlloc(1000));
  uint8_t* b = static_cast<uint8_t*>(HeapAlloc(2000));
  EXPECT_EQ(a, HeapBase());
  EXPECT_EQ(b, a + 1000);
  EXPECT_EQ(HeapTop(), b + 2000);
  EXPECT_EQ(HeapInUse(), 3000u);
  HeapFree(b, 2000);
  EXPECT_EQ(HeapTop(), a + 1000);
  uint8_t* c = static_cast<uint8_t*>(HeapAlloc(3000));  // exactly fills the heap
  EXPECT_EQ(c, b);
  EXPECT_EQ(HeapInUse(), kHeapSize);
  HeapFree(c, 3000);
  HeapFree(a, 1000);
  EXPECT_EQ(HeapInUse(), 0u);
  EXPECT_EQ(HeapTop(), HeapBase());
}

TEST(Heap, AllocationThatDoesNotFitEndsWith203) {
  for (size_t size : {kHeapSize + 1, size_t(-1), size_t(-1) - 100}) {
    InitMemoryImage();
    HeapAlloc(100);
    SetEndsThrow(true);
    bool ended = false;
    try {
      HeapAlloc(size == kHeapSize + 1 ? kHeapSize - 99 : size);
    } catch (const ProgramEnded& e) {
      ended = true;
      EXPECT_EQ(e.Code, 203);
      EXPECT_FALSE(e.Immediate);  // through the exit handlers
    }
    SetEndsThrow(false);
    EXPECT_TRUE(ended) << size;
    EXPECT_EQ(HeapInUse(), 100u);
  }
}

TEST(ReleasePages, ZeroesThePagesAndTheyStayUsable) {
  InitMemoryImage();
  uint8_t* start = ImageStart();
  const size_t size = 5 * kPageSize;
  std::memset(start, 0x5A, size + kPageSize);
  ASSERT_TRUE(ReleasePages(start, size));
  for (size_t i = 0; i < size; i += 997) ASSERT_EQ(start[i], 0) << i;
  EXPECT_EQ(start[size - 1], 0);
  EXPECT_EQ(start[size], 0x5A);  // the page after the range keeps its bytes
  std::memset(start, 0x33, size);
  EXPECT_EQ(start[size - 1], 0x33);
  EXPECT_EQ(start[0], 0x33);
}

TEST(ReleasePages, KeepsBytesOutsideTheRange) {
  InitMemoryImage();
  uint8_t* start = ImageStart();
  std::memset(start, 0x77, 4 * kPageSize);
  // From the middle of page 0 to the middle of page 3: pages 1 and 2 go.
  ASSERT_TRUE(ReleasePages(start + 100, 3 * kPageSize));
  EXPECT_EQ(start[99], 0x77);
  EXPECT_EQ(start[kPageSize - 1], 0x77);
  EXPECT_EQ(start[kPageSize], 0);
  EXPECT_EQ(start[3 * kPageSize - 1], 0);
  EXPECT_EQ(start[3 * kPageSize + 100], 0x77);
  // Nothing outside the block is touched, whatever the size.
  uint8_t* end = ResidentArea() + BlockSize();
  std::memset(end - kPageSize, 0x11, kPageSize);
  EXPECT_TRUE(ReleasePages(end - kPageSize, 100 * kPageSize));
  EXPECT_EQ(*(end - 1), 0);
}

// Three whole pages and a part page of read-only data, each byte numbered.
struct alignas(4096) ProgramData {
  uint8_t Bytes[3 * 4096 + 100];
};
constexpr ProgramData MakeProgramData() {
  ProgramData d{};
  for (size_t i = 0; i < sizeof d.Bytes; ++i) d.Bytes[i] = uint8_t(i * 7 + i / 4096);
  return d;
}
constinit const ProgramData kProgramData = MakeProgramData();

// The file a page of this process is mapped from ("" for anonymous memory).
std::string MappedFrom(const void* address) {
  std::ifstream maps("/proc/self/maps");
  uintptr_t a = reinterpret_cast<uintptr_t>(address);
  for (std::string line; std::getline(maps, line);) {
    uintptr_t lo = std::stoull(line, nullptr, 16);
    uintptr_t hi = std::stoull(line.substr(line.find('-') + 1), nullptr, 16);
    if (a < lo || a >= hi) continue;
    size_t path = line.find('/');
    return path == std::string::npos ? "" : line.substr(path);
  }
  return "?";
}

TEST(MapProgramData, ShowsTheProgramsBytesWithoutACopy) {
  InitMemoryImage();
  uint8_t* area = DocumentArea();
  const size_t size = sizeof kProgramData.Bytes;
  area[size] = 0x42;
  ASSERT_TRUE(MapProgramData(area, kProgramData.Bytes, size));
  EXPECT_EQ(std::memcmp(area, kProgramData.Bytes, size), 0);
  EXPECT_EQ(area[size], 0x42);  // the byte after is not the program's
  char self[4096] = {};
  ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
  EXPECT_EQ(MappedFrom(area), self);
  EXPECT_EQ(MappedFrom(area + 2 * kPageSize), self);

  // A write stays in the memory image.
  area[5] = uint8_t(~kProgramData.Bytes[5]);
  EXPECT_NE(area[5], kProgramData.Bytes[5]);
  EXPECT_EQ(kProgramData.Bytes[5], uint8_t(5 * 7));

  // Released, the pages lose what was written and come back as the
  // program's bytes, at the same place.
  area[2 * kPageSize + 1] = uint8_t(~kProgramData.Bytes[2 * kPageSize + 1]);
  ASSERT_TRUE(ReleasePages(area, 2 * kPageSize));
  EXPECT_EQ(std::memcmp(area, kProgramData.Bytes, 2 * kPageSize), 0);
  EXPECT_NE(area[2 * kPageSize + 1], kProgramData.Bytes[2 * kPageSize + 1]);  // not released
  EXPECT_EQ(MappedFrom(area), self);
}

TEST(MapProgramData, RefusesWhatItCannotMapAndChangesNothing) {
  InitMemoryImage();
  uint8_t* area = DocumentArea();
  std::memset(area, 0x66, 2 * kPageSize);
  static uint8_t heapLike[3 * 4096];
  const struct { uint8_t* At; const uint8_t* From; size_t Size; } cases[] = {
      {area + 1, kProgramData.Bytes, kPageSize},          // not page-aligned
      {area, kProgramData.Bytes + 1, kPageSize},          // nor this
      {area, kProgramData.Bytes, 100},                    // no whole page
      {area - 2 * kPageSize, kProgramData.Bytes, kPageSize},  // outside the block
  };
  for (const auto& c : cases) EXPECT_FALSE(MapProgramData(c.At, c.From, c.Size));
  // Zeroed data has no bytes in the file behind it.
  uint8_t* bss = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(heapLike) + 4095) / 4096 * 4096);
  EXPECT_FALSE(MapProgramData(area, bss, kPageSize));
  EXPECT_EQ(area[0], 0x66);
  EXPECT_EQ(area[kPageSize + 1], 0x66);
}

}  // namespace
