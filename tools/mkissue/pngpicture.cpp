/*
 * Decodes a PNG into RGB bytes, scales it so that one pixel is a cell wide and half a cell high,
 * reduces it to 16 colours and packs the cells into runs. PngPicture does the file work and passes
 * the pixels to HalfBlockPicture, which averages with Scaled and picks colours with Nearest. Rows
 * are coloured from the top down, because the colours open to the lower half of a cell depend on
 * what its upper half became.
 */
#include "pngpicture.h"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

namespace mkissue {
namespace {

constexpr uint8_t kBlank = ' ', kUpper = 223, kLower = 220, kFull = 219;
// Far more pixels than 80 columns can use; a bound on what is read.
constexpr uint64_t kMaxPixels = 64ull << 20;

// Floats, since carried error can push a channel below 0 or above 255.
struct Rgb {
  float R = 0, G = 0, B = 0;
};

// Indexed by the colour number of an attribute byte, so the order matters; 8 to 15 are the bright
// colours.
constexpr int kPalette[16][3] = {
    {0, 0, 0},       {0, 0, 170},     {0, 170, 0},     {0, 170, 170},   {170, 0, 0},     {170, 0, 170},
    {170, 85, 0},    {170, 170, 170}, {85, 85, 85},    {85, 85, 255},   {85, 255, 85},   {85, 255, 255},
    {255, 85, 85},   {255, 85, 255},  {255, 255, 85},  {255, 255, 255}};

// The nearest colour among those allowed (a mask of the 16).
int Nearest(const Rgb& c, unsigned allowed) {
  // Stays -1 if the mask is empty, which callers must avoid as they index kPalette with the
  // result. On a tie the lower number wins.
  int best = -1;
  float bestDistance = 0;
  for (int i = 0; i < 16; ++i) {
    if (!(allowed & (1u << i))) continue;
    float dr = c.R - float(kPalette[i][0]), dg = c.G - float(kPalette[i][1]), db = c.B - float(kPalette[i][2]);
    float d = dr * dr + dg * dg + db * db;
    if (best < 0 || d < bestDistance) best = i, bestDistance = d;
  }
  return best;
}

// The image scaled to width pixels across, each an average of the pixels it covers.
std::vector<Rgb> Scaled(const std::vector<uint8_t>& rgb, int w, int h, int width, int& height) {
  // 160 x 100 pixels at width 80 give 50 rows; 1000 x 3 would round to 0 and is held at 1.
  height = std::max(1, int(std::lround(double(h) * width / w)));
  std::vector<Rgb> out(size_t(width) * size_t(height));
  for (int y = 0; y < height; ++y) {
    // When enlarging, both ends can fall on the same source row; the max keeps at least one row,
    // so the division by n below is never by zero. The products are 64-bit because y * h can
    // exceed an int.
    int y0 = int(int64_t(y) * h / height), y1 = std::max(y0 + 1, int(int64_t(y + 1) * h / height));
    for (int x = 0; x < width; ++x) {
      int x0 = int(int64_t(x) * w / width), x1 = std::max(x0 + 1, int(int64_t(x + 1) * w / width));
      Rgb sum;
      for (int sy = y0; sy < y1; ++sy)
        for (int sx = x0; sx < x1; ++sx) {
          const uint8_t* p = &rgb[(size_t(sy) * size_t(w) + size_t(sx)) * 3];
          sum.R += p[0], sum.G += p[1], sum.B += p[2];
        }
      float n = float((y1 - y0) * (x1 - x0));
      out[size_t(y) * size_t(width) + size_t(x)] = {sum.R / n, sum.G / n, sum.B / n};
    }
  }
  return out;
}

}  // namespace

std::vector<std::vector<Run>> HalfBlockPicture(const std::vector<uint8_t>& rgb, int w, int h, int cells) {
  int height = 0;
  std::vector<Rgb> px = Scaled(rgb, w, h, cells, height);
  std::vector<int> colour(px.size());
  // Floyd-Steinberg, left to right.  A cell shows one bright colour at most
  // (backgrounds are 0-7), so a pixel under a bright one may be that colour
  // or a dark one: the error of that choice is carried on like any other.
  auto spread = [&](int x, int y, const Rgb& e, float f) {
    // Error that would land beside or below the image is dropped.
    if (x < 0 || x >= cells || y >= height) return;
    Rgb& p = px[size_t(y) * size_t(cells) + size_t(x)];
    p.R += e.R * f, p.G += e.G * f, p.B += e.B * f;
  };
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < cells; ++x) {
      const size_t i = size_t(y) * size_t(cells) + size_t(x);
      unsigned allowed = 0xFFFF;
      // Odd rows are lower halves. Under an upper half of colour 12 the mask is 0x10FF: the eight
      // dark colours and 12 itself.
      if (y % 2 == 1 && colour[i - size_t(cells)] >= 8) allowed = 0xFFu | (1u << colour[i - size_t(cells)]);
      int c = Nearest(px[i], allowed);
      colour[i] = c;
      Rgb e{px[i].R - float(kPalette[c][0]), px[i].G - float(kPalette[c][1]), px[i].B - float(kPalette[c][2])};
      // The four shares add up to 16/16 and go to pixels not yet coloured.
      spread(x + 1, y, e, 7.f / 16);
      spread(x - 1, y + 1, e, 3.f / 16);
      spread(x, y + 1, e, 5.f / 16);
      spread(x + 1, y + 1, e, 1.f / 16);
    }
  }
  std::vector<std::vector<Run>> lines;
  for (int y = 0; y < height; y += 2) {
    std::vector<Run> runs;
    for (int x = 0; x < cells; ++x) {
      int top = colour[size_t(y) * size_t(cells) + size_t(x)];
      int bottom = y + 1 < height ? colour[size_t(y + 1) * size_t(cells) + size_t(x)] : 0;  // black below an odd last row
      uint8_t attr, ch;
      // Equal halves need one colour: 4 gives a blank with attribute 0x40, 12 a full block with
      // 0x0C. Otherwise the bright half, if there is one, must be the foreground: 14 over 1 is an
      // upper block with 0x1E. A bright lower half that differs has a dark one above it, by the
      // mask used while dithering, so top fits in the background bits.
      if (top == bottom) ch = top < 8 ? kBlank : kFull, attr = uint8_t(top < 8 ? top << 4 : top);
      else if (bottom < 8) ch = kUpper, attr = uint8_t(bottom << 4 | top);
      else ch = kLower, attr = uint8_t(top << 4 | bottom);
      if (!runs.empty() && runs.back().Attr == attr && runs.back().Char == ch && runs.back().Count < 255)
        ++runs.back().Count;
      else
        runs.push_back({attr, ch, 1});
    }
    lines.push_back(std::move(runs));
  }
  return lines;
}

