// The built-in terminal descriptions: the same capabilities as this
// machine's terminfo entries they were made from, and the family a terminal
// the database lacks is drawn as.
#include <gtest/gtest.h>

#include "platform/terminal/terminfo.h"

using platform::terminal::Capabilities;
using platform::terminal::DecodeEscapes;
using platform::terminal::FamilyOf;
using platform::terminal::LoadBuiltInCapabilities;
using platform::terminal::LoadCapabilities;

namespace {

// Compares two descriptions field by field. A string capability missing from this list is not
// compared, so a new one must be added here. Note is left out; the caller checks it.
void ExpectSame(const Capabilities& a, const Capabilities& b, const std::string& name) {
  const std::string Capabilities::*strings[] = {
      &Capabilities::Clear,        &Capabilities::ExitAttributes, &Capabilities::OriginalColours,
      &Capabilities::Bold,         &Capabilities::Blink,          &Capabilities::Underline,
      &Capabilities::Reverse,      &Capabilities::EraseLine,      &Capabilities::CarriageReturn,
      &Capabilities::Down,         &Capabilities::ScrollForward,  &Capabilities::ScrollReverse,
      &Capabilities::DeleteLine,   &Capabilities::InsertLine,     &Capabilities::CursorHidden,
      &Capabilities::CursorNormal, &Capabilities::EnterAlternate, &Capabilities::ExitAlternate,
      &Capabilities::Bell,         &Capabilities::CursorAddress,  &Capabilities::ScrollRegion,
      &Capabilities::Foreground,   &Capabilities::Background,     &Capabilities::Right,
      &Capabilities::Column,       &Capabilities::Repeat,         &Capabilities::DeleteLines,
      &Capabilities::InsertLines,  &Capabilities::DownBy,         &Capabilities::UpBy};
  // The number in a failure message is the place in the list above, counted from 0: string 3 is
  // Bold.
  for (size_t i = 0; i < std::size(strings); ++i) EXPECT_EQ(a.*strings[i], b.*strings[i]) << name << " string " << i;
  EXPECT_EQ(a.BackColourErase, b.BackColourErase) << name;
  EXPECT_EQ(a.AutoMargin, b.AutoMargin) << name;
  EXPECT_EQ(a.EatNewline, b.EatNewline) << name;
  EXPECT_EQ(a.Colours, b.Colours) << name;
  // The library fills in 24 x 80 for an entry without a size, as the display
  // does for a missing one.
  auto size = [](int n, int otherwise) { return n > 0 ? n : otherwise; };
  EXPECT_EQ(size(a.Lines, 24), size(b.Lines, 24)) << name;
  EXPECT_EQ(size(a.Columns, 80), size(b.Columns, 80)) << name;
}

}  // namespace

// Needs all these names in the machine's terminal database. ASSERT_TRUE leaves the whole test at
// the first name that fails to load, so later names are then not compared.
TEST(BuiltInTerminals, MatchTheDatabaseEntriesTheyWereMadeFrom) {
  for (const char* name : {"xterm-256color", "xterm", "screen-256color", "tmux-256color", "linux", "vt220", "vt100"}) {
    Capabilities fromDatabase, builtIn;
    ASSERT_TRUE(LoadCapabilities(name, fromDatabase)) << name;
    // An empty Note shows that the entry really came from the database. Without this check a
    // missing entry could be filled in from its built-in family, and the comparison would prove
    // nothing.
    EXPECT_EQ(fromDatabase.Note, "") << name;
    ASSERT_TRUE(LoadBuiltInCapabilities(name, false, builtIn)) << name;
    ExpectSame(fromDatabase, builtIn, name);
  }
  // Padding is dropped, parameters are filled in as from the database.
  Capabilities vt100;
  ASSERT_TRUE(LoadBuiltInCapabilities("vt100", false, vt100));
  EXPECT_EQ(vt100.Clear, "\x1b[H\x1b[J");
  // Row and column are passed counting from 0, and the terminal counts from 1, so 4 and 9 become 5
  // and 10.
  EXPECT_EQ(platform::terminal::Expand(vt100.CursorAddress, 4, 9), "\x1b[5;10H");
  EXPECT_EQ(vt100.Colours, 0);
}

