// Turns the bytes a terminal sends for keys into the PC's keys:
// (character, scan code) pairs, extended keys with character 0.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/pckeys.h"
#include "platform/terminal/mouse.h"

namespace platform::terminal {

// What the terminal sent: a PC key of the shared table (pckeys.h), or a
// mouse report.
struct PcKey {
  uint8_t Ch = 0, Scan = 0;
  bool CtrlBreak = false;  // Ctrl+C: no key, the break signal
  MouseEvent Mouse{};      // a mouse report: no key either
  PcKey() = default;
  PcKey(uint8_t ch, uint8_t scan, bool ctrlBreak = false, MouseEvent mouse = {})
      : Ch(ch), Scan(scan), CtrlBreak(ctrlBreak), Mouse(mouse) {}
  PcKey(const platform::PcKey& k) : Ch(k.Ch), Scan(k.Scan), CtrlBreak(k.CtrlBreak) {}
  bool operator==(const PcKey&) const = default;
};

// How long a lone Esc waits for the rest of a sequence: a key typed alone
// must not seem slow.
constexpr int kEscDelayMs = 25;
// How long a sequence under way (Esc [, Esc O, part of a UTF-8 character)
// waits for its last byte: a report split across reads (over a slow link)
// must not fall apart into typed keys.
constexpr int kSequenceDelayMs = 1000;

class KeyDecoder {
 public:
  // Takes the bytes read from the terminal; complete keys go to out.
  void Feed(const uint8_t* bytes, int count, std::vector<PcKey>& out);
  // An incomplete sequence (or a lone Esc) waits for more bytes.
  bool Pending() const { return length_ > 0; }
  // How long what is pending may wait for more bytes before Flush.
  int PendingDelayMs() const { return length_ == 1 && pending_[0] == 0x1B ? kEscDelayMs : kSequenceDelayMs; }
  // No more bytes came in time: what is pending stands as typed (a lone
  // Esc is the Esc key, Esc plus one byte an Alt key, the rest is dropped).
  void Flush(std::vector<PcKey>& out);

 private:
  void Take(uint8_t b, std::vector<PcKey>& out);
  bool Complete(std::vector<PcKey>& out);
  bool CompleteCharacter(std::vector<PcKey>& out);
  bool CompleteEscPair(std::vector<PcKey>& out);
  bool CompleteSs3(std::vector<PcKey>& out);
  bool CompleteCsi(std::vector<PcKey>& out);
  bool Restart(uint8_t b, std::vector<PcKey>& out);
  uint8_t pending_[32] = {};
  int length_ = 0;
};

// The PC key for a plain byte a terminal sends (a character of code page 437
// or a control code); CtrlBreak for Ctrl+C.
inline PcKey PlainKey(uint8_t ch) { return platform::PlainKey(ch); }

}  // namespace platform::terminal
