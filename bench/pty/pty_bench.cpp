// The real reader in a pseudo-terminal beside its peers, every figure measured
// in the same run, in turns (reader, peer, reader, peer ...), as medians with
// their spread:
//
//   first screen   reader vs less on the same issue's decoded text, and vs
//                  the floor (one coloured screen in one write); the
//                  terminal's size is set before the start; both end points
//                  are the last row of the screen arriving in the pty
//   peak memory    VmHWM of both at their first screen
//   idle           CPU and system calls over some seconds of waiting
//                  (strace -c attached to the waiting program)
//   T, W           sending the largest issue to a file, Enter to the status
//                  line coming back, vs cp of the file it wrote
//   keys           bytes the terminal receives for Down, PgDn and End, keys
//                  sent as the terminal sends them in the keypad mode the
//                  program set (ESC O B after "ESC [ ? 1 h")
//   mkissue        build of the shipped issue, vs an older build of the tool
//                  given in MAG_MKISSUE_BEFORE (the images must be equal)
//
// Options: --runs N (31), --idle SECONDS (10), --only NAME (first, idle,
// tw, keys, mkissue).
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "document/decoder.h"
#include "document/image.h"
#include "platform/cp437.h"
#include "platform/memory.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Stats {
  double Median = 0, Min = 0, Max = 0;
};

Stats Summarise(std::vector<double> v) {
  Stats s;
  if (v.empty()) return s;
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  s.Median = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
  s.Min = v.front();
  s.Max = v.back();
  return s;
}

// The median of the run-by-run ratios a[i] / b[i]: runs taken in turns see
// the same state of a shared machine, so this holds when its speed drifts.
double PairRatio(const std::vector<double>& a, const std::vector<double>& b) {
  std::vector<double> r;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i)
    if (b[i] > 0) r.push_back(a[i] / b[i]);
  return Summarise(r).Median;
}

// One row of the table: a figure, ours, the peer's, their ratio.
void Row(const std::string& figure, const std::string& ours, const std::string& peer, const std::string& peerName,
         double ratio, const std::string& goal) {
  std::printf("%-34s %-26s %-26s %-8s %7.2f  %s\n", figure.c_str(), ours.c_str(), peer.c_str(), peerName.c_str(),
              ratio, goal.c_str());
}

std::string Fmt(const Stats& s, const char* unit, int digits = 2) {
  char b[96];
  std::snprintf(b, sizeof b, "%.*f %s [%.*f-%.*f]", digits, s.Median, unit, digits, s.Min, digits, s.Max);
  return b;
}

// ---- programs in a pseudo-terminal ----

struct Child {
  pid_t Pid = -1;
  int Fd = -1;
  std::string Seen;  // everything the program wrote
};

Child Spawn(const std::vector<std::string>& argv, int rows, const std::vector<std::string>& env) {
  winsize ws{};
  ws.ws_row = uint16_t(rows);
  ws.ws_col = 80;
  Child c;
  c.Pid = forkpty(&c.Fd, nullptr, nullptr, &ws);
  if (c.Pid == 0) {
    setenv("TERM", "xterm-256color", 1);
    setenv("LANG", "C.UTF-8", 1);
    unsetenv("READER_ISSUE");
    unsetenv("LESS");
    unsetenv("LESSOPEN");
    for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  return c;
}

// Reads until text has arrived after `from` in the stream; false on time-out.
bool ReadUntil(Child& c, const std::string& text, size_t from, int limitMs = 5000) {
  char buf[65536];
  auto end = Clock::now() + std::chrono::milliseconds(limitMs);
  for (;;) {
    if (c.Seen.find(text, from) != std::string::npos) return true;
    int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count());
    if (left <= 0) return false;
    pollfd p{c.Fd, POLLIN, 0};
    if (poll(&p, 1, left) <= 0) continue;
    ssize_t n = read(c.Fd, buf, sizeof buf);
    if (n <= 0) return false;
    c.Seen.append(buf, size_t(n));
  }
}

// Reads what arrives until nothing more came for quietMs; the bytes read.
size_t ReadQuiet(Child& c, int quietMs, int limitMs = 3000) {
  size_t before = c.Seen.size();
  char buf[65536];
  auto end = Clock::now() + std::chrono::milliseconds(limitMs);
  while (Clock::now() < end) {
    pollfd p{c.Fd, POLLIN, 0};
    if (poll(&p, 1, quietMs) <= 0) break;
    ssize_t n = read(c.Fd, buf, sizeof buf);
    if (n <= 0) break;
    c.Seen.append(buf, size_t(n));
  }
  return c.Seen.size() - before;
}

