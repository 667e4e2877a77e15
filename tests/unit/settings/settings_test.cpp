/*
 * Checks how the text of a setting becomes a display choice, a complaint about a bad value, or a
 * verdict on a file name. Most tests pass literal text straight to one function and compare the
 * result. SettingsProblem instead takes a lookup function, so its test passes OneSetting, which
 * answers from two variables at file level. Those variables must be set before each call.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/settings.h"

using platform::Adapter;
using platform::AdapterSetting;
using platform::ChooseRows;
using platform::SettingsProblem;

// Case is ignored but nothing is trimmed, so "vga " with its trailing space is as unknown as
// "plasma". Unknown text gives nullopt, which keeps it apart from unset text, for which Vga is the
// default.
TEST(TerminalSettings, Adapter) {
  EXPECT_EQ(AdapterSetting(""), Adapter::Vga);
  EXPECT_EQ(AdapterSetting("vga"), Adapter::Vga);
  EXPECT_EQ(AdapterSetting("ega"), Adapter::Ega);
  EXPECT_EQ(AdapterSetting("EGA"), Adapter::Ega);
  EXPECT_EQ(AdapterSetting("cga"), Adapter::Cga);
  EXPECT_EQ(AdapterSetting("Mono"), Adapter::Mono);
  EXPECT_EQ(AdapterSetting("plasma"), std::nullopt);
  EXPECT_EQ(AdapterSetting("vga "), std::nullopt);
}

TEST(TerminalSettings, AdapterOnATerminalWithoutColours) {
  using platform::ChooseAdapter;
  // Without colours the monochrome look, unless the user chose an adapter.
  EXPECT_EQ(ChooseAdapter("", 0), Adapter::Mono);
  // For an unset adapter only zero colours leads to Mono; 8 and 16 give the same answer.
  EXPECT_EQ(ChooseAdapter("", 8), Adapter::Vga);
  EXPECT_EQ(ChooseAdapter("", 16), Adapter::Vga);
  EXPECT_EQ(ChooseAdapter("vga", 0), Adapter::Vga);
  EXPECT_EQ(ChooseAdapter("CGA", 0), Adapter::Cga);
  EXPECT_EQ(ChooseAdapter("ega", 16), Adapter::Ega);
}

// The setting picks a height first, then the adapter limits it: "50" on Ega asks for 50 and gets
// 43, while an unset value with 40 terminal rows stays at 40. A height of 0 isn't raised to 24
// like 20 is, but gives 25.
TEST(TerminalSettings, Rows) {
  struct Case {
    const char* setting;
    int terminalRows;
    Adapter adapter;
    int rows;
  } cases[] = {
      // "fit" (the default): the terminal's height from 24 to 50.
      {"", 24, Adapter::Vga, 24},  {"fit", 30, Adapter::Vga, 30}, {"", 37, Adapter::Vga, 37},
      {"", 50, Adapter::Vga, 50},  {"", 120, Adapter::Vga, 50},  {"", 20, Adapter::Vga, 24},
      {"", 0, Adapter::Vga, 25},   {"FIT", 30, Adapter::Vga, 30},
      // A PC mode from the setting, whatever the terminal has.
      {"50", 24, Adapter::Vga, 50}, {"43", 60, Adapter::Vga, 43}, {"25", 60, Adapter::Vga, 25},
      {"25", 30, Adapter::Vga, 25},
      // What the adapter can show.
      {"", 60, Adapter::Mono, 25}, {"", 30, Adapter::Cga, 25},  {"50", 60, Adapter::Cga, 25},
      {"50", 60, Adapter::Ega, 43}, {"", 60, Adapter::Ega, 43},  {"", 40, Adapter::Ega, 40},
      {"", 24, Adapter::Ega, 24},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ChooseRows(c.setting, c.terminalRows, c.adapter), c.rows)
        << "'" << c.setting << "' " << c.terminalRows << " adapter " << int(c.adapter);
}

namespace {
// The one setting that counts as set, shared by the test loop and OneSetting. They start as "" and
// not null because strcmp needs a real string.
const char* Value = "";
const char* Named = "";
// Every setting unset but the one under test.
std::string_view OneSetting(const char* name) { return std::strcmp(name, Named) == 0 ? Value : ""; }
}  // namespace

// Messages are compared whole, so a change of wording must be made here too. The READER_DRIVE_C
// rows depend on the machine: /tmp must be a folder there. 99999999999 doesn't fit in 32 bits and
// must be refused, not wrapped into the range; "+5" is refused although strtol would read it as 5.
TEST(TerminalSettings, ValuesNotUnderstoodAreNamedWithWhatIsTaken) {
  struct Case {
    const char* name;
    const char* value;
    const char* problem;  // "" when understood
  } cases[] = {
      {"READER_ADAPTER", "Mono", ""},
      {"READER_ADAPTER", "xyz", "READER_ADAPTER=xyz is not understood: it takes vga, ega, cga or mono"},
      {"READER_ROWS", "Fit", ""},
      {"READER_ROWS", "43", ""},
      {"READER_ROWS", "44", "READER_ROWS=44 is not understood: it takes fit, 25, 43 or 50"},
      {"READER_EMS", "0", ""},
      {"READER_EMS", "8192", ""},
      {"READER_EMS", "lots", "READER_EMS=lots is not understood: it takes a number of KB, 0 for no expanded memory"},
      {"READER_EMS", "-1", "READER_EMS=-1 is not understood: it takes a number of KB, 0 for no expanded memory"},
      {"READER_MOUSE", "1", ""},
      {"READER_MOUSE", "yes", "READER_MOUSE=yes is not understood: it takes 0 or 1"},
      {"READER_DRIVE_C", "/tmp", ""},
      {"READER_DRIVE_C", "/etc/passwd", "READER_DRIVE_C=/etc/passwd is not understood: it takes a folder"},
      {"READER_DRIVE_C", "/no/such/folder", "READER_DRIVE_C=/no/such/folder is not understood: it takes a folder"},
      {"READER_SECURE", "1", ""},
      {"READER_SECURE", "on", "READER_SECURE=on is not understood: it takes 0 or 1"},
      {"READER_LINE", "1", ""},
      {"READER_LINE", "16800", ""},
      {"READER_LINE", "0", "READER_LINE=0 is not understood: it takes a line number from 1 to 16800"},
      {"READER_LINE", "16801", "READER_LINE=16801 is not understood: it takes a line number from 1 to 16800"},
      {"READER_LINE", "99999999999", "READER_LINE=99999999999 is not understood: it takes a line number from 1 to 16800"},
      {"READER_LINE", "+5", "READER_LINE=+5 is not understood: it takes a line number from 1 to 16800"},
  };
  for (const Case& c : cases) {
    Named = c.name;
    Value = c.value;
    EXPECT_EQ(SettingsProblem(OneSetting), c.problem) << c.name << "=" << c.value;
  }
  // With no name to match, OneSetting returns "" for every setting name, so the text left in Value
  // has no effect. Nothing set means nothing to complain about.
  Named = "";
  EXPECT_EQ(SettingsProblem(OneSetting), "");
}

// Single dots are fine wherever they stand, as in "a.b.c", but two in a row are refused even
// inside a name such as "x..y".
TEST(TerminalSettings, SecureModeWritesOnlyPlainNamesOfTheCurrentFolder) {
  using platform::NameInCurrentFolder;
  for (const char* name : {"issue.txt", "NOTES", "a.b.c", "~x"}) EXPECT_TRUE(NameInCurrentFolder(name)) << name;
  // Folders both ways, drives (C: is READER_DRIVE_C's folder), climbing, nothing.
  for (const char* name : {"/tmp/x", "sub/x", "..\\x", "\\x", "C:x", "..", "x..y", ""})
    EXPECT_FALSE(NameInCurrentFolder(name)) << name;
}
