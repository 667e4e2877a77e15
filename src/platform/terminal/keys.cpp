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

namespace {

// The parameters of a CSI sequence from p to end: numbers separated by ';'
// (count of them). False when other bytes (private markers, intermediates)
// make it no key of ours.
bool CsiParameters(const uint8_t* p, const uint8_t* end, int (&params)[4], int& count) {
  count = 0;
  bool other = false;
  for (; p < end; ++p) {
    uint8_t c = *p;
    if (c >= '0' && c <= '9') {
      if (count == 0) count = 1;
      // No key has a number this long; clamping keeps it from overflowing.
      if (count <= 4 && params[count - 1] < 100000) params[count - 1] = params[count - 1] * 10 + (c - '0');
    } else if (c == ';') {
      if (count == 0) count = 1;
      ++count;
    } else {
      other = true;
    }
  }
  return !other;
}

}  // namespace

// Drops what is pending and starts again with b; true when b is used up.
bool KeyDecoder::Restart(uint8_t b, std::vector<PcKey>& out) {
  length_ = 0;
  Take(b, out);
  return length_ == 0;
}

// Decides whether the pending bytes form a whole key; pushes it if so.
// Returns true when the pending bytes are used up.
bool KeyDecoder::Complete(std::vector<PcKey>& out) {
  if (pending_[0] != kEsc) return CompleteCharacter(out);
  if (length_ == 1) return false;
  if (length_ == 2) return CompleteEscPair(out);
  if (pending_[1] == 'O') return CompleteSs3(out);
  return CompleteCsi(out);
}

// A UTF-8 character, as its code page 437 key.
bool KeyDecoder::CompleteCharacter(std::vector<PcKey>& out) {
  const uint8_t* p = pending_;
  int n = length_;
  int need = Utf8Length(p[0]);
  // A broken sequence: drop it and start again with this byte.
  if (n > 1 && (p[n - 1] & 0xC0) != 0x80) return Restart(p[n - 1], out);
  if (n < need) return false;
  size_t at = 0;
  int32_t cp = DecodeUtf8(std::string_view(reinterpret_cast<const char*>(p), size_t(n)), at);
  int ch = cp < 0 ? -1 : UnicodeToCp437(char32_t(cp));
  if (ch > 0) out.push_back(PlainKey(uint8_t(ch)));
  return true;
}

// Esc and one byte: a sequence begun, Esc and a key, or an Alt key.
bool KeyDecoder::CompleteEscPair(std::vector<PcKey>& out) {
  uint8_t intro = pending_[1];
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
    return Restart(intro, out);
  }
  PushAlt(intro, out);
  return true;
}

// SS3: optional modifier digits, then the key's letter.
bool KeyDecoder::CompleteSs3(std::vector<PcKey>& out) {
  const uint8_t* p = pending_;
  int n = length_;
  uint8_t last = p[n - 1];
  if (last >= '0' && last <= '9') return n < 6 ? false : true;
  int mods = 0;
  for (int i = 2; i < n - 1; ++i) mods = mods * 10 + (p[i] - '0');
  int key = LetterKey(last);
  if (key >= 0) PushExt(key, mods > 1 ? mods - 1 : 0, out);
  return true;
}

bool KeyDecoder::CompleteCsi(std::vector<PcKey>& out) {
  const uint8_t* p = pending_;
  int n = length_;
  uint8_t last = p[n - 1];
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
    // Not a sequence after all: drop what came before this byte.
    if (last < 0x20 || last > 0x7E) return Restart(last, out);
    return false;
  }
  if (p[2] == '<') {
    MouseEvent e = SgrMouse(p + 3, n - 4, last);
    if (e.Kind != MouseKind::None) out.push_back(MouseKey(e));
    return true;
  }
  int params[4] = {0, 0, 0, 0};
  int count = 0;
  if (!CsiParameters(p + 2, p + n - 1, params, count)) return true;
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
