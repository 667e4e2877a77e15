// The terminal key decoder on any bytes a terminal (or a user pasting) may
// send.  The first byte says where the input stops to let a lone Esc time
// out, as the terminal's pause between reads does.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/terminal/keys.h"

using platform::terminal::KeyDecoder;
using platform::terminal::PcKey;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t pause = data[0] % size;
  ++data, --size;

  std::vector<PcKey> whole, pieces;
  KeyDecoder a;
  a.Feed(data, int(size), whole);
  a.Flush(whole);
  if (a.Pending()) std::abort();

  // Bytes that arrive one read at a time decode as the same keys.
  KeyDecoder b;
  for (size_t i = 0; i < size; ++i) b.Feed(data + i, 1, pieces);
  b.Flush(pieces);
  if (pieces != whole) std::abort();

  // A time-out in the middle, then the rest.
  KeyDecoder c;
  std::vector<PcKey> out;
  c.Feed(data, int(pause), out);
  c.Flush(out);
  c.Feed(data + pause, int(size - pause), out);
  c.Flush(out);
  for (const PcKey& k : out)
    if (k.CtrlBreak && (k.Ch || k.Scan)) std::abort();
  return 0;
}
