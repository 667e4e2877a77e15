// DOS files and drives over real temporary folders.
#include "platform/dosfiles.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;
using platform::Dos;
using platform::DosHandle;

namespace {

// Gives each test a fresh temporary folder that stands for drive C:, with Work/Sub in it and Work
// as the current directory. The mapping goes through READER_DRIVE_C and the process's working
// directory, both shared by the whole process, so tests of this fixture cannot run side by side in
// threads.
class DosFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/dosfilesXXXXXX";
    // mkdtemp replaces the X's in place, so the template has to be a writable array and not a
    // string literal.
    root = mkdtemp(tmpl);
    fs::create_directories(root + "/Work/Sub");
    saved = fs::current_path();
    setenv("READER_DRIVE_C", root.c_str(), 1);
    fs::current_path(root + "/Work");
  }
  void TearDown() override {
    // Leaves the tree before it is removed; with the working directory deleted, fs::current_path()
    // in the next SetUp would fail.
    fs::current_path(saved);
    unsetenv("READER_DRIVE_C");
    fs::permissions(root, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(root);
  }
  // Writes a host file directly, not through Dos(): rel uses forward slashes and exact case, and
  // its folder must exist. The temporary stream closes at the end of the statement, so the bytes
  // are in the file on return.
  void Put(const std::string& rel, const std::string& text) {
    std::ofstream(root + "/" + rel, std::ios::binary) << text;
  }
  // A file that is missing reads as "", the same as an empty one.
  std::string Get(const std::string& rel) {
    std::ifstream in(root + "/" + rel, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::string root;
  fs::path saved;
};

// Relative names start from Work, also after a bare "C:". Parts that exist take the host's
// spelling and the rest stay as typed: in C:\work\new\f, work becomes Work while new and f are
// kept. An unmapped drive gives an empty path.
TEST_F(DosFilesTest, NamesMapToHostPaths) {
  struct Case {
    const char* name;
    std::string expected;
  } cases[] = {
      {"C:\\Work\\x.txt", root + "/Work/x.txt"},
      {"c:/Work/x.txt", root + "/Work/x.txt"},
      {"\\x.txt", root + "/x.txt"},
      {"x.txt", root + "/Work/x.txt"},
      {"C:x.txt", root + "/Work/x.txt"},
      {"Sub\\..\\y", root + "/Work/y"},
      {"..\\..\\..\\z", root + "/z"},     // never above C:'s root
      {"C:\\..\\z", root + "/z"},
      {"D:\\x.txt", ""},                  // no drive D:
      {"C:\\WORK\\SUB", root + "/Work/Sub"},  // matched without regard to case
      {"C:\\work\\new\\f", root + "/Work/new/f"},
  };
  for (const Case& c : cases) EXPECT_EQ(Dos().HostPath(c.name), c.expected) << c.name;
}

TEST_F(DosFilesTest, ExactNamePreferredOverCaseMatch) {
  Put("Work/Note.txt", "mixed");
  Put("Work/NOTE.TXT", "upper");
  EXPECT_EQ(Dos().HostPath("NOTE.TXT"), root + "/Work/NOTE.TXT");
  EXPECT_EQ(Dos().HostPath("Note.txt"), root + "/Work/Note.txt");
  // The folder is matched to Sub, but both notes lie in Work, so the last part finds no match and
  // keeps the case it was typed in.
  EXPECT_EQ(Dos().HostPath("sub\\NOTE.txt"), root + "/Work/Sub/NOTE.txt");
}

// Drive 0 means the current drive and 3 means C:, so 1 is A:, which is not mapped and gives 15.
// The directory comes back without drive letter or leading backslash.
TEST_F(DosFilesTest, CurrentDirectoryOutsideDriveC) {
  platform::ShortString<64> dir;
  ASSERT_EQ(Dos().GetCurrentDirectory(0, dir), 0);
  EXPECT_EQ(dir.View(), "Work");
  fs::current_path(root + "/Work/Sub");
  ASSERT_EQ(Dos().GetCurrentDirectory(3, dir), 0);
  EXPECT_EQ(dir.View(), "Work\\Sub");
  fs::current_path("/");
  ASSERT_EQ(Dos().GetCurrentDirectory(0, dir), 0);
  EXPECT_EQ(dir.View(), "");
  EXPECT_EQ(Dos().HostPath("a.txt"), "/a.txt");  // the host's directory still counts
  // With the working directory outside the mapped tree, C: counts as being at its root, so a name
  // with the drive letter lands there.
  EXPECT_EQ(Dos().HostPath("C:a.txt"), root + "/a.txt");
  EXPECT_EQ(Dos().GetCurrentDirectory(1, dir), 15);
}

TEST_F(DosFilesTest, ChangeDirectoryMovesRelativeNames) {
  EXPECT_EQ(Dos().ChangeDirectory("C:\\WORK\\sub"), 0);
  EXPECT_EQ(Dos().HostPath("f"), root + "/Work/Sub/f");
  EXPECT_EQ(Dos().ChangeDirectory("nothere"), 3);
  EXPECT_EQ(Dos().ChangeDirectory("E:\\"), 15);
}

// The third argument of Seek is the origin: 2 counts from the end, so offset 0 gives the length 7,
// and 0 counts from the start. The read from position 1 asks for 16 bytes and gets the 6 that
// remain, which is a success and not an error.
TEST_F(DosFilesTest, CreateWriteSeekReadRoundTrip) {
  DosHandle h;
  ASSERT_EQ(Dos().Create("OUT.TXT", 0, h), 0);
  uint16_t done;
  ASSERT_EQ(Dos().Write(h, "hello\r\n", 7, done), 0);
  EXPECT_EQ(done, 7);
  uint32_t pos;
  ASSERT_EQ(Dos().Seek(h, 0, 2, pos), 0);
  EXPECT_EQ(pos, 7u);
  ASSERT_EQ(Dos().Seek(h, 1, 0, pos), 0);
  char buf[16] = {};
  ASSERT_EQ(Dos().Read(h, buf, sizeof buf, done), 0);
  EXPECT_EQ(std::string(buf, done), "ello\r\n");
  EXPECT_EQ(Dos().Close(h), 0);
  EXPECT_EQ(Dos().Close(h), 6);
  EXPECT_EQ(Get("Work/OUT.TXT"), "hello\r\n");

  // Create again truncates; Open finds it without regard to case.
  ASSERT_EQ(Dos().Create("out.txt", 0, h), 0);  // matched to OUT.TXT
  Dos().Close(h);
  // Read under the old spelling: this shows that the existing file was emptied, not that a second
  // one named out.txt was made beside it.
  EXPECT_EQ(Get("Work/OUT.TXT"), "");
  ASSERT_EQ(Dos().Open("C:\\work\\Out.Txt", 0, h), 0);
  Dos().Close(h);
}

// The DOS codes: 2 file not found, 3 path not found, 5 access denied, 6 invalid handle, 15 invalid
// drive. A missing last part gives 2, a missing folder before it gives 3.
TEST_F(DosFilesTest, ErrorCodes) {
  DosHandle h;
  uint16_t done;
  Put("Work/ro.txt", "keep");
  chmod((root + "/Work/ro.txt").c_str(), 0444);
  EXPECT_EQ(Dos().Open("missing.txt", 0, h), 2);
  EXPECT_EQ(Dos().Open("nodir\\missing.txt", 0, h), 3);
  EXPECT_EQ(Dos().Open("Sub", 0, h), 5);
  EXPECT_EQ(Dos().Open("D:\\x", 0, h), 15);
  EXPECT_EQ(Dos().Create("nodir\\new.txt", 0, h), 3);
  EXPECT_EQ(Dos().Create("", 0, h), 3);
  EXPECT_EQ(Dos().Create("Sub", 0, h), 5);
  // A read-only file is refused for writing and replacing, even to root.
  EXPECT_EQ(Dos().Create("ro.txt", 0, h), 5);
  EXPECT_EQ(Dos().Open("ro.txt", 1, h), 5);
  EXPECT_EQ(Dos().Delete("ro.txt"), 5);
  // The refused Create must fail before it truncates, or the text would be gone.
  EXPECT_EQ(Get("Work/ro.txt"), "keep");
  EXPECT_EQ(Dos().Write(999, "x", 1, done), 6);
  EXPECT_EQ(Dos().Read(999, nullptr, 0, done), 6);
  EXPECT_EQ(Dos().Close(0), 6);  // not ours: the terminal stays open
  EXPECT_EQ(Dos().Delete("missing.txt"), 2);
  EXPECT_EQ(Dos().Delete("nodir\\x"), 3);
}

// Linux's /dev/full opens normally and fails every write for lack of space. C: is mapped to the
// host's root so that a DOS name can reach it.
TEST_F(DosFilesTest, WriteToFullDeviceFails) {
  setenv("READER_DRIVE_C", "/", 1);
  DosHandle h;
  ASSERT_EQ(Dos().Open("C:\\dev\\full", 1, h), 0);
  // Starts at a value other than 0 to show that the failed write itself sets the count.
  uint16_t done = 99;
  EXPECT_EQ(Dos().Write(h, "abc", 3, done), 29);
  EXPECT_EQ(done, 0);
  Dos().Close(h);
}

TEST_F(DosFilesTest, CreateNewRefusesExistingFilesAndLinks) {
  DosHandle h;
  ASSERT_EQ(Dos().CreateNew("C:\\swap.$$$", platform::kAttrHidden | platform::kAttrSystem, h), 0);
  Dos().Close(h);
  struct stat st;
  ASSERT_EQ(stat((root + "/swap.$$$").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(Dos().CreateNew("C:\\swap.$$$", 0, h), 80);
  // The link's target does not exist, so a create that followed the link would make it; the check
  // below looks for that file.
  symlink((root + "/target").c_str(), (root + "/link").c_str());
  EXPECT_NE(Dos().CreateNew("C:\\link", 0, h), 0);
  EXPECT_FALSE(fs::exists(root + "/target"));
  EXPECT_EQ(Dos().Delete("C:\\swap.$$$"), 0);
  EXPECT_FALSE(fs::exists(root + "/swap.$$$"));
}

// READER_SECURE: a link put where the user's file goes is not followed,
// whether it was there when the name was checked or came after; without it
// Create writes the link's target, as DOS programs expect.
TEST_F(DosFilesTest, InSecureModeCreateGoesThroughNoLink) {
  Put("Work/target.txt", "kept");
  symlink((root + "/Work/target.txt").c_str(), (root + "/Work/out.txt").c_str());
  DosHandle h;
  EXPECT_FALSE(platform::SecureFileName("out.txt"));
  EXPECT_TRUE(platform::SecureFileName("new.txt"));
  EXPECT_FALSE(platform::SecureFileName("..\\new.txt"));
  setenv("READER_SECURE", "1", 1);
  // EXPECT and not ASSERT, because a failure must still reach the unsetenv: TearDown does not
  // clear READER_SECURE, and later tests would run in secure mode.
  EXPECT_NE(Dos().Create("out.txt", 0, h), 0);
  unsetenv("READER_SECURE");
  EXPECT_EQ(Get("Work/target.txt"), "kept");
  ASSERT_EQ(Dos().Create("out.txt", 0, h), 0);
  Dos().Close(h);
  EXPECT_EQ(Get("Work/target.txt"), "");
}

TEST_F(DosFilesTest, AttributesAndFindFirst) {
  Put("Work/a.txt", "12345");
  std::string path = root + "/Work/a.txt";
  struct tm tm = {};
  tm.tm_year = 2020 - 1900, tm.tm_mon = 4, tm.tm_mday = 17;
  // Seconds are stored in steps of two, so 31 is packed as 15 and reads back as 30. A tm_isdst of
  // -1 lets mktime work out summer time, which keeps the local hour at 13.
  tm.tm_hour = 13, tm.tm_min = 45, tm.tm_sec = 31, tm.tm_isdst = -1;
  struct timeval tv[2] = {{mktime(&tm), 0}, {mktime(&tm), 0}};
  ASSERT_EQ(utimes(path.c_str(), tv), 0);

  platform::FindResult found;
  ASSERT_EQ(Dos().FindFirst("A.TXT", 0, found), 0);
  EXPECT_EQ(found.Name.View(), "a.txt");
  EXPECT_EQ(found.Size, 5u);
  // Years count from 1980, so 2020 is 40, and tm_mon 4 is May, month 5.
  EXPECT_EQ(found.Date, (40 << 9) | (5 << 5) | 17);
  EXPECT_EQ(found.Time, (13 << 11) | (45 << 5) | 15);
  EXPECT_EQ(Dos().FindFirst("*.TXT", 0, found), 0);
  EXPECT_EQ(Dos().FindFirst("none.txt", 0, found), 2);
  EXPECT_EQ(Dos().FindFirst("nodir\\a.txt", 0, found), 3);
  EXPECT_EQ(Dos().FindFirst("Sub", 0, found), 2);  // folders only when asked
  EXPECT_EQ(Dos().FindFirst("Sub", platform::kAttrDirectory, found), 0);
  EXPECT_EQ(found.Attr & platform::kAttrDirectory, platform::kAttrDirectory);

  uint8_t a;
  ASSERT_EQ(Dos().SetAttributes("a.txt", platform::kAttrReadOnly), 0);
  ASSERT_EQ(Dos().GetAttributes("a.txt", a), 0);
  EXPECT_EQ(a, platform::kAttrReadOnly);
  struct stat st;
  stat(path.c_str(), &st);
  EXPECT_EQ(st.st_mode & 0222, 0u);
  ASSERT_EQ(Dos().SetAttributes("a.txt", 0), 0);
  stat(path.c_str(), &st);
  EXPECT_NE(st.st_mode & S_IWUSR, 0u);

  // Hidden is kept where the host keeps user attributes, and then hides the
  // file from a search that does not ask for hidden files.
  ASSERT_EQ(Dos().SetAttributes("a.txt", platform::kAttrHidden), 0);
  uint8_t probe;
  // Asks the host directly whether the one-byte attribute was stored, since some file systems
  // refuse user attributes. SetAttributes reports 0 either way, and without the storage Hidden is
  // simply lost.
  bool kept = getxattr(path.c_str(), "user.dos.attributes", &probe, 1) == 1;
  ASSERT_EQ(Dos().GetAttributes("a.txt", a), 0);
  if (kept) {
    EXPECT_EQ(a, platform::kAttrHidden);
    EXPECT_EQ(Dos().FindFirst("a.txt", 0, found), 2);
    EXPECT_EQ(Dos().FindFirst("a.txt", platform::kAttrHidden, found), 0);
  } else {
    EXPECT_EQ(a, 0);
  }
  EXPECT_EQ(Dos().GetAttributes("none", a), 2);
}

// Two numberings meet here: CurrentDrive and SelectDrive count A: as 0, so C: is 2, while
// GetMediaDescriptor and FreeSpace take 0 as the current drive and 1 as A:.
TEST_F(DosFilesTest, Drives) {
  EXPECT_EQ(Dos().CurrentDrive(), 2);
  EXPECT_EQ(Dos().SelectDrive(2), 0);
  EXPECT_EQ(Dos().SelectDrive(0), 15);
  uint8_t media;
  EXPECT_EQ(Dos().GetMediaDescriptor(0, media), 0);
  EXPECT_EQ(media, 0xF8);
  EXPECT_EQ(Dos().GetMediaDescriptor(1, media), 15);
  EXPECT_GT(Dos().FreeSpace(0), 0);
  EXPECT_EQ(Dos().FreeSpace(4), -1);
  uint16_t year;
  uint8_t month, day;
  Dos().GetDate(year, month, day);
  time_t now = time(nullptr);
  struct tm tm;
  localtime_r(&now, &tm);
  EXPECT_EQ(year, tm.tm_year + 1900);
  EXPECT_EQ(month, tm.tm_mon + 1);
}

// Both handles move one file position, so "cd" lands after "ab"; with separate positions it would
// overwrite it. Closing the first handle leaves the copy to be closed on its own.
TEST_F(DosFilesTest, DuplicateSharesThePosition) {
  DosHandle h, copy;
  ASSERT_EQ(Dos().Create("d.txt", 0, h), 0);
  ASSERT_EQ(Dos().Duplicate(h, copy), 0);
  EXPECT_NE(copy, h);
  uint16_t done;
  Dos().Write(h, "ab", 2, done);
  Dos().Write(copy, "cd", 2, done);
  Dos().Close(h);
  Dos().Close(copy);
  EXPECT_EQ(Get("Work/d.txt"), "abcd");
}

// Names are converted both ways: the single byte 130 becomes two UTF-8 bytes on the host, and
// FindFirst gives the single byte back.
TEST_F(DosFilesTest, Cp437NamesBecomeUtf8) {
  DosHandle h;
  ASSERT_EQ(Dos().Create("caf\x82.txt", 0, h), 0);  // 130 is e acute
  Dos().Close(h);
  EXPECT_TRUE(fs::exists(root + "/Work/caf\xC3\xA9.txt"));
  platform::FindResult found;
  ASSERT_EQ(Dos().FindFirst("CAF\x82.TXT", 0, found), 0);
  EXPECT_EQ(found.Name.View(), "caf\x82.txt");
}

// A host name that is not UTF-8 (here Latin-1) shows '?' for each byte that
// begins no character, and keeps the characters between them.
TEST_F(DosFilesTest, NamesThatAreNotUtf8KeepTheirAsciiCharacters) {
  // E9 would begin a three-byte UTF-8 character, but the t and the dot after it cannot continue
  // one, so each E9 stands alone.
  Put("Work/\xE9t\xE9.txt", "x");
  platform::FindResult found;
  ASSERT_EQ(Dos().FindFirst("*.TXT", 0, found), 0);
  EXPECT_EQ(found.Name.View(), "?t?.txt");
}

}  // namespace
