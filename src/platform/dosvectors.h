// The "interrupt vectors" a started program is given: the terminal and the
// signal handlers the reader took over, handed to the child for its run and
// taken over again afterwards.
#pragma once

#include <signal.h>

namespace platform {

class VectorHandover {
 public:
  // The child owns Ctrl+C and Ctrl+\ while it runs; SIGTERM or SIGHUP in
  // between is kept (PendingEndSignal) for after the run.
  void HandBack();
  void TakeOver();

 private:
  struct sigaction savedInt_ {};
  struct sigaction savedQuit_ {};
  struct sigaction savedTerm_ {};
  struct sigaction savedHup_ {};
  bool handed_ = false;
};

// The ending signal (SIGTERM, SIGHUP) that came while a child ran, 0 for
// none: passed on to the child while it runs, acted on by EndIfSignalled.
int PendingEndSignal();

}  // namespace platform
