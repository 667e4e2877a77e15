#include "platform/memory.h"

#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/process.h"

namespace platform {
namespace {

constexpr size_t RoundUp(size_t n, size_t to) { return (n + to - 1) / to * to; }

constexpr size_t kArenaOffset = kResidentSize + kDocumentImageSize;
constexpr size_t kHeapOffset = RoundUp(kArenaOffset + kModuleArenaSize, 16);
constexpr size_t kBlockSize = RoundUp(kHeapOffset + kHeapSize, kPageSize);

uint8_t* Block = nullptr;
size_t ArenaUsed = 0;
size_t HeapUsed = 0;

}  // namespace

void InitMemoryImage() {
  if (Block == nullptr) {
    void* p = mmap(nullptr, kBlockSize, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) {
      std::fputs("Not enough memory for the program's image\n", stderr);
      TerminateNow(8);
    }
    Block = static_cast<uint8_t*>(p);
  } else {
    std::memset(Block, 0, kBlockSize);
  }
  ArenaUsed = 0;
  HeapUsed = 0;
}

uint8_t* ResidentArea() { return Block; }
uint8_t* ImageStart() { return Block + kResidentSize; }
uint8_t* DocumentArea() { return Block + kResidentSize; }
uint8_t* HeapBase() { return Block + kHeapOffset; }
uint8_t* HeapTop() { return Block + kHeapOffset + HeapUsed; }
size_t BlockSize() { return kBlockSize; }

void* PlaceInImage(size_t size, size_t align) {
  size_t at = RoundUp(ArenaUsed, align);
  if (Block == nullptr || at + size > kModuleArenaSize) {
    std::fputs("The module variables do not fit the program's image\n", stderr);
    TerminateNow(kExitHeapFull);
  }
  ArenaUsed = at + size;
  uint8_t* p = Block + kArenaOffset + at;
  std::memset(p, 0, size);
  return p;
}

void* HeapAlloc(size_t size) {
  if (size > kHeapSize - HeapUsed) Halt(kExitHeapFull);
  void* p = Block + kHeapOffset + HeapUsed;
  HeapUsed += size;
  return p;
}

void HeapFree(void* block, size_t size) {
  // Boxes close innermost first, so the block freed is the top one.
  uint8_t* b = static_cast<uint8_t*>(block);
  if (b + size == HeapTop()) HeapUsed -= size;
}

size_t HeapInUse() { return HeapUsed; }

bool ReleasePages(uint8_t* from, size_t size) {
  // Only whole pages inside both the range and the block: a byte outside
  // the range keeps its value, and no other mapping is touched.
  uintptr_t lo = reinterpret_cast<uintptr_t>(from);
  uintptr_t hi = size > UINTPTR_MAX - lo ? UINTPTR_MAX : lo + size;
  uintptr_t blockLo = reinterpret_cast<uintptr_t>(Block);
  uintptr_t blockHi = blockLo + kBlockSize;
  if (Block == nullptr || hi <= blockLo || lo >= blockHi) return true;
  if (lo < blockLo) lo = blockLo;
  if (hi > blockHi) hi = blockHi;
  lo = RoundUp(lo, kPageSize);
  hi = hi / kPageSize * kPageSize;
  if (hi <= lo) return true;
  // The mappings stay (a failure leaves every page usable): anonymous
  // pages come back zeroed, pages mapped from the program file as the
  // file's bytes.
  return madvise(reinterpret_cast<void*>(lo), hi - lo, MADV_DONTNEED) == 0;
}

namespace {

struct FileOffsetQuery {
  uintptr_t Address;
  size_t Size;
  bool Found;
  off_t Offset;
};

// The offset in the program's file of the data at an address, from the
// running program's segments (the first object is the program itself).
int FindInProgram(dl_phdr_info* info, size_t, void* data) {
  auto* q = static_cast<FileOffsetQuery*>(data);
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& ph = info->dlpi_phdr[i];
    if (ph.p_type != PT_LOAD) continue;
    uintptr_t lo = info->dlpi_addr + ph.p_vaddr;
    if (q->Address >= lo && q->Address - lo <= ph.p_filesz && q->Size <= ph.p_filesz - (q->Address - lo)) {
      q->Found = true;
      q->Offset = off_t(ph.p_offset + (q->Address - lo));
    }
  }
  return 1;  // only the program
}

}  // namespace

bool MapProgramData(uint8_t* at, const uint8_t* from, size_t size) {
  size_t whole = size / kPageSize * kPageSize;
  uintptr_t a = reinterpret_cast<uintptr_t>(at);
  uintptr_t blockLo = reinterpret_cast<uintptr_t>(Block);
  if (Block == nullptr || a < blockLo || a - blockLo > kBlockSize || size > kBlockSize - (a - blockLo) ||
      a % kPageSize != 0 || reinterpret_cast<uintptr_t>(from) % kPageSize != 0 || whole == 0)
    return false;
  FileOffsetQuery q{reinterpret_cast<uintptr_t>(from), size, false, 0};
  dl_iterate_phdr(FindInProgram, &q);
  if (!q.Found || q.Offset % off_t(kPageSize) != 0) return false;
  int fd = open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  void* p = mmap(at, whole, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_FIXED, fd, q.Offset);
  close(fd);
  if (p == MAP_FAILED) {
    // A failed fixed mapping may have taken the old pages: put zeroed ones
    // back, as the block had before the load.
    mmap(at, whole, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
    return false;
  }
  std::memcpy(at + whole, from + whole, size - whole);
  return true;
}

}  // namespace platform
