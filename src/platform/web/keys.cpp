/*
 * Maps one browser key event to a PC key by a chain of tests in which the first match wins. Named
 * keys are tried before characters, since their names are longer than one character and would
 * otherwise be turned away. Characters then divide by modifier: Alt or Ctrl alone uses the
 * physical key, anything else the character the layout produced. No state is kept between events.
 */
#include "platform/web/keys.h"

#include "platform/cp437.h"

namespace platform::web {
namespace {

struct NamedKey {
  std::string_view Name;
  ExtKey Key;
};

constexpr NamedKey kExtended[] = {
    {"ArrowUp", ExtKey::Up},     {"ArrowDown", ExtKey::Down}, {"ArrowLeft", ExtKey::Left},
    {"ArrowRight", ExtKey::Right}, {"Home", ExtKey::Home},    {"End", ExtKey::End},
    {"PageUp", ExtKey::PgUp},    {"PageDown", ExtKey::PgDn},  {"Insert", ExtKey::Ins},
    {"Delete", ExtKey::Del},     {"F1", ExtKey::F1},          {"F2", ExtKey::F2},
    {"F3", ExtKey::F3},          {"F4", ExtKey::F4},          {"F5", ExtKey::F5},
    {"F6", ExtKey::F6},          {"F7", ExtKey::F7},          {"F8", ExtKey::F8},
    {"F9", ExtKey::F9},          {"F10", ExtKey::F10},        {"F11", ExtKey::F11},
    {"F12", ExtKey::F12},
};

constexpr PcKey kNoKey{0, 0, false, true};

// The one character of a key name, or 0 for a longer name.
char32_t SingleCharacter(std::string_view s) {
  if (s.empty()) return 0;
  size_t at = 0;
  const int32_t cp = DecodeUtf8(s, at);
  // Text left after the first character means a key name: "Shift" decodes its S, stops at 1 of 5
  // and gives 0.
  return cp < 0 || at != s.size() ? 0 : char32_t(cp);
}

// The key's own character on a US layout, from its physical position, for
// Alt and Ctrl (the layout's character may be something else with Alt held).
char PhysicalCharacter(std::string_view code) {
  // "KeyQ" gives 'q' and "Digit7" gives '7', whatever Shift does; codes matching no rule here give
  // 0.
  if (code.size() == 4 && code.substr(0, 3) == "Key") return char(code[3] - 'A' + 'a');
  if (code.size() == 6 && code.substr(0, 5) == "Digit") return code[5];
  static const struct {
    std::string_view Code;
    char Ch;
  } kNamed[] = {
      {"Minus", '-'},     {"Equal", '='},        {"Space", ' '},     {"BracketLeft", '['},
      {"Backslash", '\\'}, {"BracketRight", ']'}, {"Semicolon", ';'}, {"Quote", '\''},
      {"Backquote", '`'}, {"Comma", ','},        {"Period", '.'},    {"Slash", '/'},
  };
  for (const auto& k : kNamed)
    if (code == k.Code) return k.Ch;
  return 0;
}

}  // namespace

PcKey KeyOfEvent(std::string_view key, std::string_view code, int mods) {
  for (const NamedKey& k : kExtended)
    if (k.Name == key) return ExtendedKey(k.Key, mods);
  bool alt = (mods & kModAlt) != 0, ctrl = (mods & kModCtrl) != 0, shift = (mods & kModShift) != 0;
  // Shift counts only by itself: with Alt or Ctrl also held, Tab stays the plain 0x09.
  if (key == "Tab") return shift && !alt && !ctrl ? kBackTab : PlainKey(0x09);
  if (key == "Enter") return PlainKey(0x0D);
  if (key == "Escape") return PlainKey(0x1B);
  if (key == "Backspace") return alt ? AltKey(0x08) : PlainKey(0x08);
  if ((key == "Cancel" || key == "Pause") && ctrl) return PlainKey(0x03);  // Ctrl+Break
  char32_t cp = SingleCharacter(key);
  if (cp == 0) return kNoKey;
  // AltGr arrives as Ctrl and Alt together: the character it makes stands.
  if (alt && !ctrl) {
    char c = PhysicalCharacter(code);
    return c ? AltKey(uint8_t(c)) : kNoKey;
  }
  if (ctrl && !alt) {
    char c = PhysicalCharacter(code);
    // Letters become 1 to 26, so Ctrl+C is 'c' - 'a' + 1 = 3.
    if (c >= 'a' && c <= 'z') return PlainKey(uint8_t(c - 'a' + 1));
    if (c == '[') return PlainKey(0x1B);
    if (c == '\\') return PlainKey(0x1C);
    if (c == ']') return PlainKey(0x1D);
    // The digits and the minus stand for the shifted US characters: @, ^ and _ less 0x40 are 0x00,
    // 0x1E and 0x1F.
    if (c == '2' || c == ' ') return PlainKey(0x00);
    if (c == '6') return PlainKey(0x1E);
    if (c == '-') return PlainKey(0x1F);
    return kNoKey;
  }
  int ch = UnicodeToCp437(cp);
  // A character with no code page 437 byte is dropped, not replaced by a similar one.
  if (ch <= 0) return kNoKey;
  return PlainKey(uint8_t(ch));
}

}  // namespace platform::web
