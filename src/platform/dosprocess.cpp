/*
 * Runs host programs on behalf of a program that thinks in DOS terms, and keeps a pretend DOS
 * memory chain and environment for it. The arena is only bookkeeping: segments and sizes are
 * computed, and the host memory is never touched through them. InitArena needs the environment's
 * size, so the first memory call also builds the environment; both then stay until Reset. A caller
 * wraps Exec between HandBackVectors and TakeOverVectors, then calls EndIfSignalled, which acts on
 * an ending signal noted meanwhile. Process() hands out the installed double or the one production
 * object.
 */
#include "platform/dosprocess.h"

#include <errno.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/display.h"
#include "platform/doserrors.h"
#include "platform/dosfiles.h"
#include "platform/hostio.h"
#include "platform/memory.h"
#include "platform/process.h"

extern char** environ;

namespace platform {
namespace {

// An ending signal (SIGTERM, SIGHUP) while a child runs: noted here, passed
// on to the child as a shell would, and acted on once the child has ended
// and the reader's memory is back (EndIfSignalled).
volatile sig_atomic_t EndSignal = 0;

// Runs as a signal handler, so it only sets a flag. The first signal is kept; a later one does not
// replace it.
void OnEndWhileChildRuns(int number) {
  if (!EndSignal) EndSignal = number;
}

// Waits for the child; an ending signal is passed on to it, and a child that
// does not end within two seconds of it is killed.
void WaitForChild(pid_t pid) {
  int status = 0;
  bool passedOn = false;
  int waitedMs = 0;
  for (;;) {
    if (EndSignal && !passedOn) {
      kill(pid, EndSignal);
      // A stopped child would not act on most signals until continued.
      kill(pid, SIGCONT);
      passedOn = true;
    }
    // Until a signal has been noted this blocks. The handler's arrival makes waitpid fail with
    // EINTR, and the loop then goes round to pass the signal on.
    if (!passedOn) {
      if (waitpid(pid, &status, 0) == pid) return;
      if (errno != EINTR) return;
      continue;
    }
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid || (r < 0 && errno != EINTR)) return;
    // The count grows by 10 a round, so it equals 2000 exactly once, after 200 sleeps. The loop
    // goes on afterwards, to collect the killed child.
    if (waitedMs == 2000) kill(pid, SIGKILL);
    struct timespec ms10 = {0, 10 * 1000 * 1000};
    nanosleep(&ms10, nullptr);
    waitedMs += 10;
  }
}

constexpr uint16_t kArenaStart = 0x0800;  // below: DOS, its drivers and the shell
constexpr uint16_t kReaderRequest = 19344;  // variables, stack and heap
constexpr uint16_t kOwnerFree = 0;

// Rounds up to whole 16-byte paragraphs: 16 bytes give 1, 17 give 2.
uint16_t Paragraphs(size_t bytes) { return uint16_t((bytes + 15) / 16); }

// One block of the chain; its header paragraph lies just below Segment.
struct MemoryBlock {
  uint16_t Segment;
  uint16_t Size;
  uint16_t Owner;
};

// The DOS name of a host folder on drive C: (in code page 437), or empty
// when C: cannot name it: outside C:'s root, or holding a character code
// page 437 lacks (or a ';', which would split the search path).
std::string HostToDos(const std::string& root, const std::string& folder) {
  std::string r = root;
  while (r.size() > 1 && r.back() == '/') r.pop_back();
  std::string rel;
  if (r == "/") {
    if (folder.empty() || folder[0] != '/') return {};
    rel = folder.substr(1);
  } else {
    if (folder.compare(0, r.size(), r) != 0) return {};
    // The root must match as a whole component: with root /dos, /dos/bin is on C: but /dosbox is
    // not.
    if (folder.size() > r.size() && folder[r.size()] != '/') return {};
    rel = folder.substr(r.size());
    if (!rel.empty() && rel[0] == '/') rel.erase(0, 1);
  }
  while (!rel.empty() && rel.back() == '/') rel.pop_back();
  std::string out = "C:\\";
  for (size_t i = 0; i < rel.size();) {
    uint8_t b = uint8_t(rel[i]);
    if (b == ';' || b < 0x20) return {};
    if (b < 0x80) {
      out += b == '/' ? '\\' : char(b);
      ++i;
      continue;
    }
    // One UTF-8 character, written as its code page 437 byte.
    int32_t cp = DecodeUtf8(rel, i);
    if (cp < 0) return {};
    int ch = UnicodeToCp437(char32_t(cp));
    // Catches both a negative result (no such glyph) and a character that would land in the ASCII
    // range, where it would name a different folder.
    if (ch < 0x80) return {};
    out += char(ch);
  }
  return out;
}

// Resolves links, so that one folder reached by two names compares equal. A path that cannot be
// resolved is returned unchanged.
std::string Canonical(const std::string& path) {
  char buf[PATH_MAX];
  if (realpath(path.c_str(), buf)) return buf;
  return path;
}

// When set, Exec calls this in place of posix_spawn and returns its result.
ProgramStarter Starter = nullptr;

class ProductionProcess : public DosProcess {
 public:
  // Names match without regard to case and the first match wins. An unknown name gives an empty
  // text, just as an empty value does.
  ShortString<255> EnvironmentValue(TextRef name) override {
    BuildEnvironment();
    std::string want(name.View());
    for (char& c : want) c = char(AsciiUpper(uint8_t(c)));
    for (const std::string& entry : environment_) {
      size_t eq = entry.find('=');
      if (eq == std::string::npos) continue;
      std::string key = entry.substr(0, eq);
      for (char& c : key) c = char(AsciiUpper(uint8_t(c)));
      if (key == want) return ShortString<255>(std::string_view(entry).substr(eq + 1));
    }
    return {};
  }