void Send(Child& c, const std::string& keys) {
  if (write(c.Fd, keys.data(), keys.size()) != ssize_t(keys.size())) std::perror("write to the pty");
}

void Finish(Child& c) {
  kill(c.Pid, SIGTERM);
  ReadQuiet(c, 20, 500);
  int status = 0;
  if (waitpid(c.Pid, &status, WNOHANG) == 0) {
    kill(c.Pid, SIGKILL);
    waitpid(c.Pid, &status, 0);
  }
  close(c.Fd);
}

long StatusKb(pid_t pid, const char* field) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(f, line);)
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::strlen(field)));
  return -1;
}

// User plus system CPU time of a process, in milliseconds.
double CpuMs(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string all((std::istreambuf_iterator<char>(f)), {});
  size_t close = all.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream rest(all.substr(close + 2));
  std::string field;
  unsigned long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) utime = std::stoul(field);
    if (i == 15) stime = std::stoul(field);
  }
  return double(utime + stime) * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

// Runs a program to its end (no shell); wall milliseconds, -1 if it failed.
double TimeProcess(const std::vector<std::string>& argv, const char* out = "/dev/null") {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, out, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);  // the issue's own warnings
  auto start = Clock::now();
  pid_t pid;
  if (posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  double ms = Ms(Clock::now() - start);
  posix_spawn_file_actions_destroy(&fa);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1;
}

// ---- the content: an image and its decoded text ----

std::string Utf8(const platform::String255& line) {
  std::string out;
  for (int i = 0; i < line.Len(); ++i) platform::AppendUtf8(out, platform::kCp437ToUnicode[line[i]]);
  return out;
}

