/*
 * Fills the attributes in Scheme from a table of colour schemes, chosen by the number stored in
 * the document's header or, at start, by a number on the command line. InitSchemes must run before
 * the others, and InitVideo before ChooseStartScheme, which asks whether the screen is in colour.
 * Stepping changes the stored number itself, and the prompt's colour follows that number.
 */
#include "console/schemes.h"

#include <string_view>

#include "console/keyboard.h"
#include "console/regions.h"
#include "console/video.h"
#include "document/decoder.h"
#include "document/image.h"
#include "platform/process.h"
#include "platform/strings.h"

namespace console {

platform::ImageVar<SchemeState> Scheme;

namespace {

constexpr uint8_t kLastScheme = 18;
// Prompts are white on blue, but white on black with the stored schemes
// whose bars are blue.
constexpr uint8_t kPromptAttr = 0x1F, kPromptAttrOnBlueBars = 0x0F;
// Rows 4 and 7 of kSchemes have the bars 0x1E and 0x1F, background 1; this list must change along
// with the table.
constexpr uint8_t kBlueBarSchemes[] = {4, 7};

// Background in the high four bits, text in the low four. Bars such as 0x90 use a background above
// 7, which shows as a bright colour only while blinking is off.
struct SchemeRow {
  uint8_t Normal, A, B, C, Bar;
};

constexpr SchemeRow kSchemes[kLastScheme + 1] = {
    {0x07, 0x0E, 0x0C, 0x0A, 0x70}, {0x07, 0x0C, 0x0A, 0x0E, 0x80},
    {0x07, 0x0C, 0x0E, 0x02, 0x40}, {0x07, 0x0E, 0x0F, 0x03, 0x80},
    {0x07, 0x0F, 0x0E, 0x03, 0x1E}, {0x0F, 0x0E, 0x0B, 0x0A, 0x4F},
    {0x02, 0x03, 0x0E, 0x0F, 0x80}, {0x0E, 0x0F, 0x0A, 0x0B, 0x1F},
    {0x03, 0x0F, 0x0E, 0x04, 0x90}, {0x03, 0x0F, 0x02, 0x04, 0x30},
    {0x1F, 0x1E, 0x1A, 0x1C, 0x90}, {0x1F, 0x1E, 0x1A, 0x13, 0x70},
    {0x1F, 0x1E, 0x1A, 0x1B, 0x30}, {0x1E, 0x1F, 0x1B, 0x17, 0x70},
    {0x1A, 0x1F, 0x1E, 0x1B, 0x90}, {0x9F, 0x9E, 0x9A, 0x9B, 0x70},
    {0x5E, 0x5F, 0x5A, 0x5B, 0x40}, {0x8F, 0x8E, 0x8A, 0x8B, 0x70},
    {0x6E, 0x6F, 0x6A, 0x6B, 0x40},
};

// The whole text as a number: leading blanks, an optional sign, then decimal
// digits or hexadecimal ones after '$'.  False if anything else is there.
bool TextToNumber(std::string_view text, long& value) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  }
  // Blanks, a sign or a "$" with no digit after them are no number. "-$1F" gives -31.
  if (i == text.size()) return false;
  long n = 0;
  for (; i < text.size(); ++i) {
    int d = platform::HexDigit(text[i]);
    if (d < 0 || d >= base) return false;
    n = n * base + d;
  }
  value = negative ? -n : n;
  return true;
}

}  // namespace

void InitSchemes() {
  Scheme.Place();
  // The decoder is given the address, so Scheme must be placed before this.
  document::BindNormalAttr(&Scheme->NormalAttr);
}

void ApplyColourScheme(uint8_t scheme) {
  // A number above 18 shows scheme 18 here, whereas StepColourScheme wraps it to 0.
  const SchemeRow& s = kSchemes[scheme > kLastScheme ? kLastScheme : scheme];
  Scheme->NormalAttr = s.Normal;
  Scheme->HighlightAttrA = s.A;
  Scheme->HighlightAttrB = s.B;
  Scheme->HighlightAttrC = s.C;
  Scheme->BarAttr = s.Bar;
}

void ChooseStartScheme() {
  if (ColourScreen()) {
    ApplyColourScheme(document::Header().StoredScheme);
  } else {
    ApplyColourScheme(0);
    Scheme->HighlightAttrB = 0x0E;
    Scheme->HighlightAttrC = 0x0E;
  }
  if (platform::ParamCount() != 1) return;
  long n = 0;
  // Six characters at most keep the number well within a long. "$12" is 18 and is taken; "19" or
  // "x" ends the program.
  if (TextToNumber(platform::ParamStr(1).substr(0, 6), n) && n >= 0 && n <= kLastScheme) {
    // The stored number stays as it was, so a later step goes on from that and not from n.
    ApplyColourScheme(uint8_t(n));
    return;
  }
  // Hand the screen back as DOS expects it before the message stays there.
  EnableBlink(Video->AdapterKind);
  ShowCursor();
  ConsoleWrite("\r\nValid colours 0..18\r\n");
  platform::Halt(0);
}

void StepColourScheme() {
  uint8_t& stored = document::Header().StoredScheme;
  stored = stored < kLastScheme ? uint8_t(stored + 1) : 0;
  ApplyColourScheme(stored);
  SetPromptAttr();
}

void SetPromptAttr() {
  uint8_t stored = document::Header().StoredScheme;
  bool blueBar = false;
  for (uint8_t n : kBlueBarSchemes) blueBar |= stored == n;
  Scheme->PromptAttr = blueBar ? kPromptAttrOnBlueBars : kPromptAttr;
}

}  // namespace console
