// The swapping executor: finds the program, places and names the swap file,
// and runs the program swapped or plainly.
#include <cstring>

#include "launcher/launcher.h"
#include "platform/cp437.h"
#include "platform/dosfiles.h"
#include "platform/dosprocess.h"

namespace launcher {
namespace {

// Hidden and system are included because PrepareSwap creates the swap file with both attributes.
// Without them a DOS search would pass over it and the name would look free.
constexpr uint8_t kAllAttributes = platform::kAttrReadOnly | platform::kAttrHidden |
                                   platform::kAttrSystem | platform::kAttrDirectory |
                                   platform::kAttrArchive;
constexpr char kSwapBaseName[] = "rdswap1.$$$";
// The digit is counted from 1, so its index after a directory of length L is L + 7 - 1. For "C:\"
// that is 9, the "1" in "C:\rdswap1.$$$".
constexpr int kDigitPosition = 7;  // in the base name, 1-based

bool Exists(TextRef name) {
  platform::FindResult found;
  return platform::Dos().FindFirst(name, kAllAttributes, found) == 0;
}

}  // namespace

// Gives the name itself if it is a file as it stands, else the first match in the
// semicolon-separated directories, in their order. The result is empty when nothing matches or the
// name is empty.
String255 SearchPath(TextRef name, TextRef directories) {
  platform::DosFiles& dos = platform::Dos();
  auto isFile = [&](TextRef candidate) {
    uint8_t attr = 0;
    // A directory or volume label of the same name does not count, so the search goes on past it.
    return dos.GetAttributes(candidate, attr) == 0 &&
           (attr & (platform::kAttrDirectory | platform::kAttrVolume)) == 0;
  };
  if (name.Len == 0) return {};
  if (isFile(name)) return String255(name.View());
  std::string_view list = directories.View();
  size_t from = 0;
  while (from < list.size()) {
    size_t semi = list.find(';', from);
    if (semi == std::string_view::npos) semi = list.size();
    std::string_view dir = list.substr(from, semi - from);
    from = semi + 1;
    if (dir.empty()) continue;
    // A name that does not fit whole is not looked for: cut short, it could
    // name another file.
    if (dir.size() + 1 + size_t(name.Len) > 255) continue;
    String255 candidate(dir);
    // An entry such as "C:" gets no backslash, which keeps it relative to the current directory of
    // that drive. "C:\DOS" gets one.
    if (dir.back() != ':' && dir.back() != '\\') candidate.Append('\\');
    candidate.Append(name.View());
    if (isFile(candidate)) return String255(candidate.View());
  }
  return {};
}

// Works on the text alone and does not check that the file exists. With C:\DOS\BIN current,
// "..\GAMES\A.EXE" is joined to "DOS\BIN\..\GAMES\A.EXE" and comes out as "C:\DOS\GAMES\A.EXE".
String255 FullPath(TextRef name) {
  platform::DosFiles& dos = platform::Dos();
  std::string_view text = name.View();
  uint8_t letter;
  if (text.size() >= 2 && text[1] == ':') {
    letter = platform::AsciiUpper(uint8_t(text[0]));
    text.remove_prefix(2);
  } else {
    letter = uint8_t('A' + dos.CurrentDrive());
  }
  String255 joined;
  if (text.empty() || (text[0] != '\\' && text[0] != '/')) {
    platform::ShortString<64> dir;
    // Drives count from 1 here, as 0 stands for the current one. The named drive has a current
    // directory of its own, which need not be on the current drive.
    dos.GetCurrentDirectory(uint8_t(letter - 'A' + 1), dir);
    joined.Append(dir.View());
    joined.Append('\\');
  }
  joined.Append(text);

  // Resolve the parts, "." and ".." included, into one absolute path.
  std::string_view parts[64];
  // The parts are views into joined, so joined must stay unchanged until out has been built.
  int count = 0;
  std::string_view rest = joined.View();
  while (!rest.empty()) {
    size_t cut = rest.find_first_of("\\/");
    std::string_view part = rest.substr(0, cut);
    rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // At the root there is nothing to drop, so a further ".." is ignored.
      if (count > 0) --count;
      continue;
    }
    if (count < 64) parts[count++] = part;
  }
  String255 out;
  out.Append(letter);
  out.Append(":\\");
  for (int i = 0; i < count; ++i) {
    if (i > 0) out.Append('\\');
    out.Append(parts[i]);
  }
  return out;
}

