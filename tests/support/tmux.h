// Drives a real program in a real terminal: a private tmux server per
// session, keys typed with send-keys, the screen read back with capture-pane.
#pragma once

#include <sys/wait.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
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
    exitFile_ = dir_ + "/exit";
    std::string term =
        std::system("infocmp tmux-256color >/dev/null 2>&1") == 0 ? "tmux-256color" : "screen-256color";
    std::string envs;
    for (const auto& e : env) envs += "export " + ShellQuote(e) + "; ";
    std::string cd = workDir.empty() ? "" : "cd " + ShellQuote(workDir) + " && ";
    std::string script = envs + cd + command + "; echo $? > " + ShellQuote(exitFile_) + "; sleep 600";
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

  // Waits until the screen contains text.
  bool WaitFor(const std::string& text, int timeoutMs = 5000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    do {
      if (Capture().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < end);
    return false;
  }

  // Waits until the screen no longer changes for quietMs.
  void WaitQuiet(int quietMs = 150, int timeoutMs = 5000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string last = Capture(true);
    auto stableSince = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      std::string now = Capture(true);
      if (now != last) {
        last = now;
        stableSince = std::chrono::steady_clock::now();
      } else if (std::chrono::steady_clock::now() - stableSince >= std::chrono::milliseconds(quietMs)) {
        return;
      }
    }
  }

  // Waits for the program to end; its exit code, or -1 on time-out.
  int WaitExit(int timeoutMs = 5000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    do {
      std::ifstream f(exitFile_);
      int code;
      if (f >> code) return code;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < end);
    return -1;
  }

  // Runs a command in the terminal after the program ended (e.g. "stty -a"):
  // only meaningful once WaitExit returned.  Output goes to the returned text.
  std::string TtyCommand(const std::string& command) {
    std::string out = dir_ + "/tty.out";
    std::string pane = Tmux("display-message -p -t 0 '#{pane_tty}'");
    while (!pane.empty() && (pane.back() == '\n' || pane.back() == '\r')) pane.pop_back();
    return RunCapture(command + " < " + ShellQuote(pane) + " 2>&1");
  }

  const std::string& Dir() const { return dir_; }

  std::string Tmux(const std::string& args) {
    return RunCapture("tmux -u -L " + socket_ + " " + args + " 2>/dev/null");
  }

 private:
  std::string socket_, dir_, exitFile_;
};

}  // namespace testsupport
