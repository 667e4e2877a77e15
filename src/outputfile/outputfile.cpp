#include "outputfile.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/writeall.h"

namespace outputfile {
namespace {

using platform::WriteAll;

// Where path's bytes go under the rule: target is the regular file to
// replace (or the new name), or with into the device or FIFO to write into.
bool Resolve(const std::string& path, std::string& target, bool& into, std::string& error) {
  into = false;
  target = path;
  struct stat link, st;
  if (lstat(path.c_str(), &link) != 0) return true;
  bool isLink = S_ISLNK(link.st_mode);
  if (isLink && stat(path.c_str(), &st) != 0) {
    error = path + ": a symbolic link to nothing (name the file itself)";
    return false;
  }
  if (!isLink) st = link;
  if (S_ISREG(st.st_mode)) {
    if (!isLink) return true;
    char real[PATH_MAX];
    if (realpath(path.c_str(), real) == nullptr) {
      error = path + ": " + std::strerror(errno);
      return false;
    }
    target = real;
    return true;
  }
  if (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode)) {
    into = true;
    return true;
  }
  if (S_ISDIR(st.st_mode)) error = path + ": a folder";
  else if (S_ISBLK(st.st_mode)) error = path + ": a disk device; nothing is written to disks";
  else error = path + ": neither a file, a character device nor a FIFO";
  return false;
}

// The temporary files not yet committed, for the signal handler: plain
// data it can read at any moment.
constexpr int kSlots = 16;
struct Slot {
  volatile sig_atomic_t Used = 0;
  char Name[PATH_MAX] = {};
};
Slot Temporaries[kSlots];
const int kEndingSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};

void OnEndingSignal(int number) {
  for (Slot& s : Temporaries)
    if (s.Used) unlink(s.Name);
  signal(number, SIG_DFL);
  raise(number);  // taken when the handler returns, as if never caught
}

// The ending signals wait while a temporary file is made, named or removed,
// so that the handler never misses one nor removes a committed one.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : kEndingSignals) sigaddset(&set, s);
    sigprocmask(SIG_BLOCK, &set, &old_);
  }
  ~SignalsHeld() { sigprocmask(SIG_SETMASK, &old_, nullptr); }

 private:
  sigset_t old_;
};

int Remember(const std::string& temp) {
  if (temp.size() >= PATH_MAX) return -1;
  for (int i = 0; i < kSlots; ++i) {
    if (Temporaries[i].Used) continue;
    std::memcpy(Temporaries[i].Name, temp.c_str(), temp.size() + 1);
    Temporaries[i].Used = 1;
    return i;
  }
  return -1;
}

void Forget(int& slot) {
  if (slot >= 0) Temporaries[slot].Used = 0;
  slot = -1;
}

// NAME.pdf, NAME-2.pdf, NAME-3.pdf, ...: the k-th candidate for path.
std::string Candidate(const std::string& path, int k) {
  if (k == 1) return path;
  size_t slash = path.rfind('/');
  size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash) ||
      dot == (slash == std::string::npos ? 0 : slash + 1))
    dot = path.size();
  return path.substr(0, dot) + "-" + std::to_string(k) + path.substr(dot);
}

// Gives temp the first free candidate name of path, never replacing one.
bool TakeFreeName(const std::string& temp, const std::string& path, std::string& name) {
  for (int k = 1; k < 100000; ++k) {
    name = Candidate(path, k);
    // A hard link never replaces: the first free name wins.
    if (link(temp.c_str(), name.c_str()) == 0) {
      unlink(temp.c_str());
      return true;
    }
    if (errno == EEXIST) continue;
    // A folder without hard links: a rename that refuses to replace.
    if (renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno == EEXIST) continue;
    if (errno != EINVAL && errno != ENOSYS) return false;
    struct stat st;
    if (lstat(name.c_str(), &st) == 0) continue;
    return rename(temp.c_str(), name.c_str()) == 0;
  }
  errno = EEXIST;
  return false;
}

}  // namespace

namespace {

// The whole of data into a file opened by the rule, and its name given.
bool WriteWhole(OutputFile& file, const void* data, size_t size, std::string& error) {
  file.Write(data, size);  // a failure is the commit's to say
  std::string name;
  return file.Commit(name, error);
}

}  // namespace

