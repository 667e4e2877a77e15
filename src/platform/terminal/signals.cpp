#include "platform/terminal/signals.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

namespace platform::terminal {
namespace {

// What the signal handlers need: plain data, set up before they are installed.
struct SignalState {
  volatile sig_atomic_t Active = 0;     // the terminal is ours (raw, our screen)
  volatile sig_atomic_t ChildRuns = 0;  // handed to a child program
  volatile sig_atomic_t Resized = 0;
  struct termios ShellModes {};
  char Restore[512] = {};  // sequences that give the terminal back
  size_t RestoreLength = 0;
  char Note[256] = {};  // a line for standard error once the terminal is back
  size_t NoteLength = 0;
  pid_t Owner = 0;
};
SignalState Sig;

struct SavedAction {
  int Number;
  struct sigaction Action;
};
// The ending signals include the faults, so that even a crash gives the
// terminal back.
SavedAction Saved[] = {{SIGTERM, {}}, {SIGHUP, {}},  {SIGINT, {}},  {SIGQUIT, {}}, {SIGWINCH, {}},
                       {SIGTSTP, {}}, {SIGABRT, {}}, {SIGSEGV, {}}, {SIGBUS, {}},  {SIGFPE, {}},
                       {SIGILL, {}}};

void OnEndSignal(int number) {
  if (getpid() == Sig.Owner) {
    // Ctrl+C and Ctrl+\ in a child program are the child's affair.
    if (Sig.ChildRuns && (number == SIGINT || number == SIGQUIT)) return;
    RestoreTerminalNow();
  }
  // The action found at start takes the signal once this handler returns.
  bool restored = false;
  for (const SavedAction& s : Saved) {
    if (s.Number == number) {
      sigaction(number, &s.Action, nullptr);
      restored = true;
    }
  }
  if (!restored) signal(number, SIG_DFL);
  raise(number);
}

void OnResize(int) { Sig.Resized = 1; }

void Install(int number, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(number, &action, nullptr);
}

}  // namespace

void SaveSignalActions() {
  for (SavedAction& s : Saved) sigaction(s.Number, nullptr, &s.Action);
}

void TakeOverSignals() {
  Sig.Owner = getpid();
  for (const SavedAction& s : Saved) {
    if (s.Number == SIGTSTP) {
      sigaction(s.Number, &s.Action, nullptr);
    } else if (s.Number == SIGWINCH) {
      Install(SIGWINCH, OnResize);
    } else if (s.Action.sa_handler != SIG_IGN) {
      Install(s.Number, OnEndSignal);
    }
  }
}

void GiveBackSignals() {
  for (const SavedAction& s : Saved) sigaction(s.Number, &s.Action, nullptr);
}

void SetShellModes(const struct termios& modes) { Sig.ShellModes = modes; }
const struct termios& ShellModes() { return Sig.ShellModes; }

void SetRestoreSequence(const char* data, size_t size) {
  size_t n = size < sizeof Sig.Restore ? size : sizeof Sig.Restore;
  std::memcpy(Sig.Restore, data, n);
  Sig.RestoreLength = n;
}

void SetEndNote(const std::string& note) {
  Sig.NoteLength = 0;
  if (note.empty()) return;
  size_t n = std::min(note.size(), sizeof Sig.Note - 1);
  std::memcpy(Sig.Note, note.data(), n);
  Sig.Note[n] = '\n';
  Sig.NoteLength = n + 1;
}

void SetTerminalActive(bool active) { Sig.Active = active; }
void SetChildRuns(bool runs) { Sig.ChildRuns = runs; }
bool ChildRuns() { return Sig.ChildRuns; }

bool TakeResize() {
  if (!Sig.Resized) return false;
  Sig.Resized = 0;
  return true;
}

bool IsOwner() { return getpid() == Sig.Owner; }

void RestoreTerminalNow() {
  if (!Sig.Active) return;
  Sig.Active = 0;
  if (!Sig.ChildRuns) WriteAll(STDOUT_FILENO, Sig.Restore, Sig.RestoreLength);
  tcsetattr(STDIN_FILENO, TCSADRAIN, &Sig.ShellModes);
  WriteAll(STDERR_FILENO, Sig.Note, Sig.NoteLength);
}

void LostTerminal() {
  RestoreTerminalNow();
  signal(SIGHUP, SIG_DFL);
  raise(SIGHUP);
  _exit(129);
}


}  // namespace platform::terminal
