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
#include <set>
#include <string_view>

#include "cli.h"
#include "outputfile/outputfile.h"
#include "text.h"
#include "platform/paths.h"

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
  // fread returns 0 both at the end and on an error; only ferror tells them apart.
  bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

// What a watch keeps from one build to the next.
struct WatchState {
  bool HadGood = false;
  std::multiset<std::string> GoodWarnings;  // of the last good build, without their places
  std::string Source;                       // the text last built
  int StartLine = 0;                        // where the reader opens; 0: as it chooses
};

// A warning's message without its FILE:LINE:COLUMN, which moves with edits.
std::string WithoutPlace(const std::string& warning) {
  size_t at = warning.find(": warning: ");
  return at == std::string::npos ? warning : warning.substr(at + 2);
}

// The first line of the new source that differs from the old one (1-based),
// 0 when they are the same.
int FirstChangedLine(std::string_view before, std::string_view after) {
  int line = 1;
  size_t i = 0;
  while (i < before.size() && i < after.size() && before[i] == after[i])
    if (before[i++] == '\n') ++line;
  return i == before.size() && i == after.size() ? 0 : line;
}

// The issue's line that shows what was written at source line changed: the
// first built from it or after it.  0 (the reader's own start) when the
// change comes before every text line, as a header directive does.
int LineOfChange(const Issue& issue, int changed) {
  if (changed == 0 || issue.Lines.empty() || changed < issue.Lines.front().SourceLine) return 0;
  for (size_t n = 0; n < issue.Lines.size(); ++n)
    if (issue.Lines[n].SourceLine >= changed) return int(n) + 1;
  return int(issue.Lines.size());
}

// Builds the source into the image file; false with the messages printed:
// all of them in the source's order after a good build; after a failed one
// in a watch, the errors first and then only the warnings the last good
// build did not have, so that the faults stay in sight.
bool BuildInto(const ViewOptions& o, const std::string& image, WatchState& state) {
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
  bool werror = ok && o.Werror && !built.Warnings.empty();
  size_t errors = size_t(built.ErrorCount) + (werror ? built.Warnings.size() : 0);
  auto counts = [&] {
    std::string n;
    if (errors && !werror) n = std::to_string(errors) + (errors == 1 ? " error" : " errors");
    if (!n.empty() && !built.Warnings.empty()) n += ", ";
    if (!built.Warnings.empty())
      n += std::to_string(built.Warnings.size()) + (built.Warnings.size() == 1 ? " warning" : " warnings");
    return n;
  };
  if (ok && !werror) {
    for (const std::string& m : built.Messages) PrintMessage(m);
    if (!built.Warnings.empty()) PrintMessage("mkissue: " + counts());
  } else {
    for (const std::string& m : built.Errors) PrintMessage(m);
    // With -Werror the warnings are the faults: all are listed.
    std::multiset<std::string> known = state.HadGood && !werror ? state.GoodWarnings : std::multiset<std::string>();
    size_t hidden = 0;
    for (const std::string& m : built.Warnings) {
      auto it = known.find(WithoutPlace(m));
      if (it == known.end()) {
        PrintMessage(m);
      } else {
        known.erase(it);
        ++hidden;
      }
    }
    std::string line = "mkissue: " + counts() + (werror ? ", treated as errors (-Werror)" : "") + "; nothing shown";
    if (hidden)
      line += " (" + std::to_string(hidden) + (hidden == 1 ? " warning" : " warnings") +
              " of the last good build not listed again)";
    PrintMessage(line);
    return false;
  }
  std::string error;
  if (!WriteOutput(image, built.Image.data(), built.Image.size(), 0600, error)) {
    PrintMessage("mkissue: " + error);
    return false;
  }
  // A save without a change keeps the place the one before chose.
  int changed = state.HadGood ? FirstChangedLine(state.Source, source) : 0;
  if (changed) state.StartLine = LineOfChange(built.Parsed.Result, changed);
  state.HadGood = true;
  state.Source = std::move(source);
  state.GoodWarnings.clear();
  for (const std::string& m : built.Warnings) state.GoodWarnings.insert(WithoutPlace(m));
  return true;
}

