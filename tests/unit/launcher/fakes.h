// Doubles of the DOS files, DOS process and EMS services for the launcher's
// tests: an in-memory disk with drives, and fault switches on every call the
// swap engine and the executor make.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "launcher/launcher.h"
#include "platform/dosfiles.h"
#include "platform/dosprocess.h"
#include "platform/ems.h"
#include "platform/memory.h"
#include "platform/process.h"

namespace fakes {

using platform::DosHandle;
using platform::TextRef;

inline TextRef Ref(const std::string& s) { return TextRef(std::string_view(s)); }

// Directories are entries too, marked by the directory bit in Attr. Date and Time are in DOS's
// packed form.
struct FakeEntry {
  std::string Data;
  uint8_t Attr = 0;
  uint16_t Date = 0, Time = 0;
};

struct FakeDrive {
  // A drive does not exist until a test says so; only C: is switched on by FakeDos itself.
  bool Exists = false;
  uint8_t Media = 0xF8;
  std::string Cwd;  // "WORK\\SUB", as DOS gives it
  int64_t Free = 100'000'000;
};

// Files live in one map under the full name that Key builds, and a handle is that name plus a
// position. Calls answer with DOS error codes: 2 not found, 3 no such path, 5 access denied, 6 bad
// handle, 15 bad drive, 80 already exists. Opening or creating a file does not check its parent
// directory; only ChangeDirectory does.
class FakeDos : public platform::DosFiles {
 public:
  FakeDrive Drives[26];
  // Counted from 0, so 2 is C:. Calls that take a drive number with 0 for the current one count A:
  // as 1 instead.
  uint8_t Current = 2;
  std::map<std::string, FakeEntry> Entries;  // key: full upper-case name
  uint16_t Year = 2026, Month = 3, Day = 7;

  // Faults: the n-th call (1-based) fails; 0 is never.
  int FailSeekAt = 0, FailWriteAt = 0, ShortWriteAt = 0, FailReadAt = 0, ShortReadAt = 0;
  bool FailCreate = false;
  // Holds names in the form Key returns; any other spelling would not match in Delete.
  std::set<std::string> Undeletable;
  // Counted before the fault checks, so a call that fails is included.
  int Seeks = 0, Writes = 0, Reads = 0;
  std::vector<uint16_t> WriteSizes;
  std::vector<std::string> Deleted;

  FakeDos() { Drives[2].Exists = true; }

  std::string Key(TextRef name) const { return Key(name.View()); }
  // Brings every spelling of a name to one map key. With C:\WORK current, "..\bin\x.com" becomes
  // "WORK\..\BIN\X.COM" and then "C:\BIN\X.COM". The root itself comes out as "C:\".
  std::string Key(std::string_view name) const {
    std::string t(name);
    for (char& c : t) {
      if (c == '/') c = '\\';
      if (c >= 'a' && c <= 'z') c = char(c - 32);
    }
    int drive = Current;
    if (t.size() >= 2 && t[1] == ':') {
      drive = t[0] - 'A';
      t.erase(0, 2);
    }
    std::string path;
    if (t.empty() || t[0] != '\\') {
      // A name with a drive but no leading backslash starts from that drive's own current
      // directory, not from the current drive's.
      path = Drives[drive].Cwd;
      if (!path.empty()) path += '\\';
      path += t;
    } else {
      path = t.substr(1);
    }
    // "." and ".." resolved, as DOS does.
    std::vector<std::string> parts;
    size_t from = 0;
    while (from <= path.size()) {
      size_t cut = path.find('\\', from);
      if (cut == std::string::npos) cut = path.size();
      std::string part = path.substr(from, cut - from);
      // Stepping past the separator also ends the loop: after the last part, from is one more than
      // the size.
      from = cut + 1;
      if (part.empty() || part == ".") continue;
      if (part == "..") {
        // At the root ".." has nothing to remove and is ignored, so a name cannot climb above its
        // drive.
        if (!parts.empty()) parts.pop_back();
        continue;
      }
      parts.push_back(part);
    }
    std::string out = std::string(1, char('A' + drive)) + ":\\";
    for (size_t i = 0; i < parts.size(); ++i) out += (i ? "\\" : "") + parts[i];
    return out;
  }
  void AddFile(const std::string& name, uint8_t attr = 0, uint16_t date = 0) {
    // Replaces an entry already there, contents included.
    Entries[Key(std::string_view(name))] = FakeEntry{"", attr, date, 0};
  }
  void AddDir(const std::string& name) { AddFile(name, platform::kAttrDirectory); }
  bool Has(const std::string& name) const { return Entries.count(Key(std::string_view(name))) > 0; }
  // Null if there is no such entry. The pointer leads into the map and stays good until that entry
  // is erased.
  const FakeEntry* Get(const std::string& name) const {
    auto it = Entries.find(Key(std::string_view(name)));
    return it == Entries.end() ? nullptr : &it->second;
  }
  // DOS date format: years since 1980 from bit 9, month from bit 5, day in the low five bits. 7
  // March 2026 is 46 << 9 | 3 << 5 | 7, or 0x5C67.
  static uint16_t Packed(int month, int day, int year = 2026) {
    return uint16_t((year - 1980) << 9 | month << 5 | day);
  }

