// Colour schemes.
#pragma once

#include <cstdint>

#include "platform/memory.h"

namespace console {

struct SchemeState {
  uint8_t NormalAttr;
  uint8_t HighlightAttrA;
  uint8_t HighlightAttrB;
  uint8_t HighlightAttrC;
  uint8_t BarAttr;
  uint8_t PromptAttr;
};
extern platform::ImageVar<SchemeState> Scheme;

// Places the scheme variables (part of console output's start-up).
void InitSchemes();

void ApplyColourScheme(uint8_t scheme);
// Start-up choice from the stored scheme and the command line; may end the
// program with the "Valid colours 0.." message and exit code 0.
void ChooseStartScheme();
void SetPromptAttr();
// The next scheme (colour displays): the stored number steps on, 18 and
// above wrap to 0; the attributes and PromptAttr follow.  The viewer
// redraws afterwards.
void StepColourScheme();

}  // namespace console
