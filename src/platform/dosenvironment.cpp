#include "platform/dosenvironment.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>

#include "platform/cp437.h"
#include "platform/dosfiles.h"
#include "platform/hostio.h"
#include "platform/process.h"

extern char** environ;

namespace platform {
namespace {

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
    if (ch < 0x80) return {};
    out += char(ch);
  }
  return out;
}

std::string Canonical(const std::string& path) {
  char buf[PATH_MAX];
  if (realpath(path.c_str(), buf)) return buf;
  return path;
}

// A folder of the search path; Likely: a usual home of programs, kept the
// longest when the path must shrink.
struct Folder {
  std::string Host, Dos;
  bool Likely;
};

// The host's folders that exist, each once, and the reader's own folder
// last, named as drive C: names them.
std::vector<Folder> SearchFolders() {
  std::string_view setting = Setting("READER_DRIVE_C");
  std::string root = Canonical(setting.empty() ? std::string(1, '/') : std::string(setting));
  std::vector<Folder> folders;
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
  return folders;
}

std::string Joined(const std::vector<Folder>& folders) {
  std::string out;
  for (const Folder& f : folders)
    if (!f.Dos.empty()) out += (out.empty() ? "" : ";") + f.Dos;
  return out;
}

// PATH in DOS form, at most 255 characters: a folder C: cannot name gets a
// drive of its own (FolderDrive).  Where all would not fit, long names on C:
// are given drives of their own too, and only then do folders go, from the
// end, the usual homes of programs and the reader's own folder last of all.
std::string DosSearchPath(std::vector<Folder> folders) {
  for (Folder& f : folders)
    if (f.Dos.empty()) f.Dos = FolderDrive(f.Host);
  std::string dosPath = Joined(folders);
  while (dosPath.size() > 255) {
    Folder* longest = nullptr;
    for (Folder& f : folders)
      if (f.Dos.size() > 4 && (!longest || f.Dos.size() > longest->Dos.size())) longest = &f;
    std::string drive = longest ? FolderDrive(longest->Host) : "";
    if (drive.empty()) break;
    longest->Dos = drive;
    dosPath = Joined(folders);
  }
  for (size_t k = folders.size(); dosPath.size() > 255 && k-- > 0;) {
    if (!folders[k].Likely) {
      folders.erase(folders.begin() + long(k));
      dosPath = Joined(folders);
    }
  }
  while (dosPath.size() > 255 && !folders.empty()) {
    folders.erase(folders.begin());
    dosPath = Joined(folders);
  }
  return dosPath;
}

std::string Upper(std::string text) {
  for (char& c : text) c = char(AsciiUpper(uint8_t(c)));
  return text;
}

}  // namespace

ShortString<255> DosEnvironment::Value(TextRef name) {
  Build();
  std::string want = Upper(std::string(name.View()));
  for (const std::string& entry : entries_) {
    size_t eq = entry.find('=');
    if (eq == std::string::npos) continue;
    if (Upper(entry.substr(0, eq)) == want) return ShortString<255>(std::string_view(entry).substr(eq + 1));
  }
  return {};
}

size_t DosEnvironment::Bytes() {
  Build();
  size_t n = 1;
  for (const std::string& e : entries_) n += e.size() + 1;
  return n;
}

void DosEnvironment::Reset() {
  entries_.clear();
  built_ = false;
}

// The host's environment with PATH in DOS form, added where the host has none.
void DosEnvironment::Build() {
  if (built_) return;
  built_ = true;
  ForgetFolderDrives();
  const std::string dosPath = DosSearchPath(SearchFolders());
  bool havePath = false;
  for (char** e = environ; e && *e; ++e) {
    std::string entry(*e);
    if (entry.compare(0, 5, "PATH=") == 0) {
      havePath = true;
      entries_.push_back("PATH=" + dosPath);
    } else {
      entries_.push_back(entry);
    }
  }
  if (!havePath) entries_.push_back("PATH=" + dosPath);
}

}  // namespace platform