  uint16_t EnvironmentSegment() override {
    InitArena();
    return blocks_[0].Segment;
  }

  uint16_t Exec(TextRef path, const ExecParamBlock& block) override {
    std::string dosName(path.View());
    // A DOS path ends at its first NUL, whatever length the text carries.
    size_t nul = dosName.find('\0');
    if (nul != std::string::npos) dosName.resize(nul);
    if (dosName.empty()) return kFileNotFound;
    std::string host = Dos().HostPath(TextRef(dosName));
    if (host.empty()) return kPathNotFound;  // no such drive
    struct stat st;
    if (stat(host.c_str(), &st) != 0) {
      if (errno == ENOTDIR) return kPathNotFound;
      if (errno != ENOENT) return kAccessDenied;
      size_t slash = host.rfind('/');
      // The slash stays in the parent, so "/X.EXE" is checked against "/" and not against an empty
      // path. An existing parent gives 2 (file not found), a missing one 3 (path not found).
      std::string parent = slash == std::string::npos ? "." : host.substr(0, slash + 1);
      struct stat pst;
      return stat(parent.c_str(), &pst) == 0 && S_ISDIR(pst.st_mode) ? 2 : 3;
    }
    if (S_ISDIR(st.st_mode)) return kAccessDenied;

    // The child gets the largest free block for its run.
    InitArena();
    uint16_t largest = LargestFree();
    if (largest == 0) return kNotEnoughMemory;
    uint16_t childSeg = 0, unused = 0;
    // Asking for exactly the largest size leaves no remainder, so the block is taken whole and not
    // split.
    AllocateBlock(largest, childSeg, unused);

    std::vector<std::string> args{host};
    if (block.CommandTail) {
      // The first byte is the length, and the text follows it. Blanks split words and runs of
      // blanks add none: length 5 with " A  B" gives the arguments "A" and "B". Quotes have no
      // special meaning.
      int count = block.CommandTail[0];
      if (count > 126) count = 126;
      std::string word;
      for (int i = 1; i <= count; ++i) {
        char c = char(block.CommandTail[i]);
        if (c == '\r') break;
        if (c == ' ' || c == '\t') {
          if (!word.empty()) args.push_back(word);
          word.clear();
        } else {
          word += c;
        }
      }
      if (!word.empty()) args.push_back(word);
    }
    // These pointers lead into args, which must not change until the child has been started.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    uint16_t result = 0;
    if (Starter) {
      result = Starter(host.c_str(), int(argv.size() - 1), argv.data());
    } else {
      posix_spawnattr_t attr;
      posix_spawnattr_init(&attr);
      sigset_t defaults, none;
      sigemptyset(&defaults);
      // Ignored signals stay ignored across an exec, and HandBackVectors has set SIGINT and
      // SIGQUIT to be ignored. Without this reset Ctrl+C could not stop the child.
      for (int s : {SIGINT, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU, SIGPIPE, SIGCHLD, SIGWINCH, SIGCONT})
        sigaddset(&defaults, s);
      sigemptyset(&none);
      posix_spawnattr_setsigdefault(&attr, &defaults);
      posix_spawnattr_setsigmask(&attr, &none);
      posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
      pid_t pid = 0;
      // The child gets the host's own environment, with the host's PATH, not the DOS form kept in
      // environment_.
      int rc = posix_spawn(&pid, host.c_str(), nullptr, &attr, argv.data(), environ);
      posix_spawnattr_destroy(&attr);

      if (rc != 0) {
        // posix_spawn returns its error number directly. Once the child has started the result
        // stays 0, however the child ends.
        result = ErrorCode(rc);
      } else {
        WaitForChild(pid);
      }
    }
    // The check leaves the block alone if it was already released during the run.
    if (OwnerOf(childSeg) == kChildOwner) FreeBlock(childSeg);
    return result;
  }

