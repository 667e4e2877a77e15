/*
 * Checks the adapter and row choices of platform::terminal, where unknown text falls back to a
 * default instead of being reported.
 */
#include <gtest/gtest.h>

#include "platform/terminal/settings.h"

using platform::Adapter;
using platform::terminal::AdapterSetting;
using platform::terminal::ChooseRows;

TEST(TerminalSettings, Adapter) {
  EXPECT_EQ(AdapterSetting(""), Adapter::Vga);
  EXPECT_EQ(AdapterSetting("vga"), Adapter::Vga);
  EXPECT_EQ(AdapterSetting("ega"), Adapter::Ega);
  EXPECT_EQ(AdapterSetting("cga"), Adapter::Cga);
  EXPECT_EQ(AdapterSetting("mono"), Adapter::Mono);
  EXPECT_EQ(AdapterSetting("plasma"), Adapter::Vga);
}

// The terminal's height is rounded down to a mode of 25, 43 or 50 rows, so 49 gives 43, and
// anything below 43 gives 25. A setting that is none of these modes is ignored: "30" on 60 rows
// gives 50, from the height. The adapter's limit comes last, so "50" on Ega gives 43.
TEST(TerminalSettings, Rows) {
  struct Case {
    const char* setting;
    int terminalRows;
    Adapter adapter;
    int rows;
  } cases[] = {
      // From the terminal's height.
      {"", 24, Adapter::Vga, 25},  {"", 42, Adapter::Vga, 25},  {"", 43, Adapter::Vga, 43},
      {"", 49, Adapter::Vga, 43},  {"", 50, Adapter::Vga, 50},  {"", 120, Adapter::Vga, 50},
      {"", 0, Adapter::Vga, 25},
      // From the setting, whatever the terminal has.
      {"50", 24, Adapter::Vga, 50}, {"43", 60, Adapter::Vga, 43}, {"25", 60, Adapter::Vga, 25},
      {"30", 60, Adapter::Vga, 50}, {"abc", 30, Adapter::Vga, 25},
      // What the adapter can show.
      {"", 60, Adapter::Mono, 25}, {"50", 60, Adapter::Cga, 25}, {"50", 60, Adapter::Ega, 43},
      {"", 60, Adapter::Ega, 43},  {"", 45, Adapter::Ega, 43},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ChooseRows(c.setting, c.terminalRows, c.adapter), c.rows)
        << "'" << c.setting << "' " << c.terminalRows << " adapter " << int(c.adapter);
}
