#include "platform/terminal/mouse.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/terminal/keys.h"

using platform::terminal::KeyDecoder;
using platform::terminal::MouseKind;
using platform::terminal::PcKey;

namespace {

// What the decoder makes of the bytes: "P c,r", "U c,r", "D c,r" for
// mouse reports, "ch:scan" for keys.
std::string Decoded(const std::string& bytes, int chunk = 0) {
  KeyDecoder d;
  std::vector<PcKey> out;
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  int n = int(bytes.size());
  int step = chunk > 0 ? chunk : n;
  for (int i = 0; i < n; i += step) d.Feed(data + i, step < n - i ? step : n - i, out);
  d.Flush(out);
  std::string s;
  char buf[32];
  for (const PcKey& k : out) {
    if (k.Mouse.Kind != MouseKind::None) {
      const char kind = k.Mouse.Kind == MouseKind::Press ? 'P' : k.Mouse.Kind == MouseKind::WheelUp ? 'U' : 'D';
      snprintf(buf, sizeof buf, "%c %d,%d", kind, k.Mouse.Column, k.Mouse.Row);
    } else {
      snprintf(buf, sizeof buf, "%02X:%02X", k.Ch, k.Scan);
    }
    s += std::string(s.empty() ? "" : " ") + buf;
  }
  return s;
}

}  // namespace

TEST(MouseReports, SgrForm) {
  struct {
    const char* bytes;
    const char* want;
  } cases[] = {
      {"\x1b[<0;12;5M", "P 12,5"},           // left press
      {"\x1b[<0;12;5m", ""},                 // its release
      {"\x1b[<16;1;1M", "P 1,1"},            // Ctrl-click is a click
      {"\x1b[<2;3;4M", ""},                  // right button
      {"\x1b[<1;3;4M", ""},                  // middle button
      {"\x1b[<32;3;4M", ""},                 // drag with the left button
      {"\x1b[<35;3;4M", ""},                 // motion without a button
      {"\x1b[<64;80;24M", "U 80,24"},        // wheel up
      {"\x1b[<65;200;60M", "D 200,60"},      // wheel down, a cell beyond the screen
      {"\x1b[<0;0;5M", ""},                  // no column 0
      {"\x1b[<0;5M", ""},                    // two numbers
      {"\x1b[<0;5;6;7M", ""},                // four
      {"\x1b[<0;;6M", ""},                   // an empty one
      {"\x1b[<0;123456;6M", ""},             // too many digits: no overflow
      {"\x1b[<0;5;6Mq", "P 5,6 71:10"},      // a key right after
      {"\x1b[<64;2;2M\x1b[<64;2;2M", "U 2,2 U 2,2"},
  };
  for (const auto& c : cases) EXPECT_EQ(Decoded(c.bytes), c.want) << c.bytes + 1;
  // Split across reads at every byte.
  EXPECT_EQ(Decoded("\x1b[<0;40;12M", 1), "P 40,12");
}

TEST(MouseReports, X10Form) {
  struct {
    std::string bytes;
    const char* want;
  } cases[] = {
      {"\x1b[M !'", "P 1,7"},                    // button 0 at (1, 7)
      {"\x1b[M#!'", ""},                         // release
      {"\x1b[M`%%", "U 5,5"},                    // wheel up
      {"\x1b[Ma\xff\xff", "D 223,223"},          // wheel down at the form's largest cell
      {"\x1b[M\x10!!", ""},                      // button byte below 32
      {"\x1b[M !!x", "P 1,1 78:2D"},
  };
  for (const auto& c : cases) EXPECT_EQ(Decoded(c.bytes), c.want);
  EXPECT_EQ(Decoded("\x1b[M !'", 1), "P 1,7");
}