// The decoded text of an image, as the viewer shows it: margin, then line.
bool WriteText(const std::string& image, const std::string& text) {
  std::ifstream in(image, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
  if (bytes.size() != document::kImageSize) return false;
  platform::InitMemoryImage();
  std::memcpy(document::ImageBytes(), bytes.data(), bytes.size());
  document::InitDecoder();
  std::ofstream out(text, std::ios::binary);
  const std::string margin(document::Header().LeftMargin, ' ');
  for (uint16_t n = 1; n <= document::Header().LineCount(); ++n) {
    platform::String255 line = document::LineText(n, false);
    out << (document::Decoder->PictureLine ? "" : margin) << Utf8(line) << '\n';
  }
  return bool(out);
}

struct Setup {
  std::string Dir, Reader, Floor;
  std::string BuiltinText, MaxImage, MaxText;
  int Runs = 31;
  int IdleSeconds = 10;
};

// The last row of each program's first screen: the reader's menu frame or
// status line, less's first prompt (the file's name), the floor's last row.
const char* kReaderLastRow[] = {"Q to quit", "<Q>uit"};

struct Program {
  std::string Name;
  std::vector<std::string> Argv;
  std::vector<std::string> Env;
  std::vector<std::string> LastRow;
};

// Starts the program and reads to its first screen's last row; the
// milliseconds from just before the start, or -1.
double FirstScreen(const Program& p, int rows, Child& c) {
  auto start = Clock::now();
  c = Spawn(p.Argv, rows, p.Env);
  char buf[65536];
  auto end = start + std::chrono::seconds(5);
  while (Clock::now() < end) {
    for (const std::string& m : p.LastRow)
      if (c.Seen.find(m) != std::string::npos) return Ms(Clock::now() - start);
    pollfd pf{c.Fd, POLLIN, 0};
    if (poll(&pf, 1, 50) <= 0) continue;
    ssize_t n = read(c.Fd, buf, sizeof buf);
    if (n <= 0) break;
    c.Seen.append(buf, size_t(n));
    for (const std::string& m : p.LastRow)
      if (c.Seen.find(m) != std::string::npos) return Ms(Clock::now() - start);
  }
  return -1;
}

// ---- the figures ----

void FirstScreens(const Setup& s) {
  std::printf("\n== first screen (ms from the start to the last row in the pty; %d runs in turns)\n", s.Runs);
  struct Case {
    const char* Name;
    std::string Image, Text;
  } cases[] = {{"built-in issue", "", s.BuiltinText}, {"largest image", s.MaxImage, s.MaxText}};
  for (const Case& k : cases) {
    for (int rows : {25, 50}) {
      Program reader{"reader", {s.Reader}, {}, {kReaderLastRow[0], kReaderLastRow[1]}};
      if (!k.Image.empty()) reader.Env.push_back("READER_ISSUE=" + k.Image);
      std::string base = k.Text.substr(k.Text.rfind('/') + 1);
      Program less{"less", {"less", "-S", k.Text}, {}, {base}};
      Program floor{"floor", {s.Floor}, {}, {"FLOOR-LAST-ROW"}};
      std::vector<double> tr, tl, tf, kr, kl;
      for (int i = 0; i < s.Runs; ++i) {
        for (Program* p : {&reader, &less, &floor}) {
          Child c;
          double ms = FirstScreen(*p, rows, c);
          long kb = StatusKb(c.Pid, "VmHWM:");
          Finish(c);
          if (ms < 0) {
            std::printf("%s: no first screen\n", p->Name.c_str());
            continue;
          }
          (p == &reader ? tr : p == &less ? tl : tf).push_back(ms);
          if (p == &reader) kr.push_back(double(kb));
          if (p == &less) kl.push_back(double(kb));
        }
      }
      Stats r = Summarise(tr), l = Summarise(tl), f = Summarise(tf);
      std::string what = std::string(k.Name) + ", 80 x " + std::to_string(rows);
      Row("first screen, " + what, Fmt(r, "ms"), Fmt(l, "ms"), "less", PairRatio(tr, tl), "goal <= 0.80");
      Row("  the same against the floor", Fmt(r, "ms"), Fmt(f, "ms"), "floor", PairRatio(tr, tf), "goal <= 1.50");
      if (rows == 25) {
        Stats mr = Summarise(kr), ml = Summarise(kl);
        Row("peak resident, " + what, Fmt(mr, "KB", 0), Fmt(ml, "KB", 0), "less", mr.Median / ml.Median,
            "goal <= 0.80");
      }
    }
  }
}

// strace -c attached to a waiting program for some seconds: the calls and
// the CPU time it used.
struct Idle {
  long Calls = -1;
  double CpuMs = -1;
  std::string Summary;
};

Idle MeasureIdle(pid_t pid, int seconds, const std::string& dir) {
  Idle r;
  std::string out = dir + "/strace.txt";
  std::remove(out.c_str());
  double cpu0 = CpuMs(pid);
  pid_t tracer = fork();
  if (tracer == 0) {
    int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, 2);
    execlp("strace", "strace", "-c", "-f", "-o", out.c_str(), "-p", std::to_string(pid).c_str(), nullptr);
    _exit(127);
  }
  sleep(unsigned(seconds));
  kill(tracer, SIGINT);
  int status = 0;
  waitpid(tracer, &status, 0);
  r.CpuMs = CpuMs(pid) - cpu0;
  std::ifstream f(out);
  std::vector<std::string> calls;
  for (std::string line; std::getline(f, line);) {
    std::istringstream in(line);
    std::vector<std::string> w;
    for (std::string x; in >> x;) w.push_back(x);
    // "% time, seconds, usecs/call, calls[, errors], syscall"
    if (w.size() >= 5 && w.back() == "total") r.Calls = std::stol(w[3]);
    else if (w.size() >= 5 && std::isdigit(static_cast<unsigned char>(w[0][0])) && w[0].find('.') != std::string::npos)
      calls.push_back(w[3] + " " + w.back());
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 127) r.Summary = "(strace is missing)";
  if (r.Calls < 0 && r.Summary.empty()) r.Calls = 0;
  for (const std::string& c : calls) r.Summary += (r.Summary.empty() ? "" : ", ") + c;
  return r;
}

void IdleFigures(const Setup& s) {
  std::printf("\n== waiting for a key (%d s after the first screen, strace -c attached)\n", s.IdleSeconds);
  Program reader{"reader", {s.Reader}, {}, {kReaderLastRow[0], kReaderLastRow[1]}};
  std::string base = s.BuiltinText.substr(s.BuiltinText.rfind('/') + 1);
  Program less{"less", {"less", "-S", s.BuiltinText}, {}, {base}};
  Idle got[2];
  int k = 0;
  for (Program* p : {&reader, &less}) {
    Child c;
    if (FirstScreen(*p, 25, c) < 0) std::printf("%s: no first screen\n", p->Name.c_str());
    ReadQuiet(c, 100);
    got[k++] = MeasureIdle(c.Pid, s.IdleSeconds, s.Dir);
    Finish(c);
  }
  char a[96], b[96];
  std::snprintf(a, sizeof a, "%.0f ms CPU, %ld calls", got[0].CpuMs, got[0].Calls);
  std::snprintf(b, sizeof b, "%.0f ms CPU, %ld calls", got[1].CpuMs, got[1].Calls);
  Row("idle " + std::to_string(s.IdleSeconds) + " s", a, b, "less",
      got[1].Calls > 0 ? double(got[0].Calls) / double(got[1].Calls) : got[0].Calls == 0 ? 0 : -1,
      "goal: 0 calls, 0 CPU");
  if (!got[0].Summary.empty()) std::printf("  reader's calls: %s\n", got[0].Summary.c_str());
  if (!got[1].Summary.empty()) std::printf("  less's calls: %s\n", got[1].Summary.c_str());
}

