// Text search.
#pragma once

#include <cstdint>

#include "platform/memory.h"
#include "platform/shortstring.h"

namespace search {

struct SearchState {
  platform::String80 Text;
  platform::String80 Pattern;
  bool Global;
  uint16_t FirstLine;
  uint16_t LastLine;
  uint16_t ResumeLine;
  bool RepeatOnEnter;
  uint8_t FoundAttr;
};
extern platform::ImageVar<SearchState> Search;

// Places the search's variables (start values of the table: empty texts,
// global scope, FoundAttr set later by the viewer's start).
void InitSearch();

void FindText(bool repeat);
uint16_t SectionFirstLine();
uint16_t SectionLastLine();

}  // namespace search