  uint16_t ProgramSegment() override {
    InitArena();
    return blocks_[1].Segment;
  }

  uint16_t BlockParagraphs(uint16_t segment) override {
    InitArena();
    int i = Find(segment);
    return i < 0 ? 0 : blocks_[size_t(i)].Size;
  }

  // Shrinks or grows a block in place; it never moves. Only a failed growth sets largest, to the
  // size the block could reach.
  uint16_t ResizeBlock(uint16_t segment, uint16_t paragraphs, uint16_t& largest) override {
    InitArena();
    largest = 0;
    int i = Find(segment);
    if (i < 0 || blocks_[size_t(i)].Owner == kOwnerFree) return kInvalidBlock;
    size_t k = size_t(i);
    MemoryBlock& b = blocks_[k];
    if (paragraphs <= b.Size) {
      if (paragraphs < b.Size) {
        // The freed tail becomes a free block (one paragraph for its header).
        uint32_t rest = uint32_t(b.Size) - paragraphs;
        b.Size = paragraphs;
        if (rest >= 1) {
          // One paragraph of the tail is the new header. Cutting a block at 1000h from 100 to 60
          // paragraphs leaves a free block at 103Dh with 39.
          MemoryBlock freed{uint16_t(b.Segment + paragraphs + 1), uint16_t(rest - 1), kOwnerFree};
          blocks_.insert(blocks_.begin() + long(k) + 1, freed);
          Merge();
        }
      }
      return 0;
    }
    uint32_t room = b.Size;
    bool nextFree = k + 1 < blocks_.size() && blocks_[k + 1].Owner == kOwnerFree;
    // Joining the neighbour also gains its header: 60 paragraphs before a free block of 39 can
    // grow to 100.
    if (nextFree) room += 1u + blocks_[k + 1].Size;
    if (paragraphs > room) {
      largest = uint16_t(room);
      return kNotEnoughMemory;
    }
    if (nextFree) {
      blocks_.erase(blocks_.begin() + long(k) + 1);
      // Growing that 60 to 80 leaves 20, one for a header and 19 free. With nothing left the
      // neighbour disappears.
      uint32_t left = room - paragraphs;
      blocks_[k].Size = paragraphs;
      if (left >= 1)
        blocks_.insert(blocks_.begin() + long(k) + 1,
                      MemoryBlock{uint16_t(blocks_[k].Segment + paragraphs + 1), uint16_t(left - 1),
                                  kOwnerFree});
      else
        blocks_[k].Size = uint16_t(room);
    }
    return 0;
  }

