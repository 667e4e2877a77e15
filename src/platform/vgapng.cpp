// The frame buffer as a PNG file (the snapshots of linedemo's passes).
#include "platform/vgapng.h"

#include <png.h>

#include <cstdio>

#include "platform/vga.h"

namespace platform {

bool WriteVgaPng(const char* path, const uint8_t* frame) {
  FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // libpng reports a later error by jumping back to this setjmp, so this one block cleans up after
  // failed creation and failed writing alike. The null tests come first because png_jmpbuf needs a
  // valid png.
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, kVgaWidth, kVgaHeight, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color colours[256];
  const Rgb* pal = DefaultVgaPalette();
  // PNG wants 8-bit levels, so 0..63 is stretched to 0..255: 42 becomes 170.
  for (int i = 0; i < 256; ++i)
    colours[i] = {png_byte(pal[i].R * 255 / 63), png_byte(pal[i].G * 255 / 63),
                  png_byte(pal[i].B * 255 / 63)};
  png_set_PLTE(png, info, colours, 256);
  png_write_info(png, info);
  for (int y = 0; y < kVgaHeight; ++y)
    png_write_row(png, const_cast<png_bytep>(frame + y * kVgaWidth));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Buffered bytes may reach the disk only at the close, so its result decides success too.
  return std::fclose(f) == 0;
}

}  // namespace platform
