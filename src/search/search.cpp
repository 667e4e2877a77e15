// Placeholder until the search lands.
#include "search/search.h"

namespace search {
platform::ImageVar<SearchState> Search;
void InitSearch() { Search.Place(); Search->Global = true; }
void FindText(bool) {}
uint16_t SectionFirstLine() { return 1; }
uint16_t SectionLastLine() { return 1; }
}  // namespace search
