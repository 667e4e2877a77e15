/*
 * Keeps expanded-memory pages in a host memory object and shows up to four at a time by remapping
 * fixed 16 KB windows of one 64 KB frame. Where the host has no memory objects, the pages live in
 * vectors and are copied in and out of the frame instead. Nothing is made until a call reaches
 * Start, whose outcome is remembered. Handles own lists of backing pages taken from a shared free
 * list, and MapBacking changes what a window shows and records it in current_.
 */
#include "platform/ems.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/doserrors.h"
#include "platform/process.h"

namespace platform {
namespace {

constexpr uint16_t kFrameSegment = 0xD000;
constexpr int kPhysicalPages = 4;
constexpr int kMaxHandles = 255;
constexpr int kDefaultKilobytes = 4096;

struct EmsHandleEntry {
  bool Used = false;
  std::vector<uint32_t> Pages;  // logical page -> page of the backing object
  bool Saved = false;
  // Backing page numbers, not logical ones, with -1 for an empty window.
  int SavedMap[kPhysicalPages] = {-1, -1, -1, -1};
};

class ProductionManager : public Ems {
 public:
  explicit ProductionManager(int kilobytes) {
    if (kilobytes < 0) kilobytes = ReadSetting();
    // Rounds down to whole pages: 4096 gives 256, and anything under 16 gives 0, so no device.
    total_ = uint32_t(kilobytes) / 16;
    if (total_ > 0x7FFF) total_ = 0x7FFF;
  }
  ~ProductionManager() override {
    // The frame comes from new[] when copying and from mmap otherwise, so each needs its own
    // release.
    if (frame_ && copying_)
      delete[] frame_;
    else if (frame_)
      munmap(frame_, kPhysicalPages * kEmsPageSize);
    if (fd_ >= 0) close(fd_);
  }

  bool OpenDevice(TextRef name) override {
    // The name is also accepted with its terminating zero byte; the explicit length 9 keeps that
    // byte in the comparison.
    if (name.View() != "EMMXXXX0" && name.View() != std::string_view("EMMXXXX0\0", 9)) return false;
    return Start();
  }

  uint8_t PageFrame(uint16_t& segment) override {
    if (!Start()) return kEmsSoftwareFault;
    segment = kFrameSegment;
    return 0;
  }

  uint8_t PageCounts(uint16_t& freePages, uint16_t& totalPages) override {
    if (!Start()) return kEmsSoftwareFault;
    freePages = uint16_t(freeList_.size());
    totalPages = uint16_t(total_);
    return 0;
  }

  uint8_t Allocate(uint16_t pages, uint16_t& handle) override {
    if (!Start()) return kEmsSoftwareFault;
    if (pages == 0) return kEmsZeroPages;
    if (pages > total_) return kEmsTooManyPages;
    // With 256 pages and 200 taken, asking for 300 fails on the total above, asking for 100 fails
    // here.
    if (pages > freeList_.size()) return kEmsTooFewFree;
    // The lowest unused number is given out, so a freed handle's number comes back.
    int h = 1;
    while (h <= kMaxHandles && handles_[size_t(h)].Used) ++h;
    if (h > kMaxHandles) return kEmsNoFreeHandle;
    EmsHandleEntry& e = handles_[size_t(h)];
    e = EmsHandleEntry{};
    e.Used = true;
    for (uint16_t i = 0; i < pages; ++i) {
      e.Pages.push_back(freeList_.back());
      freeList_.pop_back();
    }
    handle = uint16_t(h);
    return 0;
  }

  uint8_t Map(uint16_t handle, uint8_t physicalPage, uint16_t logicalPage) override {
    EmsHandleEntry* e = Entry(handle);
    if (!e) return kEmsBadHandle;
    if (physicalPage >= kPhysicalPages) return kEmsBadPhysicalPage;
    // Tested before the range check, which would refuse FFFFh as a logical page. Unmapping still
    // needs a valid handle.
    if (logicalPage == kEmsUnmap) return MapBacking(physicalPage, -1) ? 0 : kEmsSoftwareFault;
    if (logicalPage >= e->Pages.size()) return kEmsBadLogicalPage;
    return MapBacking(physicalPage, int(e->Pages[logicalPage])) ? 0 : kEmsSoftwareFault;
  }

  uint8_t Deallocate(uint16_t handle) override {
    EmsHandleEntry* e = Entry(handle);
    if (!e) return kEmsBadHandle;
    // A saved map must be restored before the handle can go, as the entry holding it is wiped
    // below.
    if (e->Saved) return kEmsMapContextFault;
    for (uint32_t page : e->Pages) {
      // Windows are cleared before the page is released: when copying, unmapping writes the frame
      // back to store_, which would refill a page already emptied.
      for (int p = 0; p < kPhysicalPages; ++p)
        if (current_[p] == int(page)) MapBacking(uint8_t(p), -1);
      // The host gets the memory back at once.
      if (copying_)
        std::vector<uint8_t>().swap(store_[page]);
      else
        fallocate(fd_, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, off_t(page) * kEmsPageSize,
                  kEmsPageSize);
      freeList_.push_back(page);
    }
    *e = EmsHandleEntry{};
    return 0;
  }

  uint8_t SavePageMap(uint16_t handle) override {
    EmsHandleEntry* e = Entry(handle);
    if (!e) return kEmsBadHandle;
    if (e->Saved) return kEmsContextSaved;
    // All four windows are recorded, whichever handle their pages belong to.
    for (int p = 0; p < kPhysicalPages; ++p) e->SavedMap[p] = current_[p];
    e->Saved = true;
    return 0;
  }

