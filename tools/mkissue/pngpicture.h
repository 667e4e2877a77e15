// Pictures from PNG images: half-block cells in the 16 colours of the PC.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model.h"

namespace mkissue {

constexpr int kMaxPictureWidth = 80;

// The runs of each picture line for an image of w x h pixels (RGB, three
// bytes a pixel) drawn cells wide: scaled to that many pixels across, two
// pixels a cell from top to bottom, dithered to the 16 colours by error
// diffusion.  A cell is a blank (its background), ▀, ▄ or █; backgrounds
// are the 8 colours a background can have while blinking is on.
std::vector<std::vector<Run>> HalfBlockPicture(const std::vector<uint8_t>& rgb, int w, int h, int cells);

// Reads a PNG file (transparent parts over black) and converts it, width
// cells wide (0: the image's own width, at most 80).  False with error set
// when the file cannot be read as a PNG.
bool PngPicture(const std::string& path, int width, std::vector<std::vector<Run>>& lines, std::string& error);

}  // namespace mkissue
