// DOS files and drives over the host's file system.
//
// Drive C: is the only drive.  Its current directory is the host's current
// directory when that lies under C:'s root; otherwise C:'s current directory
// is its root, while names without a drive still go to the host's current
// directory (so a reader started elsewhere writes its files where it was
// started).  Handles are host descriptors opened close-on-exec, so no child
// program inherits them.
#include "platform/dosfiles.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/bios.h"
#include "platform/cp437.h"
#include "platform/doserrors.h"
#include "platform/hostio.h"
#include "platform/process.h"
#include "platform/settings.h"

namespace platform {
namespace {

constexpr uint16_t kOk = 0;
constexpr uint8_t kDriveC = 2;
// Hidden, system and archive live in a user extended attribute where the
// host file system keeps one.
constexpr const char* kAttrName = "user.dos.attributes";
constexpr uint8_t kKeptBits = kAttrHidden | kAttrSystem | kAttrArchive;

uint16_t DosError(int err) {
  switch (err) {
    case 0: return kOk;
    case ENOENT: return kFileNotFound;
    case ENOTDIR: case ENAMETOOLONG: case ELOOP: return kPathNotFound;
    case EMFILE: case ENFILE: return kTooManyFiles;
    case EBADF: return kInvalidHandle;
    case EEXIST: return kFileExists;
    case ENOSPC: case EIO: case EDQUOT: case EFBIG: return kWriteFault;
    default: return kAccessDenied;  // EACCES, EPERM, EROFS, EISDIR, ...
  }
}

// READER_SECURE: a file is never created or written through a link.
int NoLinkInSecureMode() { return SecureMode() ? O_NOFOLLOW : 0; }

// A host name component back in code page 437 ('?' where it has no glyph).
std::string HostToDos(const std::string& name) {
  std::string out;
  for (size_t i = 0; i < name.size();) {
    int32_t cp = DecodeUtf8(name, i);
    // A malformed sequence is one '?', with the continuation bytes after it.
    if (cp < 0)
      while (i < name.size() && ((unsigned char)name[i] & 0xC0) == 0x80) ++i;
    int b = cp < 0 ? -1 : cp < 0x80 ? int(cp) : UnicodeToCp437(char32_t(cp));
    out += b < 0 ? '?' : char(b);
  }
  return out;
}

bool SameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiUpper(uint8_t(a[i])) != AsciiUpper(uint8_t(b[i]))) return false;
  }
  return true;
}

bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// The entry of dir named like component, as written when that exists, else
// the first one equal to it without regard to case, else as written.
std::string MatchComponent(const std::string& dir, const std::string& component) {
  std::string direct = dir == "/" ? "/" + component : dir + "/" + component;
  if (Exists(direct)) return component;
  DIR* d = opendir(dir.c_str());
  if (!d) return component;
  std::string found = component;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (SameIgnoringCase(name, component)) {
      found = name;
      break;
    }
  }
  closedir(d);
  return found;
}