bool PngPicture(const std::string& path, int width, std::vector<std::vector<Run>>& lines, std::string& error) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  // libpng's simplified interface wants the structure zeroed and its version set before the first
  // call.
  image.version = PNG_IMAGE_VERSION;
  bool ok = png_image_begin_read_from_stdio(&image, f) != 0;
  std::vector<uint8_t> rgb;
  // Checked once the header is read and before the pixel buffer is allocated. The product is
  // 64-bit: 65536 x 65536 would wrap to 0 in 32 bits.
  if (ok && (image.width == 0 || image.height == 0 || uint64_t(image.width) * image.height > kMaxPixels)) {
    error = path + ": an image of " + std::to_string(image.width) + " x " + std::to_string(image.height) +
            " pixels is more than a picture is made from (at most 64 million pixels)";
    png_image_free(&image);
    std::fclose(f);
    return false;
  }
  if (ok) {
    image.format = PNG_FORMAT_RGB;  // transparency composed over the background below
    rgb.resize(PNG_IMAGE_SIZE(image));
    png_color black{0, 0, 0};
    // A row stride of 0 means rows without padding, as Scaled's indexing expects.
    ok = png_image_finish_read(&image, &black, rgb.data(), 0, nullptr) != 0;
  }
  if (!ok) error = path + ": not a PNG image that can be read (" + image.message + ")";
  png_image_free(&image);
  std::fclose(f);
  if (!ok) return false;
  int w = int(image.width), h = int(image.height);
  int cells = width > 0 ? width : std::min(w, kMaxPictureWidth);
  lines = HalfBlockPicture(rgb, w, h, cells);
  return true;
}

}  // namespace mkissue