  uint16_t Open(TextRef name, uint8_t, DosHandle& handle) override {
    auto it = Entries.find(Key(name));
    if (it == Entries.end()) return 2;
    handle = NewHandle(it->first);
    return 0;
  }
  uint16_t Create(TextRef name, uint8_t attributes, DosHandle& handle) override {
    if (FailCreate) return 5;
    // An existing file is emptied and dated with the fake's own day, so a file made during a test
    // counts as today's.
    Entries[Key(name)] = FakeEntry{"", attributes, Packed(Month, Day, Year), 0};
    handle = NewHandle(Key(name));
    return 0;
  }
  uint16_t CreateNew(TextRef name, uint8_t attributes, DosHandle& handle) override {
    // Refuses a name already in use before Create can empty the file. FailCreate therefore shows
    // only for a free name.
    if (Entries.count(Key(name))) return 80;
    return Create(name, attributes, handle);
  }
  // A failed read leaves the position alone. A short one reports success with one byte less and
  // moves on by what it delivered, so callers have to look at done and not just the result. At the
  // end of the file it succeeds with 0 bytes.
  uint16_t Read(DosHandle handle, void* buffer, uint16_t count, uint16_t& done) override {
    ++Reads;
    done = 0;
    if (Reads == FailReadAt) return 5;
    auto& h = Handles.at(handle);
    std::string& data = Entries[h.first].Data;
    size_t n = h.second < data.size() ? std::min<size_t>(count, data.size() - h.second) : 0;
    if (Reads == ShortReadAt && n > 0) --n;
    std::memcpy(buffer, data.data() + h.second, n);
    h.second += n;
    done = uint16_t(n);
    return 0;
  }
  uint16_t Write(DosHandle handle, const void* buffer, uint16_t count, uint16_t& done) override {
    ++Writes;
    done = 0;
    // Notes the size asked for, before a short write takes one byte off, and notes failed writes
    // too.
    WriteSizes.push_back(count);
    if (Writes == FailWriteAt) return 29;
    // One byte is held back and success still reported, the way DOS signals a full disk.
    if (Writes == ShortWriteAt) count = uint16_t(count - 1);
    auto& h = Handles.at(handle);
    std::string& data = Entries[h.first].Data;
    // Writing beyond the end after a seek fills the gap with zeros.
    if (data.size() < h.second + count) data.resize(h.second + count);
    std::memcpy(data.data() + h.second, buffer, count);
    h.second += count;
    done = count;
    return 0;
  }
  uint16_t Seek(DosHandle handle, int32_t offset, uint8_t origin, uint32_t& position) override {
    ++Seeks;
    if (Seeks == FailSeekAt) return 6;
    auto& h = Handles.at(handle);
    // Origin 0 counts from the start, 1 from the present position and 2 from the end: offset -4
    // from the end of a 100-byte file gives 96.
    size_t base = origin == 0 ? 0 : origin == 1 ? h.second : Entries[h.first].Data.size();
    h.second = size_t(int64_t(base) + offset);
    position = uint32_t(h.second);
    return 0;
  }
  uint16_t Close(DosHandle handle) override { return Handles.erase(handle) ? 0 : 6; }
  uint16_t Duplicate(DosHandle handle, DosHandle& copy) override {
    if (!Handles.count(handle)) return 6;
    copy = NewHandle(Handles[handle].first);
    return 0;
  }
  uint16_t Delete(TextRef name) override {
    std::string k = Key(name);
    // Checked before the file is looked up, and it leaves Deleted unchanged, so that list holds
    // only deletions that happened.
    if (Undeletable.count(k)) return 5;
    if (!Entries.erase(k)) return 2;
    Deleted.push_back(k);
    return 0;
  }
  uint16_t GetAttributes(TextRef name, uint8_t& attributes) override {
    auto it = Entries.find(Key(name));
    if (it == Entries.end()) return 2;
    attributes = it->second.Attr;
    return 0;
  }
  uint16_t SetAttributes(TextRef name, uint8_t attributes) override {
    auto it = Entries.find(Key(name));
    if (it == Entries.end()) return 2;
    it->second.Attr = attributes;
    return 0;
  }
  // Matches one exact name and knows no wildcards.
  uint16_t FindFirst(TextRef name, uint8_t mask, platform::FindResult& result) override {
    auto it = Entries.find(Key(name));
    if (it == Entries.end()) return 2;
    uint8_t special = it->second.Attr & (platform::kAttrHidden | platform::kAttrSystem |
                                         platform::kAttrDirectory);
    // Hidden, system and directory entries turn up only if the mask names each such bit they have.
    // A file that is hidden and system (6) searched with hidden alone (2) leaves 4 and is not
    // found.
    if ((special & ~mask) != 0) return 2;
    result.Attr = it->second.Attr;
    result.Date = it->second.Date;
    result.Time = it->second.Time;
    result.Size = uint32_t(it->second.Data.size());
    return 0;
  }
  uint8_t CurrentDrive() override { return Current; }
  uint16_t SelectDrive(uint8_t drive) override {
    if (drive >= 26 || !Drives[drive].Exists) return 15;
    Current = drive;
    return 0;
  }
  uint16_t GetCurrentDirectory(uint8_t drive, platform::ShortString<64>& path) override {
    int d = drive == 0 ? Current : drive - 1;
    if (d >= 26 || !Drives[d].Exists) return 15;
    path = Drives[d].Cwd;
    return 0;
  }
  // Sets the directory of the drive named in the path and leaves the current drive alone. The root
  // is accepted without an entry; anything deeper needs one with the directory bit.
  uint16_t ChangeDirectory(TextRef path) override {
    std::string k = Key(path);
    int d = k[0] - 'A';
    if (!Drives[d].Exists) return 15;
    std::string rel = k.substr(3);
    while (!rel.empty() && rel.back() == '\\') rel.pop_back();
    if (!rel.empty()) {
      auto it = Entries.find(k);
      if (it == Entries.end() || !(it->second.Attr & platform::kAttrDirectory)) return 3;
    }
    Drives[d].Cwd = rel;
    return 0;
  }
  uint16_t GetMediaDescriptor(uint8_t drive, uint8_t& descriptor) override {
    int d = drive == 0 ? Current : drive - 1;
    if (d >= 26 || !Drives[d].Exists) return 15;
    descriptor = Drives[d].Media;
    return 0;
  }
  int64_t FreeSpace(uint8_t drive) override {
    int d = drive == 0 ? Current : drive - 1;
    if (d >= 26 || !Drives[d].Exists) return -1;
    // A fixed figure: writing files does not reduce it, so a test decides alone whether the swap
    // file fits.
    return Drives[d].Free;
  }
  void GetDate(uint16_t& year, uint8_t& month, uint8_t& day) override {
    year = Year;
    month = uint8_t(Month);
    day = uint8_t(Day);
  }
  // Nothing on this disk has a counterpart on the host.
  std::string HostPath(TextRef) override { return {}; }

