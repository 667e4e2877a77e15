#include "platform/process.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/printer.h"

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

namespace {
constexpr char kOwnProgramFile[] = "/proc/self/exe";
}

std::string OwnProgramFileName() {
  std::string name(ParamStr(0));
  return name.empty() ? kOwnProgramFile : name;
}

bool ReadOwnProgramFile(void* out, size_t size, size_t endOffset) {
  std::FILE* f = std::fopen(kOwnProgramFile, "rb");
  if (f == nullptr) return false;
  bool read = std::fseek(f, -long(size + endOffset), SEEK_END) == 0 && std::fread(out, 1, size, f) == size;
  std::fclose(f);
  return read;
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

namespace {

void RunExitHandlers() {
  // Each handler restores the one it found before calling it, so the chain
  // runs once even if a handler ends the program again.
  while (ExitHandler h = CurrentExitHandler) {
    CurrentExitHandler = nullptr;
    h();
    // A handler that kept itself as the one it found would run for ever.
    if (CurrentExitHandler == h) CurrentExitHandler = nullptr;
  }
}

}  // namespace

void Halt(int code) {
  RunExitHandlers();
  if (EndsThrow) throw ProgramEnded{code, false};
  GiveBackTerminal();
  std::exit(code);
}

void HaltBySignal(int number) {
  RunExitHandlers();
  if (EndsThrow) throw ProgramEnded{128 + number, false};
  GiveBackTerminal();
  // What the exit would have done that the signal will not: the printer's
  // command ended, buffered output written.
  ClosePrinterChannel();
  std::fflush(nullptr);
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(number, &dfl, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, number);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(number);
  _exit(128 + number);
}

void TerminateNow(int code) {
  if (EndsThrow) throw ProgramEnded{code, true};
  GiveBackTerminal();
  _exit(code);
}

}  // namespace platform
