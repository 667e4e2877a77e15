// The LIM expanded-memory manager (device "EMMXXXX0").
//
// READER_EMS kilobytes of 16 KB logical pages (default 4096, 0 for no
// manager), backed by a host memory object outside the memory image, shown
// through a 64 KB page frame of four physical pages in the reader's address
// space.  Every call returns the manager's status: 0 or an error code
// (80h internal fault, 83h invalid handle, 85h no more handles, 86h page map
// still saved, 87h/88h not enough pages in all/free, 89h zero pages,
// 8Ah logical page out of range, 8Bh physical page out of range, 8Dh a map
// already saved for the handle, 8Eh no map saved for the handle).
//
// One interface with a production implementation; tests install a double
// (usually derived from the production one) to inject faults.
#pragma once

#include <cstdint>

#include "platform/shortstring.h"

namespace platform {

constexpr uint32_t kEmsPageSize = 16384;
constexpr uint16_t kEmsUnmap = 0xFFFF;  // logical page that unmaps a physical page

class Ems {
 public:
  virtual ~Ems() = default;
  // The device opens under this name (only "EMMXXXX0", when a manager is there).
  virtual bool OpenDevice(TextRef name) = 0;
  virtual uint8_t PageFrame(uint16_t& segment) = 0;                       // 41h
  virtual uint8_t PageCounts(uint16_t& freePages, uint16_t& totalPages) = 0;  // 42h
  virtual uint8_t Allocate(uint16_t pages, uint16_t& handle) = 0;         // 43h
  virtual uint8_t Map(uint16_t handle, uint8_t physicalPage, uint16_t logicalPage) = 0;  // 44h
  virtual uint8_t Deallocate(uint16_t handle) = 0;                         // 45h
  virtual uint8_t SavePageMap(uint16_t handle) = 0;                        // 47h
  virtual uint8_t RestorePageMap(uint16_t handle) = 0;                     // 48h
  // Where a page-frame segment lies in the reader's address space; null for
  // any other segment.
  virtual uint8_t* FrameMemory(uint16_t segment) = 0;
};

Ems& EmsManager();
// Installs a double; null puts the production implementation back.
void SetEms(Ems* ems);
Ems& ProductionEms();
// Makes the production manager again with this many kilobytes (all pages
// freed); negative reads READER_EMS again.
void ConfigureEms(int kilobytes);

}  // namespace platform
