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
  // The match the last command showed (0: none): drawn again when the
  // screen is set up again at a new height.
  uint16_t ShownLine;
  uint8_t ShownPosition;
};
extern platform::ImageVar<SearchState> Search;

// Places the search's variables (start values of the table: empty texts,
// global scope, FoundAttr set later by the viewer's start).
void InitSearch();

void FindText(bool repeat);
// The match the last command showed, highlighted again on the window drawn
// anew (same top line); nothing when the last command showed none.
void ShowMatchAgain();
uint16_t SectionFirstLine();
uint16_t SectionLastLine();

}  // namespace search
