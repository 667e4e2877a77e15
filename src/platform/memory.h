// The program's memory: one fixed, page-aligned block, laid out as the DOS
// program it stands for.
//
//   [ resident part | image: document image | module variables | heap ]
//
// The resident part holds what must stay while a child program runs (the
// swap engine's resident variables, buffers and stack).  Everything from the
// image's start to the heap's top is what the swap engine saves and gives
// back.  The block is made once; nothing else is ever asked of the host.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

namespace platform {

constexpr size_t kPageSize = 4096;
constexpr size_t kResidentSize = 4096;        // one page, so the image is page-aligned
constexpr size_t kDocumentImageSize = 166880;  // header, two padded chunks, phrase table
constexpr size_t kModuleArenaSize = 8192;      // every module's variables (about 700 bytes in use)
constexpr size_t kHeapSize = 4000;

// Makes (or makes again, for tests) the block: everything zeroed, no module
// variables placed, the heap empty.
void InitMemoryImage();

uint8_t* ResidentArea();       // kResidentSize bytes
uint8_t* ImageStart();         // first byte the swap engine saves
uint8_t* DocumentArea();       // kDocumentImageSize bytes at ImageStart()
uint8_t* HeapBase();
uint8_t* HeapTop();            // just past the highest heap byte in use
size_t BlockSize();            // the whole block, resident part included

// Places size bytes of module variables (zeroed) in the image.  Start-up
// only; running out of room is a build fault and ends the program.
void* PlaceInImage(size_t size, size_t align);

// The heap: allocations are freed innermost first.  One that does not fit
// ends the program with the run time's heap-overflow code 203.
void* HeapAlloc(size_t size);
void HeapFree(void* block, size_t size);
size_t HeapInUse();

// Gives the pages of [from, from + size) back to the host (their contents are
// lost: zeroes, or the program file's bytes where MapProgramData put them)
// and, afterwards, makes them usable again at the same addresses.
bool ReleasePages(uint8_t* from, size_t size);

// Makes the size bytes at `at` (page-aligned, inside the block) the same as
// the program's own read-only data at `from` (page-aligned) without copying
// them: the whole pages are mapped privately from the program's file, so they
// are read from the page cache as they are touched and a write stays in this
// process; the last part page is copied.  False, with nothing changed, when
// the data cannot be mapped (the caller copies it then).
bool MapProgramData(uint8_t* at, const uint8_t* from, size_t size);

// A module's variables: the pointer lives outside the image, the variables
// inside it.  Place() at start-up, in the module's initialisation.
template <class T>
class ImageVar {
  static_assert(std::is_trivially_copyable_v<T>, "module variables are plain data");

 public:
  void Place() { ptr_ = new (PlaceInImage(sizeof(T), alignof(T))) T(); }
  T* operator->() const { return ptr_; }
  T& operator*() const { return *ptr_; }
  T* Get() const { return ptr_; }
  bool Placed() const { return ptr_ != nullptr; }

 private:
  T* ptr_ = nullptr;
};

}  // namespace platform