std::string Join(const std::string& dir, const std::string& name) {
  if (dir.empty() || dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

std::string HostCwd() {
  std::vector<char> buf(4096);
  while (!getcwd(buf.data(), buf.size())) {
    if (errno != ERANGE) return "/";
    buf.resize(buf.size() * 2);
  }
  return buf.data();
}

void UnpackTime(time_t t, uint16_t& date, uint16_t& time) {
  struct tm tm;
  localtime_r(&t, &tm);
  int year = tm.tm_year + 1900;
  if (year < 1980) {
    date = (1 << 5) | 1, time = 0;
    return;
  }
  if (year > 2107) year = 2107;
  date = uint16_t(((year - 1980) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
  time = uint16_t((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
}

// The folders behind the drives D: onwards, in letter order.
std::vector<std::string> FolderDrives;

class HostDosFiles : public DosFiles {
 public:
  uint16_t Open(TextRef name, uint8_t mode, DosHandle& handle) override {
    handle = 0;
    if (mode > 2) return kInvalidAccessCode;
    std::string path = HostPath(name);
    if (path.empty()) return kInvalidDrive;
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return NotFound(path);
    if (S_ISDIR(st.st_mode)) return kAccessDenied;
    if (mode != 0 && ReadOnly(st)) return kAccessDenied;
    int flags = (mode == 0 ? O_RDONLY : mode == 1 ? O_WRONLY : O_RDWR) | O_CLOEXEC | O_NOCTTY;
    // A FIFO or device could keep the open waiting (for a writer, a
    // carrier) for ever: such a name is opened without waiting, or not.
    if (!S_ISREG(st.st_mode)) flags |= O_NONBLOCK;
    int fd = open(path.c_str(), flags);
    if (fd < 0) return errno == ENOENT ? NotFound(path) : errno == ENXIO ? kAccessDenied : DosError(errno);
    return Adopt(fd, handle);
  }

  uint16_t Create(TextRef name, uint8_t attributes, DosHandle& handle) override {
    return CreateFile(name, attributes, false, handle);
  }

  uint16_t CreateNew(TextRef name, uint8_t attributes, DosHandle& handle) override {
    return CreateFile(name, attributes, true, handle);
  }

  uint16_t Read(DosHandle handle, void* buffer, uint16_t count, uint16_t& done) override {
    done = 0;
    if (!handles_.count(handle)) return kInvalidHandle;
    ssize_t n;
    do n = read(handle, buffer, count);
    while (n < 0 && errno == EINTR);
    if (n < 0) return errno == EIO ? kWriteFault : DosError(errno);
    done = uint16_t(n);
    return kOk;
  }

  // One host write (continued only where the host took part of it): a write
  // that cannot be completed is an error, never a short success.
  uint16_t Write(DosHandle handle, const void* buffer, uint16_t count,
                 uint16_t& done) override {
    done = 0;
    if (!handles_.count(handle)) return kInvalidHandle;
    const char* p = static_cast<const char*>(buffer);
    while (done < count) {
      ssize_t n = WriteQuietly(handle, p + done, size_t(count - done));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        // A FIFO or device that is slow to read: wait for it, but not past
        // the user's Esc, which the program acts on after the write fails.
        if (UserGivesUp()) return kWriteFault;
        struct pollfd ready = {handle, POLLOUT, 0};
        poll(&ready, 1, 50);
        continue;
      }
      if (n < 0) return DosError(errno);
      if (n == 0) return kWriteFault;
      done = uint16_t(done + n);
    }
    return kOk;
  }

  uint16_t Seek(DosHandle handle, int32_t offset, uint8_t origin,
                uint32_t& position) override {
    position = 0;
    if (!handles_.count(handle)) return kInvalidHandle;
    if (origin > 2) return kInvalidFunction;
    off_t r = lseek(handle, offset, origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : SEEK_END);
    if (r < 0) return errno == EINVAL ? 25 : DosError(errno);  // 25: seek error
    position = uint32_t(r);
    return kOk;
  }

  uint16_t Close(DosHandle handle) override {
    if (!handles_.erase(handle)) return kInvalidHandle;
    // The descriptor is gone whatever close says; a failure is reported.
    return close(handle) == 0 || errno == EINTR ? kOk : DosError(errno);
  }

  uint16_t Duplicate(DosHandle handle, DosHandle& copy) override {
    copy = 0;
    if (!handles_.count(handle)) return kInvalidHandle;
    int fd = fcntl(handle, F_DUPFD_CLOEXEC, 5);
    if (fd < 0) return DosError(errno);
    return Adopt(fd, copy);
  }

  uint16_t Delete(TextRef name) override {
    std::string path = HostPath(name);
    if (path.empty()) return kInvalidDrive;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return NotFound(path);
    if (S_ISDIR(st.st_mode) || (S_ISREG(st.st_mode) && ReadOnly(st))) return kAccessDenied;
    // A device or pipe is no file of ours: DOS cannot delete NUL either.
    if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) return kAccessDenied;
    if (unlink(path.c_str()) != 0) return DosError(errno);
    return kOk;
  }

  uint16_t GetAttributes(TextRef name, uint8_t& attributes) override {
    attributes = 0;
    std::string path = HostPath(name);
    if (path.empty()) return kInvalidDrive;
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return NotFound(path);
    attributes = AttributesOf(path, st);
    return kOk;
  }

  uint16_t SetAttributes(TextRef name, uint8_t attributes) override {
    std::string path = HostPath(name);
    if (path.empty()) return kInvalidDrive;
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return NotFound(path);
    if (attributes & (kAttrVolume | kAttrDirectory)) return kAccessDenied;
    mode_t mode = st.st_mode & 07777;
    mode = (attributes & kAttrReadOnly) ? mode & ~mode_t(0222) : mode | S_IWUSR;
    if (mode != (st.st_mode & 07777) && chmod(path.c_str(), mode) != 0) return DosError(errno);
    KeepBits(path, attributes);
    return kOk;
  }

  uint16_t DeleteOpenFile(TextRef name, DosHandle handle) override {
    if (!handles_.count(handle)) return kInvalidHandle;
    struct stat own;
    uint16_t result = kFileNotFound;
    if (fstat(handle, &own) == 0) {
      if (!(own.st_mode & S_IWUSR)) fchmod(handle, (own.st_mode & 07777) | S_IWUSR);
      fremovexattr(handle, kAttrName);
      std::string path = HostPath(name);
      struct stat now;
      if (!path.empty() && lstat(path.c_str(), &now) == 0 && now.st_dev == own.st_dev &&
          now.st_ino == own.st_ino)
        result = unlink(path.c_str()) == 0 ? kOk : DosError(errno);
    }
    Close(handle);
    return result;
  }

  uint16_t FindFirst(TextRef name, uint8_t attributeMask, FindResult& result) override {
    result = FindResult{};
    std::string path = HostPath(name);
    if (path.empty()) return kInvalidDrive;
    size_t slash = path.rfind('/');
    std::string dir = slash == 0 ? "/" : path.substr(0, slash);
    std::string pattern = path.substr(slash + 1);
    struct stat st;
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return kPathNotFound;
    bool wild = pattern.find_first_of("*?") != std::string::npos;
    std::vector<std::string> candidates;
    if (!wild) {
      candidates.push_back(pattern);
    } else if (DIR* d = opendir(dir.c_str())) {
      while (dirent* e = readdir(d))
        if (fnmatch(pattern.c_str(), e->d_name, FNM_CASEFOLD) == 0) candidates.push_back(e->d_name);
      closedir(d);
    }
    for (const std::string& c : candidates) {
      std::string full = Join(dir, c);
      if (stat(full.c_str(), &st) != 0) continue;
      uint8_t a = AttributesOf(full, st);
      uint8_t needs = a & (kAttrHidden | kAttrSystem | kAttrDirectory);
      if ((needs & attributeMask) != needs) continue;
      result.Attr = a;
      UnpackTime(st.st_mtime, result.Date, result.Time);
      result.Size = st.st_size > 0xFFFFFFFFLL ? 0xFFFFFFFFu : uint32_t(st.st_size);
      result.Name = HostToDos(c);
      return kOk;
    }
    return wild ? kNoMoreFiles : kFileNotFound;
  }

  uint8_t CurrentDrive() override { return kDriveC; }

  uint16_t SelectDrive(uint8_t drive) override {
    return drive == kDriveC ? kOk : kInvalidDrive;
  }

  uint16_t GetCurrentDirectory(uint8_t drive, ShortString<64>& path) override {
    path.Clear();
    if (drive != 0 && drive != kDriveC + 1) return kInvalidDrive;
    std::string rel = CwdOnC();
    for (char& c : rel)
      if (c == '/') c = '\\';
    path = HostToDos(rel);
    return kOk;
  }

  uint16_t ChangeDirectory(TextRef name) override {
    std::string path = HostPath(name);
    if (path.empty()) return kInvalidDrive;
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return kPathNotFound;
    if (chdir(path.c_str()) != 0) return DosError(errno) == kFileNotFound ? kPathNotFound
                                                                          : DosError(errno);
    return kOk;
  }

  uint16_t GetMediaDescriptor(uint8_t drive, uint8_t& descriptor) override {
    descriptor = 0;
    if (drive != 0 && drive != kDriveC + 1) return kInvalidDrive;
    descriptor = 0xF8;
    return kOk;
  }

  int64_t FreeSpace(uint8_t drive) override {
    if (drive != 0 && drive != kDriveC + 1) return -1;
    struct statvfs vfs;
    if (statvfs(Root().c_str(), &vfs) != 0) return -1;
    return int64_t(vfs.f_bavail) * int64_t(vfs.f_frsize);
  }

  void GetDate(uint16_t& year, uint8_t& month, uint8_t& day) override {
    time_t now = time(nullptr);
    struct tm tm;
    localtime_r(&now, &tm);
    year = uint16_t(tm.tm_year + 1900);
    month = uint8_t(tm.tm_mon + 1);
    day = uint8_t(tm.tm_mday);
  }

  std::string HostPath(TextRef name) override {
    std::string text;
    for (int i = 0; i < name.Len; ++i) {
      uint8_t b = name.Data[i];
      if (b == '\\') b = '/';
      if (b < 0x80) text += char(b);
      else AppendUtf8(text, kCp437ToUnicode[b]);
    }
    bool driveGiven = text.size() >= 2 && text[1] == ':' &&
                      AsciiUpper(uint8_t(text[0])) >= 'A' && AsciiUpper(uint8_t(text[0])) <= 'Z';
    std::string root = Root();
    if (driveGiven) {
      char letter = char(text[0] & ~0x20);
      size_t folder = size_t(letter - 'D');
      if (letter != 'C' && (letter < 'D' || folder >= FolderDrives.size())) return {};
      text.erase(0, 2);
      if (letter != 'C') {
        // A folder's own drive: every name on it is from its root.
        root = FolderDrives[folder];
        if (text.empty() || text[0] != '/') text.insert(0, 1, '/');
      }
    }
    // Where the name starts, and how far ".." may climb: never above C:'s
    // root for a name on C:.
    std::string base;
    size_t floor;
    if (!text.empty() && text[0] == '/') {
      base = root, floor = root.size();
    } else if (driveGiven) {
      base = Join(root, CwdOnC()), floor = root.size();
    } else {
      base = HostCwd();
      floor = UnderRoot(base) ? root.size() : 1;
    }
    if (base.size() > 1 && base.back() == '/') base.pop_back();
    std::string path = base;
    size_t start = 0;
    while (start <= text.size()) {
      size_t end = text.find('/', start);
      if (end == std::string::npos) end = text.size();
      std::string part = text.substr(start, end - start);
      start = end + 1;
      if (part.empty() || part == ".") continue;
      if (part == "..") {
        size_t cut = path.rfind('/');
        size_t keep = cut == 0 ? 1 : cut;
        if (cut != std::string::npos && keep >= floor) path.resize(keep);
        continue;
      }
      path = Join(path, MatchComponent(path, part));
    }
    return path;
  }

 private:
  std::set<int> handles_;

  static std::string Root() {
    std::string_view setting = Setting("READER_DRIVE_C");
    std::string root = setting.empty() ? "/" : std::string(setting);
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    return root;
  }

  static bool UnderRoot(const std::string& path) {
    std::string root = Root();
    if (root == "/") return true;
    return path == root || (path.compare(0, root.size(), root) == 0 && path[root.size()] == '/');
  }

  // The host's current directory as a path under C:'s root, "" for the root
  // itself and for a current directory outside it.
  static std::string CwdOnC() {
    std::string cwd = HostCwd();
    if (!UnderRoot(cwd)) return {};
    std::string root = Root();
    std::string rel = root == "/" ? cwd.substr(1) : cwd.substr(std::min(cwd.size(), root.size() + 1));
    return rel;
  }

  static bool ReadOnly(const struct stat& st) { return (st.st_mode & S_IWUSR) == 0; }

  static uint8_t AttributesOf(const std::string& path, const struct stat& st) {
    uint8_t a = 0;
    if (S_ISDIR(st.st_mode)) a |= kAttrDirectory;
    if (ReadOnly(st)) a |= kAttrReadOnly;
    uint8_t kept = 0;
    if (getxattr(path.c_str(), kAttrName, &kept, 1) == 1) a |= kept & kKeptBits;
    return a;
  }

  static void KeepBits(const std::string& path, uint8_t attributes) {
    uint8_t kept = attributes & kKeptBits;
    if (kept) setxattr(path.c_str(), kAttrName, &kept, 1, 0);
    else removexattr(path.c_str(), kAttrName);
  }

  // File not found when the folder exists, path not found when it does not.
  static uint16_t NotFound(const std::string& path) {
    size_t slash = path.rfind('/');
    std::string dir = slash == 0 ? "/" : path.substr(0, slash);
    struct stat st;
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return kPathNotFound;
    return kFileNotFound;
  }

  uint16_t Adopt(int fd, DosHandle& handle) {
    if (fd > 0xFFFE) {
      close(fd);
      return kTooManyFiles;
    }
    handles_.insert(fd);
    handle = DosHandle(fd);
    return kOk;
  }

  uint16_t CreateFile(TextRef name, uint8_t attributes, bool mustBeNew, DosHandle& handle) {
    handle = 0;
    std::string path = HostPath(name);
    if (path.empty()) return kInvalidDrive;
    if (path == "/" || path.back() == '/' || name.Len == 0) return kPathNotFound;
    struct stat st;
    if (!mustBeNew && stat(path.c_str(), &st) == 0) {
      // DOS refuses to replace a read-only file, whoever asks.
      if (S_ISDIR(st.st_mode) || ReadOnly(st)) return kAccessDenied;
      // A FIFO or device is written to as it is, never replaced, and only
      // when it can take bytes without waiting for a partner: a FIFO that
      // nobody reads cannot be created.
      if (!S_ISREG(st.st_mode)) {
        int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | NoLinkInSecureMode());
        if (fd < 0) return errno == ENXIO ? kAccessDenied : DosError(errno);
        return Adopt(fd, handle);
      }
    }
    bool secret = (attributes & (kAttrHidden | kAttrSystem)) != 0;
    mode_t mode = secret ? 0600 : 0666;
    if (attributes & kAttrReadOnly) mode &= ~mode_t(0222);
    int flags = O_RDWR | O_CREAT | O_CLOEXEC | (mustBeNew ? O_EXCL | O_NOFOLLOW : O_TRUNC | NoLinkInSecureMode());
    int fd = open(path.c_str(), flags, mode);
    if (fd < 0) return errno == ENOENT ? kPathNotFound : DosError(errno);
    uint16_t r = Adopt(fd, handle);
    if (r == kOk && (attributes & kKeptBits)) KeepBits(path, attributes);
    return r;
  }
};

DosFiles* Installed = nullptr;

}  // namespace

std::string FolderDrive(const std::string& hostFolder) {
  for (size_t i = 0; i < FolderDrives.size(); ++i)
    if (FolderDrives[i] == hostFolder) return std::string(1, char('D' + i)) + ":\\";
  if (FolderDrives.size() >= size_t('Z' - 'D' + 1)) return {};
  FolderDrives.push_back(hostFolder);
  return std::string(1, char('D' + FolderDrives.size() - 1)) + ":\\";
}

void ForgetFolderDrives() { FolderDrives.clear(); }

DosFiles& ProductionDosFiles() {
  static HostDosFiles files;
  return files;
}

DosFiles& Dos() { return Installed ? *Installed : ProductionDosFiles(); }

bool SecureFileName(TextRef name) {
  if (!NameInCurrentFolder(std::string_view(reinterpret_cast<const char*>(name.Data), size_t(name.Len))))
    return false;
  struct stat st;
  return lstat(Dos().HostPath(name).c_str(), &st) != 0 || !S_ISLNK(st.st_mode);
}

void SetDosFiles(DosFiles* files) { Installed = files; }

}  // namespace platform
