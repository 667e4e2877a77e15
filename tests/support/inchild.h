// Runs a test's body in a child process with a time limit, so that an open,
// a write or a wait that never ends fails the test instead of hanging it.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace testsupport {

// The body's result as the exit code (0 good); 100 + the signal when the
// child was killed (the alarm's SIGALRM among them).
inline int InChild(int seconds, const std::function<int()>& body) {
  pid_t pid = fork();
  if (pid == 0) {
    alarm(unsigned(seconds));
    _exit(body());
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

}  // namespace testsupport
