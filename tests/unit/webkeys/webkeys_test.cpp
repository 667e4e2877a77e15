// KeyboardEvent key/code/modifiers into the PC's BIOS keys.  The expected
// codes are the PC keyboard's (character, scan code) pairs.
#include <gtest/gtest.h>

#include "platform/web/keys.h"

namespace {

using platform::PcKey;
using platform::web::KeyOfEvent;
constexpr int S = platform::kModShift, A = platform::kModAlt, C = platform::kModCtrl;

struct Case {
  const char* Key;
  const char* Code;
  int Mods;
  int Ch, Scan;  // -1: no key; -2: Ctrl+Break
};

TEST(WebKeys, EventsBecomeThePcKeys) {
  const Case cases[] = {
      {"ArrowUp", "ArrowUp", 0, 0, 0x48},     {"ArrowUp", "ArrowUp", S, 0, 0x48},
      {"ArrowUp", "ArrowUp", C, 0, 0x8D},     {"ArrowUp", "ArrowUp", A, 0, 0x98},
      {"ArrowLeft", "ArrowLeft", C, 0, 0x73}, {"ArrowRight", "ArrowRight", C, 0, 0x74},
      {"PageDown", "PageDown", 0, 0, 0x51},   {"PageDown", "PageDown", C, 0, 0x76},
      {"PageUp", "PageUp", C, 0, 0x84},       {"Home", "Home", 0, 0, 0x47},
      {"End", "End", 0, 0, 0x4F},             {"Delete", "Delete", 0, 0, 0x53},
      {"F1", "F1", 0, 0, 0x3B},               {"F1", "F1", S, 0, 0x54},
      {"F3", "F3", S, 0, 0x56},               {"F7", "F7", C, 0, 0x64},
      {"F10", "F10", 0, 0, 0x44},             {"F10", "F10", C, 0, 0x67},
      {"F10", "F10", A, 0, 0x71},             {"F8", "F8", A, 0, 0x6F},
      {"F11", "F11", 0, 0, 0x85},             {"F12", "F12", 0, 0, 0x86},
      {"Tab", "Tab", 0, 9, 0x0F},             {"Tab", "Tab", S, 0, 0x0F},
      {"Enter", "Enter", 0, 13, 0x1C},        {"Escape", "Escape", 0, 27, 0x01},
      {"Backspace", "Backspace", 0, 8, 0x0E}, {" ", "Space", 0, ' ', 0x39},
      {"a", "KeyA", 0, 'a', 0x1E},            {"A", "KeyA", S, 'A', 0x1E},
      {"?", "Slash", S, '?', 0x35},
      // Alt: the key's position counts, not what the layout makes of it.
      {"c", "KeyC", A, 0, 0x2E},              {"\xC3\xA7", "KeyC", A, 0, 0x2E},
      {"1", "Digit1", A, 0, 0x78},            {"0", "Digit0", A, 0, 0x81},
      {"-", "Minus", A, 0, 0x82},
      // Ctrl with a letter is its control code; Ctrl+C and Ctrl+Break break.
      {"a", "KeyA", C, 1, 0x1E},              {"c", "KeyC", C, -2, -2},
      {"Cancel", "Pause", C, -2, -2},         {"[", "BracketLeft", C, 27, 0x01},
      // AltGr (Ctrl and Alt) gives the character it makes.
      {"@", "KeyQ", C | A, '@', 0x03},
      // Other characters as code page 437, without a key of their own.
      {"\xC3\xA9", "Quote", 0, 0x82, 0},     {"\xC2\xA3", "Digit3", S, 0x9C, 0},
      // Keys of no PC key.
      {"\xE2\x82\xAC", "KeyE", 0, -1, -1},   {"Shift", "ShiftLeft", S, -1, -1},
      {"Dead", "BracketLeft", 0, -1, -1},    {"Unidentified", "", 0, -1, -1},
      {"q", "KeyQ", A | C | S, 'q', 0x10},
  };
  for (const Case& c : cases) {
    PcKey k = KeyOfEvent(c.Key, c.Code, c.Mods);
    SCOPED_TRACE(std::string(c.Key) + " " + c.Code + " mods " + std::to_string(c.Mods));
    if (c.Ch == -1) {
      EXPECT_TRUE(k.None);
    } else if (c.Ch == -2) {
      EXPECT_TRUE(k.CtrlBreak);
    } else {
      EXPECT_FALSE(k.None);
      EXPECT_FALSE(k.CtrlBreak);
      EXPECT_EQ(k.Ch, c.Ch);
      EXPECT_EQ(k.Scan, c.Scan);
    }
  }
}

}  // namespace
