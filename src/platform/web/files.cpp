// Files and prints leave the page as downloads.  A file written by the
// program (T) is offered once it is closed and the program waits for a key
// again, unless it was deleted by then (T's Esc); the printer's new bytes are
// offered at the same moment, as one print.
#include <emscripten.h>
#include <sys/stat.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/dosfiles.h"
#include "platform/process.h"
#include "platform/web/web.h"
#include "platform/paths.h"

// Wraps the production DOS file calls to learn which files the program wrote, and gives those to
// the page as downloads. A handle that can be written to is noted in Created and, once bytes reach
// it, in Written; Close then puts its path in Pending, and OfferDownloads sends what is there. The
// printer's file is followed by its size instead, PrintedBefore being the part already dealt with.
// StartDownloads has to run before the program opens files or prints, since it puts the wrapper in
// place and takes that first size.
EM_JS(void, WebOffer, (const char* name, const uint8_t* data, int size), {
  Module.readerOffer(UTF8ToString(name), HEAPU8.slice(data, data + size));
});

namespace platform::web {
namespace {

// Appends to out everything from byte from to the end of the file; false means that it could not
// be opened or positioned.
bool ReadWhole(const std::string& path, size_t from, std::vector<uint8_t>& out) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  if (std::fseek(f, long(from), SEEK_SET) != 0) {
    std::fclose(f);
    return false;
  }
  uint8_t buf[16384];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) out.insert(out.end(), buf, buf + n);
  std::fclose(f);
  return true;
}

// The production files, noting which of the files created are written.
class DownloadingFiles final : public DosFiles {
 public:
  uint16_t Open(TextRef name, uint8_t mode, DosHandle& handle) override {
    uint16_t r = Base().Open(name, mode, handle);
    // Mode 0 is left out as opening for reading only. Assigning replaces any older path under the
    // same handle number.
    if (r == 0 && mode != 0) Created[handle] = Base().HostPath(name);
    return r;
  }
  uint16_t Create(TextRef name, uint8_t attributes, DosHandle& handle) override {
    return Note(Base().Create(name, attributes, handle), name, attributes, handle);
  }
  uint16_t CreateNew(TextRef name, uint8_t attributes, DosHandle& handle) override {
    return Note(Base().CreateNew(name, attributes, handle), name, attributes, handle);
  }
  uint16_t Read(DosHandle h, void* b, uint16_t c, uint16_t& d) override { return Base().Read(h, b, c, d); }
  uint16_t Write(DosHandle handle, const void* buffer, uint16_t count, uint16_t& done) override {
    uint16_t r = Base().Write(handle, buffer, count, done);
    // Opening a file for writing is not enough to have it offered: at least one byte must have
    // been written through a noted handle.
    if (done > 0 && Created.count(handle)) Written.insert(handle);
    return r;
  }
  uint16_t Seek(DosHandle h, int32_t o, uint8_t g, uint32_t& p) override { return Base().Seek(h, o, g, p); }
  uint16_t Close(DosHandle handle) override {
    auto it = Created.find(handle);
    if (it != Created.end()) {
      // Pending holds paths, so a file written and closed twice before the next key wait is
      // offered once, as it stands then. Both handle entries go, so that a later file given the
      // same number starts afresh.
      if (Written.count(handle)) Pending.insert(it->second);
      Created.erase(it);
      Written.erase(handle);
    }
    return Base().Close(handle);
  }
  uint16_t Duplicate(DosHandle h, DosHandle& c) override { return Base().Duplicate(h, c); }
  uint16_t Delete(TextRef name) override {
    uint16_t r = Base().Delete(name);
    // Forgotten only when the delete succeeded; a file that is still there is still offered.
    if (r == 0) Pending.erase(Base().HostPath(name));
    return r;
  }
  uint16_t GetAttributes(TextRef n, uint8_t& a) override { return Base().GetAttributes(n, a); }
  uint16_t SetAttributes(TextRef n, uint8_t a) override { return Base().SetAttributes(n, a); }
  uint16_t FindFirst(TextRef n, uint8_t m, FindResult& r) override { return Base().FindFirst(n, m, r); }
  uint8_t CurrentDrive() override { return Base().CurrentDrive(); }
  uint16_t SelectDrive(uint8_t d) override { return Base().SelectDrive(d); }
  uint16_t GetCurrentDirectory(uint8_t d, ShortString<64>& p) override { return Base().GetCurrentDirectory(d, p); }
  uint16_t ChangeDirectory(TextRef p) override { return Base().ChangeDirectory(p); }
  uint16_t GetMediaDescriptor(uint8_t d, uint8_t& m) override { return Base().GetMediaDescriptor(d, m); }
  int64_t FreeSpace(uint8_t d) override { return Base().FreeSpace(d); }
  void GetDate(uint16_t& y, uint8_t& m, uint8_t& d) override { Base().GetDate(y, m, d); }
  std::string HostPath(TextRef name) override { return Base().HostPath(name); }