String80 CurrentDirectoryText() {
  platform::DosFiles& dos = platform::Dos();
  String80 out;
  out.Append(uint8_t('A' + dos.CurrentDrive()));
  out.Append(":\\");
  platform::ShortString<64> dir;
  // If the directory cannot be had, the text stays at the root of the drive, such as "C:\".
  if (dos.GetCurrentDirectory(0, dir) == 0) out.Append(dir.View());
  return out;
}

// When the directory change fails after the drive was selected, the new drive stays current. A
// caller that needs the old one must go back to it.
bool ChangeDriveAndDirectory(TextRef path) {
  platform::DosFiles& dos = platform::Dos();
  if (path.Len >= 2 && path.Data[1] == ':') {
    uint8_t drive = uint8_t(platform::AsciiUpper(path.Data[0]) - 'A');
    // The drive is read back as well, so a selection that did not take effect counts as a failure.
    if (dos.SelectDrive(drive) != 0 || dos.CurrentDrive() != drive) return false;
    if (path.Len == 2) return true;
  }
  return dos.ChangeDirectory(path) == 0;
}

bool IsFixedDisk() {
  uint8_t descriptor = 0;
  // F8 is the DOS media descriptor of a fixed disk. A drive whose descriptor cannot be read counts
  // as not fixed.
  return platform::Dos().GetMediaDescriptor(0, descriptor) == 0 && descriptor == 0xF8;
}

bool IsStaleSwapFile(uint32_t packedDateTime) {
  // The high word is a DOS date, with the day in bits 0 to 4 and the month in bits 5 to 8. The
  // time in the low word plays no part.
  uint16_t date = uint16_t(packedDateTime >> 16);
  uint16_t fileDay = date & 31;
  uint16_t fileMonth = (date >> 5) & 15;
  uint16_t year = 0;
  uint8_t month = 0, day = 0;
  platform::Dos().GetDate(year, month, day);
  // One day's difference is allowed, so a run that passes midnight keeps its file. A file of 10
  // May is stale on 12 May, as 11 > 10, but not on 11 May.
  return uint16_t(day - 1) > fileDay || uint16_t(month - 1) > fileMonth;
}

// Prefers the current drive if it is a fixed disk, then C: if that is one, and otherwise falls
// back to the current drive.
String80 ChooseSwapDirectory() {
  String80 taken;
  if (IsFixedDisk()) {
    taken = CurrentDirectoryText();
  } else {
    String80 remembered = CurrentDirectoryText();
    if (ChangeDriveAndDirectory("C:")) {
      String80 onC = CurrentDirectoryText();
      if (IsFixedDisk()) taken = onC;
      // C: was selected only to ask about it, so the program still starts from the drive and
      // directory the reader had.
      ChangeDriveAndDirectory(remembered);
    }
  }
  if (taken.Empty()) taken = CurrentDirectoryText();
  // Only the root, such as "C:\", is kept. With the 11 characters of the base name that makes 14,
  // which fits the 16 of SwapFileName.
  taken.Cut(3);
  return taken;
}

