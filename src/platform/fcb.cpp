// Function 29h: a file name parsed into a file control block.
#include <cstring>

#include "platform/cp437.h"
#include "platform/dosprocess.h"

namespace platform {
namespace {

bool IsSeparator(uint8_t c) { return std::strchr(":.;,=+", c) != nullptr && c != 0; }
bool IsBlank(uint8_t c) { return c == ' ' || c == '\t'; }
bool IsTerminator(uint8_t c) {
  return c < 0x21 || (c != 0 && std::strchr(".\"/\\[]:|<>+=;,", c) != nullptr);
}

// One blank-padded field of the block (the name or the extension) from p on,
// up to a terminator; "*" fills the rest of it with "?".
void ParseField(const uint8_t*& p, uint8_t* field, int width, uint8_t& status) {
  int i = 0;
  while (!IsTerminator(*p)) {
    uint8_t c = *p;
    if (c == '*') {
      for (; i < width; ++i) field[i] = '?';
      status = status == 0xFF ? status : 1;
      ++p;
      continue;
    }
    if (c == '?') status = status == 0xFF ? status : 1;
    c = AsciiUpper(c);
    if (i < width) field[i++] = c;
    ++p;
  }
}

}  // namespace

const uint8_t* ParseFileName(const uint8_t* text, uint8_t control, uint8_t* fcb,
                             uint8_t& status) {
  status = 0;
  std::memset(fcb, 0, 16);
  std::memset(fcb + 1, ' ', 11);
  const uint8_t* p = text;
  while (IsBlank(*p)) ++p;
  if (control & 1) {
    if (IsSeparator(*p)) ++p;
    while (IsBlank(*p)) ++p;
  }
  if (AsciiUpper(*p) >= 'A' && AsciiUpper(*p) <= 'Z' && p[1] == ':') {
    uint8_t drive = uint8_t(AsciiUpper(*p) - 'A' + 1);
    fcb[0] = drive;
    if (drive > 26) status = 0xFF;
    p += 2;
  }
  ParseField(p, fcb + 1, 8, status);
  if (*p == '.') {
    ++p;
    ParseField(p, fcb + 9, 3, status);
  }
  return p;
}

}  // namespace platform