  void Offer() {
    for (const std::string& path : Pending) {
      std::vector<uint8_t> bytes;
      struct stat st;
      // A path that is gone, is no regular file or cannot be read is passed over, and the clearing
      // below means it is not tried again until it is written anew.
      if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || !ReadWhole(path, 0, bytes)) continue;
      // WebOffer slices the bytes out of the module's memory, which copies them, so the vector may
      // go after the call.
      WebOffer(platform::BaseName(path).c_str(), bytes.data(), int(bytes.size()));
    }
    Pending.clear();
  }

 private:
  static DosFiles& Base() { return ProductionDosFiles(); }

  // The common end of Create and CreateNew: the result goes back unchanged, and only a success is
  // noted.
  uint16_t Note(uint16_t r, TextRef name, uint8_t attributes, DosHandle handle) {
    // Hidden and system files are the program's own (the swap file).
    if (r == 0 && (attributes & (kAttrHidden | kAttrSystem)) == 0) Created[handle] = Base().HostPath(name);
    return r;
  }

  std::map<DosHandle, std::string> Created;
  std::set<DosHandle> Written;
  std::set<std::string> Pending;
};

DownloadingFiles Files;
size_t PrintedBefore = 0;

// Where LPT1's bytes go: the setting when it names a file, else lpt1.prn.
std::string PrinterFile() {
  std::string_view s = Setting("READER_PRINTER");
  if (s.empty()) return "lpt1.prn";
  // An empty name tells both callers that there is no printer file to follow.
  if (s[0] == '|') return {};
  return std::string(s);
}

}  // namespace

void StartDownloads() {
  SetDosFiles(&Files);
  std::string printer = PrinterFile();
  struct stat st;
  // What an existing file already holds counts as old: with 500 bytes there at the start, only
  // those from byte 500 on are offered. A missing file counts as 0.
  PrintedBefore = !printer.empty() && stat(printer.c_str(), &st) == 0 ? size_t(st.st_size) : 0;
}

void OfferDownloads() {
  Files.Offer();
  std::string printer = PrinterFile();
  struct stat st;
  if (printer.empty() || stat(printer.c_str(), &st) != 0 || size_t(st.st_size) <= PrintedBefore) return;
  std::vector<uint8_t> bytes;
  if (!ReadWhole(printer, PrintedBefore, bytes)) return;
  // Moves on by the bytes actually read, not by the size from stat, so the next offer starts just
  // where this one stopped: 500 before and 1200 read make 1700.
  PrintedBefore += bytes.size();
  std::string name = platform::BaseName(printer);
  // The name out.txt becomes out.txt.prn, while lpt1.prn stays. The length is tested first because
  // size() - 4 would wrap around for a shorter name.
  if (name.size() < 4 || name.compare(name.size() - 4, 4, ".prn") != 0) name += ".prn";
  WebOffer(name.c_str(), bytes.data(), int(bytes.size()));
}

}  // namespace platform::web
