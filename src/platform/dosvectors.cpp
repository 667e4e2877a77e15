#include "platform/dosvectors.h"

#include <cstring>

#include "platform/display.h"
#include "platform/dosprocess.h"
#include "platform/process.h"

namespace platform {
namespace {

// An ending signal while a child runs: noted here, passed on to the child as
// a shell would, and acted on once the child has ended and the reader's
// memory is back (EndIfSignalled).
volatile sig_atomic_t EndSignal = 0;

void OnEndWhileChildRuns(int number) {
  if (!EndSignal) EndSignal = number;
}

void Take(void (*handler)(int), int a, struct sigaction* savedA, int b, struct sigaction* savedB) {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(a, &action, savedA);
  sigaction(b, &action, savedB);
}

}  // namespace

void VectorHandover::HandBack() {
  Display* d = CurrentDisplay();
  if (d) {
    d->Present(CurrentView());
    d->Suspend();
  }
  // The reader only waits while the child runs.
  Take(SIG_IGN, SIGINT, &savedInt_, SIGQUIT, &savedQuit_);
  // An end asked for now waits for the child and the reader's memory.
  Take(OnEndWhileChildRuns, SIGTERM, &savedTerm_, SIGHUP, &savedHup_);
  handed_ = true;
}

void VectorHandover::TakeOver() {
  if (handed_) {
    sigaction(SIGINT, &savedInt_, nullptr);
    sigaction(SIGQUIT, &savedQuit_, nullptr);
    sigaction(SIGTERM, &savedTerm_, nullptr);
    sigaction(SIGHUP, &savedHup_, nullptr);
    handed_ = false;
  }
  Display* d = CurrentDisplay();
  if (d) d->Resume();
}

int PendingEndSignal() { return EndSignal; }

void EndIfSignalled() {
  int number = EndSignal;
  if (number == 0) return;
  EndSignal = 0;
  HaltBySignal(number);
}

}  // namespace platform