void SendToFile(const Setup& s) {
  std::printf("\n== T, W of the largest image, 80 x 25 (ms from Enter to the status line; %d runs in turns)\n",
              s.Runs);
  Program reader{"reader", {s.Reader}, {"READER_ISSUE=" + s.MaxImage}, {kReaderLastRow[0], kReaderLastRow[1]}};
  Child c;
  if (FirstScreen(reader, 25, c) < 0) {
    std::printf("reader: no first screen\n");
    return;
  }
  ReadQuiet(c, 100);
  Send(c, "\x1b");  // out of the contents menu, onto the text
  ReadQuiet(c, 100);
  std::vector<double> tr, tc;
  const std::string copy = s.Dir + "/copy.txt";
  long fileBytes = 0;
  for (int i = 0; i < s.Runs; ++i) {
    std::string name = s.Dir + "/out" + std::to_string(i) + ".txt";
    size_t asked = c.Seen.size();
    Send(c, "T");
    if (!ReadUntil(c, "<W>hole", asked)) break;
    ReadQuiet(c, 20);
    asked = c.Seen.size();
    Send(c, "W");
    if (!ReadUntil(c, "Filename", asked)) break;
    ReadQuiet(c, 20);
    Send(c, name);
    ReadQuiet(c, 20);
    size_t from = c.Seen.size();
    auto start = Clock::now();
    Send(c, "\r");
    // The status line's start comes back over the banner (the rest of the
    // row may be unchanged, and not sent again).
    if (!ReadUntil(c, "sending text to", from) || !ReadUntil(c, " L:", c.Seen.find("sending text to", from))) {
      std::printf("reader: the status line did not come back\n");
      break;
    }
    tr.push_back(Ms(Clock::now() - start));
    ReadQuiet(c, 20);
    struct stat st {};
    stat(name.c_str(), &st);
    fileBytes = long(st.st_size);
    double cp = TimeProcess({"cp", name, copy});
    if (cp >= 0) tc.push_back(cp);
    std::remove(name.c_str());
    std::remove(copy.c_str());
  }
  Finish(c);
  Stats r = Summarise(tr), p = Summarise(tc);
  Row("T, W to a file (" + std::to_string(fileBytes / 1024) + " KB)", Fmt(r, "ms"), Fmt(p, "ms"), "cp",
      PairRatio(tr, tc), "goal <= 2.00");
}

void KeyBytes(const Setup& s) {
  std::printf("\n== bytes to the terminal per key, built-in issue at 80 x 25 (%d runs each)\n", s.Runs);
  std::string base = s.BuiltinText.substr(s.BuiltinText.rfind('/') + 1);
  Program reader{"reader", {s.Reader}, {}, {kReaderLastRow[0], kReaderLastRow[1]}};
  Program less{"less", {"less", "-S", s.BuiltinText}, {}, {base}};
  struct Key {
    const char* Name;
    const char* Normal;
    const char* Application;
    const char* Undo;  // brings the view back, not counted
  } keys[] = {{"Down", "\x1b[B", "\x1bOB", nullptr},
              {"PgDn", "\x1b[6~", "\x1b[6~", nullptr},
              {"End", "\x1b[F", "\x1bOF", "\x1b[H"}};
  std::vector<double> bytes[2][3];
  bool appMode[2] = {false, false};
  for (int side = 0; side < 2; ++side) {
    Program& p = side == 0 ? reader : less;
    Child c;
    if (FirstScreen(p, 25, c) < 0) {
      std::printf("%s: no first screen\n", p.Name.c_str());
      continue;
    }
    ReadQuiet(c, 150);
    if (side == 0) {
      Send(c, "\x1b");  // the text, not the contents menu
      ReadQuiet(c, 150);
    }
    // The keypad mode the program set: application cursor keys after
    // "ESC [ ? 1 h" unless "ESC [ ? 1 l" came later.
    size_t on = c.Seen.rfind("\x1b[?1h"), off = c.Seen.rfind("\x1b[?1l");
    appMode[side] = on != std::string::npos && (off == std::string::npos || off < on);
    for (int k = 0; k < 3; ++k) {
      const Key& key = keys[k];
      std::string press = appMode[side] ? key.Application : key.Normal;
      std::string undo = key.Undo ? key.Undo : "";
      if (key.Undo && appMode[side]) undo = "\x1bOH";
      for (int i = 0; i < s.Runs; ++i) {
        Send(c, press);
        bytes[side][k].push_back(double(ReadQuiet(c, 40)));
        if (!undo.empty()) {
          Send(c, undo);
          ReadQuiet(c, 40);
        }
      }
      if (k == 0) {  // back to the top for PgDn
        Send(c, appMode[side] ? "\x1bOH" : "\x1b[H");
        ReadQuiet(c, 60);
      }
      if (k == 1) {
        Send(c, appMode[side] ? "\x1bOH" : "\x1b[H");
        ReadQuiet(c, 60);
      }
    }
    Finish(c);
  }
  std::printf("keypad mode: reader %s, less %s\n", appMode[0] ? "application" : "normal",
              appMode[1] ? "application" : "normal");
  const char* goals[] = {"goal <= 110 B", "goal <= 1.00", "goal <= 1.00"};
  for (int k = 0; k < 3; ++k) {
    Stats r = Summarise(bytes[0][k]), l = Summarise(bytes[1][k]);
    Row(std::string("bytes for ") + keys[k].Name, Fmt(r, "B", 0), Fmt(l, "B", 0), "less", r.Median / l.Median,
        goals[k]);
  }
}

