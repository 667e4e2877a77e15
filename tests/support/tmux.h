// Drives a real program in a real terminal: a private tmux server per
// session, keys typed with send-keys, the screen read back with capture-pane.
#pragma once

#include <sys/wait.h>

#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

inline std::string ShellQuote(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  return out + "'";
}

// The command's standard output; its exit code in *code when asked for (-1
// when it did not start or did not exit).
inline std::string RunCapture(const std::string& command, int* code = nullptr) {
  std::string out;
  if (code) *code = -1;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int status = pclose(p);
  if (code && status != -1 && WIFEXITED(status)) *code = WEXITSTATUS(status);
  return out;
}

inline std::string BinPath(const std::string& name) { return std::string(MAG_BIN_DIR) + "/" + name; }

class TmuxSession {
 public:
  // Starts command (run by sh in workDir, with extra "NAME=value" settings)
  // in a terminal of cols x rows.
  TmuxSession(const std::string& command, int cols, int rows,
              const std::vector<std::string>& env = {}, const std::string& workDir = "") {
    static std::atomic<int> counter{0};
    socket_ = "magtest" + std::to_string(getpid()) + "_" + std::to_string(counter++);
    char tmpl[] = "/tmp/magtmuxXXXXXX";
    dir_ = mkdtemp(tmpl) ? tmpl : "/tmp";
    std::string term =
        std::system("infocmp tmux-256color >/dev/null 2>&1") == 0 ? "tmux-256color" : "screen-256color";
    std::string envs;
    for (const auto& e : env) envs += "export " + ShellQuote(e) + "; ";
    std::string cd = workDir.empty() ? "" : "cd " + ShellQuote(workDir) + " && ";
    std::string script = envs + cd + command + "; printf '\\033]2;exit %d\\033\\\\' $?; /bin/sleep 600";
    Tmux("-f /dev/null new-session -d -x " + std::to_string(cols) + " -y " + std::to_string(rows) +
         " " + ShellQuote("sh -c " + ShellQuote(script)));
    Tmux("set-option -g default-terminal " + term);
    Tmux("set-option -g status off");
    Tmux("set-option -g escape-time 0");
  }
  ~TmuxSession() {
    Tmux("kill-server");
    std::system(("rm -rf " + ShellQuote(dir_)).c_str());
  }
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // Key names as tmux knows them ("Down", "C-c", "F10", "Enter", "M-c").
  void SendKeys(const std::string& keys) { Tmux("send-keys -t 0 " + keys); }
  // Text typed as it stands.
  void Type(const std::string& text) { Tmux("send-keys -t 0 -l " + ShellQuote(text)); }
  // Raw bytes in hex ("1b 5b 41").
  void SendHex(const std::string& hex) { Tmux("send-keys -t 0 -H " + hex); }

  // The screen as text (UTF-8), rows joined by newlines; with escapes, the
  // SGR colour sequences too.
  std::string Capture(bool escapes = false) {
    return Tmux(std::string("capture-pane -p -t 0") + (escapes ? " -e" : ""));
  }
  std::vector<std::string> Lines(bool escapes = false) {
    std::vector<std::string> lines;
    std::istringstream in(Capture(escapes));
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
  }

  // Every wait below polls for the condition the test means and, when it
  // does not come in time, fails the test with the screen as it stood; the
  // returned flag lets a caller stop there (ASSERT_TRUE) or go on.

  // Waits until done() holds; what names the condition in the failure.
  bool WaitUntil(const std::function<bool()>& done, const std::string& what, int timeoutMs = kWaitMs) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    do {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < end);
    if (done()) return true;
    ADD_FAILURE() << "no " << what << " after " << timeoutMs << " ms; the screen:\n" << Capture();
    return false;
  }

  // Waits until the screen contains text.
  bool WaitFor(const std::string& text, int timeoutMs = kWaitMs) {
    return WaitUntil([&] { return Capture().find(text) != std::string::npos; }, "\"" + text + "\"",
                     timeoutMs);
  }
  // Waits until the screen no longer contains text.
  bool WaitGone(const std::string& text, int timeoutMs = kWaitMs) {
    return WaitUntil([&] { return Capture().find(text) == std::string::npos; },
                     "screen without \"" + text + "\"", timeoutMs);
  }
  // Row r (1-based) as text; empty below the screen.
  std::string Row(int r, bool escapes = false) {
    auto lines = Lines(escapes);
    return r >= 1 && r <= int(lines.size()) ? lines[size_t(r - 1)] : "";
  }
  // Waits until row r (1-based) contains text.
  bool WaitRow(int r, const std::string& text, int timeoutMs = kWaitMs) {
    return WaitUntil([&] { return Row(r).find(text) != std::string::npos; },
                     "\"" + text + "\" on row " + std::to_string(r), timeoutMs);
  }
  // A pane variable of tmux's ("cursor_flag", "mouse_sgr_flag", ...).
  std::string Pane(const std::string& name) {
    std::string v = Tmux("display-message -p -t 0 '#{" + name + "}'");
    while (!v.empty() && (v.back() == '\n' || v.back() == '\r')) v.pop_back();
    return v;
  }
  // Waits until the pane variable has the value.
  bool WaitPane(const std::string& name, const std::string& value, int timeoutMs = kWaitMs) {
    return WaitUntil([&] { return Pane(name) == value; }, name + " " + value, timeoutMs);
  }
  // The cursor as "shown x y" (0-based), e.g. "1 0 23".
  std::string Cursor() { return Pane("cursor_flag") + " " + Pane("cursor_x") + " " + Pane("cursor_y"); }
  bool WaitCursor(const std::string& cursor, int timeoutMs = kWaitMs) {
    return WaitUntil([&] { return Cursor() == cursor; }, "cursor " + cursor, timeoutMs);
  }

  // Once a change the program wrote is on the screen, the rest of that
  // write is too after this: a title set through the terminal itself queues
  // behind the program's output, and tmux shows it only once it has read
  // everything before it.
  bool Sync() {
    const std::string title = "sync-" + std::to_string(++syncs_);
    std::ofstream(PaneTty()) << "\x1b]2;" << title << "\x1b\\" << std::flush;
    return WaitPane("pane_title", title);
  }

  // Waits for the program to end; its exit code, or -1 on time-out.  The
  // shell sets the pane's title after the program, so by then everything the
  // program wrote is on the screen.
  int WaitExit(int timeoutMs = kWaitMs) {
    std::string title;
    if (!WaitUntil([&] { return (title = Pane("pane_title")).rfind("exit ", 0) == 0; }, "end of the program",
                   timeoutMs))
      return -1;
    return std::atoi(title.c_str() + 5);
  }

  // Runs a command in the terminal after the program ended (e.g. "stty -a"):
  // only meaningful once WaitExit returned.  Output goes to the returned text.
  std::string TtyCommand(const std::string& command) {
    return RunCapture(command + " < " + ShellQuote(PaneTty()) + " 2>&1");
  }
  std::string PaneTty() { return Pane("pane_tty"); }

  const std::string& Dir() const { return dir_; }

  std::string Tmux(const std::string& args) {
    return RunCapture("tmux -u -L " + socket_ + " " + args + " 2>/dev/null");
  }

 private:
  static constexpr int kWaitMs = 5000;
  std::string socket_, dir_;
  int syncs_ = 0;
};

}  // namespace testsupport
