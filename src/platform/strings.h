// ASCII helpers for host text: setting values, program names and the digits
// of numbers written in files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// A copy with the ASCII capitals in small letters; other bytes as they are.
inline std::string AsciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return out;
}

// The value of a hexadecimal digit, -1 for anything else.
constexpr int HexDigit(int32_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace platform