bool SameFile(const std::string& a, const std::string& b) {
  std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
  std::string p((std::istreambuf_iterator<char>(x)), {}), q((std::istreambuf_iterator<char>(y)), {});
  return !p.empty() && p == q;
}

void MkissueBuild(const Setup& s) {
  const char* before = std::getenv("MAG_MKISSUE_BEFORE");
  std::printf("\n== mkissue build of the shipped issue (%d runs in turns)\n", s.Runs);
  if (before == nullptr || access(before, X_OK) != 0) {
    std::printf("no older mkissue to compare with (MAG_MKISSUE_BEFORE)\n");
    return;
  }
  const std::string now = std::string(MAG_BIN_DIR) + "/mkissue";
  const std::string a = s.Dir + "/now.img", b = s.Dir + "/before.img";
  std::vector<double> tn, tb;
  for (int i = 0; i < s.Runs; ++i) {
    double x = TimeProcess({now, "build", MAG_ISSUE_SOURCE, "-o", a});
    double y = TimeProcess({before, "build", MAG_ISSUE_SOURCE, "-o", b});
    if (x >= 0) tn.push_back(x);
    if (y >= 0) tb.push_back(y);
  }
  Stats n = Summarise(tn), o = Summarise(tb);
  Row("mkissue build", Fmt(n, "ms", 1), Fmt(o, "ms", 1), "before", PairRatio(tn, tb), "goal <= 0.50");
  std::printf("images %s\n", SameFile(a, b) ? "byte for byte the same" : "DIFFER");
}

}  // namespace

int main(int argc, char** argv) {
  signal(SIGPIPE, SIG_IGN);
  Setup s;
  std::string only;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string o = argv[i];
    if (o == "--runs") s.Runs = std::max(1, std::atoi(argv[i + 1]));
    else if (o == "--idle") s.IdleSeconds = std::max(1, std::atoi(argv[i + 1]));
    else if (o == "--only") only = argv[i + 1];
  }
  char dir[] = "/tmp/pty_bench.XXXXXX";
  if (mkdtemp(dir) == nullptr) return 1;
  s.Dir = dir;
  s.Reader = std::string(MAG_BIN_DIR) + "/reader";
  s.Floor = std::string(MAG_BIN_DIR) + "/screen_floor";
  s.BuiltinText = s.Dir + "/builtin.txt";
  s.MaxImage = MAG_MAX_IMAGE;
  s.MaxText = s.Dir + "/largest.txt";
  if (!WriteText(MAG_ISSUE_IMAGE, s.BuiltinText) || !WriteText(s.MaxImage, s.MaxText)) {
    std::fprintf(stderr, "cannot decode the images\n");
    return 1;
  }
  std::printf("%-34s %-26s %-26s %-8s %7s  %s\n", "figure", "reader: median [min-max]", "peer: median [min-max]",
              "peer", "ratio", "");
  std::printf("(times: the ratio is the median of the run-by-run ratios, each pair taken in turn)\n");
  auto want = [&](const char* name) { return only.empty() || only == name; };
  if (want("first")) FirstScreens(s);
  if (want("idle")) IdleFigures(s);
  if (want("tw")) SendToFile(s);
  if (want("keys")) KeyBytes(s);
  if (want("mkissue")) MkissueBuild(s);
  std::string rm = "rm -rf '" + s.Dir + "'";
  return std::system(rm.c_str()) == 0 ? 0 : 1;
}
