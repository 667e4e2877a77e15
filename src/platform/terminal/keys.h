// Turns the bytes a terminal sends for keys into the PC's keys:
// (character, scan code) pairs, extended keys with character 0.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/pckeys.h"

namespace platform::terminal {

using platform::PcKey;

// How long a lone Esc waits for the rest of a sequence.
constexpr int kEscDelayMs = 25;

class KeyDecoder {
 public:
  // Takes the bytes read from the terminal; complete keys go to out.
  void Feed(const uint8_t* bytes, int count, std::vector<PcKey>& out);
  // An incomplete sequence (or a lone Esc) waits for more bytes.
  bool Pending() const { return length_ > 0; }
  // No more bytes came in time: what is pending stands as typed (a lone
  // Esc is the Esc key, Esc plus one byte an Alt key, the rest is dropped).
  void Flush(std::vector<PcKey>& out);

 private:
  void Take(uint8_t b, std::vector<PcKey>& out);
  bool Complete(std::vector<PcKey>& out);
  uint8_t pending_[32] = {};
  int length_ = 0;
};

// The PC key for a plain byte a terminal sends (pckeys.h).
using platform::PlainKey;

}  // namespace platform::terminal
