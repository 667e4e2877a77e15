// The line decoder: a stored line read item by item, in place.
#pragma once

#include <cstdint>

#include "platform/memory.h"
#include "platform/shortstring.h"

namespace document {

struct DecoderState {
  bool RunsHaveAttr;
  bool RunsNoAttr;
  bool PictureLine;
  bool LiteralLine;
  uint8_t RunAttr;
  uint8_t RunChar;
  uint8_t RunCount;
  uint8_t RunBytes;
};
extern platform::ImageVar<DecoderState> Decoder;

// Places the decoder's variables; part of the document's start-up.
void InitDecoder();

// The attribute runs of an attribute-less picture line take: the colour
// scheme's NormalAttr, bound by the console at start-up (0x07 until then).
void BindNormalAttr(const uint8_t* normalAttr);
uint8_t NormalRunAttr();

// Positions are 1-based within the current chunk (position p is the byte at
// offset p - 1).
void ClassifyLine(uint16_t p);
void ReadRun(uint16_t& p);
platform::String255 LineText(uint16_t line, bool keepAll);
uint8_t BlankControl(uint8_t ch);

// The 256-bit sets the decoder tests bytes against.
bool IsEmphasisCode(uint8_t b);
bool IsPhraseCode(uint8_t b);  // 127..254 when the image is phrase-coded

}  // namespace document