bool WriteReplacing(const std::string& path, const void* data, size_t size, mode_t mode, std::string& error) {
  OutputFile file;
  return file.OpenReplacing(path, mode, error) && WriteWhole(file, data, size, error);
}

bool WriteOutput(const std::string& path, const void* data, size_t size, mode_t mode, std::string& error) {
  OutputFile file;
  return file.Open(path, mode, false, error) && WriteWhole(file, data, size, error);
}

void OutputFile::Start(const std::string& path) {
  Abort();
  path_ = target_ = path;
  keepOld_ = into_ = false;
  errno_ = 0;
  buffer_.clear();
}

bool OutputFile::OpenReplacing(const std::string& path, mode_t mode, std::string& error) {
  Start(path);
  return OpenTarget(mode, error);
}

bool OutputFile::Open(const std::string& path, mode_t mode, bool keepOld, std::string& error) {
  Start(path);
  struct stat st;
  if (keepOld && !(stat(path.c_str(), &st) == 0 && (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode)))) {
    keepOld_ = true;
  } else if (!Resolve(path, target_, into_, error)) {
    return false;
  }
  return OpenTarget(mode, error);
}

bool OutputFile::OpenTarget(mode_t mode, std::string& error) {
  if (into_) {
    fd_ = open(target_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) {
      error = path_ + ": " + std::strerror(errno);
      return false;
    }
    return true;
  }
  {
    SignalsHeld held;
    temp_ = target_ + ".XXXXXX";
    fd_ = mkostemp(temp_.data(), O_CLOEXEC);
    if (fd_ >= 0) slot_ = Remember(temp_);
  }
  if (fd_ < 0) {
    error = path_ + ": " + std::strerror(errno);
    temp_.clear();
    return false;
  }
  mode_t mask = umask(0);
  umask(mask);
  if (fchmod(fd_, mode & ~mask) != 0) {
    error = path_ + ": " + std::strerror(errno);
    Abort();
    return false;
  }
  return true;
}

bool OutputFile::Flush() {
  if (errno_ == 0 && fd_ >= 0 && !WriteAll(fd_, buffer_.data(), buffer_.size())) errno_ = errno ? errno : EIO;
  buffer_.clear();
  return errno_ == 0;
}

bool OutputFile::Write(const void* data, size_t size) {
  constexpr size_t kBuffer = 64 * 1024;
  if (fd_ < 0 || errno_ != 0) return false;
  if (buffer_.size() + size > kBuffer && !Flush()) return false;
  if (size >= kBuffer) {
    if (!WriteAll(fd_, data, size)) errno_ = errno ? errno : EIO;
    return errno_ == 0;
  }
  buffer_.append(static_cast<const char*>(data), size);
  return true;
}

bool OutputFile::Commit(std::string& name, std::string& error) {
  if (fd_ < 0) {
    error = path_ + ": not open";
    return false;
  }
  bool ok = Flush();
  if (ok && !into_ && fsync(fd_) != 0) {
    errno_ = errno;
    ok = false;
  }
  int fd = fd_;
  fd_ = -1;
  if (close(fd) != 0 && ok) {
    errno_ = errno;
    ok = false;
  }
  if (ok && !into_) {
    SignalsHeld held;
    if (keepOld_) {
      ok = TakeFreeName(temp_, path_, name);
    } else {
      name = path_;
      ok = rename(temp_.c_str(), target_.c_str()) == 0;
    }
    if (!ok) errno_ = errno;
    if (ok) Forget(slot_);
  } else if (ok) {
    name = path_;
  }
  if (!ok) {
    error = path_ + ": " + std::strerror(errno_);
    Abort();
    return false;
  }
  temp_.clear();
  return true;
}

void OutputFile::Abort() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  buffer_.clear();
  if (!temp_.empty()) {
    SignalsHeld held;
    unlink(temp_.c_str());
    Forget(slot_);
    temp_.clear();
  }
}

void RemoveTemporariesOnSignals() {
  for (int number : kEndingSignals) {
    struct sigaction old {};
    sigaction(number, nullptr, &old);
    if (old.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = OnEndingSignal;
    sigemptyset(&action.sa_mask);
    for (int s : kEndingSignals) sigaddset(&action.sa_mask, s);
    action.sa_flags = SA_RESTART;
    sigaction(number, &action, nullptr);
  }
}

}  // namespace outputfile
