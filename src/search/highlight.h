// Where the text window shows each character of a line's search text.
#pragma once

#include <cstdint>

namespace search {

// columns[t] is the screen column (1..80) in which the window, scrolled by
// offset, shows character t (0-based) of the line's text without emphasis
// codes, or 0 when that character is not shown.  Walks the line's items as
// the window lays them out; every entry of the 256 is written.
void MatchColumns(uint16_t line, uint8_t offset, uint8_t columns[256]);

}  // namespace search
