#include "platform/printer.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/bios.h"
#include "platform/cp437.h"
#include "platform/hostio.h"
#include "platform/process.h"
#include "platform/paths.h"

extern char** environ;

namespace platform {
namespace {

enum class Kind { None, File, Device, Command, Pdf };

struct Channel {
  Kind kind = Kind::None;
  std::string path;               // file or device
  std::vector<std::string> argv;  // command
  int fd = -1;
  pid_t child = -1;
  // A destination that has gone (a command that ended, a FIFO whose reader
  // left) is opened again only by the next status query, that is by the
  // next print: within a print it is a failed print, never a fresh start
  // that would get a piece from the middle of the stream.
  bool mayOpen = true;
  bool exitHook = false;
  std::string title;  // UTF-8
  std::string pdf;    // the PDF print so far, for the back end's printer at its end
};
Channel Lpt1;

// The command's pid for the SIGCHLD handler, which reaps it the moment it
// ends; Ended tells the rest of the channel.
volatile sig_atomic_t ChildPid = 0;
volatile sig_atomic_t ChildEnded = 0;

void OnChildEnded(int) {
  int saved = errno;
  pid_t pid = pid_t(ChildPid);
  int status;
  if (pid > 0 && waitpid(pid, &status, WNOHANG) == pid) {
    ChildPid = 0;
    ChildEnded = 1;
  }
  errno = saved;
}

void WatchChild(pid_t pid) {
  static bool installed = false;
  if (!installed) {
    struct sigaction action {};
    action.sa_handler = OnChildEnded;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_NOCLDSTOP;
    sigaction(SIGCHLD, &action, nullptr);
    installed = true;
  }
  ChildEnded = 0;
  ChildPid = pid;
  OnChildEnded(SIGCHLD);  // it may have ended before the pid was known
}

bool IsDevice(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode));
}

// A command that has ended (reaped by the handler) or a destination that
// no longer takes bytes is dropped; it is opened again only by a new print.
void DropDestination() {
  if (Lpt1.fd >= 0) close(Lpt1.fd);
  Lpt1.fd = -1;
  Lpt1.mayOpen = false;
}

void DropEndedChild() {
  if (Lpt1.child > 0 && ChildEnded) {
    Lpt1.child = -1;
    ChildEnded = 0;
    DropDestination();
  }
}

// The destination can take a byte now: not full, and someone is reading.
bool TakesBytes(int fd) {
  struct pollfd p = {fd, POLLOUT, 0};
  return poll(&p, 1, 0) == 1 && (p.revents & POLLOUT) && !(p.revents & (POLLERR | POLLHUP | POLLNVAL));
}

// The end of a write that cannot go on.  EPIPE: nobody reads any more.
bool Gone(int err) { return err == EPIPE || err == ENXIO || err == EIO || err == EBADF; }

void AtExit() { ClosePrinterChannel(); }

bool IsPdfName(const std::string& path) {
  size_t n = path.size();
  return n > 4 && path[n - 4] == '.' && (path[n - 3] | 0x20) == 'p' &&
         (path[n - 2] | 0x20) == 'd' && (path[n - 1] | 0x20) == 'f';
}

bool OpenDestination() {
  if (Lpt1.fd >= 0) return true;
  if (!Lpt1.mayOpen) return false;
  if (!Lpt1.exitHook) {
    std::atexit(AtExit);
    Lpt1.exitHook = true;
  }
  switch (Lpt1.kind) {
    case Kind::None:
    case Kind::Pdf:
      return false;
    case Kind::File:
      Lpt1.fd = open(Lpt1.path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
      return Lpt1.fd >= 0;
    case Kind::Device: {
      // A FIFO nobody reads would block the open: not ready instead.
      int fd = open(Lpt1.path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
      if (fd < 0) return false;
      Lpt1.fd = fd;  // kept non-blocking: see PrinterWrite
      return true;
    }
    case Kind::Command: {
      int pipeFds[2];
      if (pipe2(pipeFds, O_CLOEXEC) != 0) return false;
      posix_spawn_file_actions_t actions;
      posix_spawn_file_actions_init(&actions);
      posix_spawn_file_actions_adddup2(&actions, pipeFds[0], 0);
      // The terminal is the reader's: the command neither writes on it nor
      // gets the keyboard's signals.
      posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
      posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
      posix_spawnattr_t attr;
      posix_spawnattr_init(&attr);
      sigset_t none, pipeSig;
      sigemptyset(&none);
      sigemptyset(&pipeSig);
      sigaddset(&pipeSig, SIGPIPE);
      posix_spawnattr_setsigmask(&attr, &none);
      posix_spawnattr_setsigdefault(&attr, &pipeSig);
      posix_spawnattr_setpgroup(&attr, 0);
      posix_spawnattr_setflags(&attr,
                               POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
      std::vector<char*> args;
      for (std::string& a : Lpt1.argv) args.push_back(a.data());
      args.push_back(nullptr);
      pid_t pid;
      int err = posix_spawnp(&pid, args[0], &actions, &attr, args.data(), environ);
      posix_spawn_file_actions_destroy(&actions);
      posix_spawnattr_destroy(&attr);
      close(pipeFds[0]);
      if (err != 0) {
        close(pipeFds[1]);
        return false;
      }
      Lpt1.child = pid;
      WatchChild(pid);
      Lpt1.fd = pipeFds[1];
      fcntl(Lpt1.fd, F_SETFL, fcntl(Lpt1.fd, F_GETFL) | O_NONBLOCK);
      return true;
    }
  }
  return false;
}

}  // namespace

void OpenPrinterChannel() {
  ClosePrinterChannel();
  Lpt1.mayOpen = true;
  Lpt1.kind = Kind::None;
  Lpt1.path.clear();
  Lpt1.argv.clear();
  std::string setting(Setting("READER_PRINTER"));
  if (!setting.empty() && setting[0] == '|') {
    size_t start = 1;
    while (start < setting.size()) {
      size_t end = setting.find_first_of(" \t", start);
      if (end == std::string::npos) end = setting.size();
      if (end > start) Lpt1.argv.push_back(setting.substr(start, end - start));
      start = end + 1;
    }
    if (!Lpt1.argv.empty()) Lpt1.kind = Kind::Command;
    return;
  }
  std::string path = setting.empty() ? "lpt1.prn" : setting;
  if (path[0] != '/') {
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd)) path = std::string(cwd) + "/" + path;
  }
  Lpt1.path = path;
  Lpt1.kind = IsDevice(path) ? Kind::Device : Kind::File;
  if (Lpt1.kind == Kind::File && IsPdfName(path)) Lpt1.kind = Kind::Pdf;
}