  size_t OpenHandles() const { return Handles.size(); }

 private:
  // Numbers rise from 5, above the five standard DOS handles, and are not given out again, so a
  // closed handle cannot come to mean a later file.
  DosHandle NewHandle(const std::string& key) {
    DosHandle h = Next++;
    Handles[h] = {key, 0};
    return h;
  }
  DosHandle Next = 5;
  // The entry's key and the position in the file.
  std::map<DosHandle, std::pair<std::string, size_t>> Handles;
};

// The process service: memory from the production model, program starts
// recorded and answered by the test.
class FakeProcess : public platform::DosProcess {
 public:
  static platform::DosProcess& RealProcess() { return platform::ProductionDosProcess(); }
  std::string Path = "C:\\BIN;C:\\TOOLS";
  uint16_t ExecAnswer = 0;
  // Runs in place of the child, after the start is logged and before ExecAnswer is read, so it can
  // inspect the swapped state or still change the answer.
  std::function<void()> DuringChild;
  // Only requests below the block's present size are refused; growing still goes to the real
  // memory model.
  bool RefuseShrink = false;
  std::vector<std::string> Log;  // "hand", "exec PATH|TAIL", "take"
  std::vector<std::string> Tails;

  platform::ShortString<255> EnvironmentValue(TextRef name) override {
    if (name.View() == "PATH") return platform::ShortString<255>(Path);
    return {};
  }
  uint16_t EnvironmentSegment() override { return RealProcess().EnvironmentSegment(); }
  uint16_t Exec(TextRef path, const platform::ExecParamBlock& block) override {
    // The tail is a length byte, the text and then a carriage return outside the count: " /q" is
    // 3, the three characters and 13. A missing return fails the test that made the start.
    std::string tail(reinterpret_cast<const char*>(block.CommandTail + 1), block.CommandTail[0]);
    EXPECT_EQ(block.CommandTail[block.CommandTail[0] + 1], 13);
    Tails.push_back(tail);
    // Log gets the path alone. The tail stands in Tails at the index of its start.
    Log.push_back("exec " + std::string(path.View()));
    if (DuringChild) DuringChild();
    return ExecAnswer;
  }
  uint16_t ProgramSegment() override { return RealProcess().ProgramSegment(); }
  uint16_t BlockParagraphs(uint16_t s) override { return RealProcess().BlockParagraphs(s); }
  uint16_t ResizeBlock(uint16_t s, uint16_t p, uint16_t& largest) override {
    if (RefuseShrink && p < RealProcess().BlockParagraphs(s)) return 8;
    return RealProcess().ResizeBlock(s, p, largest);
  }
  uint16_t AllocateBlock(uint16_t p, uint16_t& s, uint16_t& l) override {
    return RealProcess().AllocateBlock(p, s, l);
  }
  uint16_t FreeBlock(uint16_t s) override { return RealProcess().FreeBlock(s); }
  void HandBackVectors() override { Log.push_back("hand"); }
  void TakeOverVectors() override { Log.push_back("take"); }

