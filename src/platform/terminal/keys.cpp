#include "platform/terminal/keys.h"

#include "platform/cp437.h"
#include "platform/keycodes.h"

namespace platform::terminal {
namespace {

using platform::kEsc;

// Extended keys by number, in the order of the shared table.
constexpr int kUp = int(ExtKey::Up), kDown = int(ExtKey::Down), kLeft = int(ExtKey::Left),
              kRight = int(ExtKey::Right), kHome = int(ExtKey::Home), kEnd = int(ExtKey::End),
              kPgUp = int(ExtKey::PgUp), kPgDn = int(ExtKey::PgDn), kIns = int(ExtKey::Ins),
              kDel = int(ExtKey::Del), kF1 = int(ExtKey::F1), kF11 = int(ExtKey::F11), kF12 = int(ExtKey::F12);

constexpr int kShift = kModShift, kCtrl = kModCtrl;

void PushExt(int key, int mods, std::vector<PcKey>& out) { out.push_back(ExtendedKey(ExtKey(key), mods)); }

void PushAlt(uint8_t c, std::vector<PcKey>& out) {
  platform::PcKey k = AltKey(c);
  if (!k.None) out.push_back(k);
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

}  // namespace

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
    size_t at = 0;
    int32_t cp = DecodeUtf8(std::string_view(reinterpret_cast<const char*>(p), size_t(n)), at);
    int ch = cp < 0 ? -1 : UnicodeToCp437(char32_t(cp));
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
    out.push_back(kBackTab);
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