uint8_t PrinterStatus(uint8_t port) {
  constexpr uint8_t ready = kPrinterNotBusy | kPrinterSelected;
  constexpr uint8_t busy = kPrinterSelected;
  constexpr uint8_t notReady = kPrinterIoError | kPrinterTimeOut;
  if (port != 0) return notReady;
  DropEndedChild();
  // A new print may open (or start) the destination again.
  Lpt1.mayOpen = true;
  if (Lpt1.fd >= 0 && Lpt1.kind != Kind::File) {
    if (TakesBytes(Lpt1.fd)) return ready;
    struct pollfd p = {Lpt1.fd, POLLOUT, 0};
    poll(&p, 1, 0);
    if (!(p.revents & (POLLERR | POLLHUP | POLLNVAL))) return busy;  // still reading, not yet
    DropDestination();  // the reader has gone: try afresh below
    Lpt1.mayOpen = true;
  }
  if (Lpt1.fd >= 0) return ready;
  switch (Lpt1.kind) {
    case Kind::None:
      return notReady;
    case Kind::File: {
      struct stat st;
      if (stat(Lpt1.path.c_str(), &st) == 0)
        return S_ISREG(st.st_mode) && access(Lpt1.path.c_str(), W_OK) == 0 ? ready : notReady;
      std::string dir = platform::Folder(Lpt1.path);
      return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && access(dir.c_str(), W_OK) == 0
                 ? ready
                 : notReady;
    }
    case Kind::Device:
      if (!OpenDestination()) return notReady;
      return TakesBytes(Lpt1.fd) ? ready : busy;
    case Kind::Command:
      return FindProgram(Lpt1.argv[0]).empty() ? notReady : ready;
    case Kind::Pdf:
      return CurrentBackend().Printer().Ready(Lpt1.path) ? ready : notReady;
  }
  return notReady;
}

uint16_t PrinterWrite(const void* bytes, uint16_t count, uint16_t& done) {
  done = 0;
  if (Lpt1.kind == Kind::Pdf) {
    if (!Lpt1.exitHook) {  // a print cut short by the program's end still comes out
      std::atexit(AtExit);
      Lpt1.exitHook = true;
    }
    Lpt1.pdf.append(static_cast<const char*>(bytes), count);
    done = count;
    return 0;
  }
  DropEndedChild();
  if (!OpenDestination()) return 29;
  const char* p = static_cast<const char*>(bytes);
  while (done < count) {
    ssize_t n = WriteQuietly(Lpt1.fd, p + done, size_t(count - done));
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // A command or device that is not reading: wait for it, but not past
      // the user's Esc, which the print acts on at its next line.
      if (UserGivesUp()) return 29;
      struct pollfd ready = {Lpt1.fd, POLLOUT, 0};
      poll(&ready, 1, 50);
      DropEndedChild();
      if (Lpt1.fd < 0) return 29;
      continue;
    }
    if (n <= 0) {
      if (n == 0 || Gone(errno)) DropDestination();
      return 29;
    }
    done = uint16_t(done + n);
  }
  return 0;
}

bool EndOfPrint() {
  if (Lpt1.kind != Kind::Pdf || Lpt1.pdf.empty()) return true;
  std::string bytes;
  bytes.swap(Lpt1.pdf);
  return CurrentBackend().Printer().EndPrint(bytes, Lpt1.path, Lpt1.title);
}

void SetPrintTitle(const uint8_t* text, int length) {
  auto blank = [](uint8_t b) { return b == ' ' || b == 0 || b == 255; };
  int start = 0;
  while (start < length && blank(text[start])) ++start;
  while (length > start && blank(text[length - 1])) --length;
  Lpt1.title.clear();
  AppendPrinted(Lpt1.title, std::string_view(reinterpret_cast<const char*>(text) + start, size_t(length - start)));
}

void ClosePrinterChannel() {
  EndOfPrint();
  if (Lpt1.fd >= 0) close(Lpt1.fd);
  Lpt1.fd = -1;
  if (Lpt1.child > 0) {
    // The command has its end of input: a moment to finish its job, then it
    // is ended, so that nothing of the reader's outlives it.
    const pid_t pid = Lpt1.child;
    auto waitFor = [&](int ms) {
      for (int i = 0; i <= ms / 10; ++i) {
        int status;
        if (ChildEnded || waitpid(pid, &status, WNOHANG) != 0) return true;
        struct timespec ms10 = {0, 10 * 1000 * 1000};
        nanosleep(&ms10, nullptr);
      }
      return false;
    };
    if (!waitFor(500)) {
      kill(-pid, SIGTERM);
      if (!waitFor(500)) {
        kill(-pid, SIGKILL);
        waitFor(1000);
      }
    }
    ChildPid = 0;
    ChildEnded = 0;
    Lpt1.child = -1;
  }
}

}  // namespace platform
