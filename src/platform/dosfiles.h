// DOS files and drives over the host's file system.
//
// Names are DOS names: "X:\a\b" is drive X's root plus a/b (both slashes
// accepted), "X:a" is relative to drive X's current directory, a name without
// a drive is relative to the current drive and directory.  A name that does
// not exist as written is matched without regard to case.  Drive C: is a fixed
// disk whose root is the host's / unless READER_DRIVE_C maps it elsewhere.
//
// Every call returns 0 or a DOS error code: 2 file not found, 3 path not
// found, 4 too many open files, 5 access denied, 6 invalid handle, 15 invalid
// drive, 18 no more files, 29 write fault, 80 file exists.
//
// The services are one interface with a production implementation; tests
// install a double (usually derived from the production one) to inject faults.
#pragma once

#include <cstdint>
#include <string>

#include "platform/shortstring.h"

namespace platform {

using DosHandle = uint16_t;

struct FindResult {
  uint8_t Attr;
  uint16_t Time;  // packed: hours << 11 | minutes << 5 | seconds / 2
  uint16_t Date;  // packed: (year - 1980) << 9 | month << 5 | day
  uint32_t Size;
  ShortString<12> Name;
};

// File attributes.
constexpr uint8_t kAttrReadOnly = 0x01, kAttrHidden = 0x02, kAttrSystem = 0x04,
                  kAttrVolume = 0x08, kAttrDirectory = 0x10, kAttrArchive = 0x20;

class DosFiles {
 public:
  virtual ~DosFiles() = default;

  // Files.  Open mode: 0 read, 1 write, 2 read/write.
  virtual uint16_t Open(TextRef name, uint8_t mode, DosHandle& handle) = 0;
  // Create, or truncate an existing file to length 0.
  virtual uint16_t Create(TextRef name, uint8_t attributes, DosHandle& handle) = 0;
  // Create a file that must not exist yet (never through a link); with the
  // hidden or system attribute it is readable by its owner only.
  virtual uint16_t CreateNew(TextRef name, uint8_t attributes, DosHandle& handle) = 0;
  virtual uint16_t Read(DosHandle handle, void* buffer, uint16_t count, uint16_t& done) = 0;
  virtual uint16_t Write(DosHandle handle, const void* buffer, uint16_t count,
                         uint16_t& done) = 0;
  // Origin 0 start, 1 current, 2 end.
  virtual uint16_t Seek(DosHandle handle, int32_t offset, uint8_t origin,
                        uint32_t& position) = 0;
  virtual uint16_t Close(DosHandle handle) = 0;
  virtual uint16_t Duplicate(DosHandle handle, DosHandle& copy) = 0;
  virtual uint16_t Delete(TextRef name) = 0;
  virtual uint16_t GetAttributes(TextRef name, uint8_t& attributes) = 0;
  virtual uint16_t SetAttributes(TextRef name, uint8_t attributes) = 0;
  // The end of a file the program created and still holds open: its
  // attributes cleared, its name deleted, the handle closed.  The host's
  // version works on the open file itself and deletes the name only while it
  // still names that file, never what a link or a file put in its place
  // leads to.
  virtual uint16_t DeleteOpenFile(TextRef name, DosHandle handle) {
    Close(handle);
    SetAttributes(name, 0);
    return Delete(name);
  }
  // The first match of name (no wildcards needed) among entries whose
  // attributes are allowed by the mask (hidden, system, directory; ordinary
  // files always match).
  virtual uint16_t FindFirst(TextRef name, uint8_t attributeMask, FindResult& result) = 0;

  // Drives: 0 = A, 1 = B, 2 = C, ...
  virtual uint8_t CurrentDrive() = 0;
  virtual uint16_t SelectDrive(uint8_t drive) = 0;
  // The current directory of a drive (0 = the current drive, 1 = A, ...),
  // without drive and leading backslash ("WORK\MAIN"), as DOS gives it.
  virtual uint16_t GetCurrentDirectory(uint8_t drive, ShortString<64>& path) = 0;
  virtual uint16_t ChangeDirectory(TextRef path) = 0;
  // Media descriptor of a drive (0 = current, 1 = A, ...): F8h fixed disk.
  virtual uint16_t GetMediaDescriptor(uint8_t drive, uint8_t& descriptor) = 0;
  // Free bytes on a drive (0 = current, 1 = A, ...), or -1 for an invalid one.
  virtual int64_t FreeSpace(uint8_t drive) = 0;
  // Today's date.
  virtual void GetDate(uint16_t& year, uint8_t& month, uint8_t& day) = 0;

  // The host path a DOS name stands for (empty for an invalid drive).
  virtual std::string HostPath(TextRef name) = 0;
};

DosFiles& Dos();

// READER_SECURE's rule for a file the reader writes at a name the user
// typed: a plain name of the current folder (NameInCurrentFolder) that is
// no symbolic link.  In secure mode Create also opens through no link, so
// that one made after this check is not followed either.
bool SecureFileName(TextRef name);

// Host folders that drive C: cannot name (outside its root, or with
// characters code page 437 lacks) get drives of their own, D: onwards, for
// the program search path: "D:\" is the folder itself and "D:\X" a file in
// it.  Returns that drive's root, the same for the same folder, or empty once
// every letter is taken.  Such drives serve names only.
std::string FolderDrive(const std::string& hostFolder);
void ForgetFolderDrives();
// Installs a double; null puts the production implementation back.
void SetDosFiles(DosFiles* files);
// The production implementation, for doubles to derive from or delegate to.
DosFiles& ProductionDosFiles();

}  // namespace platform