// The second argument adds the ANSI colours: the same vt100 has 0 colours with false and 8 with
// true.
TEST(BuiltInTerminals, AnUnknownTerminalIsAVt100WithTheAnsiColours) {
  Capabilities caps;
  ASSERT_TRUE(LoadBuiltInCapabilities("vt100", true, caps));
  EXPECT_EQ(caps.Colours, 8);
  EXPECT_EQ(platform::terminal::Expand(caps.Foreground, 3), "\x1b[33m");
  EXPECT_EQ(platform::terminal::Expand(caps.Background, 4), "\x1b[44m");
  EXPECT_EQ(caps.OriginalColours, "\x1b[39;49m");
  EXPECT_EQ(caps.Clear, "\x1b[H\x1b[J");
  // Only exact names are found here; turning xterm-kitty into a family is left to FamilyOf.
  EXPECT_FALSE(LoadBuiltInCapabilities("xterm-kitty", false, caps));
}

// The start of the name decides before the colour variable does: screen-bce stays in the screen
// family even with truecolor. For a name like st, only "truecolor" or "24bit" lifts it above
// vt100; "yes" does not. Names with a description of their own, such as vt220, stay as they are.
TEST(BuiltInTerminals, UnknownNamesAreTakenAsTheNearestFamily) {
  struct Case {
    const char* term;
    const char* colourTerm;
    const char* family;
  } cases[] = {
      {"xterm-kitty", "", "xterm-256color"},     {"alacritty", "", "xterm-256color"},
      {"foot", "", "xterm-256color"},            {"foot-extra", "", "xterm-256color"},
      {"wezterm", "", "xterm-256color"},         {"xterm-ghostty", "", "xterm-256color"},
      {"konsole-direct", "", "xterm-256color"},  {"gnome", "", "xterm-256color"},
      {"vte-direct", "", "xterm-256color"},      {"rxvt-unicode", "", "xterm-256color"},
      {"xterm-direct", "", "xterm-256color"},    {"mlterm-256color", "", "xterm-256color"},
      {"st", "truecolor", "xterm-256color"},     {"st", "24bit", "xterm-256color"},
      {"screen.xterm-256color", "", "screen-256color"}, {"screen-bce", "truecolor", "screen-256color"},
      {"tmux-direct", "", "screen-256color"},    {"linux-16color", "", "linux"},
      {"st", "", "vt100"},                       {"ansi", "yes", "vt100"},
      {"vt220", "", "vt220"},                    {"tmux-256color", "", "tmux-256color"},
  };
  for (const Case& c : cases) EXPECT_EQ(FamilyOf(c.term, c.colourTerm), c.family) << c.term << " " << c.colourTerm;
}

TEST(BuiltInTerminals, TerminfoEscapesDecode) {
  // Parameter codes starting with % pass through untouched, as they are filled in later by Expand.
  EXPECT_EQ(DecodeEscapes("\\E[%i%p1%d;%p2%dH"), "\x1b[%i%p1%d;%p2%dH");
  EXPECT_EQ(DecodeEscapes("^G^[^?"), "\a\x1b\x7f");
  EXPECT_EQ(DecodeEscapes("\\e\\n\\r\\t\\b\\f\\s\\^\\\\\\,\\:"), "\x1b\n\r\t\b\f ^\\,:");
  // Three octal digits make one byte, so \033 is Esc, while a lone \0 becomes octal 200. A real
  // zero byte would end a C string.
  EXPECT_EQ(DecodeEscapes("\\033x\\0"), "\x1bx\200");
}

TEST(BuiltInTerminals, NoNameAndDumbRefuse) {
  Capabilities caps;
  EXPECT_FALSE(LoadCapabilities("", caps));
  // dumb is in this machine's database, but it cannot place the cursor.
  ASSERT_TRUE(LoadCapabilities("dumb", caps));
  // Loading succeeds for dumb, so the return value alone doesn't tell whether a terminal can be
  // drawn on; the empty CursorAddress does.
  EXPECT_EQ(caps.CursorAddress, "");
  // A name the database lacks is drawn as its family, and said so.
  ASSERT_TRUE(LoadCapabilities("xterm-nosuchkind", caps));
  EXPECT_EQ(caps.Note, "TERM=xterm-nosuchkind is not in this machine's terminal database; drawn as xterm-256color");
  // The colour count is 16, although the family's name says 256.
  EXPECT_EQ(caps.Colours, 16);
}
