// The mouse reports of a terminal: any parameter bytes of the SGR form and
// any three bytes of the X10 form, alone and inside the key decoder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/terminal/keys.h"
#include "platform/terminal/mouse.h"

using namespace platform::terminal;

namespace {

void Check(const MouseEvent& e, int largest) {
  if (e.Kind == MouseKind::None) {
    if (e.Column != 0 || e.Row != 0) std::abort();
    return;
  }
  if (e.Column < 1 || e.Row < 1 || e.Column > largest || e.Row > largest) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t final = data[0] & 1 ? 'M' : 'm';
  ++data, --size;
  Check(SgrMouse(data, int(size), final), 9999);
  if (size >= 3) Check(X10Mouse(data[0], data[1], data[2]), 223);

  // As the decoder meets it: the report, then a key.
  std::vector<uint8_t> bytes = {0x1B, '[', '<'};
  bytes.insert(bytes.end(), data, data + size);
  bytes.push_back(final);
  bytes.push_back('q');
  KeyDecoder d;
  std::vector<PcKey> out;
  d.Feed(bytes.data(), int(bytes.size()), out);
  d.Flush(out);
  if (d.Pending()) std::abort();
  for (const PcKey& k : out) Check(k.Mouse, 9999);
  return 0;
}