  uint8_t RestorePageMap(uint16_t handle) override {
    EmsHandleEntry* e = Entry(handle);
    if (!e) return kEmsBadHandle;
    if (!e->Saved) return kEmsNoContextSaved;
    // The saved map is used up here, even if a remap below fails.
    e->Saved = false;
    for (int p = 0; p < kPhysicalPages; ++p)
      if (current_[p] != e->SavedMap[p] && !MapBacking(uint8_t(p), e->SavedMap[p])) return kEmsSoftwareFault;
    return 0;
  }

  uint8_t* FrameMemory(uint16_t segment) override {
    if (segment != kFrameSegment || !Start()) return nullptr;
    return frame_;
  }

 private:
  static int ReadSetting() {
    std::string_view v = Setting("READER_EMS");
    if (v.empty()) return kDefaultKilobytes;
    std::string s(v);
    char* end = nullptr;
    long kb = std::strtol(s.c_str(), &end, 10);
    // Text that is not wholly a number, or is negative, counts as unset.
    if (end == s.c_str() || *end != '\0' || kb < 0) return kDefaultKilobytes;
    return kb > 0x7FFF * 16 ? 0x7FFF * 16 : int(kb);
  }

  // The manager is made on first use; without pages there is no device.
  bool Start() {
    if (started_) return ready_;
    // Set before any attempt, so a failed start is not retried by this object.
    started_ = true;
    if (total_ == 0) return ready_ = false;
    fd_ = memfd_create("ems", MFD_CLOEXEC);
    if (fd_ < 0 && errno == ENOSYS) {
      // A host without memory objects (the browser): the pages are kept
      // apart and copied into the frame and out of it as they are mapped.
      copying_ = true;
      frame_ = new (std::nothrow) uint8_t[kPhysicalPages * kEmsPageSize]();
      if (!frame_) return ready_ = false;
      store_.resize(total_);
    } else {
      if (fd_ < 0) return ready_ = false;
      if (ftruncate(fd_, off_t(total_) * kEmsPageSize) != 0) return ready_ = false;
      // Reserves the address range without access, so that later fixed mappings replace only this
      // range.
      void* f = mmap(nullptr, kPhysicalPages * kEmsPageSize, PROT_NONE,
                     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (f == MAP_FAILED) return ready_ = false;
      frame_ = static_cast<uint8_t*>(f);
    }
    // Pushed in descending order because Allocate takes from the back: the first allocation gets
    // pages 0, 1, 2.
    for (uint32_t i = total_; i > 0; --i) freeList_.push_back(i - 1);
    // One extra entry lets the handle be the index; entry 0 stays unused.
    handles_.assign(kMaxHandles + 1, EmsHandleEntry{});
    return ready_ = true;
  }

  EmsHandleEntry* Entry(uint16_t handle) {
    // Start comes first because the table is empty until it succeeds; without a device every
    // handle is reported as bad.
    if (!Start() || handle == 0 || handle > kMaxHandles || !handles_[handle].Used) return nullptr;
    return &handles_[handle];
  }

  // Puts page `page` of the backing object (or nothing, -1) under physical
  // page p of the frame.
  bool MapBacking(uint8_t p, int page) {
    uint8_t* at = frame_ + size_t(p) * kEmsPageSize;
    if (copying_) {
      // The outgoing page is written back before the new one is loaded, so remapping the same page
      // keeps its contents.
      if (current_[p] >= 0) store_[size_t(current_[p])].assign(at, at + kEmsPageSize);
      // Index 0 merely gives the reference something to bind to when unmapping. An empty vector is
      // a page with no stored contents yet, shown as zeros.
      std::vector<uint8_t>& from = store_[size_t(page < 0 ? 0 : page)];
      if (page >= 0 && !from.empty())
        std::memcpy(at, from.data(), kEmsPageSize);
      else
        std::memset(at, 0, kEmsPageSize);
      current_[p] = page;
      return true;
    }
    void* r;
    if (page < 0)
      r = mmap(at, kEmsPageSize, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
    else
      r = mmap(at, kEmsPageSize, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED, fd_,
               off_t(page) * kEmsPageSize);
    if (r == MAP_FAILED) return false;
    // Updated only after success, so a failed mapping leaves the record as it was.
    current_[p] = page;
    return true;
  }

  uint32_t total_ = 0;
  bool started_ = false;
  bool ready_ = false;
  int fd_ = -1;
  uint8_t* frame_ = nullptr;
  bool copying_ = false;
  std::vector<std::vector<uint8_t>> store_;  // the pages, where they are copied
  int current_[kPhysicalPages] = {-1, -1, -1, -1};
  std::vector<uint32_t> freeList_;
  std::vector<EmsHandleEntry> handles_;
};

ProductionManager* Manager = nullptr;
// Not owned: SetEms just swaps the pointer and deletes nothing.
Ems* Installed = nullptr;

}  // namespace

Ems& ProductionEms() {
  if (!Manager) Manager = new ProductionManager(-1);
  return *Manager;
}

Ems& EmsManager() { return Installed ? *Installed : ProductionEms(); }
void SetEms(Ems* ems) { Installed = ems; }

void ConfigureEms(int kilobytes) {
  // References from ProductionEms and frame pointers obtained earlier are invalid after this; an
  // installed double stays in place.
  delete Manager;
  Manager = new ProductionManager(kilobytes);
}

}  // namespace platform