pid_t StartReader(const std::string& reader, const std::string& image, int line = 0) {
  pid_t parent = getpid();
  pid_t pid = fork();
  if (pid == 0) {
    signal(SIGINT, SIG_DFL);
    signal(SIGQUIT, SIG_DFL);
    // The reader ends with the view, even one killed outright.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(128 + SIGTERM);
    setenv("READER_ISSUE", image.c_str(), 1);
    if (line > 0) setenv("READER_LINE", std::to_string(line).c_str(), 1);
    execl(reader.c_str(), reader.c_str(), static_cast<char*>(nullptr));
    PrintMessage("mkissue: the reader program: " + reader + ": " + std::strerror(errno) +
                 " (give its place with --reader PATH)");
    std::fflush(stderr);
    _exit(127);
  }
  return pid;
}

// The handler does nothing but set a flag, which the watch loop tests at the top of each round.
volatile sig_atomic_t Interrupted = 0;
void OnInterrupt(int) { Interrupted = 1; }

// SIGTERM or SIGHUP: the view ends as Ctrl+C ends it, the reader with it.
volatile sig_atomic_t Ending = 0;
void OnEnding(int signal) { Ending = signal; }

// A reader ended by a signal gives 128 plus its number, as in a shell: SIGTERM (15) gives 143.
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

// Whether the inotify events waiting on in name the file name.
bool NamedInEvents(int in, const std::string& name) {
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
  return changed;
}

void Ignore(int signal) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigaction(signal, &ignore, nullptr);
}

// Runs the reader on the image, built anew (and the reader started again)
// whenever the source is saved, until the reader is left, Ctrl+C is pressed
// without a reader, or the view is ended. Returns the exit code.
int WatchSource(const ViewOptions& o, const std::string& image, WatchState& state, int in) {
  int code = 1;
  std::string name = platform::BaseName(o.Source);
  // Without a reader, Ctrl+C ends the watch (and the temporary image goes).
  struct sigaction interrupt {};
  interrupt.sa_handler = OnInterrupt;
  pid_t pid = BuildInto(o, image, state) ? StartReader(o.Reader, image) : -1;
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
    if (!NamedInEvents(in, name)) continue;
    if (pid > 0) {
      kill(pid, SIGTERM);
      WaitReader(pid);
      pid = -1;
    }
    if (BuildInto(o, image, state)) {
      Ignore(SIGINT);
      pid = StartReader(o.Reader, image, state.StartLine);
    } else {
      PrintMessage("mkissue: waiting for " + o.Source + " to change (Ctrl+C ends)");
      sigaction(SIGINT, &interrupt, nullptr);
    }
  }
  return code;
}

int ViewOnce(const ViewOptions& o, const std::string& image) {
  WatchState state;
  if (!BuildInto(o, image, state)) return 1;
  pid_t pid = Ending ? -1 : StartReader(o.Reader, image);
  return pid > 0 ? WaitReader(pid) : 1;
}

int ViewWatched(const ViewOptions& o, const std::string& image) {
  // Editors save by writing the file or by renaming a new one over it:
  // the folder is watched for both.
  int code = 1;
  WatchState state;
  int in = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (in < 0 || inotify_add_watch(in, platform::Folder(o.Source).c_str(), IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE) < 0)
    PrintMessage("mkissue: cannot watch " + o.Source + ": " + std::strerror(errno));
  else
    code = WatchSource(o, image, state, in);
  if (in >= 0) close(in);
  return code;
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

  int code = o.Watch ? ViewWatched(o, image) : ViewOnce(o, image);
  unlink(image.c_str());
  sigaction(SIGINT, &oldInt, nullptr);
  sigaction(SIGQUIT, &oldQuit, nullptr);
  sigaction(SIGTERM, &oldTerm, nullptr);
  sigaction(SIGHUP, &oldHup, nullptr);
  return Ending ? 128 + Ending : code;
}

}  // namespace mkissue