  // Takes the first free block that is big enough. The value in largest is measured before the
  // allocation, on success as well as on failure.
  uint16_t AllocateBlock(uint16_t paragraphs, uint16_t& segment, uint16_t& largest) override {
    InitArena();
    largest = LargestFree();
    for (size_t k = 0; k < blocks_.size(); ++k) {
      MemoryBlock& b = blocks_[k];
      if (b.Owner != kOwnerFree || b.Size < paragraphs) continue;
      uint16_t left = uint16_t(b.Size - paragraphs);
      b.Owner = kChildOwner;
      // Copied out before the insert below, which may move the vector's storage and leave b
      // dangling.
      segment = b.Segment;
      if (left >= 1) {
        b.Size = paragraphs;
        blocks_.insert(blocks_.begin() + long(k) + 1,
                      MemoryBlock{uint16_t(segment + paragraphs + 1), uint16_t(left - 1), kOwnerFree});
      }
      return 0;
    }
    return kNotEnoughMemory;
  }

  uint16_t FreeBlock(uint16_t segment) override {
    InitArena();
    int i = Find(segment);
    if (i < 0 || blocks_[size_t(i)].Owner == kOwnerFree) return kInvalidBlock;
    blocks_[size_t(i)].Owner = kOwnerFree;
    Merge();
    return 0;
  }

  // Call it once before each TakeOverVectors: a second call in a row would overwrite the saved
  // handlers with the temporary ones.
  void HandBackVectors() override {
    Display* d = CurrentDisplay();
    if (d) {
      d->Present(CurrentView());
      d->Suspend();
    }
    // The child owns Ctrl+C and Ctrl+\ while it runs; the reader only waits.
    auto take = [](void (*handler)(int), int a, struct sigaction* savedA, int b, struct sigaction* savedB) {
      struct sigaction action;
      // Zeroed flags mean no SA_RESTART, so a signal interrupts the waitpid in WaitForChild
      // instead of being hidden by a restart.
      std::memset(&action, 0, sizeof action);
      action.sa_handler = handler;
      sigemptyset(&action.sa_mask);
      sigaction(a, &action, savedA);
      sigaction(b, &action, savedB);
    };
    take(SIG_IGN, SIGINT, &savedInt_, SIGQUIT, &savedQuit_);
    // An end asked for now waits for the child and the reader's memory.
    take(OnEndWhileChildRuns, SIGTERM, &savedTerm_, SIGHUP, &savedHup_);
    handed_ = true;
  }

  void TakeOverVectors() override {
    // Without a preceding hand-over the saved actions are not valid and must not be installed; the
    // display is resumed either way.
    if (handed_) {
      sigaction(SIGINT, &savedInt_, nullptr);
      sigaction(SIGQUIT, &savedQuit_, nullptr);
      sigaction(SIGTERM, &savedTerm_, nullptr);
      sigaction(SIGHUP, &savedHup_, nullptr);
      handed_ = false;
    }
    Display* d = CurrentDisplay();
    if (d) d->Resume();
  }

  // The next call rebuilds everything, so segments handed out earlier must no longer be used.
  void Reset() {
    blocks_.clear();
    environment_.clear();
    environmentBuilt_ = false;
  }

 private:
  static constexpr uint16_t kChildOwner = 0xFFFF;

  static uint16_t ErrorCode(int err) {
    switch (err) {
      case ENOENT: return kFileNotFound;
      case ENOTDIR: case ELOOP: case ENAMETOOLONG: return kPathNotFound;
      case EACCES: case EPERM: case ETXTBSY: case EISDIR: return kAccessDenied;
      case ENOMEM: case EAGAIN: return kNotEnoughMemory;
      case E2BIG: return kBadEnvironment;
      case ENOEXEC: return kBadFormat;
      default: return kGeneralFailure;
    }
  }

