#include "platform/terminal/keys.h"

#include "platform/cp437.h"

namespace platform::terminal {
namespace {

constexpr uint8_t kEsc = 0x1B;

// Scan codes of the US keyboard for the printable ASCII characters.
uint8_t AsciiScan(uint8_t c) {
  static const char kRowDigits[] = "1234567890-=";
  static const char kRowDigitsShift[] = "!@#$%^&*()_+";
  static const char kRowQ[] = "qwertyuiop[]";
  static const char kRowQShift[] = "QWERTYUIOP{}";
  static const char kRowA[] = "asdfghjkl;'`";
  static const char kRowAShift[] = "ASDFGHJKL:\"~";
  static const char kRowZ[] = "\\zxcvbnm,./";
  static const char kRowZShift[] = "|ZXCVBNM<>?";
  if (c == ' ') return 0x39;
  for (int i = 0; i < 12; ++i) {
    if (c == uint8_t(kRowDigits[i]) || c == uint8_t(kRowDigitsShift[i])) return uint8_t(0x02 + i);
    if (c == uint8_t(kRowQ[i]) || c == uint8_t(kRowQShift[i])) return uint8_t(0x10 + i);
    if (c == uint8_t(kRowA[i]) || c == uint8_t(kRowAShift[i])) return uint8_t(0x1E + i);
  }
  for (int i = 0; i < 11; ++i)
    if (c == uint8_t(kRowZ[i]) || c == uint8_t(kRowZShift[i])) return uint8_t(0x2B + i);
  return 0;
}

// Extended keys, and what Shift, Ctrl and Alt make of them.
enum Ext { kUp, kDown, kLeft, kRight, kHome, kEnd, kPgUp, kPgDn, kIns, kDel, kF1, kF11 = kF1 + 10, kF12, kExtCount };

struct ExtScans {
  uint8_t Plain, Shift, Ctrl, Alt;
};

ExtScans ScansOf(int key) {
  static const ExtScans kTable[] = {
      {0x48, 0x48, 0x8D, 0x98}, {0x50, 0x50, 0x91, 0xA0}, {0x4B, 0x4B, 0x73, 0x9B},
      {0x4D, 0x4D, 0x74, 0x9D}, {0x47, 0x47, 0x77, 0x97}, {0x4F, 0x4F, 0x75, 0x9F},
      {0x49, 0x49, 0x84, 0x99}, {0x51, 0x51, 0x76, 0xA1}, {0x52, 0x52, 0x92, 0xA2},
      {0x53, 0x53, 0x93, 0xA3},
  };
  if (key >= kF1 && key < kF1 + 10) {
    uint8_t i = uint8_t(key - kF1);
    return {uint8_t(0x3B + i), uint8_t(0x54 + i), uint8_t(0x5E + i), uint8_t(0x68 + i)};
  }
  if (key == kF11) return {0x85, 0x87, 0x89, 0x8B};
  if (key == kF12) return {0x86, 0x88, 0x8A, 0x8C};
  return kTable[key];
}

// Modifier bits of the xterm convention: parameter = 1 + bits.
constexpr int kShift = 1, kAlt = 2, kCtrl = 4, kMeta = 8;

void PushExt(int key, int mods, std::vector<PcKey>& out) {
  ExtScans s = ScansOf(key);
  uint8_t scan = (mods & (kAlt | kMeta)) ? s.Alt : (mods & kCtrl) ? s.Ctrl : (mods & kShift) ? s.Shift : s.Plain;
  out.push_back({0, scan, false});
}

// Alt with a character: the PC gives character 0 and the key's scan code,
// with its own codes for the digit row.
void PushAlt(uint8_t c, std::vector<PcKey>& out) {
  if (c >= '1' && c <= '9') return out.push_back({0, uint8_t(0x78 + (c - '1')), false});
  if (c == '0') return out.push_back({0, 0x81, false});
  if (c == '-' || c == '_') return out.push_back({0, 0x82, false});
  if (c == '=' || c == '+') return out.push_back({0, 0x83, false});
  if (c == 0x7F || c == 0x08) return out.push_back({0, 0x0E, false});
  if (c == ' ') return out.push_back({' ', 0x39, false});
  uint8_t scan = AsciiScan(c);
  if (scan) out.push_back({0, scan, false});
}

// The key of a "CSI n ~" sequence (and rxvt's ^ $ @ endings).
int TildeKey(int n, int& mods) {
  switch (n) {
    case 1: case 7: return kHome;
    case 2: return kIns;
    case 3: return kDel;
    case 4: case 8: return kEnd;
    case 5: return kPgUp;
    case 6: return kPgDn;
    case 11: case 12: case 13: case 14: case 15: return kF1 + (n - 11);
    case 17: case 18: case 19: case 20: case 21: return kF1 + 5 + (n - 17);
    case 23: return kF11;
    case 24: return kF12;
    // The Linux console and rxvt send Shift-F3..F10 as F13..F20.
    case 25: case 26: mods |= kShift; return kF1 + 2 + (n - 25);
    case 28: case 29: mods |= kShift; return kF1 + 4 + (n - 28);
    case 31: case 32: case 33: case 34: mods |= kShift; return kF1 + 6 + (n - 31);
    default: return -1;
  }
}

int LetterKey(uint8_t final) {
  switch (final) {
    case 'A': return kUp;
    case 'B': return kDown;
    case 'C': return kRight;
    case 'D': return kLeft;
    case 'H': return kHome;
    case 'F': return kEnd;
    case 'P': case 'Q': case 'R': case 'S': return kF1 + (final - 'P');
    default: return -1;
  }
}

PcKey MouseKey(const MouseEvent& e) {
  PcKey k;
  k.Mouse = e;
  return k;
}

int Utf8Length(uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

}  // namespace

PcKey PlainKey(uint8_t ch) {
  switch (ch) {
    case 0x00: return {0, 0x03, false};     // Ctrl-@
    case 0x03: return {0, 0, true};         // Ctrl+C is Ctrl+Break
    case 0x08: case 0x7F: return {0x08, 0x0E, false};
    case 0x09: return {0x09, 0x0F, false};
    case 0x0D: return {0x0D, 0x1C, false};
    case 0x1B: return {0x1B, 0x01, false};
    case 0x1C: return {0x1C, 0x2B, false};
    case 0x1D: return {0x1D, 0x1B, false};
    case 0x1E: return {0x1E, 0x07, false};
    case 0x1F: return {0x1F, 0x0C, false};
    default: break;
  }
  if (ch < 0x20) return {ch, AsciiScan(uint8_t('a' + ch - 1)), false};  // Ctrl-letter
  if (ch < 0x80) return {ch, AsciiScan(ch), false};
  return {ch, 0, false};  // typed as code page 437 with no key of its own
}

void KeyDecoder::Feed(const uint8_t* bytes, int count, std::vector<PcKey>& out) {
  for (int i = 0; i < count; ++i) Take(bytes[i], out);
}

void KeyDecoder::Take(uint8_t b, std::vector<PcKey>& out) {
  if (length_ == 0) {
    if (b < 0x80 && b != kEsc) return out.push_back(PlainKey(b));
    if (b >= 0x80 && Utf8Length(b) == 0) return;  // not a UTF-8 lead byte
  } else if (pending_[0] == kEsc && length_ == 1 && b == kEsc) {
    // Esc, then Esc again: the first one stands alone.
    return out.push_back(PlainKey(kEsc));
  }
  if (length_ == int(sizeof pending_)) length_ = 0;  // runaway sequence
  pending_[length_++] = b;
  if (Complete(out)) length_ = 0;
}

// Decides whether the pending bytes form a whole key; pushes it if so.
// Returns true when the pending bytes are used up.
bool KeyDecoder::Complete(std::vector<PcKey>& out) {
  const uint8_t* p = pending_;
  int n = length_;
  if (p[0] != kEsc) {
    int need = Utf8Length(p[0]);
    if (n > 1 && (p[n - 1] & 0xC0) != 0x80) {
      // A broken sequence: drop it and start again with this byte.
      uint8_t b = p[n - 1];
      length_ = 0;
      Take(b, out);
      return length_ == 0;
    }
    if (n < need) return false;
    char32_t cp = p[0] & (0xFF >> (need + 1));
    for (int i = 1; i < need; ++i) cp = (cp << 6) | (p[i] & 0x3F);
    int ch = UnicodeToCp437(cp);
    if (ch > 0) out.push_back(PlainKey(uint8_t(ch)));
    return true;
  }
  if (n == 1) return false;
  uint8_t intro = p[1];
  if (n == 2) {
    if (intro == '[' || intro == 'O') return false;
    if (intro < 0x20 && intro != 0x08) {
      // Esc then a control key.
      out.push_back(PlainKey(kEsc));
      out.push_back(PlainKey(intro));
      return true;
    }
    if (intro >= 0x80) {
      // Esc then a typed non-ASCII character.
      out.push_back(PlainKey(kEsc));
      length_ = 0;
      Take(intro, out);
      return length_ == 0;
    }
    PushAlt(intro, out);
    return true;
  }
  uint8_t last = p[n - 1];
  if (intro == 'O') {
    // SS3: optional modifier digits, then the key's letter.
    if (last >= '0' && last <= '9') return n < 6 ? false : true;
    int mods = 0;
    for (int i = 2; i < n - 1; ++i) mods = mods * 10 + (p[i] - '0');
    int key = LetterKey(last);
    if (key >= 0) PushExt(key, mods > 1 ? mods - 1 : 0, out);
    return true;
  }
  // CSI.
  if (n == 3 && last == '[') return false;  // the Linux console's F1-F5: CSI [ A..E
  if (n == 4 && p[2] == '[') {
    if (last >= 'A' && last <= 'E') PushExt(kF1 + (last - 'A'), 0, out);
    return true;
  }
  if (p[2] == 'M') {
    // An X10 mouse report: three raw bytes follow.
    if (n < 6) return false;
    MouseEvent e = X10Mouse(p[3], p[4], p[5]);
    if (e.Kind != MouseKind::None) out.push_back(MouseKey(e));
    return true;
  }
  bool final = (last >= 0x40 && last <= 0x7E) || last == '$';
  if (!final) {
    if (last < 0x20 || last > 0x7E) {
      // Not a sequence after all: drop what came before this byte.
      length_ = 0;
      Take(last, out);
      return length_ == 0;
    }
    return false;
  }
  if (p[2] == '<') {
    MouseEvent e = SgrMouse(p + 3, n - 4, last);
    if (e.Kind != MouseKind::None) out.push_back(MouseKey(e));
    return true;
  }
  // Parameters: numbers separated by ';'.
  int params[4] = {0, 0, 0, 0};
  int count = 0;
  bool other = false;
  for (int i = 2; i < n - 1; ++i) {
    uint8_t c = p[i];
    if (c >= '0' && c <= '9') {
      if (count == 0) count = 1;
      // No key has a number this long; clamping keeps it from overflowing.
      if (count <= 4 && params[count - 1] < 100000) params[count - 1] = params[count - 1] * 10 + (c - '0');
    } else if (c == ';') {
      if (count == 0) count = 1;
      ++count;
    } else {
      other = true;  // private markers, intermediates: not a key of ours
    }
  }
  if (other) return true;
  int mods = count >= 2 && params[1] > 1 ? params[1] - 1 : 0;
  int key = -1;
  if (last == '~' || last == '^' || last == '$' || last == '@') {
    key = TildeKey(params[0], mods);
    if (last == '^') mods |= kCtrl;
    if (last == '$') mods |= kShift;
    if (last == '@') mods |= kCtrl | kShift;
  } else if (last == 'Z') {
    out.push_back({0, 0x0F, false});  // Shift-Tab
    return true;
  } else {
    key = LetterKey(last);
  }
  if (key >= 0) PushExt(key, mods, out);
  return true;
}

void KeyDecoder::Flush(std::vector<PcKey>& out) {
  if (length_ > 0 && pending_[0] == kEsc) {
    if (length_ == 1)
      out.push_back(PlainKey(kEsc));
    else if (length_ == 2)
      PushAlt(pending_[1], out);  // Alt-[ or Alt-O
  }
  length_ = 0;
}

}  // namespace platform::terminal