// Leaves the chosen name in Exec->SwapFileName. The directory must end in a backslash, since the
// base name is appended directly.
void ChooseSwapFileName(TextRef swapDirectory) {
  ExecState& e = *Exec;
  // Stale leftovers go under every digit, not only the one tried below, so
  // that those of a reader that ended abnormally never pile up for good.
  for (uint8_t digit = 1; digit <= 9; ++digit) {
    ShortString<16> name;
    name.Assign(swapDirectory.Data, size_t(swapDirectory.Len));
    name.Append(kSwapBaseName);
    name[swapDirectory.Len + kDigitPosition - 1] = uint8_t('0' + digit);
    platform::FindResult found;
    if (platform::Dos().FindFirst(name, kAllAttributes, found) == 0 &&
        IsStaleSwapFile(uint32_t(found.Date) << 16 | found.Time))
      platform::Dos().Delete(name);
  }
  for (;;) {
    ShortString<16>& name = e.SwapFileName;
    name.Assign(swapDirectory.Data, size_t(swapDirectory.Len));
    name.Append(kSwapBaseName);
    name[swapDirectory.Len + kDigitPosition - 1] = uint8_t('0' + e.SwapDigit);
    platform::FindResult found;
    if (platform::Dos().FindFirst(name, kAllAttributes, found) != 0) return;
    // A stale file is deleted and its name used; one that will not go is
    // passed over like a file in use, so the digit still only rises.
    if (IsStaleSwapFile(uint32_t(found.Date) << 16 | found.Time) &&
        platform::Dos().Delete(name) == 0)
      continue;
    // Digit 9 is taken without a search, which is what ends the loop when the lower names are in
    // use.
    if (e.SwapDigit < 9) ++e.SwapDigit;
    if (e.SwapDigit == 9) {
      name[swapDirectory.Len + kDigitPosition - 1] = uint8_t('0' + e.SwapDigit);
      return;
    }
  }
}

// The path may have at most 255 characters, as it is copied whole with a NUL after it. ExecSwapped
// keeps to this by passing a String255.
void ExecPlain(TextRef programPath, TextRef commandLine) {
  platform::DosProcess& proc = platform::Process();
  char path[256];
  int n = programPath.Len;
  std::memcpy(path, programPath.Data, size_t(n));
  path[n] = '\0';
  uint8_t tail[128], fcb1[16], fcb2[16];
  BuildCommandTail(commandLine, tail);
  ParseControlBlocks(tail, fcb1, fcb2);
  platform::ExecParamBlock block{proc.EnvironmentSegment(), tail, fcb1, fcb2};
  // The vectors are handed back just for the child's run. They are taken over again before
  // EndIfSignalled, which may end the reader.
  proc.HandBackVectors();
  uint16_t result = proc.Exec(TextRef(path), block);
  proc.TakeOverVectors();
  Exec->ExecResult = result;
  platform::EndIfSignalled();
}

void ExecSwapped(TextRef programName, TextRef parameters, bool noSwap) {
  // These copies lie on the stack, outside the swapped image, so ExecWithSwap can still read them
  // through its pointers after saving the image.
  String255 path(programName.View());
  String255 commandLine(parameters.View());
  // Extensions are tried only for a path with no dot in it, ".com" before ".exe".
  bool noDot = path.Pos(".") == 0;

  if (!path.Empty() && !Exists(path)) {
    String255 dirs = platform::Process().EnvironmentValue("PATH");
    String255 found = SearchPath(path, dirs);
    if (found.Empty() && noDot) {
      String255 withExt(path);
      withExt.Append(".com");
      found = SearchPath(withExt, dirs);
      if (found.Empty()) {
        withExt = path;
        withExt.Append(".exe");
        found = SearchPath(withExt, dirs);
      }
    }
    if (!found.Empty())
      path = FullPath(found);
    else
      Exec->ExecResult = 2;
  }
  // A malformed marker arrives here as an empty name. Result 2 is the DOS code for file not found,
  // which RunProgram reports.
  if (path.Empty()) {
    Exec->ExecResult = 2;
    return;
  }

  String80 swapDir = ChooseSwapDirectory();
  ChooseSwapFileName(swapDir);

  if (noSwap) {
    ExecPlain(path, commandLine);
    return;
  }
  const SwapHooksTable hooks = Swap->SwapHooks;
  ShortString<16> swapName = Exec->SwapFileName;
  // False means that neither EMS nor disk could be had, and the program then runs with the reader
  // still in memory.
  if (hooks.PrepareHook && hooks.PrepareHook(platform::HeapTop(), swapName)) {
    platform::DosProcess& proc = platform::Process();
    proc.HandBackVectors();
    uint16_t result = hooks.ExecHook(path, commandLine);
    proc.TakeOverVectors();
    // Exec is part of the image, so the result is stored only once ExecHook has read the image
    // back. The medium is released after that, as it held the only copy.
    Exec->ExecResult = result;
    hooks.ReleaseHook();
    // The memory is back and the swap file gone: an end asked for during
    // the run can happen now.
    platform::EndIfSignalled();
  } else {
    ExecPlain(path, commandLine);
  }
}

}  // namespace launcher