  // PATH in DOS form: the host's folders that exist, each once, and the
  // reader's own folder last.  A folder C: cannot name gets a drive of its
  // own (FolderDrive).  The reader reads the value as a text of at most 255
  // characters: where all would not fit, long names on C: are given drives
  // of their own too, and only then do folders go, from the end, the usual
  // homes of programs (/usr/local/bin, /usr/bin, /bin) and the reader's own
  // folder last of all.
  void BuildEnvironment() {
    if (environmentBuilt_) return;
    environmentBuilt_ = true;
    // Drive letters start again at D: for each build, so a rebuild does not use them up.
    ForgetFolderDrives();
    std::string_view setting = Setting("READER_DRIVE_C");
    std::string root = Canonical(setting.empty() ? std::string(1, '/') : std::string(setting));
    struct Folder {
      std::string Host, Dos;
      bool Likely;
    };
    std::vector<Folder> folders;
    // Drops relative names and folders that do not exist. A folder listed twice keeps its first
    // place in the order.
    auto add = [&](const std::string& folder, bool likely) {
      if (folder.empty() || folder[0] != '/') return;
      struct stat st;
      if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
      std::string host = Canonical(folder);
      for (const Folder& f : folders)
        if (f.Host == host) return;
      folders.push_back({host, HostToDos(root, host), likely});
    };
    const char* hostPath = std::getenv("PATH");
    for (std::string folder : SearchPathFolders(hostPath ? hostPath : "")) {
      while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
      add(folder, folder == "/usr/local/bin" || folder == "/usr/bin" || folder == "/bin");
    }
    add(std::string(ProgramFolder()), true);
    if (!folders.empty()) folders.back().Likely = true;

    auto joined = [&] {
      std::string out;
      for (const Folder& f : folders)
        if (!f.Dos.empty()) out += (out.empty() ? "" : ";") + f.Dos;
      return out;
    };
    // When no letter is left the name stays empty, and joined() leaves the folder out.
    for (Folder& f : folders)
      if (f.Dos.empty()) f.Dos = FolderDrive(f.Host);
    std::string dosPath = joined();
    while (dosPath.size() > 255) {
      Folder* longest = nullptr;
      for (Folder& f : folders)
        if (f.Dos.size() > 4 && (!longest || f.Dos.size() > longest->Dos.size())) longest = &f;
      std::string drive = longest ? FolderDrive(longest->Host) : "";
      if (drive.empty()) break;
      longest->Dos = drive;
      dosPath = joined();
    }
    for (size_t k = folders.size(); dosPath.size() > 255 && k-- > 0;) {
      if (!folders[k].Likely) {
        folders.erase(folders.begin() + long(k));
        dosPath = joined();
      }
    }
    // Only likely folders remain here, and they go from the front, so the last one stays longest.
    while (dosPath.size() > 255 && !folders.empty()) {
      folders.erase(folders.begin());
      dosPath = joined();
    }
    bool havePath = false;
    for (char** e = environ; e && *e; ++e) {
      std::string entry(*e);
      if (entry.compare(0, 5, "PATH=") == 0) {
        havePath = true;
        // PATH keeps its place among the entries; the others are copied as they are.
        environment_.push_back("PATH=" + dosPath);
      } else {
        environment_.push_back(entry);
      }
    }
    if (!havePath) environment_.push_back("PATH=" + dosPath);
  }

  size_t EnvironmentBytes() {
    BuildEnvironment();
    // Each entry takes its text and a NUL, and one more NUL ends the list: "A=1" alone needs 5
    // bytes.
    size_t n = 1;
    for (const std::string& e : environment_) n += e.size() + 1;
    return n;
  }

  void InitArena() {
    if (!blocks_.empty()) return;
    uint16_t env = Paragraphs(EnvironmentBytes());
    if (env > 2048) env = 2048;  // DOS keeps environments below 32 KB
    uint16_t reader = Paragraphs(256 + BlockSize() + kReaderRequest);
    // The header takes the first paragraph, so the environment starts at 0801h. If it had 10
    // paragraphs, the program's block would start at 080Ch.
    uint16_t seg = kArenaStart + 1;
    blocks_.push_back({seg, env, 1});
    seg = uint16_t(seg + env + 1);
    blocks_.push_back({seg, reader, 2});
    seg = uint16_t(seg + reader + 1);
    blocks_.push_back({seg, uint16_t(kConventionalTop - seg), kOwnerFree});
    uint16_t pspOwner = blocks_[1].Segment;
    // Both blocks belong to the program's segment, known only now; the owners given above are
    // placeholders.
    blocks_[0].Owner = pspOwner;
    blocks_[1].Owner = pspOwner;
  }

  int Find(uint16_t segment) const {
    for (size_t k = 0; k < blocks_.size(); ++k)
      if (blocks_[k].Segment == segment) return int(k);
    return -1;
  }

