// The frame buffer as an indexed PNG with the default palette: linedemo's
// snapshot writer (vga.h).  Its own library, so that only the program that
// takes snapshots links libpng.
#pragma once

#include <cstdint>

namespace platform {

bool WriteVgaPng(const char* path, const uint8_t* frame);

}  // namespace platform
