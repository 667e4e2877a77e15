#include "platform/process.h"

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace platform {
namespace {

std::vector<std::string> Args;
std::string Folder = ".";
ExitHandler CurrentExitHandler = nullptr;
ShutdownHook Shutdown = nullptr;
bool EndsThrow = false;

void GiveBackTerminal() {
  ShutdownHook hook = Shutdown;
  Shutdown = nullptr;
  if (hook) hook();
}

}  // namespace

void StartProgram(int argc, char** argv) {
  Args.assign(argv, argv + argc);
  char path[4096];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n > 0) {
    std::string exe(path, size_t(n));
    size_t slash = exe.rfind('/');
    Folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : exe.substr(0, slash));
  }
}

int ParamCount() { return Args.empty() ? 0 : int(Args.size()) - 1; }

std::string_view ParamStr(int i) {
  if (i < 0 || size_t(i) >= Args.size()) return {};
  return Args[size_t(i)];
}

std::string_view Setting(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string_view(v) : std::string_view();
}

std::string_view ProgramFolder() { return Folder; }

ExitHandler GetExitHandler() { return CurrentExitHandler; }
void SetExitHandler(ExitHandler handler) { CurrentExitHandler = handler; }
void SetShutdownHook(ShutdownHook hook) { Shutdown = hook; }
void SetEndsThrow(bool throwInstead) { EndsThrow = throwInstead; }

void Halt(int code) {
  // Each handler restores the one it found before calling it, so the chain
  // runs once even if a handler ends the program again.
  while (ExitHandler h = CurrentExitHandler) {
    CurrentExitHandler = nullptr;
    h();
    // A handler that kept itself as the one it found would run for ever.
    if (CurrentExitHandler == h) CurrentExitHandler = nullptr;
  }
  if (EndsThrow) throw ProgramEnded{code, false};
  GiveBackTerminal();
  std::exit(code);
}

void TerminateNow(int code) {
  if (EndsThrow) throw ProgramEnded{code, true};
  GiveBackTerminal();
  _exit(code);
}

}  // namespace platform
