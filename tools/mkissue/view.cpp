#include "view.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cli.h"
#include "outputfile/outputfile.h"
#include "text.h"

namespace mkissue {

using outputfile::WriteOutput;
namespace {

bool ReadText(const std::string& path, std::string& data) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  data.clear();
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.append(buf, n);
  bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

// Builds the source into the image file; false with the messages printed.
bool BuildInto(const ViewOptions& o, const std::string& image) {
  std::string source;
  if (!ReadText(o.Source, source)) {
    PrintMessage("mkissue: " + o.Source + ": " + std::strerror(errno));
    return false;
  }
  CompileOptions options;
  options.Strict = o.Strict;
  options.ProgramFolders = o.ProgramFolders;
  Compiled built;
  bool ok = Compile(o.Source, source, options, built);
  for (const std::string& m : built.Errors) PrintMessage(m);
  for (const std::string& m : built.Warnings) PrintMessage(m);
  if (ok && o.Werror && !built.Warnings.empty()) {
    PrintMessage("mkissue: warnings treated as errors (-Werror)");
    ok = false;
  }
  if (!ok) return false;
  std::string error;
  if (!WriteOutput(image, built.Image.data(), built.Image.size(), 0600, error)) {
    PrintMessage("mkissue: " + error);
    return false;
  }
  return true;
}

pid_t StartReader(const std::string& reader, const std::string& image) {
  pid_t parent = getpid();
  pid_t pid = fork();
  if (pid == 0) {
    signal(SIGINT, SIG_DFL);
    signal(SIGQUIT, SIG_DFL);
    // The reader ends with the view, even one killed outright.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(128 + SIGTERM);
    setenv("READER_ISSUE", image.c_str(), 1);
    execl(reader.c_str(), reader.c_str(), static_cast<char*>(nullptr));
    PrintMessage("mkissue: the reader program: " + reader + ": " + std::strerror(errno) +
                 " (give its place with --reader PATH)");
    std::fflush(stderr);
    _exit(127);
  }
  return pid;
}

volatile sig_atomic_t Interrupted = 0;
void OnInterrupt(int) { Interrupted = 1; }

// SIGTERM or SIGHUP: the view ends as Ctrl+C ends it, the reader with it.
volatile sig_atomic_t Ending = 0;
void OnEnding(int signal) { Ending = signal; }

int ExitCode(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

// Waits for the reader; an ending signal, before or meanwhile, is passed on
// to it.  The wait looks at the signal every 20 ms: one that came just
// before a blocking wait would not end that wait.
int WaitReader(pid_t pid) {
  bool told = false;
  for (;;) {
    if (Ending && !told) {
      kill(pid, Ending);
      told = true;
    }
    int status = 0;
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) return ExitCode(status);
    if (done < 0 && errno != EINTR) return 1;
    poll(nullptr, 0, 20);
  }
}

std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

int ViewSource(const ViewOptions& o) {
  if (access(o.Reader.c_str(), X_OK) != 0) {
    PrintMessage("mkissue: the reader program: " + o.Reader + ": " + std::strerror(errno) +
                 " (give its place with --reader PATH)");
    return 1;
  }
  const char* tmp = std::getenv("TMPDIR");
  std::string image = std::string(tmp && *tmp ? tmp : "/tmp") + "/mkissue-view-XXXXXX";
  int fd = mkstemp(image.data());
  if (fd < 0) {
    PrintMessage("mkissue: " + image + ": " + std::strerror(errno));
    return 1;
  }
  close(fd);
  // Ctrl+C belongs to the reader while it runs, as under a shell.
  struct sigaction ignore {}, oldInt {}, oldQuit {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGINT, &ignore, &oldInt);
  sigaction(SIGQUIT, &ignore, &oldQuit);
  // Without SA_RESTART, so that a wait or poll returns to look at it.
  struct sigaction ending {}, oldTerm {}, oldHup {};
  ending.sa_handler = OnEnding;
  sigaction(SIGTERM, &ending, &oldTerm);
  sigaction(SIGHUP, &ending, &oldHup);

  int code = 1;
  if (!o.Watch) {
    if (BuildInto(o, image)) {
      pid_t pid = Ending ? -1 : StartReader(o.Reader, image);
      code = pid > 0 ? WaitReader(pid) : 1;
    }
  } else {
    // Editors save by writing the file or by renaming a new one over it:
    // the folder is watched for both.
    int in = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    std::string name = BaseName(o.Source);
    if (in < 0 || inotify_add_watch(in, FolderOf(o.Source).c_str(), IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE) < 0) {
      PrintMessage("mkissue: cannot watch " + o.Source + ": " + std::strerror(errno));
    } else {
      // Without a reader, Ctrl+C ends the watch (and the temporary image goes).
      struct sigaction interrupt {};
      interrupt.sa_handler = OnInterrupt;
      pid_t pid = BuildInto(o, image) ? StartReader(o.Reader, image) : -1;
      if (pid < 0) {
        PrintMessage("mkissue: waiting for " + o.Source + " to change (Ctrl+C ends)");
        sigaction(SIGINT, &interrupt, nullptr);
      }
      for (;;) {
        if (Ending) {
          if (pid > 0) WaitReader(pid);
          break;
        }
        if (Interrupted) {
          code = 130;
          break;
        }
        if (pid > 0) {
          int status;
          pid_t done = waitpid(pid, &status, WNOHANG);
          if (done == pid) {  // the reader was left: so is the view
            code = ExitCode(status);
            break;
          }
        }
        pollfd p{in, POLLIN, 0};
        if (poll(&p, 1, 200) <= 0) continue;
        alignas(inotify_event) char buf[4096];
        bool changed = false;
        ssize_t n;
        while ((n = read(in, buf, sizeof buf)) > 0) {
          for (char* e = buf; e < buf + n;) {
            auto* ev = reinterpret_cast<inotify_event*>(e);
            if (ev->len && name == ev->name) changed = true;
            e += sizeof(inotify_event) + ev->len;
          }
        }
        if (!changed) continue;
        if (pid > 0) {
          kill(pid, SIGTERM);
          WaitReader(pid);
          pid = -1;
        }
        if (BuildInto(o, image)) {
          sigaction(SIGINT, &ignore, nullptr);
          pid = StartReader(o.Reader, image);
        } else {
          PrintMessage("mkissue: waiting for " + o.Source + " to change (Ctrl+C ends)");
          sigaction(SIGINT, &interrupt, nullptr);
        }
      }
    }
    if (in >= 0) close(in);
  }
  unlink(image.c_str());
  sigaction(SIGINT, &oldInt, nullptr);
  sigaction(SIGQUIT, &oldQuit, nullptr);
  sigaction(SIGTERM, &oldTerm, nullptr);
  sigaction(SIGHUP, &oldHup, nullptr);
  return Ending ? 128 + Ending : code;
}

}  // namespace mkissue
