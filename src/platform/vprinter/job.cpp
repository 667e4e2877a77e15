#include "platform/vprinter/job.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

#include "platform/hostio.h"
#include "platform/paths.h"
#include "platform/process.h"

extern char** environ;

namespace platform::vprinter {
namespace {

bool IsProgram(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// The renderer: the one that came with the reader, else the one on PATH.
std::string Renderer() {
  std::string own(ProgramFolder());
  if (!own.empty() && own[0] == '/') {
    std::string beside = (own == "/" ? "" : own) + "/prn2pdf";
    if (IsProgram(beside)) return beside;
  }
  return FindProgram("prn2pdf");
}

// Runs the renderer on the print and waits for it; its exit code, or -1
// when it could not start or did not end normally.
int Render(const std::string& renderer, const std::string& path, const std::string& bytes,
           const std::string& title) {
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[0], 0);
  // The terminal is the reader's: the renderer neither writes on it nor
  // gets the keyboard's signals, and it inherits no other descriptor.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
  // The length first: a print whose writer is stopped half-way is seen as
  // cut short, never taken for a whole one.
  std::string program = renderer, keep = "--keep", length = "--bytes", count = std::to_string(bytes.size()),
              from = "-", to = "-o", out = path, titled = "--title", name = title;
  std::vector<char*> argv = {program.data(), keep.data(), length.data(), count.data(),
                             from.data(),    to.data(),   out.data()};
  if (!name.empty()) {
    argv.push_back(titled.data());
    argv.push_back(name.data());
  }
  argv.push_back(nullptr);
  pid_t pid;
  int err = posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  close(pipeFds[0]);
  if (err != 0) {
    close(pipeFds[1]);
    return -1;
  }
  // A renderer that stops reading early ends the write, never the reader.
  for (size_t done = 0; done < bytes.size();) {
    ssize_t n = WriteQuietly(pipeFds[1], bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += size_t(n);
  }
  close(pipeFds[1]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

bool Prn2PdfPrinter::Ready(const std::string& path) {
  std::string dir = platform::Folder(path);
  struct stat st;
  return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
         access(dir.c_str(), W_OK | X_OK) == 0 && !Renderer().empty();
}

bool Prn2PdfPrinter::EndPrint(const std::string& bytes, const std::string& path, const std::string& title) {
  std::string renderer = Renderer();
  return !renderer.empty() && Render(renderer, path, bytes, title) == 0;
}

}  // namespace platform::vprinter
