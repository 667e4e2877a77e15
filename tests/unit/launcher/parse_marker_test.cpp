// A marker's command split into program name, parameters and switches.
#include <gtest/gtest.h>

#include "launcher/launcher.h"
#include "platform/memory.h"

namespace {

TEST(ParseMarker, SplitsTheCommand) {
  platform::InitMemoryImage();
  launcher::InitSwapEngine();
  struct Case {
    const char* marker;
    const char* name;
    const char* parameters;
    bool noPause, noSwap;
  } cases[] = {
      {"[X -P -S:demo.exe 40 /q]Run the demonstration", "DEMO.EXE", "40 /q", true, true},
      {"[X-p:run.com]x", "RUN.COM", "", true, false},
      {"[X -Q:run.com]x", "RUN.COM", "", false, false},
      {"[X -s junk:prog]x", "PROG", "", false, true},
      {"[X:Linedemo   a  b  ]x", "LINEDEMO", "a  b  ", false, false},
      {"[X: lead]x", "", "lead", false, false},  // a command that begins with a blank
      {"[X:\x84" "ber]x", "\x84" "BER", "", false, false},  // only a-z are upper-cased
      {"[X -P nothing]x", "", "", true, false},      // no ":"
      {"[X:open", "", "", false, false},             // no closing "]"
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.marker);
    // Both flags start as the opposite of the expected value, so a marker without switches must
    // clear them and one with switches must set them.
    launcher::Run->NoPause = !c.noPause;
    launcher::Run->NoSwap = !c.noSwap;
    // Input and output share this string: the marker goes in and the program name comes out.
    platform::String255 text(c.marker);
    platform::String80 parameters("stale");
    // The blanks between name and parameters are dropped, later ones kept: "Linedemo   a  b  "
    // leaves "a  b  ". Without a command, "stale" must give way to an empty string.
    launcher::ParseMarker(text, parameters);
    EXPECT_EQ(text.View(), c.name);
    EXPECT_EQ(parameters.View(), c.parameters);
    EXPECT_EQ(launcher::Run->NoPause, c.noPause);
    EXPECT_EQ(launcher::Run->NoSwap, c.noSwap);
  }
}

}  // namespace