  bool Ran() const {
    for (const std::string& l : Log)
      if (l.rfind("exec ", 0) == 0) return true;
    return false;
  }
};

// The EMS manager: the production one, with faults.
class FakeEms : public platform::Ems {
 public:
  // Absent hides the manager only from OpenDevice; the other calls still reach the real one.
  // RefuseAllocate and NoFrame fail later steps, after the device has been found.
  bool Absent = false, RefuseAllocate = false, NoFrame = false;
  int FailMapAt = 0;  // n-th Map call fails
  int Maps = 0;
  platform::Ems& Real() { return platform::ProductionEms(); }

  bool OpenDevice(TextRef name) override { return !Absent && Real().OpenDevice(name); }
  uint8_t PageFrame(uint16_t& segment) override {
    if (NoFrame) return 0x80;
    return Real().PageFrame(segment);
  }
  uint8_t PageCounts(uint16_t& f, uint16_t& t) override { return Real().PageCounts(f, t); }
  uint8_t Allocate(uint16_t pages, uint16_t& handle) override {
    if (RefuseAllocate) return 0x88;
    return Real().Allocate(pages, handle);
  }
  uint8_t Map(uint16_t handle, uint8_t physical, uint16_t logical) override {
    // Counting comes before the comparison, so the first call is number 1 and a FailMapAt of 0
    // does not match.
    if (++Maps == FailMapAt) return 0x8A;
    return Real().Map(handle, physical, logical);
  }
  uint8_t Deallocate(uint16_t handle) override { return Real().Deallocate(handle); }
  uint8_t SavePageMap(uint16_t handle) override { return Real().SavePageMap(handle); }
  uint8_t RestorePageMap(uint16_t handle) override { return Real().RestorePageMap(handle); }
  uint8_t* FrameMemory(uint16_t segment) override { return Real().FrameMemory(segment); }
};

// A fresh memory image and swap engine over the three doubles; Arrange()
// runs between the engine's start and the doubles going in.
class LauncherTest : public ::testing::Test {
 protected:
  FakeDos Dos;
  FakeProcess Proc;
  FakeEms Ems;

  // Overrides may fill the doubles directly. Platform services called from here do not reach them
  // yet.
  virtual void Arrange() {}

  void SetUp() override {
    platform::SetEndsThrow(true);
    platform::InitMemoryImage();
    platform::ResetConventionalMemory();
    // 256 pages, by the same 16 KB per page that makes 16 of 256.
    platform::ConfigureEms(4096);
    platform::SetExitHandler(nullptr);
    launcher::InitSwapEngine();
    launcher::BindSwapHooks();
    Arrange();
    platform::SetDosFiles(&Dos);
    platform::SetDosProcess(&Proc);
    platform::SetEms(&Ems);
  }
  void TearDown() override {
    // The platform holds plain pointers to the three members, so they are taken out here, before
    // the fixture and its doubles are destroyed.
    platform::SetDosFiles(nullptr);
    platform::SetDosProcess(nullptr);
    platform::SetEms(nullptr);
    platform::SetExitHandler(nullptr);
  }
};

}  // namespace fakes
