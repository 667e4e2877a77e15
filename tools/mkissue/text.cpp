/*
 * Converts between UTF-8 and code page 437, and makes text fit to print and measure. Decoding and
 * the glyph table come from the platform code; the markup, escapes and lengths are added here.
 * PrintMessage escapes its line itself, so callers hand it raw text.
 */
#include "text.h"

#include <cstdio>

#include "model.h"
#include "platform/cp437.h"

namespace mkissue {

int32_t NextCodePoint(std::string_view s, size_t& i) { return platform::DecodeUtf8(s, i); }

int Cp437FromUnicode(char32_t cp) { return platform::UnicodeToCp437(cp); }

std::string GlyphUtf8(uint8_t b) {
  std::string out;
  AppendUtf8(out, platform::kCp437ToUnicode[b]);
  return out;
}

std::string HexMarkup(uint8_t b) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "{x%02X}", b);
  return buf;
}

// Doubling the brace keeps text apart from markup: a stored "{x01}" comes out as "{{x01}", the
// byte 1 as "{x01}".
std::string Cp437ToDisplay(std::string_view text) {
  std::string out;
  for (char c : text) {
    uint8_t b = uint8_t(c);
    if (b < 32 || b == 255)
      out += HexMarkup(b);
    else if (b == '{')
      out += "{{";
    else
      out += GlyphUtf8(b);
  }
  return out;
}

std::string EscapeControls(std::string_view text) {
  std::string out;
  char buf[8];
  for (size_t i = 0; i < text.size(); ++i) {
    uint8_t b = uint8_t(text[i]);
    if (b < 32 || b == 127) {
      std::snprintf(buf, sizeof buf, "\\x%02X", b);
      out += buf;
    } else if (b == 0xC2 && i + 1 < text.size() && uint8_t(text[i + 1]) >= 0x80 && uint8_t(text[i + 1]) <= 0x9F) {
      std::snprintf(buf, sizeof buf, "\\u%04X", uint8_t(text[++i]));
      out += buf;
    } else {
      out += char(b);
    }
  }
  return out;
}

const char* KindName(LineKind kind) {
  switch (kind) {
    case LineKind::Plain: return "plain";
    case LineKind::Literal: return "literal";
    case LineKind::Picture: return "picture";
    case LineKind::PictureNoAttr: return "picture-noattr";
  }
  return "?";
}

int DecodedLength(const std::string& text) {
  int n = 0;
  // A tab counts 8 wherever it stands, not up to a tab stop: "ab", a tab and "c" make 11.
  for (char c : text) n += c == '\t' ? 8 : 1;
  return n;
}

int DecodedLength(const std::vector<Run>& runs) {
  int n = 0;
  for (const Run& r : runs) n += r.Count;
  return n;
}

void PrintMessage(const std::string& line) {
  std::string out = EscapeControls(line);
  // Added after the escaping, which would turn it into \x0A.
  out += '\n';
  std::fwrite(out.data(), 1, out.size(), stderr);
}

}  // namespace mkissue
