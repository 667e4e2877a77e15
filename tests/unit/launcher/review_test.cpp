// The executor and the swap engine as a run meets them: what the started
// program receives, swapped or plain.
#include <gtest/gtest.h>

#include "fakes.h"
#include "launcher/launcher.h"
#include "platform/memory.h"
#include "platform/process.h"

namespace {

class ExecutorRun : public fakes::LauncherTest {
 protected:
  std::vector<std::string> Starts() const {
    std::vector<std::string> out;
    for (const std::string& l : Proc.Log)
      if (l.rfind("exec ", 0) == 0) out.push_back(l.substr(5));
    return out;
  }
};

// A program found through PATH in a deep folder (the host's folders can be
// much longer than a DOS path): swapped or not, the same full path starts.
TEST_F(ExecutorRun, ADeepProgramPathStartsWholeSwappedAndPlain) {
  const std::string dir = "C:\\HOME\\READER\\PROJECTS\\MAGAZINE\\ISSUE7\\BUILD\\RELEASE\\BIN";
  const std::string program = dir + "\\LINEDEMO";
  ASSERT_GT(program.size(), 63u);
  ASSERT_LE(program.size(), 79u);
  Dos.AddDir(dir);
  Dos.AddFile(program);
  Proc.Path = dir;
  struct Case {
    const char* what;
    bool noSwap, useEms;
  } cases[] = {{"to EMS", false, true}, {"to the swap file", false, false}, {"plain", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Proc.Log.clear();
    launcher::Swap->UseEms = c.useEms;
    launcher::ExecSwapped("LINEDEMO", "", c.noSwap);
    EXPECT_EQ(launcher::Exec->ExecResult, 0);
    EXPECT_EQ(Starts(), std::vector<std::string>{program});
  }
}

}  // namespace
