/*
 * Turns a code point into the end of an error message that says what to write instead. Advice asks
 * Suggestion for a replacement, which is looked up by binary search first among the letters and
 * then among the symbols; without one, the message only says to leave the character out or write a
 * byte, with an example character for emoji. Nothing is kept between calls, but both tables must
 * stay sorted by code point.
 */
#include "advice.h"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "text.h"

namespace mkissue {
namespace {

// Text is UTF-8 and may hold several characters, as "1/8" does for 0x215B.
struct Entry {
  char32_t Cp;
  const char* Text;
};

// Sorted by code point.
constexpr Entry kLetters[] = {
#include "letters.inc"
};

// Common symbols, sorted by code point.  None suggests a byte that is a
// control code of a text line (the emphasis codes, tab, form feed).
constexpr Entry kSymbols[] = {
    {0x2021, "++"},  {0x2034, "'''"},  {0x2070, "^0"},  {0x2074, "^4"},   {0x2075, "^5"},   {0x2076, "^6"},
    {0x2077, "^7"},  {0x2078, "^8"},   {0x2079, "^9"},  {0x2080, "0"},    {0x2081, "1"},    {0x2082, "2"},
    {0x2083, "3"},   {0x2084, "4"},    {0x2085, "5"},   {0x2086, "6"},    {0x2087, "7"},    {0x2088, "8"},
    {0x2089, "9"},   {0x2103, "\u00B0C"}, {0x2109, "\u00B0F"}, {0x2116, "No."}, {0x2126, "\u03A9"},
    {0x2155, "1/5"}, {0x215B, "1/8"},  {0x215C, "3/8"}, {0x215D, "5/8"},  {0x215E, "7/8"},
    {0x21D0, "<="},  {0x21D2, "=>"},   {0x21D4, "<=>"}, {0x2211, "\u03A3"}, {0x2215, "/"},  {0x2217, "*"},
    {0x2223, "|"},   {0x226A, "\u00AB"}, {0x226B, "\u00BB"}, {0x22C5, "\u00B7"}, {0x25AA, "\u25A0"},
    {0x25CF, "\u2022"}, {0x2600, "\u263C"}, {0x2605, "*"}, {0x2606, "*"}, {0x2610, "[ ]"},
    {0x2611, "[\u221A]"}, {0x2612, "[x]"}, {0x2705, "\u221A"}, {0x2713, "\u221A"}, {0x2714, "\u221A"},
    {0x2715, "x"},   {0x2716, "x"},    {0x2717, "x"},   {0x2718, "x"},    {0x2726, "*"},    {0x2731, "*"},
    {0x2733, "*"},   {0x274C, "x"},    {0x2794, "\u2192"}, {0x279C, "\u2192"}, {0x27A1, "\u2192"},
    {0x27F6, "\u2192"}, {0x2B05, "\u2190"}, {0x2B06, "\u2191"}, {0x2B07, "\u2193"}, {0x2B50, "*"},
    {0x1F31E, "\u263C"}, {0x1F3B5, "\u266B"}, {0x1F3B6, "\u266B"}, {0x1F600, "\u263A"}, {0x1F601, "\u263A"},
    {0x1F603, "\u263A"}, {0x1F604, "\u263A"}, {0x1F60A, "\u263A"}, {0x1F642, "\u263A"},
};

template <size_t N>
const char* Find(const Entry (&table)[N], char32_t cp) {
  // An entry out of order could make the search miss others. The result is the first entry not
  // below cp, so it still has to be compared: 0x2022 lands on 0x2034 and gives null.
  auto it = std::lower_bound(std::begin(table), std::end(table), cp,
                             [](const Entry& e, char32_t c) { return e.Cp < c; });
  return it != std::end(table) && it->Cp == cp ? it->Text : nullptr;
}

// Counts characters, not bytes: the degree sign followed by C takes three bytes but counts as 2.
size_t CodePoints(std::string_view s) {
  size_t n = 0, i = 0;
  while (i < s.size()) NextCodePoint(s, i), ++n;
  return n;
}

}  // namespace

bool IsEmoji(char32_t cp) {
  // Below the emoji planes, the characters shown as emoji by default.
  static constexpr char32_t kBmp[][2] = {
      {0x231A, 0x231B}, {0x23E9, 0x23EC}, {0x23F0, 0x23F0}, {0x23F3, 0x23F3}, {0x25FD, 0x25FE}, {0x2614, 0x2615},
      {0x2648, 0x2653}, {0x267F, 0x267F}, {0x2693, 0x2693}, {0x26A1, 0x26A1}, {0x26AA, 0x26AB}, {0x26BD, 0x26BE},
      {0x26C4, 0x26C5}, {0x26CE, 0x26CE}, {0x26D4, 0x26D4}, {0x26EA, 0x26EA}, {0x26F2, 0x26F3}, {0x26F5, 0x26F5},
      {0x26FA, 0x26FA}, {0x26FD, 0x26FD}, {0x2705, 0x2705}, {0x270A, 0x270B}, {0x2728, 0x2728}, {0x274C, 0x274C},
      {0x274E, 0x274E}, {0x2753, 0x2755}, {0x2757, 0x2757}, {0x2764, 0x2764}, {0x2795, 0x2797}, {0x27B0, 0x27B0},
      {0x27BF, 0x27BF}, {0x2B1B, 0x2B1C}, {0x2B50, 0x2B50}, {0x2B55, 0x2B55},
  };
  if (cp >= 0x1F000 && cp <= 0x1FAFF) return true;
  // Both ends of each range belong to it.
  for (const auto& r : kBmp)
    if (cp >= r[0] && cp <= r[1]) return true;
  return false;
}

std::string Suggestion(char32_t cp, bool oneChar) {
  const char* s = Find(kLetters, cp);
  if (!s) s = Find(kSymbols, cp);
  // With oneChar, a longer replacement counts as none: 0x215B gives "1/8" otherwise, but an empty
  // string here.
  if (!s || (oneChar && CodePoints(s) != 1)) return {};
  return s;
}

std::string Advice(char32_t cp, bool oneChar) {
  std::string s = Suggestion(cp, oneChar);
  std::string any = "{xHH} for any byte of code page 437";
  if (s.empty()) return IsEmoji(cp) ? ": leave it out, or write a character of code page 437 such as \u263A, or " + any
                                    : ": leave it out, or write " + any;
  std::string why;
  // Only letters get a reason. One byte means a plain ASCII letter; anything longer is called the
  // nearest form. For 0x2605, a symbol, the result is ": write * instead, or {xHH} for any byte of
  // code page 437".
  if (Find(kLetters, cp))
    why = s.size() == 1 ? " (the letter without its marks)" : " (the nearest that code page 437 has)";
  return ": write " + s + why + " instead, or " + any;
}

}  // namespace mkissue