  uint16_t OwnerOf(uint16_t segment) const {
    int i = Find(segment);
    return i < 0 ? kOwnerFree : blocks_[size_t(i)].Owner;
  }

  uint16_t LargestFree() const {
    uint16_t best = 0;
    for (const MemoryBlock& b : blocks_)
      if (b.Owner == kOwnerFree && b.Size > best) best = b.Size;
    return best;
  }

  // Keeps free blocks from lying side by side, which ResizeBlock relies on when it looks at one
  // neighbour only. The index stays put after a join, so a run of three becomes one; sizes 10 and
  // 5 make 16 with the header.
  void Merge() {
    for (size_t k = 0; k + 1 < blocks_.size();) {
      if (blocks_[k].Owner == kOwnerFree && blocks_[k + 1].Owner == kOwnerFree) {
        blocks_[k].Size = uint16_t(blocks_[k].Size + 1 + blocks_[k + 1].Size);
        blocks_.erase(blocks_.begin() + long(k) + 1);
      } else {
        ++k;
      }
    }
  }

  std::vector<MemoryBlock> blocks_;
  std::vector<std::string> environment_;
  bool environmentBuilt_ = false;
  struct sigaction savedInt_ {};
  struct sigaction savedQuit_ {};
  struct sigaction savedTerm_ {};
  struct sigaction savedHup_ {};
  bool handed_ = false;
};

ProductionProcess& Production() {
  static ProductionProcess p;
  return p;
}

DosProcess* Current = nullptr;

// strchr also finds the closing NUL of its list, so 0 is excluded explicitly.
bool IsSeparator(uint8_t c) { return std::strchr(":.;,=+", c) != nullptr && c != 0; }
bool IsBlank(uint8_t c) { return c == ' ' || c == '\t'; }
bool IsTerminator(uint8_t c) {
  return c < 0x21 || (c != 0 && std::strchr(".\"/\\[]:|<>+=;,", c) != nullptr);
}

}  // namespace

void SetProgramStarter(ProgramStarter starter) { Starter = starter; }

DosProcess& Process() { return Current ? *Current : Production(); }

// The note is cleared before it is acted on, so a later call does not see the same signal again.
void EndIfSignalled() {
  int number = EndSignal;
  if (number == 0) return;
  EndSignal = 0;
  HaltBySignal(number);
}
void SetDosProcess(DosProcess* process) { Current = process; }
DosProcess& ProductionDosProcess() { return Production(); }
// Acts on the production object even while a double is installed.
void ResetConventionalMemory() { Production().Reset(); }

const uint8_t* ParseFileName(const uint8_t* text, uint8_t control, uint8_t* fcb,
                             uint8_t& status) {
  status = 0;
  std::memset(fcb, 0, 16);
  std::memset(fcb + 1, ' ', 11);
  const uint8_t* p = text;
  while (IsBlank(*p)) ++p;
  if (control & 1) {
    if (IsSeparator(*p)) ++p;
    while (IsBlank(*p)) ++p;
  }
  if (AsciiUpper(*p) >= 'A' && AsciiUpper(*p) <= 'Z' && p[1] == ':') {
    uint8_t drive = uint8_t(AsciiUpper(*p) - 'A' + 1);
    fcb[0] = drive;
    if (drive > 26) status = 0xFF;
    p += 2;
  }
  auto field = [&](int at, int width) {
    int i = 0;
    while (!IsTerminator(*p)) {
      uint8_t c = *p;
      if (c == '*') {
        // The field is now full, so what follows the star is read but dropped: "A*B" parses like
        // "A*".
        for (; i < width; ++i) fcb[at + i] = '?';
        status = status == 0xFF ? status : 1;
        ++p;
        continue;
      }
      if (c == '?') status = status == 0xFF ? status : 1;
      c = AsciiUpper(c);
      // Characters beyond the width are skipped, not carried into the extension: "LONGFILENAME"
      // becomes "LONGFILE".
      if (i < width) fcb[at + i++] = c;
      ++p;
    }
  };
  field(1, 8);
  if (*p == '.') {
    ++p;
    field(9, 3);
  }
  return p;
}

}  // namespace platform
