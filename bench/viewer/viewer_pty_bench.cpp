// The real reader in a pseudo-terminal: the bytes it sends for one key, the
// time from its start to its first screen, and its peak resident memory,
// beside less showing the same issue's text in a terminal of the same size.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "document/decoder.h"
#include "document/image.h"
#include "platform/cp437.h"
#include "platform/memory.h"
#include "sample_issue.h"

namespace {

using Clock = std::chrono::steady_clock;

// Pid and Fd belong to one running program: Finish reaps the process and closes the descriptor,
// after which neither may be used.
struct Child {
  pid_t Pid = -1;
  int Fd = -1;
};

// The window size goes in with forkpty, so the program finds its rows and 80 columns on its first
// query. The environment is set after the fork and leaves the parent's unchanged.
Child Spawn(const std::vector<std::string>& argv, int rows, const std::string& issue) {
  winsize ws{};
  ws.ws_row = uint16_t(rows);
  ws.ws_col = 80;
  Child c;
  c.Pid = forkpty(&c.Fd, nullptr, nullptr, &ws);
  if (c.Pid == 0) {
    setenv("TERM", "xterm-256color", 1);
    setenv("READER_ISSUE", issue.c_str(), 1);
    setenv("LESS", "", 1);
    setenv("LANG", "C.UTF-8", 1);
    std::vector<char*> args;
    // The pointers borrow the strings in argv, which must stay alive until execvp; execvp also
    // needs the null entry at the end.
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    // _exit skips the flush of stdio buffers copied by the fork, which could otherwise send the
    // table heading into the pty.
    _exit(127);
  }
  return c;
}

// Reads what arrives until nothing more came for quietMs; the bytes read.
std::string ReadQuiet(int fd, int quietMs, int limitMs = 3000) {
  std::string out;
  auto end = Clock::now() + std::chrono::milliseconds(limitMs);
  char buf[65536];
  while (Clock::now() < end) {
    pollfd p{fd, POLLIN, 0};
    // The quiet time starts again after each read, while limitMs is tested only between polls:
    // with 40 and 3000 the call can last about 3040 ms.
    if (poll(&p, 1, quietMs) <= 0) break;
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, size_t(n));
  }
  return out;
}

// Milliseconds until text has arrived (-1 on time-out).
double WaitForText(int fd, const std::string& text, Clock::time_point start, std::string& seen) {
  // The caller takes start before Spawn, so the result includes the fork and exec. Searching all
  // of seen, not just the latest read, finds text split across two reads.
  char buf[65536];
  auto end = start + std::chrono::seconds(5);
  while (Clock::now() < end) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    seen.append(buf, size_t(n));
    if (seen.find(text) != std::string::npos)
      return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  }
  return -1;
}

// The process must not have been reaped yet, so this comes before Finish. VmHWM is the peak
// resident size in kB; stol skips the blanks after the label and stops at the unit.
long PeakKb(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

// Output is drained after the quit key so that a program blocked on a full pty can go on to exit.
// WNOHANG gives 0 if it is still running, and then SIGTERM ends it.
void Finish(Child& c, const char* quit) {
  if (write(c.Fd, quit, std::strlen(quit)) < 0) kill(c.Pid, SIGTERM);
  ReadQuiet(c.Fd, 100, 2000);
  int status = 0;
  if (waitpid(c.Pid, &status, WNOHANG) == 0) {
    kill(c.Pid, SIGTERM);
    waitpid(c.Pid, &status, 0);
  }
  close(c.Fd);
}

// With undo, even presses send key and odd ones undo, so 20 presses make ten round trips; without
// it the view keeps moving. Waiting for 40 ms of quiet credits each reply to its own key.
double BytesPerKey(Child& c, const char* key, const char* undo, int presses) {
  size_t total = 0;
  for (int i = 0; i < presses; ++i) {
    const char* k = (i % 2 == 0 || undo == nullptr) ? key : undo;
    if (write(c.Fd, k, std::strlen(k)) < 0) return -1;
    total += ReadQuiet(c.Fd, 40).size();
  }
  return double(total) / presses;
}

// The text in UTF-8, as a terminal user's files are.
std::string Utf8(const platform::String255& line) {
  std::string out;
  for (int i = 0; i < line.Len(); ++i) platform::AppendUtf8(out, platform::kCp437ToUnicode[line[i]]);
  return out;
}

// Both files come from one SampleIssue, so the two programs show the same 1600 lines. That leaves
// room for 20 Downs and 20 pages of 50 lines, 1020 in all, before the end.
void WriteFiles(const std::string& image, const std::string& text) {
  viewertest::TestIssue issue = viewerbench::SampleIssue(1600);
  std::vector<uint8_t> bytes(document::kImageSize);
  issue.WriteTo(bytes.data());
  std::ofstream(image, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                               std::streamsize(bytes.size()));
  // The decoded text, as the viewer shows it: the margin, then the line.
  platform::InitMemoryImage();
  issue.Install();
  document::InitDecoder();
  std::ofstream out(text, std::ios::binary);
  const std::string margin(issue.LeftMargin, ' ');
  for (uint16_t n = 1; n <= issue.Lines.size(); ++n) {
    platform::String255 line = document::LineText(n, false);
    // PictureLine is read after LineText has decoded this line; picture lines go out without the
    // margin.
    out << (document::Decoder->PictureLine ? "" : margin) << Utf8(line) << '\n';
  }
}

}  // namespace

int main() {
  const std::string dir = "/tmp/viewer_pty_bench." + std::to_string(getpid());
  mkdir(dir.c_str(), 0700);
  const std::string image = dir + "/issue.img", text = dir + "/issue.txt";
  WriteFiles(image, text);
  const std::string reader = std::string(MAG_BIN_DIR) + "/reader";

  std::printf("%-8s %5s %12s %10s %10s %10s %10s\n", "program", "rows", "first ms", "peak KB",
              "Down B", "PgDn B", "Right B");
  for (int rows : {25, 50}) {
    {
      auto start = Clock::now();
      Child c = Spawn({reader}, rows, image);
      std::string seen;
      double first = WaitForText(c.Fd, "<Q>uit", start, seen);
      // The rest of the first screen is drained here, or it would count towards the first Down.
      ReadQuiet(c.Fd, 100);
      double down = BytesPerKey(c, "\x1b[B", nullptr, 20);
      double pgdn = BytesPerKey(c, "\x1b[6~", nullptr, 20);
      double right = BytesPerKey(c, "\x1b[C", "\x1b[D", 20);
      long peak = PeakKb(c.Pid);
      Finish(c, "q");
      std::printf("%-8s %5d %12.1f %10ld %10.0f %10.0f %10.0f\n", "reader", rows, first, peak, down,
                  pgdn, right);
    }
    {
      auto start = Clock::now();
      Child c = Spawn({"less", "-S", text}, rows, image);
      std::string seen;
      double first = WaitForText(c.Fd, "Heading 2", start, seen);
      ReadQuiet(c.Fd, 100);
      double down = BytesPerKey(c, "\x1b[B", nullptr, 20);
      double pgdn = BytesPerKey(c, "\x1b[6~", nullptr, 20);
      double right = BytesPerKey(c, "\x1b[C", "\x1b[D", 20);
      long peak = PeakKb(c.Pid);
      Finish(c, "q");
      std::printf("%-8s %5d %12.1f %10ld %10.0f %10.0f %10.0f\n", "less -S", rows, first, peak, down,
                  pgdn, right);
    }
  }
  // The files go first because rmdir removes only an empty directory.
  std::remove(image.c_str());
  std::remove(text.c_str());
  rmdir(dir.c_str());
}
