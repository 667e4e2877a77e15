#include "typography.h"

#include <algorithm>
#include <iterator>

namespace mkissue {
namespace {

struct Entry {
  char32_t Cp;
  const char* Text;
};

// Sorted by code point.  Only characters without a code page 437 form of
// their own are listed: those that have one are stored as themselves.
constexpr Entry kStandIns[] = {
    {0x00A6, "|"},    // broken bar
    {0x00A8, "\""},   // diaeresis
    {0x00A9, "(c)"},  // copyright
    {0x00AD, ""},     // soft hyphen: shown only at a break
    {0x00AE, "(R)"},  // registered
    {0x00AF, "-"},    // macron
    {0x00B3, "^3"},   // superscript three
    {0x00B4, "'"},    // acute accent
    {0x00B8, ","},    // cedilla
    {0x00B9, "^1"},   // superscript one
    {0x00BE, "3/4"},
    {0x00C0, "A"}, {0x00C1, "A"}, {0x00C2, "A"}, {0x00C3, "A"},
    {0x00C8, "E"}, {0x00CA, "E"}, {0x00CB, "E"},
    {0x00CC, "I"}, {0x00CD, "I"}, {0x00CE, "I"}, {0x00CF, "I"},
    {0x00D0, "D"},
    {0x00D2, "O"}, {0x00D3, "O"}, {0x00D4, "O"}, {0x00D5, "O"},
    {0x00D7, "x"},    // multiplication sign
    {0x00D8, "O"},
    {0x00D9, "U"}, {0x00DA, "U"}, {0x00DB, "U"},
    {0x00DD, "Y"},
    {0x00DE, "Th"},
    {0x00E3, "a"},
    {0x00F0, "d"},
    {0x00F5, "o"},
    {0x00F8, "o"},
    {0x00FD, "y"},
    {0x00FE, "th"},
    {0x0152, "OE"}, {0x0153, "oe"},
    {0x0160, "S"}, {0x0161, "s"},
    {0x0178, "Y"},
    {0x017D, "Z"}, {0x017E, "z"},
    {0x02BC, "'"},    // modifier apostrophe
    {0x02C6, "^"},
    {0x2002, " "}, {0x2003, " "}, {0x2004, " "}, {0x2005, " "}, {0x2006, " "},
    {0x2007, " "}, {0x2008, " "}, {0x2009, " "}, {0x200A, " "},
    {0x200B, ""},     // zero width space
    {0x200D, ""},     // zero width joiner
    {0x2010, "-"}, {0x2011, "-"}, {0x2012, "-"},
    {0x2013, "-"},    // en dash
    {0x2014, "--"},   // em dash
    {0x2015, "--"},
    {0x2018, "'"}, {0x2019, "'"}, {0x201A, ","}, {0x201B, "'"},
    {0x201C, "\""}, {0x201D, "\""}, {0x201E, "\""}, {0x201F, "\""},
    {0x2020, "+"},    // dagger
    {0x2026, "..."},  // ellipsis
    {0x202F, " "},    // narrow no-break space
    {0x2030, "o/oo"},
    {0x2032, "'"}, {0x2033, "\""},
    {0x2039, "<"}, {0x203A, ">"},
    {0x2044, "/"},
    {0x2060, ""},     // word joiner
    {0x20AC, "EUR"},
    {0x2122, "(TM)"},
    {0x2153, "1/3"}, {0x2154, "2/3"},
    {0x2212, "-"},    // minus sign
    {0x2260, "/="},
    {0xFE0E, ""}, {0xFE0F, ""},  // text or emoji presentation of the character before
    {0xFEFF, ""},     // a byte order mark inside the text
};

}  // namespace

const char* StandIn(char32_t cp) {
  auto it = std::lower_bound(std::begin(kStandIns), std::end(kStandIns), cp,
                             [](const Entry& e, char32_t c) { return e.Cp < c; });
  return it != std::end(kStandIns) && it->Cp == cp ? it->Text : nullptr;
}

}  // namespace mkissue
