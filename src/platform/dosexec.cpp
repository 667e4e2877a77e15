/*
 * Checks a host path, splits a DOS command tail into arguments and runs the program, blocking
 * until it has ended. Failures come back as DOS error codes; the child's own exit status is not
 * handed on. A starter set through SetProgramStarter takes the place of both the spawn and the
 * wait.
 */
#include "platform/dosexec.h"

#include <errno.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "platform/doserrors.h"
#include "platform/dosprocess.h"
#include "platform/dosvectors.h"

extern char** environ;

namespace platform {
namespace {

ProgramStarter Starter = nullptr;

uint16_t ErrorCode(int err) {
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

// Waits for the child; an ending signal is passed on to it, and a child that
// does not end within two seconds of it is killed.
void WaitForChild(pid_t pid) {
  int status = 0;
  bool passedOn = false;
  int waitedMs = 0;
  for (;;) {
    const int endSignal = PendingEndSignal();
    if (endSignal && !passedOn) {
      kill(pid, endSignal);
      // A stopped child would not act on the signal until continued.
      kill(pid, SIGCONT);
      passedOn = true;
    }
    // Until a signal has been passed on, the wait blocks; a caught signal interrupts it with
    // EINTR, and the loop looks for an end signal again.
    if (!passedOn) {
      if (waitpid(pid, &status, 0) == pid) return;
      if (errno != EINTR) return;
      continue;
    }
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid || (r < 0 && errno != EINTR)) return;
    // waitedMs grows by 10 a round, so it equals 2000 once and the kill is sent a single time; the
    // loop goes on to collect the child.
    if (waitedMs == 2000) kill(pid, SIGKILL);
    struct timespec ms10 = {0, 10 * 1000 * 1000};
    nanosleep(&ms10, nullptr);
    waitedMs += 10;
  }
}

// The child starts with the signals the reader handles at their defaults
// and none blocked.
uint16_t SpawnAndWait(const std::string& host, char** argv) {
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults, none;
  sigemptyset(&defaults);
  for (int s : {SIGINT, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU, SIGPIPE, SIGCHLD, SIGWINCH, SIGCONT})
    sigaddset(&defaults, s);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, host.c_str(), nullptr, &attr, argv, environ);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) return ErrorCode(rc);
  WaitForChild(pid);
  return 0;
}

}  // namespace

void SetProgramStarter(ProgramStarter starter) { Starter = starter; }

uint16_t CheckProgramPath(const std::string& host) {
  struct stat st;
  if (stat(host.c_str(), &st) != 0) {
    if (errno == ENOTDIR) return kPathNotFound;
    if (errno != ENOENT) return kAccessDenied;
    // The slash stays in the parent, so "/X" is looked up in "/"; a name without one belongs to
    // the current directory.
    size_t slash = host.rfind('/');
    std::string parent = slash == std::string::npos ? "." : host.substr(0, slash + 1);
    struct stat pst;
    return stat(parent.c_str(), &pst) == 0 && S_ISDIR(pst.st_mode) ? kFileNotFound : kPathNotFound;
  }
  if (S_ISDIR(st.st_mode)) return kAccessDenied;
  return 0;
}

// Quotes have no special meaning. A count of 5 and the text " /a b" give the host path, "/a" and
// "b".
std::vector<std::string> ProgramArguments(const std::string& host, const uint8_t* tail) {
  std::vector<std::string> args{host};
  if (!tail) return args;
  int count = tail[0];
  if (count > 126) count = 126;
  std::string word;
  for (int i = 1; i <= count; ++i) {
    char c = char(tail[i]);
    if (c == '\r') break;
    if (c == ' ' || c == '\t') {
      if (!word.empty()) args.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) args.push_back(word);
  return args;
}

// argv points into the strings of args, which must stay unchanged until the program ends; the
// count passed on leaves out the closing null.
uint16_t RunProgram(const std::string& host, std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  if (Starter) return Starter(host.c_str(), int(argv.size() - 1), argv.data());
  return SpawnAndWait(host, argv.data());
}

}  // namespace platform
