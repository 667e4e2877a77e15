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
  int SavedMap[kPhysicalPages] = {-1, -1, -1, -1};
};

class ProductionManager : public Ems {
 public:
  explicit ProductionManager(int kilobytes) {
    if (kilobytes < 0) kilobytes = ReadSetting();
    Total = uint32_t(kilobytes) / 16;
    if (Total > 0x7FFF) Total = 0x7FFF;
  }
  ~ProductionManager() override {
    if (Frame && Copying)
      delete[] Frame;
    else if (Frame)
      munmap(Frame, kPhysicalPages * kEmsPageSize);
    if (Fd >= 0) close(Fd);
  }

  bool OpenDevice(TextRef name) override {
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
    freePages = uint16_t(FreeList.size());
    totalPages = uint16_t(Total);
    return 0;
  }

  uint8_t Allocate(uint16_t pages, uint16_t& handle) override {
    if (!Start()) return kEmsSoftwareFault;
    if (pages == 0) return kEmsZeroPages;
    if (pages > Total) return kEmsTooManyPages;
    if (pages > FreeList.size()) return kEmsTooFewFree;
    int h = 1;
    while (h <= kMaxHandles && Handles[size_t(h)].Used) ++h;
    if (h > kMaxHandles) return kEmsNoFreeHandle;
    EmsHandleEntry& e = Handles[size_t(h)];
    e = EmsHandleEntry{};
    e.Used = true;
    for (uint16_t i = 0; i < pages; ++i) {
      e.Pages.push_back(FreeList.back());
      FreeList.pop_back();
    }
    handle = uint16_t(h);
    return 0;
  }

  uint8_t Map(uint16_t handle, uint8_t physicalPage, uint16_t logicalPage) override {
    EmsHandleEntry* e = Entry(handle);
    if (!e) return kEmsBadHandle;
    if (physicalPage >= kPhysicalPages) return kEmsBadPhysicalPage;
    if (logicalPage == kEmsUnmap) return MapBacking(physicalPage, -1) ? 0 : kEmsSoftwareFault;
    if (logicalPage >= e->Pages.size()) return kEmsBadLogicalPage;
    return MapBacking(physicalPage, int(e->Pages[logicalPage])) ? 0 : kEmsSoftwareFault;
  }

  uint8_t Deallocate(uint16_t handle) override {
    EmsHandleEntry* e = Entry(handle);
    if (!e) return kEmsBadHandle;
    if (e->Saved) return kEmsMapContextFault;
    for (uint32_t page : e->Pages) {
      for (int p = 0; p < kPhysicalPages; ++p)
        if (Current[p] == int(page)) MapBacking(uint8_t(p), -1);
      // The host gets the memory back at once.
      if (Copying)
        std::vector<uint8_t>().swap(Store[page]);
      else
        fallocate(Fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, off_t(page) * kEmsPageSize,
                  kEmsPageSize);
      FreeList.push_back(page);
    }
    *e = EmsHandleEntry{};
    return 0;
  }

  uint8_t SavePageMap(uint16_t handle) override {
    EmsHandleEntry* e = Entry(handle);
    if (!e) return kEmsBadHandle;
    if (e->Saved) return kEmsContextSaved;
    for (int p = 0; p < kPhysicalPages; ++p) e->SavedMap[p] = Current[p];
    e->Saved = true;
    return 0;
  }

  uint8_t RestorePageMap(uint16_t handle) override {
    EmsHandleEntry* e = Entry(handle);
    if (!e) return kEmsBadHandle;
    if (!e->Saved) return kEmsNoContextSaved;
    e->Saved = false;
    for (int p = 0; p < kPhysicalPages; ++p)
      if (Current[p] != e->SavedMap[p] && !MapBacking(uint8_t(p), e->SavedMap[p])) return kEmsSoftwareFault;
    return 0;
  }

  uint8_t* FrameMemory(uint16_t segment) override {
    if (segment != kFrameSegment || !Start()) return nullptr;
    return Frame;
  }

 private:
  static int ReadSetting() {
    std::string_view v = Setting("READER_EMS");
    if (v.empty()) return kDefaultKilobytes;
    std::string s(v);
    char* end = nullptr;
    long kb = std::strtol(s.c_str(), &end, 10);
    if (end == s.c_str() || *end != '\0' || kb < 0) return kDefaultKilobytes;
    return kb > 0x7FFF * 16 ? 0x7FFF * 16 : int(kb);
  }

  // The manager is made on first use; without pages there is no device.
  bool Start() {
    if (Started) return Ready;
    Started = true;
    if (Total == 0) return Ready = false;
    Fd = memfd_create("ems", MFD_CLOEXEC);
    if (Fd < 0 && errno == ENOSYS) {
      // A host without memory objects (the browser): the pages are kept
      // apart and copied into the frame and out of it as they are mapped.
      Copying = true;
      Frame = new (std::nothrow) uint8_t[kPhysicalPages * kEmsPageSize]();
      if (!Frame) return Ready = false;
      Store.resize(Total);
    } else {
      if (Fd < 0) return Ready = false;
      if (ftruncate(Fd, off_t(Total) * kEmsPageSize) != 0) return Ready = false;
      void* f = mmap(nullptr, kPhysicalPages * kEmsPageSize, PROT_NONE,
                     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (f == MAP_FAILED) return Ready = false;
      Frame = static_cast<uint8_t*>(f);
    }
    for (uint32_t i = Total; i > 0; --i) FreeList.push_back(i - 1);
    Handles.assign(kMaxHandles + 1, EmsHandleEntry{});
    return Ready = true;
  }

  EmsHandleEntry* Entry(uint16_t handle) {
    if (!Start() || handle == 0 || handle > kMaxHandles || !Handles[handle].Used) return nullptr;
    return &Handles[handle];
  }

  // Puts page `page` of the backing object (or nothing, -1) under physical
  // page p of the frame.
  bool MapBacking(uint8_t p, int page) {
    uint8_t* at = Frame + size_t(p) * kEmsPageSize;
    if (Copying) {
      if (Current[p] >= 0) Store[size_t(Current[p])].assign(at, at + kEmsPageSize);
      std::vector<uint8_t>& from = Store[size_t(page < 0 ? 0 : page)];
      if (page >= 0 && !from.empty())
        std::memcpy(at, from.data(), kEmsPageSize);
      else
        std::memset(at, 0, kEmsPageSize);
      Current[p] = page;
      return true;
    }
    void* r;
    if (page < 0)
      r = mmap(at, kEmsPageSize, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
    else
      r = mmap(at, kEmsPageSize, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED, Fd,
               off_t(page) * kEmsPageSize);
    if (r == MAP_FAILED) return false;
    Current[p] = page;
    return true;
  }

  uint32_t Total = 0;
  bool Started = false;
  bool Ready = false;
  int Fd = -1;
  uint8_t* Frame = nullptr;
  bool Copying = false;
  std::vector<std::vector<uint8_t>> Store;  // the pages, where they are copied
  int Current[kPhysicalPages] = {-1, -1, -1, -1};
  std::vector<uint32_t> FreeList;
  std::vector<EmsHandleEntry> Handles;
};

ProductionManager* Manager = nullptr;
Ems* Installed = nullptr;

}  // namespace

Ems& ProductionEms() {
  if (!Manager) Manager = new ProductionManager(-1);
  return *Manager;
}

Ems& EmsManager() { return Installed ? *Installed : ProductionEms(); }
void SetEms(Ems* ems) { Installed = ems; }

void ConfigureEms(int kilobytes) {
  delete Manager;
  Manager = new ProductionManager(kilobytes);
}

}  // namespace platform
