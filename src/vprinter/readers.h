// The two command sets' readers, each laying its part of a stream out on
// the shared page.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vprinter/page.h"

namespace vprinter::internal {

using platform::CommandByte;
using platform::PclGroup;
using platform::PclLetter;
using platform::PrinterCode;

inline bool Lower(int c) { return c >= 96 && c <= 126; }
inline bool Digit(int c) { return c >= '0' && c <= '9'; }

// +1: only PCL has this sequence; -1: only ESC/P; 0: both or neither.
int Decides(const uint8_t* p, size_t n, size_t i);

// Each reads the n bytes at p from i to the end, or (detect) to where a
// print in the other command set begins; returns where it stopped.
size_t ReadEpson(Layout& layout, const uint8_t* p, size_t n, bool detect, size_t i);
size_t ReadHp(Layout& layout, const uint8_t* p, size_t n, bool detect, size_t i);

}  // namespace vprinter::internal
