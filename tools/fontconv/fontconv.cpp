// Turns a console font (PSF1 or PSF2 with a Unicode table, as Debian's
// console fonts are) into the 8 x 8 font of the VGA stand-in, in code page
// 437 order, written as a C++ array definition.  Debian's fonts of one
// height differ in the glyphs they carry, so several may be given.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string_view>
#include <vector>

#include "platform/cp437.h"

namespace {

uint32_t U32(const std::vector<uint8_t>& d, size_t at) {
  return d[at] | d[at + 1] << 8 | d[at + 2] << 16 | uint32_t(d[at + 3]) << 24;
}

// Decodes one UTF-8 character at d[i], advancing i.
char32_t Utf8(const std::vector<uint8_t>& d, size_t& i) {
  uint8_t b = d[i++];
  if (b < 0x80) return b;
  int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
  char32_t cp = b & (0x3F >> extra);
  while (extra-- > 0 && i < d.size()) cp = cp << 6 | (d[i++] & 0x3F);
  return cp;
}

struct Font {
  std::vector<uint8_t> d;
  size_t glyphBytes = 0, dataAt = 0, height = 8;
  std::map<char32_t, size_t> glyphOf;
};

bool Load(const char* path, Font& font) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t glyphs, height, width = 8, glyphBytes, dataAt, tableAt;
  bool hasTable;
  bool psf2 = d.size() > 32 && U32(d, 0) == 0x864AB572;
  if (d.size() > 4 && d[0] == 0x36 && d[1] == 0x04) {
    glyphs = (d[2] & 1) ? 512 : 256;
    hasTable = (d[2] & 2) != 0;
    height = d[3];
    glyphBytes = height;
    dataAt = 4;
  } else if (psf2) {
    dataAt = U32(d, 8);
    hasTable = (U32(d, 12) & 1) != 0;
    glyphs = U32(d, 16);
    glyphBytes = U32(d, 20);
    height = U32(d, 24);
    width = U32(d, 28);
  } else {
    std::fprintf(stderr, "fontconv: %s is not a console font\n", path);
    return false;
  }
  if ((height != 8 && height != 16) || width != 8 || !hasTable || dataAt + glyphs * glyphBytes > d.size()) {
    std::fprintf(stderr, "fontconv: %s is not an 8 x 8 or 8 x 16 font with a Unicode table\n", path);
    return false;
  }
  tableAt = dataAt + glyphs * glyphBytes;

  std::map<char32_t, size_t>& glyphOf = font.glyphOf;
  size_t i = tableAt;
  for (size_t g = 0; g < glyphs && i < d.size(); ++g) {
    if (psf2) {
      while (i < d.size() && d[i] != 0xFF) {
        if (d[i] == 0xFE) {  // a sequence follows: not a single character
          while (i < d.size() && d[i] != 0xFF) ++i;
          break;
        }
        glyphOf.emplace(Utf8(d, i), g);
      }
    } else {
      while (i + 1 < d.size()) {
        uint16_t u = uint16_t(d[i] | d[i + 1] << 8);
        if (u == 0xFFFF) break;
        if (u == 0xFFFE) {
          while (i + 1 < d.size() && uint16_t(d[i] | d[i + 1] << 8) != 0xFFFF) i += 2;
          break;
        }
        glyphOf.emplace(u, g);
        i += 2;
      }
      i += 2;
      continue;
    }
    ++i;
  }

  font.d = std::move(d);
  font.glyphBytes = glyphBytes;
  font.height = height;
  font.dataAt = dataAt;
  return true;
}

}  // namespace

// fontconv [-16] OUT.inc FONT.psf...: each glyph from the first font of the
// height made that has it, else from the first of the other height; -16
// makes the 8 x 16 font of the VGA's text mode instead of the 8 x 8 one.
int main(int argc, char** argv) {
  int rows = 8;
  if (argc > 1 && std::string_view(argv[1]) == "-16") {
    rows = 16;
    --argc;
    ++argv;
  }
  if (argc < 3) {
    std::fprintf(stderr, "usage: fontconv [-16] OUT.inc FONT.psf...\n");
    return 2;
  }
  std::vector<Font> fonts(size_t(argc - 2));
  for (int f = 2; f < argc; ++f)
    if (!Load(argv[f], fonts[size_t(f - 2)])) return 1;
  FILE* out = std::fopen(argv[1], "w");
  if (!out) return 1;
  std::fprintf(out, "// Made by fontconv from Debian's console fonts.\nconst uint8_t kFont8x%d[256 * %d] = {\n", rows, rows);
  int missing = 0;
  for (int c = 0; c < 256; ++c) {
    char32_t cp = (c == 0 || c == 255) ? U' ' : platform::kCp437ToUnicode[c];
    // The pointers 16 and 17 go by other names in some fonts.
    std::vector<char32_t> names{cp};
    if (cp == 0x25BA) names.insert(names.end(), {0x25B6, 0x25B8, 0x25BB});
    if (cp == 0x25C4) names.insert(names.end(), {0x25C0, 0x25C2, 0x25C5});
    // A font of the height made comes first, whichever of its names it has
    // the glyph under: a glyph of the other height, halved or doubled, is
    // the last resort (its strokes are not the VGA's).
    const Font* from = nullptr;
    size_t glyph = 0;
    for (int pass = 0; pass < 2 && !from; ++pass)
      for (char32_t name : names) {
        for (const Font& font : fonts) {
          if ((int(font.height) == rows) != (pass == 0)) continue;
          auto it = font.glyphOf.find(name);
          if (it != font.glyphOf.end()) {
            from = &font;
            glyph = it->second;
            break;
          }
        }
        if (from) break;
      }
    if (from && int(from->height) != rows)
      std::fprintf(stderr, "fontconv: U+%04X (byte %d) scaled from the %d-line font\n", unsigned(cp), c,
                   int(from->height));
    if (!from) {
      ++missing;
      std::fprintf(stderr, "fontconv: no glyph for U+%04X (byte %d)\n", unsigned(cp), c);
    }
    std::fprintf(out, "   ");
    for (int row = 0; row < rows; ++row) {
      // A glyph of the other height is halved (each pair of its lines
      // becomes one) or doubled.
      unsigned bits = 0;
      if (from) {
        const uint8_t* g = &from->d[from->dataAt + glyph * from->glyphBytes];
        if (int(from->height) == rows)
          bits = g[row];
        else if (rows == 8)
          bits = g[2 * row] | g[2 * row + 1];
        else
          bits = g[row / 2];
      }
      std::fprintf(out, " 0x%02X,", bits);
    }
    std::fprintf(out, "\n");
  }
  std::fprintf(out, "};\n");
  return std::fclose(out) == 0 && missing == 0 ? 0 : 1;
}
